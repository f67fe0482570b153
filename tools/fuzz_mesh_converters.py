#!/usr/bin/env python3
"""Mutation run over the six foreign-mesh converters and the input cards.

Mesh targets: the bundled example (on a coarser box division, so that a run takes a
fraction of a second) writes its mesh in each foreign format (post_geom; the ABAQUS
file, which no run writes, is made here from the native one); each mutant of that file
(a line cut off, dropped, doubled or swapped, a digit changed, a number made huge or not
a number, the file cut at a line) is given back as the run's mesh.

Card targets: the example's input with its time functions as a user function (OPTION
11), a time table and a function of terms ("magnet"), and the same model driven by a
coil in a circuit ("coil"). A mutant changes one data line of the cards (the analysis
cards, the source, coil and circuit cards, the time functions): the same line
mutations, numbers made extreme, and edits of the user function's expression.

A run is a finding when it ends by a signal, fails an internal consistency check, writes
a sanitizer report to its standard error (a build with the address and undefined-
behaviour sanitizers), does not end within the time limit, or exits 0 with NaN in
"magnetic" or "output". Every other end (a clean stop naming the fault, or a finite
field) passes.

Use: tools/fuzz_mesh_converters.py BUILD_DIR [--mutants N] [--processes P] [--seed S]
         [--targets NAME,...] [--jobs J]
Run it at low priority (nice -n 10) with at most two jobs on a shared machine.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

# Foreign format: (post-file code that writes it, None for ABAQUS; INPUT_MESH_FILE code;
# file name).
FORMATS = {
    "I-DEAS": (1, 1, "pre_geom.ids"),
    "NASTRAN": (8, 3, "pre_geom.nas"),
    "Pelto": (4, 4, "pre_geom.pto"),
    "FEMAP": (5, 5, "pre_geom.neu"),
    "Mirvo": (6, 6, "pre_geom.mvo"),
    "ABAQUS": (None, 7, "pre_geom.inp"),
}
CARD_TARGETS = ("magnet", "coil")

POST_CARD = "\n2 1 1 0 0 0 0 0 0\n"
MESH_CARD = "\n0 0 1 0 0 0 0 0 0\n"

# Time function 1 of the example (the magnet's) as a user function, with a table and a
# function of terms beside it.
TIME_FUNCTIONS = """* NO_DATA *
3
* TIME_ID * OPTION *
1 11
* f(t)
f(t) = 0.5 + 0.5*cos(2*PI*50*t)**2 + sqrt(abs(t)) - t
;;
* TIME_ID * OPTION *
2 1
* NO_POINTS * CYCLE *
3 0
0 0
0.5 1
1 1
* TIME_ID * OPTION *
3 0
* C0 * C1 * C2 * C3 * C4 * C5 * C6 *
1.0 0 0 0 0 0 0
* TEXP * TCYCLE *
0 0
"""

# The TEAM 7 rectangle coil moved above the cube, as the series of a supply of
# current-driven kind in a circuit.
COIL_SOURCES = """COIL 1 1 1 0 0 1
RECT 2742 0
0 0 0.08 0.05 0.05 0.0375 0.025 0.1
END
CIRCUIT
1 1 0 2 2 1
1
1 0 1 0.0
END
"""

EXTREMES = ["nan", "inf", "-inf", "1e308", "-1e308", "1e-300", "0", "-1", "99999999",
            "2147483647", "-2147483648", "4294967296"]
EXPRESSION_EDITS = ["**", "/0", "(", ")", "1e308", "sin(", "*t", "nan", "10**37", "4**16",
                    ";", "f(t)", "**-1", "log(", "1/3", ",", "x", "==", "PI"]


def example_input(source):
    with open(os.path.join(source, "examples", "input")) as f:
        text = f.read()
    # Two cells per interval: 6 x 6 x 6 hexahedra keep a run below a second.
    for axis in "XYZ":
        header = "*  %sDIV_AIR_LOWER * %sDIV_MAT  * %sDIV_AIR_UPPER *\n" % (axis, axis, axis)
        text = text.replace(header + "6 4 6\n", header + "2 2 2\n", 1)
    return text


def writer_input(text, post_code):
    return text.replace(POST_CARD, "\n%d 1 1 0 0 0 0 0 0\n" % post_code, 1)


def reader_input(text, mesh_code):
    text = text.replace(MESH_CARD, "\n%d 0 1 0 0 0 0 0 0\n" % mesh_code, 1)
    start = text.find("* ELEMENT_TYPE")
    end = text.find("* NO_MAT_IDS")
    return text[:start] + text[end:]


def card_input(example, target):
    text = example[:example.find("* NO_DATA *\n")] + TIME_FUNCTIONS
    if target == "coil":
        magnet = "MAGNET 1 1 1 0\n* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0 1.0\n"
        text = text.replace(magnet, COIL_SOURCES, 1)
        # The air is a reduced-potential region around the cube, regularised.
        text = text.replace("\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n", 1)
        text = text.replace("MATRIX_ASYMMETRICITY *\n0 0 0 0 0 0\n",
                            "MATRIX_ASYMMETRICITY *\n0 1 0 0 0 0\n", 1)
    return text


def native_block_lines(text, word):
    """The lines of every block of a native mesh file that begins with the card `word`
    (GRID or CONC), up to the block's end line."""
    lines = text.split("\n")
    block = []
    i = 0
    while i < len(lines):
        first = lines[i].split()[:1]
        i += 1
        if first == [word]:
            while i < len(lines) and lines[i].split()[:1] != ["-1"]:
                block.append(lines[i])
                i += 1
    return block


def native_nodes(text):
    """(id, x, y, z) of the node lines of a native mesh file, coordinates as text."""
    return [(int(f[0]), f[1], f[2], f[3])
            for f in (line.split() for line in native_block_lines(text, "GRID"))]


def with_pelto_nodes(pelto, native):
    """The Pelto geometry file with the node block (record 12) filled from the native
    mesh: the post-file type leaves it empty, the mesh converter reads its nodes there."""
    block = "".join("  %8d%31s%13.5e%13.5e%13.5e\n" % (n[0], "", float(n[1]), float(n[2]),
                                                       float(n[3])) for n in native_nodes(native))
    return pelto.replace("\n12\n-1\n", "\n12\n" + block + "-1\n", 1)


def with_mirvo_nodes(mirvo, native):
    """The Mirvo geometry file with its count line and node lines from the native mesh:
    the post-file type writes only the header line and the element records."""
    head, _, records = mirvo.partition("\n")
    nodes = native_nodes(native)
    count = len(re.findall(r"^ *\d+ +\d+ +\d+ *$", records, re.MULTILINE))
    block = "%8d%8d\n" % (len(nodes), count) + "".join(
        "%8d%13.5e%13.5e%13.5e\n" % (n[0], float(n[1]), float(n[2]), float(n[3])) for n in nodes)
    return head + "\n" + block + records


def native_to_abaqus(text):
    """The solids of a native mesh file as an ABAQUS input file (C3D8 and C3D4 only)."""
    nodes = native_nodes(text)
    elements = []
    tokens = " ".join(native_block_lines(text, "CONC")).split()
    k = 0
    while k + 3 <= len(tokens):
        eid, code, prop = int(tokens[k]), int(tokens[k + 1]), int(tokens[k + 2])
        ids = tokens[k + 3:k + 3 + code % 100]
        k += 3 + code % 100
        if code in (304, 308):
            elements.append((code, prop, eid, ids))
    out = ["** the example's mesh", "*NODE, NSET=ALL"]
    out += ["%d, %s, %s, %s" % n for n in nodes]
    last = None
    # The converter numbers the element sets in order of first appearance: set P1 first
    # keeps each material's number.
    for code, prop, eid, ids in sorted(elements, key=lambda e: e[1]):
        if (code, prop) != last:
            out.append("*ELEMENT, TYPE=%s, ELSET=P%d" % ("C3D8" if code == 308 else "C3D4", prop))
            last = (code, prop)
        out.append("%d, %s" % (eid, ", ".join(ids)))
    return "\n".join(out) + "\n"


def run(vorix, directory, processes, timeout=120):
    command = [vorix] if processes == 1 else ["mpiexec.mpich", "-n", str(processes), vorix]
    try:
        result = subprocess.run(command, cwd=directory, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, ""
    return result.returncode, result.stderr.decode(errors="replace")


def mutate_line(lines, k, rng):
    """One mutation of the list of lines at line k (or of the list itself)."""
    kind = rng.randrange(7)
    if kind == 0:  # cut the file at a line
        del lines[k:]
    elif kind == 1:  # drop a line
        del lines[k]
    elif kind == 2:  # double a line
        lines.insert(k, lines[k])
    elif kind == 3:  # swap two lines
        j = rng.randrange(len(lines))
        lines[k], lines[j] = lines[j], lines[k]
    elif kind == 4:  # change a digit
        digits = [m.start() for m in re.finditer(r"\d", lines[k])]
        if digits:
            at = rng.choice(digits)
            lines[k] = lines[k][:at] + str(rng.randrange(10)) + lines[k][at + 1:]
    elif kind == 5:  # a number made extreme or not a number
        numbers = list(re.finditer(r"-?\d+\.?\d*(?:[EeDd][-+]?\d+)?", lines[k]))
        if numbers:
            m = rng.choice(numbers)
            lines[k] = lines[k][:m.start()] + rng.choice(EXTREMES) + lines[k][m.end():]
    else:  # cut a line short
        lines[k] = lines[k][:rng.randrange(len(lines[k]) + 1)]


def mutate_mesh(text, rng):
    lines = text.split("\n")
    mutate_line(lines, rng.randrange(len(lines)), rng)
    return "\n".join(lines)


def mutate_cards(text, rng):
    """One data line of the cards changed (comment lines, which begin with "*", are left
    alone), or the user function's expression edited."""
    lines = text.split("\n")
    data = [k for k, line in enumerate(lines) if line and not line.startswith("*")]
    expression = [k for k, line in enumerate(lines) if line.startswith("f(t) =")]
    if expression and rng.randrange(4) == 0:
        k = expression[0]
        at = rng.randrange(len("f(t) = "), len(lines[k]) + 1)
        lines[k] = lines[k][:at] + rng.choice(EXPRESSION_EDITS) + lines[k][at:]
    else:
        mutate_line(lines, rng.choice(data), rng)
    return "\n".join(lines)


def has_nan(path):
    if not os.path.exists(path):
        return False
    with open(path, errors="replace") as f:
        return re.search(r"\bnan\b", f.read(), re.IGNORECASE) is not None


def outcome(code, stderr, directory):
    """The kind of a run's end: "stop" and "exit 0" pass, the others are findings."""
    if code is None:
        return "timeout"
    if code < 0 or code > 128:
        return "signal"
    if "Assertion failed" in stderr:
        return "assertion"
    if "Sanitizer" in stderr or "runtime error:" in stderr:
        return "sanitizer"
    if code == 0:
        if has_nan(os.path.join(directory, "magnetic")) or has_nan(
                os.path.join(directory, "output")):
            return "NaN"
        return "exit 0"
    return "stop"


def prepare(vorix, root, example, name):
    """(input text, mesh file name, mesh text) of a target; None when the example does not
    write its format."""
    if name in CARD_TARGETS:
        return card_input(example, name), None, None
    post_code, mesh_code, file_name = FORMATS[name]
    written = {}
    for code in {post_code or 2, 2}:
        directory = os.path.join(root, "writer%d" % code)
        os.makedirs(directory)
        with open(os.path.join(directory, "input"), "w") as f:
            f.write(writer_input(example, code))
        status, _ = run(vorix, directory, 1)
        if status != 0:
            print("%s: the example does not write the format (exit %s)" % (name, status))
            return None
        with open(os.path.join(directory, "post_geom")) as f:
            written[code] = f.read()
    native = written[2]
    if name == "ABAQUS":
        mesh = native_to_abaqus(native)
    elif name == "Pelto":
        mesh = with_pelto_nodes(written[post_code], native)
    elif name == "Mirvo":
        mesh = with_mirvo_nodes(written[post_code], native)
    else:
        mesh = written[post_code]
    return reader_input(example, mesh_code), file_name, mesh


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--mutants", type=int, default=1000)
    parser.add_argument("--processes", type=int, default=1)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--targets", default=",".join(list(FORMATS) + list(CARD_TARGETS)))
    parser.add_argument("--jobs", type=int, default=1)
    args = parser.parse_args()
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    vorix = os.path.join(os.path.abspath(args.build), "vorix")
    example = example_input(source)
    findings = 0
    for name in args.targets.split(","):
        rng = random.Random("%d %s" % (args.seed, name))
        root = tempfile.mkdtemp(prefix="vx-fuzz-")
        prepared = prepare(vorix, root, example, name)
        if not prepared:
            continue
        input_text, file_name, mesh = prepared
        base = os.path.join(root, "base")
        os.makedirs(base)
        with open(os.path.join(base, "input"), "w") as f:
            f.write(input_text)
        if file_name:
            with open(os.path.join(base, file_name), "w") as f:
                f.write(mesh)
        status, _ = run(vorix, base, 1)
        if status != 0:
            print("%s: the unchanged input does not run (exit %s), kept in %s" % (name, status, base))
            findings += 1
            continue

        def one(index):
            directory = os.path.join(root, "m%05d" % index)
            os.makedirs(directory)
            mutant_rng = random.Random("%d %s %d" % (args.seed, name, index))
            text = input_text
            if file_name:
                with open(os.path.join(directory, file_name), "w") as f:
                    f.write(mutate_mesh(mesh, mutant_rng))
            else:
                text = mutate_cards(input_text, mutant_rng)
            with open(os.path.join(directory, "input"), "w") as f:
                f.write(text)
            for p in range(1, args.processes):
                sibling = directory + str(p)
                os.makedirs(sibling, exist_ok=True)
                shutil.copy(os.path.join(directory, "input"), sibling)
            code, stderr = run(vorix, directory, args.processes)
            kind = outcome(code, stderr, directory)
            if kind in ("stop", "exit 0"):
                shutil.rmtree(directory)
                for p in range(1, args.processes):
                    shutil.rmtree(directory + str(p), ignore_errors=True)
            return index, kind, code, directory

        counts = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(args.jobs, 2))) as pool:
            for index, kind, code, directory in pool.map(one, range(args.mutants)):
                counts[kind] = counts.get(kind, 0) + 1
                if kind not in ("stop", "exit 0"):
                    findings += 1
                    print("%s finding (%s): exit %s, kept in %s" % (name, kind, code, directory),
                          flush=True)
        print("%s: %d mutants, %s" % (name, args.mutants, ", ".join(
            "%d %s" % (counts.get(k, 0), k)
            for k in ("stop", "exit 0", "signal", "assertion", "sanitizer", "NaN", "timeout"))),
            flush=True)
        if all(k in ("stop", "exit 0") for k in counts):
            shutil.rmtree(root, ignore_errors=True)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
