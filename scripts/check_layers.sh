#!/usr/bin/env bash
# Checks that every project include in the source tree runs down the layer chain of
# the README: a folder of src/ includes only headers of its own layer and of the layers
# below it, and within a folder cut into sub-folders (SUB_ORDER) a sub-folder includes
# only its own sub-folder and those before it. Prints "file:line: include "header" runs
# up (...)" for every include that runs up, and exits 1 when there is one.
#
# Usage: scripts/check_layers.sh [source-dir]   (default: the src of this repository)
set -euo pipefail
src_dir="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"
exec /usr/bin/python3 - "$src_dir" <<'PYTHON'
import os
import re
import sys

# Each folder with the folders it builds on directly (README, "Layout").
BELOW = {
    "basic": [],
    "io": ["basic"],
    "matrix": ["io"],
    "mesh": ["matrix"],
    "element": ["mesh"],
    "potential": ["element"],
    "prop": ["element"],
    "domain": ["potential"],
    "boundary": ["domain", "prop"],
    "parser": ["basic"],
    "source": ["boundary", "parser"],
    "post": ["source"],
    "postfile": ["post"],
    "analysis": ["postfile"],
    "": ["analysis"],  # main.cpp, the program
}
# Folders cut into layer sub-folders, lowest first; each builds on all before it.
SUB_ORDER = {
    "matrix": ["vector", "sparse", "dense", "block", "solver"],
    "mesh": ["data", "core", "topo", "io", "gen", "part"],
    # The reference element types (type) below the loose files: the element matrices,
    # metrics and integrators that evaluate them.
    "element": ["type", ""],
    # "" holds the loose files of the folder.
    "postfile": ["mesh", "types", "results", ""],
    "source": ["core", "circuit", "regional", "surface", "coil", "motion", ""],
    "boundary": ["impedance", "cards", "infinite", "intermesh", "sliding", ""],
    "analysis": ["stress", "", "magneto", "magnetocurrento", "wiring"],
}

def reachable(folder):
    seen = set()
    stack = [folder]
    while stack:
        for lower in BELOW[stack.pop()]:
            if lower not in seen:
                seen.add(lower)
                stack.append(lower)
    return seen


ALLOWED = {folder: reachable(folder) for folder in BELOW}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def place(path):
    """(folder, sub-folder) of a path relative to src; sub-folder "" when none."""
    parts = path.split("/")
    if len(parts) == 1:
        return "", ""
    folder = parts[0]
    sub = parts[1] if folder in SUB_ORDER and len(parts) > 2 else ""
    return folder, sub


def upward(source, header):
    """Why the include runs up, or None when it runs down or sideways within a layer."""
    folder, sub = place(source)
    target, target_sub = place(header)
    if folder not in BELOW:
        return f"folder {folder} is not in the layer chain"
    if target not in BELOW or target == "":
        return f"header folder {target or '.'} is not in the layer chain"
    if target != folder:
        if target in ALLOWED[folder]:
            return None
        return f"{folder} includes {target}"
    if folder not in SUB_ORDER:
        return None
    order = SUB_ORDER[folder]
    for name, which in ((sub, source), (target_sub, header)):
        if name not in order:
            return f"{which} is outside the sub-folders {', '.join(order)} of {folder}"
    if order.index(target_sub) > order.index(sub):
        return f"{room(folder, sub)} includes {room(folder, target_sub)}"
    return None


def room(folder, sub):
    return f"{folder}/{sub}" if sub else f"the loose files of {folder}"


def main(src_dir):
    src_dir = os.path.abspath(src_dir)
    if not os.path.isdir(src_dir):
        print(f"check_layers: no source folder {src_dir}", file=sys.stderr)
        return 2
    faults = 0
    for root, dirs, files in os.walk(src_dir):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src_dir)
            with open(path, encoding="utf-8", errors="replace") as stream:
                for number, line in enumerate(stream, 1):
                    match = INCLUDE.match(line)
                    if not match or "/" not in match.group(1):
                        continue
                    why = upward(rel, match.group(1))
                    if why:
                        print(f'src/{rel}:{number}: include "{match.group(1)}" runs up ({why})')
                        faults += 1
    if faults:
        print(f"check_layers: {faults} include(s) run up the layer chain", file=sys.stderr)
        return 1
    return 0


sys.exit(main(sys.argv[1]))
PYTHON
