#!/bin/sh
# The iterations of the complex solve of the AC benchmark against each solver choice of
# the input, on 1 and 4 processes (or the counts in $PROCESSES): ACCEL_FACTOR, SCALING and
# RENUMBERING, for the A formulation at 50 Hz, the A formulation at 0.01 Hz and the A-phi
# formulation at 0.01 Hz (or the cases in $CASES, each "hz:potential"), with SCALING 0
# and -1 (or those in $SCALINGS) and RENUMBERING 0 and -1 (or those in $RENUMBERINGS).
#
#   bench/ac_table.sh [N [factor ...]]   (defaults: 40; 1.0 1.05 1.1 1.2 1.3 1.5)
#
# Iteration counts do not depend on the machine's load; times do. The build directory is
# $BUILD (else build); run directories go to a fresh directory under $TMPDIR (else /tmp),
# removed after each run.
set -eu
n=${1:-40}
[ $# -gt 0 ] && shift
factors=${*:-1.0 1.05 1.1 1.2 1.3 1.5}
processes=${PROCESSES:-1 4}
cases=${CASES:-50:0 0.01:0 0.01:2}
scalings=${SCALINGS:-0 -1}
renumberings=${RENUMBERINGS:-0 -1}
bench=${BUILD:-$(dirname "$0")/../build}/bench/ac_eddy
[ -x "$bench" ] || { echo "no $bench: build the target ac_eddy first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vorix-actable-XXXXXX")
trap 'rm -rf "$work"' EXIT

printf "Hz\tPOTENTIAL\tSCALING\tRENUMBERING\tACCEL_FACTOR"
for p in $processes; do printf "\titerations on %s\tms per iteration" "$p"; done
printf "\tratio\n"
for c in $cases; do
  hz=${c%%:*}
  potential=${c##*:}
  for scaling in $scalings; do
    for renumbering in $renumberings; do
      for factor in $factors; do
        printf "%s\t%s\t%s\t%s\t%s" "$hz" "$potential" "$scaling" "$renumbering" "$factor"
        first=""
        last=""
        for p in $processes; do
          mkdir -p "$work/runs"
          set -- "$n" "accel=$factor" "scaling=$scaling" "renumbering=$renumbering" \
            "hz=$hz" "potential=$potential"
          if [ "$p" -gt 1 ]; then
            TMPDIR=$work/runs mpiexec.mpich -n "$p" "$bench" "$@" > "$work/out"
          else
            TMPDIR=$work/runs "$bench" "$@" > "$work/out"
          fi
          rm -rf "$work/runs"
          line=$(grep '^  complex solve:' "$work/out")
          iterations=$(echo "$line" | sed -n 's/.*solve: *\([0-9]*\) iterations.*/\1/p')
          per=$(echo "$line" | sed -n 's/.* \([0-9.]*\) ms per iteration.*/\1/p')
          printf "\t%s\t%s" "$iterations" "$per"
          [ -z "$first" ] && first=$iterations
          last=$iterations
        done
        awk -v a="$first" -v b="$last" 'BEGIN { printf "\t%.2f\n", (a > 0 ? b / a : 0) }'
      done
    done
  done
done
