#!/bin/sh
# The magnetised-cube benchmark at about 1.2e5, 10^6 and 3e6 edge unknowns (7, 14 and
# 20 cube cells per side): each phase per size, the growth exponent k of each phase
# between successive sizes (time ~ N^k, k = ln(t2/t1) / ln(N2/N1): 1 is linear; the row
# "(N log N)" gives the exponent of N log N over the same steps), and the peak memory per
# 10^6 unknowns.
#
#   bench/scaling.sh [processes [build directory]]   (defaults: 1, build)
#
# The run directories (up to about 2 GB at 3e6 unknowns) go to a fresh directory under
# $TMPDIR (else /tmp), removed after each run.
set -eu
processes=${1:-1}
build=${2:-$(dirname "$0")/../build}
bench=$build/bench/magnetostatic_cube
[ -x "$bench" ] || { echo "no $bench: build the target magnetostatic_cube first" >&2; exit 1; }
sizes="7 14 20"
work=$(mktemp -d "${TMPDIR:-/tmp}/vorix-scaling-XXXXXX")
trap 'rm -rf "$work"' EXIT

for cells in $sizes; do
  mkdir -p "$work/runs"
  if [ "$processes" -gt 1 ]; then
    TMPDIR=$work/runs mpiexec.mpich -n "$processes" "$bench" "$cells" > "$work/out.$cells"
  else
    TMPDIR=$work/runs "$bench" "$cells" > "$work/out.$cells"
  fi
  rm -rf "$work/runs"
done

# The value of a line "  <label>   <value> ..." of one run's output.
value() {
  sed -n "s/^  $2  *\([0-9][0-9.]*\).*/\1/p" "$work/out.$1" | head -n 1
}

unknowns=""
for cells in $sizes; do
  unknowns="$unknowns $(sed -n 's/.*hexahedra, \([0-9]*\) edge unknowns.*/\1/p' "$work/out.$cells")"
done

echo "magnetised cube on $processes process(es): phase times (s) per size and growth exponents"
{
  printf "unknowns"
  for n in $unknowns; do printf "\t%s" "$n"; done
  printf "\tk(1-2)\tk(2-3)\n"
  for label in "input cards" "mesh (division, pre-processing)" "potentials and profile" \
               "assembly (CPU)" "solve" "solution file (CPU)" "output (post-processing, BMAG)" \
               "whole run" "CPU time (user)" "system time" "CG iterations" "time per iteration"; do
    printf "%s" "$label"
    values=""
    for cells in $sizes; do values="$values $(value "$cells" "$label")"; done
    echo "$unknowns | $values" | awk -F'|' '{
      n = split($1, N, " "); split($2, T, " ");
      for (i = 1; i <= n; ++i) printf "\t%s", T[i];
      for (i = 1; i < n; ++i) {
        if (T[i] > 0.005 && T[i + 1] > 0) printf "\t%.2f", log(T[i + 1] / T[i]) / log(N[i + 1] / N[i]);
        else printf "\t-";
      }
      printf "\n";
    }'
  done
  # The exponent N log N itself would show between the same sizes.
  echo "$unknowns" | awk '{
    printf "(N log N)";
    for (i = 1; i <= NF; ++i) printf "\t-";
    for (i = 1; i < NF; ++i)
      printf "\t%.2f", log($(i + 1) * log($(i + 1)) / ($i * log($i))) / log($(i + 1) / $i);
    printf "\n";
  }'
  printf "peak MB per 10^6 unknowns"
  for cells in $sizes; do
    sed -n 's/.*(\([0-9.]*\) MB per 10^6 unknowns.*/\1/p' "$work/out.$cells" | awk '{printf "\t%s", $1}'
  done
  printf "\n"
} | column -t -s "$(printf '\t')"
