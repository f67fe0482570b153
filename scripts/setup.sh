#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing) and configures
# and builds the project in ./build. Sourced by example.sh and test.sh.
set -euo pipefail

# gmsh and python3-meshio write the foreign mesh files that the converter tests read.
packages=(cmake g++ make mpich libmpich-dev libgtest-dev libmetis-dev ccache gmsh python3-meshio)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release \
  -DVX_WARNINGS_AS_ERRORS="${VX_WARNINGS_AS_ERRORS:-OFF}"
cmake --build build -j"$jobs"
