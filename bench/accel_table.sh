#!/bin/sh
# The iterations of the magnetised-cube benchmark for each ACCEL_FACTOR on 1, 4 and 8
# processes (or the counts in $PROCESSES), with the time per iteration beside them and
# the sum of the iterations over the process counts.
#
#   bench/accel_table.sh [cells [factor ...]]   (defaults: 14; 1.0 1.05 1.1 1.2 1.3 1.5)
#
# Iteration counts do not depend on the machine's load; times do. The build directory
# is $BUILD (else build); run directories go to a fresh directory under $TMPDIR (else
# /tmp), removed after each run.
set -eu
cells=${1:-14}
[ $# -gt 0 ] && shift
factors=${*:-1.0 1.05 1.1 1.2 1.3 1.5}
processes=${PROCESSES:-1 4 8}
bench=${BUILD:-$(dirname "$0")/../build}/bench/magnetostatic_cube
[ -x "$bench" ] || { echo "no $bench: build the target magnetostatic_cube first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vorix-accel-XXXXXX")
trap 'rm -rf "$work"' EXIT

printf "ACCEL_FACTOR"
for p in $processes; do printf "\titerations on %s\tms per iteration" "$p"; done
printf "\tsum of iterations\n"
for factor in $factors; do
  printf "%s" "$factor"
  total=0
  for p in $processes; do
    mkdir -p "$work/runs"
    if [ "$p" -gt 1 ]; then
      TMPDIR=$work/runs mpiexec.mpich -n "$p" "$bench" "$cells" "$factor" > "$work/out"
    else
      TMPDIR=$work/runs "$bench" "$cells" "$factor" > "$work/out"
    fi
    rm -rf "$work/runs"
    iterations=$(sed -n 's/^  CG iterations  *\([0-9]*\).*/\1/p' "$work/out")
    per=$(sed -n 's/^  time per iteration  *\([0-9.]*\).*/\1/p' "$work/out")
    printf "\t%s\t%s" "$iterations" "$per"
    total=$((total + iterations))
  done
  printf "\t%s\n" "$total"
done
