#!/usr/bin/env bash
# Installs what is missing, builds the program (and the TEAM 7 example's helper), and
# runs the bundled example in a fresh run directory. With an argument N (./example.sh 4) the example runs on N processes: the
# box is cut into N blocks, one domain per process, and process k > 0 works in the
# sibling directory named after the run directory followed by k.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "team7" ]; then
  # The TEAM 7 coil over the plate (static, mu_r 1): the model's input and mesh are
  # written by the example's helper, which then compares the flux densities of the run
  # with the coil's own field.
  source scripts/setup.sh
  vx_setup example
  vx_build vorix team7_example
  run_dir=$(mktemp -d "${TMPDIR:-/tmp}/vorix-team7-XXXXXX")
  build/examples/team7_example write "$run_dir"
  echo "Running the TEAM 7 example in $run_dir"
  status=0
  (cd "$run_dir" && mpiexec.mpich -n 1 "$OLDPWD/build/vorix") || status=$?
  echo
  echo "The run ended with exit code $status."
  if [ -s "$run_dir/stderr" ]; then
    echo "It stopped with this message (from \"$run_dir/stderr\"):"
    sed 's/^/  /' "$run_dir/stderr"
  fi
  if [ -s "$run_dir/magnetic" ]; then build/examples/team7_example error "$run_dir"; fi
  echo "Its results are in $run_dir (\"magnetic\": B at every element centre and node)."
  exit "$status"
fi
processes=${1:-1}
if ! [[ "$processes" =~ ^[1-9][0-9]*$ ]] || [ "$processes" -gt 64 ]; then
  echo "usage: $0 [number of processes, 1 to 64 | team7]" >&2
  exit 2
fi
source scripts/setup.sh
vx_setup example
vx_build vorix

# The blocks of the box division: the process count as a product NX x NY x NZ of
# factors as even as possible.
blocks() {
  local n=$1 f=(1 1 1) p=2
  while [ "$n" -gt 1 ]; do
    while [ $((n % p)) -ne 0 ]; do p=$((p + 1)); done
    n=$((n / p))
    local smallest=0
    for k in 1 2; do
      if [ "${f[$k]}" -lt "${f[$smallest]}" ]; then smallest=$k; fi
    done
    f[$smallest]=$((f[smallest] * p))
  done
  echo "${f[@]}"
}

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/vorix-example-XXXXXX")
if [ "$processes" -eq 1 ]; then
  cp examples/input "$run_dir/input"
else
  read -r nx ny nz < <(blocks "$processes")
  # NO_MESH is the process count; the division card cuts the box into NX x NY x NZ
  # blocks (DIVIDE 1).
  awk -v n="$processes" -v nx="$nx" -v ny="$ny" -v nz="$nz" '
    mesh { $3 = n; mesh = 0 }
    division { $5 = nx; $6 = ny; $7 = nz; $8 = 1; division = 0 }
    /^\* INPUT_MESH_FILE \*/ { mesh = 1 }
    /^\* ELEMENT_TYPE \*/ { division = 1 }
    { print }' examples/input > "$run_dir/input"
  for ((k = 1; k < processes; k++)); do
    mkdir "$run_dir$k"
    cp "$run_dir/input" "$run_dir$k/input"
  done
  echo "The box is cut into $nx x $ny x $nz blocks, one domain per process."
fi
echo "Running the example in $run_dir on $processes process(es)"
status=0
(cd "$run_dir" && mpiexec.mpich -n "$processes" "$OLDPWD/build/vorix") || status=$?
dirs=("$run_dir")
for ((k = 1; k < processes; k++)); do dirs+=("$run_dir$k"); done
echo
echo "The run ended with exit code $status."
for dir in "${dirs[@]}"; do
  if [ -s "$dir/stderr" ]; then
    echo "It stopped with this message (from \"$dir/stderr\"):"
    sed 's/^/  /' "$dir/stderr"
  fi
done
# B at the centre of the cube: the node at the origin in the mesh of "post_geom", its
# line in the node block (STRE) of the flux-density file "magnetic". A node on the
# planes between domains is averaged over the elements of all the domains around it,
# so every process that holds it writes the same line: the first one is printed.
centre_line() {
  local dir=$1 node
  node=$(awk 'NF == 4 && $2 + 0 == 0 && $3 + 0 == 0 && $4 + 0 == 0 { print $1; exit }' \
    "$dir/post_geom")
  [ -n "$node" ] || return 0
  awk -v node="$node" '/^STRE/ { nodes = 1; next }
    nodes && $1 == node { print $2, $3, $4; exit }' "$dir/magnetic"
}
if [ -s "$run_dir/magnetic" ]; then
  for dir in "${dirs[@]}"; do centre_line "$dir"; done |
    awk 'NR == 1 {
        printf "B at the centre of the cube: (%.5e, %.5e, %.5e) T, |B| = %.5e T (analytic: 2/3 T)\n",
          $1, $2, $3, sqrt($1 * $1 + $2 * $2 + $3 * $3)
      }'
fi
echo "Its results are in $run_dir:"
echo "  \"output\" (report: mesh, system matrix, solver residuals, time performances),"
echo "  \"check\" (progress log), \"stderr\" (errors), \"post_geom\" (mesh of the post file),"
echo "  \"solution\" (the solved edge potentials of every step),"
echo "  \"magnetic\" (B at every element centre, then at every node, in the post-file format)."
if [ "$processes" -gt 1 ]; then
  echo "Process k > 0 wrote the same files for its own domain into ${run_dir}k (k = 1 to $((processes - 1)))."
fi
exit "$status"
