#!/usr/bin/env bash
# Builds the project with the address and undefined-behaviour sanitizers into
# build-asan and runs the whole test suite there (warnings stay warnings: the
# sanitizers make GCC guess at uninitialised values inside the standard library). Any report fails its test: undefined
# behaviour stops the program, and leaks are reported at exit (MPICH's own allocations,
# which the library keeps until the process ends, are suppressed in lsan.supp).
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -Wno-maybe-uninitialized"
# The sanitizers make the whole-program runs several times slower: each test gets
# 30 minutes instead of 5.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Release -DVX_WARNINGS_AS_ERRORS=OFF \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_C_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DVX_TEST_TIMEOUT=1800
# The machine is shared: three jobs unless VX_JOBS says otherwise.
jobs="${VX_JOBS:-3}"
cmake --build build-asan -j"$jobs"
# allocator_may_return_null: the allocator tests ask for impossible sizes and expect
# the null that malloc returns, where the sanitizer's allocator would stop the program.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:exitcode=86:allocator_may_return_null=1"
# MPICH discovers the machine through hwloc, whose PCI plugin keeps its allocations
# until the process ends and is unloaded before the leak checker reports: the report
# then names no module, so lsan.supp cannot match it. The tests need no PCI topology.
export HWLOC_PLUGINS_BLACKLIST=hwloc_pci
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
# The programs the tests start get six times their usual time limit.
export VX_TEST_TIME_SCALE=6
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build-asan
ctest --output-on-failure -j"$jobs"
