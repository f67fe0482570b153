#!/usr/bin/env python3
"""Mutation run over the six foreign-mesh converters.

The bundled example writes its mesh in each foreign format (post_geom); each mutant of
that file (a line cut off, dropped, doubled or swapped, a digit changed, a number made
huge or not a number, the file cut at a line) is given back as the run's mesh. A run is
a finding when it ends by a signal, fails an internal consistency check, or exits 0
with NaN in "magnetic". Every other end (a clean stop naming the fault, or a finite
field) passes.

Use: tools/fuzz_mesh_converters.py BUILD_DIR [--mutants N] [--processes P] [--seed S]
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

# Foreign format: (post-file code that writes it, INPUT_MESH_FILE code, file name).
FORMATS = {
    "I-DEAS": (1, 1, "pre_geom.ids"),
    "NASTRAN": (8, 3, "pre_geom.nas"),
    "Pelto": (4, 4, "pre_geom.pto"),
    "FEMAP": (5, 5, "pre_geom.neu"),
    "Mirvo": (6, 6, "pre_geom.mvo"),
    "ABAQUS": (7, 7, "pre_geom.inp"),
}

POST_CARD = "\n2 1 1 0 0 0 0 0 0\n"
MESH_CARD = "\n0 0 1 0 0 0 0 0 0\n"


def example_input(source):
    with open(os.path.join(source, "examples", "input")) as f:
        return f.read()


def writer_input(text, post_code):
    return text.replace(POST_CARD, "\n%d 1 1 0 0 0 0 0 0\n" % post_code, 1)


def reader_input(text, mesh_code):
    text = text.replace(MESH_CARD, "\n%d 0 1 0 0 0 0 0 0\n" % mesh_code, 1)
    start = text.find("* ELEMENT_TYPE")
    end = text.find("* NO_MAT_IDS")
    return text[:start] + text[end:]


def run(vorix, directory, processes, timeout=120):
    command = [vorix] if processes == 1 else ["mpiexec.mpich", "-n", str(processes), vorix]
    try:
        result = subprocess.run(command, cwd=directory, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, ""
    return result.returncode, result.stderr.decode(errors="replace")


def mutate(text, rng):
    lines = text.split("\n")
    kind = rng.randrange(7)
    k = rng.randrange(len(lines))
    if kind == 0:  # cut the file at a line
        lines = lines[:k]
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
    elif kind == 5:  # a number made huge or not a number
        numbers = list(re.finditer(r"-?\d+\.?\d*(?:[EeDd][-+]?\d+)?", lines[k]))
        if numbers:
            m = rng.choice(numbers)
            lines[k] = lines[k][:m.start()] + rng.choice(["nan", "1e308", "99999999"]) + \
                lines[k][m.end():]
    else:  # cut a line short
        lines[k] = lines[k][:rng.randrange(len(lines[k]) + 1)]
    return "\n".join(lines)


def has_nan(path):
    if not os.path.exists(path):
        return False
    with open(path, errors="replace") as f:
        return re.search(r"\bnan\b", f.read(), re.IGNORECASE) is not None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--mutants", type=int, default=1000)
    parser.add_argument("--processes", type=int, default=1)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--formats", default=",".join(FORMATS))
    args = parser.parse_args()
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    vorix = os.path.join(os.path.abspath(args.build), "vorix")
    example = example_input(source)
    rng = random.Random(args.seed)
    findings = 0
    for name in args.formats.split(","):
        post_code, mesh_code, file_name = FORMATS[name]
        root = tempfile.mkdtemp(prefix="vx-fuzz-")
        try:
            with open(os.path.join(root, "input"), "w") as f:
                f.write(writer_input(example, post_code))
            code, _ = run(vorix, root, 1)
            if code != 0:
                print("%s: the example does not write the format (exit %s)" % (name, code))
                continue
            with open(os.path.join(root, "post_geom")) as f:
                original = f.read()
            counts = {"stop": 0, "exit 0": 0, "finding": 0}
            for _ in range(args.mutants):
                directory = tempfile.mkdtemp(dir=root)
                with open(os.path.join(directory, "input"), "w") as f:
                    f.write(reader_input(example, mesh_code))
                with open(os.path.join(directory, file_name), "w") as f:
                    f.write(mutate(original, rng))
                for p in range(1, args.processes):
                    sibling = directory + str(p)
                    os.makedirs(sibling, exist_ok=True)
                    shutil.copy(os.path.join(directory, "input"), sibling)
                code, stderr = run(vorix, directory, args.processes)
                bad = (code is None or code < 0 or code > 128 or "Assertion failed" in stderr or
                       (code == 0 and has_nan(os.path.join(directory, "magnetic"))))
                if bad:
                    counts["finding"] += 1
                    findings += 1
                    print("%s finding: exit %s, kept in %s" % (name, code, directory))
                    continue
                counts["exit 0" if code == 0 else "stop"] += 1
                shutil.rmtree(directory)
            print("%s: %d mutants, %d stopped, %d ran to exit 0 without NaN, %d findings" %
                  (name, args.mutants, counts["stop"], counts["exit 0"], counts["finding"]))
        finally:
            if findings == 0:
                shutil.rmtree(root, ignore_errors=True)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
