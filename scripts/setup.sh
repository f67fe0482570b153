#!/usr/bin/env bash
# Sourced by example.sh, test.sh and sanitize.sh. vx_setup installs the Debian packages
# that are missing (vx_install) and configures the build in ./build; vx_build then
# builds what the caller needs.
set -euo pipefail

# vx_install example|tests: installs what is missing of the packages that build and run
# the program (example), or of those and the ones the tests need as well (tests).
vx_install() {
  local packages=(cmake g++ make mpich libmpich-dev libgtest-dev libmetis-dev ccache)
  # gmsh and python3-meshio write the foreign mesh files that the converter tests read.
  if [ "$1" = tests ]; then packages+=(gmsh python3-meshio); fi
  local missing=() package
  for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo_cmd=""
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
  fi
}

# vx_setup example|tests
vx_setup() {
  vx_install "$1"
  # The benchmark programs are built only on request (VX_BUILD_BENCHMARKS=ON).
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release \
    -DVX_WARNINGS_AS_ERRORS="${VX_WARNINGS_AS_ERRORS:-OFF}" \
    -DVX_BUILD_BENCHMARKS="${VX_BUILD_BENCHMARKS:-OFF}"
}

# vx_build [target ...]: builds the targets (every target without one) on every core.
vx_build() {
  local targets=()
  local target
  for target in "$@"; do targets+=(--target "$target"); done
  cmake --build build -j"$(nproc)" "${targets[@]}"
}
