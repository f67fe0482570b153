#!/usr/bin/env bash
# Runs every unit-test program of the build once as a single process, all its tests in
# one go, the way a developer runs it by hand. CTest starts each test in a process of its
# own, so a test that only passes in a fresh process (state left by another test, an
# order of first use) shows up here and not there.
# Usage: scripts/run_test_programs_whole.sh [build directory, default build]
set -uo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
failed=()
logs="$build/whole_runs"
mkdir -p "$logs"
for program in "$build"/tests/test_*; do
  [[ -x "$program" && -f "$program" ]] || continue
  name="$(basename "$program")"
  # The programs of tests/mpi run under mpiexec through CTest.
  [[ "$name" == test_mpi* ]] && continue
  if (cd "$build/tests" && "./$name" --gtest_brief=1 >"$logs/$name.log" 2>&1); then
    echo "passed: $name"
  else
    echo "FAILED: $name (log in $logs/$name.log)"
    failed+=("$name")
  fi
done
if ((${#failed[@]})); then
  echo "test programs failing when run whole: ${failed[*]}"
  exit 1
fi
