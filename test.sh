#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests, and runs the whole test
# suite: each test program once (the larger ones cut into shards), on every core.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
vx_setup tests
vx_build
cd build
ctest --output-on-failure -j"$(nproc)"
