#!/usr/bin/env bash
# Builds the project with the address and undefined-behaviour sanitizers into
# build-asan and runs the whole test suite there: every unit-test program, every MPI
# test and every whole-program test, whose runs of the program are sanitized too.
# Warnings stay warnings: the sanitizers make GCC guess at uninitialised values inside
# the standard library. Every report of every process goes to a file under
# build-asan/sanitizer-reports; the script fails when a test fails or any report was
# written (undefined behaviour also stops its program; leaks are reported at exit,
# MPICH's own allocations, which the library keeps until the process ends, are
# suppressed in lsan.supp).
# Usage: scripts/sanitize.sh   (VX_JOBS sets the build and test jobs, default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
vx_install tests
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -Wno-maybe-uninitialized"
# The sanitizers make the whole-program runs several times slower: each test gets
# 30 minutes instead of 5.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Release -DVX_WARNINGS_AS_ERRORS=OFF \
  -DVX_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_C_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DVX_TEST_TIMEOUT=1800
jobs="${VX_JOBS:-$(nproc)}"
cmake --build build-asan -j"$jobs"
reports="$PWD/build-asan/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
# allocator_may_return_null: the allocator tests ask for impossible sizes and expect
# the null that malloc returns, where the sanitizer's allocator would stop the program.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:exitcode=86:allocator_may_return_null=1:log_path=$reports/asan"
# MPICH discovers the machine through hwloc, whose PCI plugin keeps its allocations
# until the process ends and is unloaded before the leak checker reports: the report
# then names no module, so lsan.supp cannot match it. The tests need no PCI topology.
export HWLOC_PLUGINS_BLACKLIST=hwloc_pci
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
# The programs the tests start get six times their usual time limit.
export VX_TEST_TIME_SCALE=6
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
status=0
(cd build-asan && ctest --output-on-failure -j"$jobs") || status=$?
# The sanitizers also log warnings there (the allocator's refusal of an impossible size,
# which the allocator tests ask for); only errors are reports.
written=$(grep -l -r -E "ERROR: [A-Za-z]+Sanitizer|runtime error:" "$reports" | sort || true)
if [ -n "$written" ]; then
  echo "Sanitizer reports were written:"
  for report in $written; do
    echo "== $report"
    cat "$report"
  done
  status=1
fi
echo "Sanitized test programs run: $(cd build-asan && ctest -N | tail -n 1)"
exit "$status"
