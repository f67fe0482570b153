#!/usr/bin/env bash
# Builds the project with the address and undefined-behaviour sanitizers into
# build-asan and runs the whole test suite there (warnings stay warnings: the
# sanitizers make GCC guess at uninitialised values inside the standard library). Any report fails its test: undefined
# behaviour stops the program, and leaks are reported at exit (MPICH's own allocations,
# which the library keeps until the process ends, are suppressed in lsan.supp).
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -Wno-maybe-uninitialized"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Release -DVX_WARNINGS_AS_ERRORS=OFF \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_C_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build build-asan -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:exitcode=86"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build-asan
ctest --output-on-failure -j"$(nproc)"
