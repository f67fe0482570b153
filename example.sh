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
echo "Its results are in $run_dir:"
echo "  \"output\" (report: mesh, system matrix, solver residuals, time performances),"
echo "  \"check\" (progress log), \"stderr\" (errors), \"post_geom\" (mesh of the post file),"
echo "  \"solution\" (the solved edge potentials of every step), \"magnetic\" (the flux"
echo "  density in the elements and at the nodes, Noryx format)."
exit "$status"
