#!/usr/bin/env bash
# The layer check fails on an include that runs up: for each case, a temporary copy of
# src gets one planted include, and the check must exit non-zero naming the file, the
# line and the include. The unchanged copy must pass.
set -euo pipefail
repo="$1"
check="$repo/scripts/check_layers.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cp -r "$repo/src" "$work/src"
"$check" "$work/src" > "$work/clean.out" || fail "the unchanged tree fails: $(cat "$work/clean.out")"

# file to plant into | planted include (each runs up)
cases=(
  "element/type/VX_SolidElementType.cpp|element/VX_SolidMetric.h"
  "io/VX_File.cpp|mesh/core/VX_Mesh.h"
  "matrix/vector/VX_Vector.h|matrix/solver/VX_Equation.h"
  "mesh/data/VX_MeshRecords.cpp|mesh/part/VX_MeshDivider.h"
  "mesh/topo/VX_MeshEdges.cpp|mesh/gen/VX_SecondOrder.h"
  "prop/VX_PropertiesSet.cpp|domain/VX_DomainVectors.h"
  "boundary/infinite/VX_FarBoundary.cpp|boundary/sliding/VX_SlidingSurface.h"
  "boundary/intermesh/VX_Cyclic.cpp|boundary/VX_Boundaries.h"
  "boundary/infinite/VX_InfiniteElement.cpp|boundary/VX_Boundaries.h"
  "analysis/VX_AnalysisFamily.cpp|analysis/magneto/VX_MagneticStaticAnalysis.h"
  "analysis/magnetocurrento/VX_AC_Analysis.cpp|analysis/wiring/VX_Run.h"
)
for entry in "${cases[@]}"; do
  file="${entry%%|*}"
  header="${entry#*|}"
  rm -rf "$work/src"
  cp -r "$repo/src" "$work/src"
  [ -f "$work/src/$file" ] || fail "no file src/$file to plant into"
  line=$(($(wc -l < "$work/src/$file") + 1))
  echo "#include \"$header\"" >> "$work/src/$file"
  if "$check" "$work/src" > "$work/out" 2>&1; then
    fail "include of $header planted in $file passes the check"
  fi
  grep -qF "src/$file:$line: include \"$header\" runs up" "$work/out" ||
    fail "the report does not name src/$file:$line and $header: $(cat "$work/out")"
done

echo "layer check: every planted upward include fails"
