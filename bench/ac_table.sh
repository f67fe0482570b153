#!/bin/sh
# The iterations of the complex solve of the AC benchmark against each solver choice of
# the input, on 1 and 4 processes (or the counts in $PROCESSES): ACCEL_FACTOR, SCALING and
# RENUMBERING, for the A formulation at 50 Hz, the A formulation at 0.01 Hz and the A-phi
# formulation at 0.01 Hz (or the cases in $CASES, each "hz:potential"), with SCALING 0
# and -1 (or those in $SCALINGS), RENUMBERING 0 and -1 (or those in $RENUMBERINGS), and
# the domains cut into slabs or as evenly as possible (or the layouts in $LAYOUTS, each
# slabs, even or AxBxC; see bench/ac_eddy.cpp). The one-process run of a row does not
# depend on the layout and runs once.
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
layouts=${LAYOUTS:-slabs even}
bench=${BUILD:-$(dirname "$0")/../build}/bench/ac_eddy
[ -x "$bench" ] || { echo "no $bench: build the target ac_eddy first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vorix-actable-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Runs the bench on $1 processes with the remaining arguments; prints "iterations ms".
solve() {
  p=$1
  shift
  mkdir -p "$work/runs"
  if [ "$p" -gt 1 ]; then
    TMPDIR=$work/runs mpiexec.mpich -n "$p" "$bench" "$@" > "$work/out"
  else
    TMPDIR=$work/runs "$bench" "$@" > "$work/out"
  fi
  rm -rf "$work/runs"
  line=$(grep '^  complex solve:' "$work/out")
  echo "$(echo "$line" | sed -n 's/.*solve: *\([0-9]*\) iterations.*/\1/p')" \
    "$(echo "$line" | sed -n 's/.* \([0-9.]*\) ms per iteration.*/\1/p')"
}

printf "Hz\tPOTENTIAL\tSCALING\tRENUMBERING\tACCEL_FACTOR\tblocks"
for p in $processes; do printf "\titerations on %s\tms per iteration" "$p"; done
printf "\tratio\n"
for c in $cases; do
  hz=${c%%:*}
  potential=${c##*:}
  for scaling in $scalings; do
    for renumbering in $renumberings; do
      for factor in $factors; do
        single=""
        for layout in $layouts; do
          printf "%s\t%s\t%s\t%s\t%s\t%s" "$hz" "$potential" "$scaling" "$renumbering" "$factor" "$layout"
          first=""
          last=""
          for p in $processes; do
            if [ "$p" -eq 1 ] && [ -n "$single" ]; then
              result=$single
            else
              result=$(solve "$p" "$n" "accel=$factor" "scaling=$scaling" \
                "renumbering=$renumbering" "hz=$hz" "potential=$potential" "blocks=$layout")
              [ "$p" -eq 1 ] && single=$result
            fi
            iterations=${result%% *}
            printf "\t%s\t%s" "$iterations" "${result##* }"
            [ -z "$first" ] && first=$iterations
            last=$iterations
          done
          awk -v a="$first" -v b="$last" 'BEGIN { printf "\t%.2f\n", (a > 0 ? b / a : 0) }'
        done
      done
    done
  done
done
