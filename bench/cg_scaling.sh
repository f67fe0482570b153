#!/bin/sh
# The time per CG iteration of the magnetised-cube benchmark against the model size, with
# what sets it beside it: per size the iterations, the time per iteration and that time
# per 10^6 unknowns (and against the smallest size), the bytes an iteration streams per
# unknown, the pattern after the renumbering (lower bandwidth in rows and over N^(2/3),
# stored entries per row), the solve's bandwidth, the bandwidth a stream over a working
# set of the iteration's bytes gets on this machine in the same run, and their ratio.
# When the time per unknown grows while the bytes per unknown, the entries per row and
# the ratio to the stream stay, the growth is the machine's (caches and memory). The
# wall time per iteration counts the time the process waits for a core when the machine
# has more work than cores; the CPU time of the product and the preconditioner per
# iteration (their stop-watches) does not, and is the figure to compare on a loaded
# machine. The last columns give the run's system time as a share of the run and its
# page faults.
#
#   bench/cg_scaling.sh [cells ...]   (default: 7 10 14 17 20, about 1.2e5 to 2.9e6
#                                      unknowns)
#
# Each size runs $REPEATS times (default 1); the table shows the medians. Run it on a
# core of its own (taskset) and note the load (uptime): other work on the machine moves
# the times but not the bytes, the bandwidth rows or the faults. The build directory is
# $BUILD (else build); the run directories go to a fresh directory under $TMPDIR (else
# /tmp), removed after each run.
set -eu
sizes=${*:-7 10 14 17 20}
repeats=${REPEATS:-1}
bench=${BUILD:-$(dirname "$0")/../build}/bench/magnetostatic_cube
[ -x "$bench" ] || { echo "no $bench: build the target magnetostatic_cube first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vorix-cgscaling-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The first number after the label on a line of one run's output, or the number that
# follows `after` on that line.
field() {
  sed -n "s/^ *$2  *\([0-9][0-9.]*\).*/\1/p" "$1" | head -n 1
}
after() {
  sed -n "/^ *$2/s/.*$3 *\([0-9][0-9.]*\).*/\1/p" "$1" | head -n 1
}
median() {
  tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

echo "load before: $(uptime)"
for r in $(seq "$repeats"); do
  for cells in $sizes; do
    mkdir -p "$work/runs"
    TMPDIR=$work/runs "$bench" "$cells" > "$work/out.$cells.$r"
    rm -rf "$work/runs"
  done
done
echo "load after: $(uptime)"

{
  printf "unknowns\titerations\tms/iteration\tms/iteration per 1e6\tper unknown / first\tCPU ms/iteration per 1e6\tCPU per unknown / first\tMB per iteration\tbytes per unknown"
  printf "\tbandwidth rows\tover N^(2/3)\tentries per row\tsolve GB/s\tstream GB/s\tsolve / stream\tsystem %%\tminor faults\n"
  first=""
  for cells in $sizes; do
    out=$work/out.$cells.1
    unknowns=$(sed -n 's/.*hexahedra, \([0-9]*\) edge unknowns.*/\1/p' "$out")
    per=""; cpu=""; solve=""; stream=""; system=""
    for r in $(seq "$repeats"); do
      o=$work/out.$cells.$r
      per="$per $(field "$o" "time per iteration")"
      cpu="$cpu $(awk -v a="$(field "$o" "symmetric product (CPU)")" \
        -v b="$(field "$o" "preconditioner (CPU)")" -v i="$(field "$o" "CG iterations")" \
        'BEGIN { printf "%.4f", (a + b) * 1e3 / i }')"
      solve="$solve $(field "$o" "solve bandwidth")"
      stream="$stream $(field "$o" "stream over the working set")"
      system="$system $(sed -n 's/^ *system time of the run .*(\([0-9.]*\) % of.*/\1/p' "$o")"
    done
    per=$(echo "$per" | median)
    cpu=$(echo "$cpu" | median)
    solve=$(echo "$solve" | median)
    stream=$(echo "$stream" | median)
    system=$(echo "$system" | median)
    perUnknown=$(awk -v t="$per" -v n="$unknowns" 'BEGIN { printf "%.2f", t * 1e6 / n }')
    cpuUnknown=$(awk -v t="$cpu" -v n="$unknowns" 'BEGIN { printf "%.2f", t * 1e6 / n }')
    [ -z "$first" ] && first=$perUnknown && firstCpu=$cpuUnknown
    mb=$(field "$out" "bytes per iteration")
    printf "%s\t%s\t%s\t%s\t%.2f\t%s\t%.2f\t%s\t%.0f" "$unknowns" "$(field "$out" "CG iterations")" \
      "$per" "$perUnknown" "$(awk -v a="$perUnknown" -v b="$first" 'BEGIN { print a / b }')" \
      "$cpuUnknown" "$(awk -v a="$cpuUnknown" -v b="$firstCpu" 'BEGIN { print a / b }')" "$mb" \
      "$(awk -v m="$mb" -v n="$unknowns" 'BEGIN { print m * 1e6 / n }')"
    printf "\t%s\t%s\t%s" "$(field "$out" "pattern after the renumbering")" \
      "$(sed -n 's/.*(largest process; \([0-9.]*\) x N.*/\1/p' "$out")" \
      "$(sed -n 's/.*, \([0-9.]*\) stored entries per row.*/\1/p' "$out")"
    printf "\t%s\t%s\t%.2f\t%s\t%s\n" "$solve" "$stream" \
      "$(awk -v a="$solve" -v b="$stream" 'BEGIN { print (b > 0 ? a / b : 0) }')" "$system" \
      "$(sed -n 's/^ *system time of the run .*, \([0-9]*\) minor page faults.*/\1/p' "$out")"
  done
} | column -t -s "$(printf '\t')"
