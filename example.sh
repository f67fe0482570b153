#!/usr/bin/env bash
# Installs what is missing, builds, and runs the bundled example in a fresh run
# directory.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
run_dir=$(mktemp -d "${TMPDIR:-/tmp}/vorix-example-XXXXXX")
cp examples/input "$run_dir/input"
echo "Running the example in $run_dir"
status=0
(cd "$run_dir" && mpiexec.mpich -n 1 "$OLDPWD/build/vorix") || status=$?
echo
echo "The run ended with exit code $status."
if [ -s "$run_dir/stderr" ]; then
  echo "It stopped with this message (from \"stderr\"):"
  sed 's/^/  /' "$run_dir/stderr"
fi
# B at the centre of the cube: the node at the origin in the mesh of "post_geom", its
# line in the node block (STRE) of the flux-density file "magnetic".
if [ -s "$run_dir/magnetic" ]; then
  centre=$(awk 'NF == 4 && $2 + 0 == 0 && $3 + 0 == 0 && $4 + 0 == 0 { print $1; exit }' \
    "$run_dir/post_geom")
  awk -v node="$centre" '/^STRE/ { nodes = 1; next }
    nodes && $1 == node { printf "B at the centre of the cube: (%s, %s, %s) T, |B| = %s T (analytic: 2/3 T)\n", $2, $3, $4, $5; exit }' \
    "$run_dir/magnetic"
fi
echo "Its results are in $run_dir:"
echo "  \"output\" (report: mesh, system matrix, solver residuals, time performances),"
echo "  \"check\" (progress log), \"stderr\" (errors), \"post_geom\" (mesh of the post file),"
echo "  \"solution\" (the solved edge potentials of every step),"
echo "  \"magnetic\" (B at every element centre, then at every node, in the post-file format)."
exit "$status"
