#!/usr/bin/env python3
"""Runs every complete input file that the user's manual shows and checks how it ends.

How the manual marks what this test runs (keep new examples to it):

  File `NAME`:                  a line that begins with "File `NAME`" (any text may follow
  ```                           on the line) and, as the next line that is not blank, a
  ...the whole file...          fenced block (```): the block is the complete file NAME of
  ```                           the run directory ("input", "pre_geom", "pre_geom2D", ...).

  File `NAME` is `PATH`.        a file of the source tree (PATH relative to its root, such
                                as examples/rotor_sector/pre_geom), copied in as NAME.

  <!-- run processes=N exit=C -->
                                optional: the run takes N processes (default 1) and ends
                                with exit code C (default 0).

  <!-- expect FILE /REGEX/ VALUE TOLERANCE -->
                                optional, any number: the last line of the run's file FILE
                                (of process 0) that REGEX (Python syntax, no "/" inside)
                                matches has in its first group a number within the
                                relative TOLERANCE of VALUE.

The files, run and expect lines under one heading (a line beginning with "#") form one
model: the test runs it in a fresh directory (and sibling directories 1 .. N-1 holding
copies of every file) with `mpiexec -n N vorix` and checks the exit code and figures.
A heading with marked lines but no file `input` is an error, and so is a manual without
any marked model.

Usage: manual_inputs_test.py SOURCE_DIR VORIX MPIEXEC
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

root, vorix, mpiexec = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
manual_path = os.path.join(root, "docs", "manual.md")
lines = open(manual_path, encoding="utf-8").read().split("\n")

file_line = re.compile(r"^File `([^`/]+)`(.*)$")
copy_tail = re.compile(r"^ is `([^`]+)`")
run_line = re.compile(r"^<!-- run((?: \w+=\S+)*) -->$")
expect_line = re.compile(r"^<!-- expect (\S+) /([^/]+)/ (\S+) (\S+) -->$")


def parse():
    """The models of the manual: a list of dicts with heading, files, run and expects."""
    models = []
    model = None
    heading = "(before the first heading)"
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("#"):
            heading = line.lstrip("#").strip()
            model = None
            i += 1
            continue
        m = file_line.match(line)
        r = run_line.match(line)
        e = expect_line.match(line)
        if (m or r or e) and model is None:
            model = {"heading": heading, "line": i + 1, "files": {}, "processes": 1,
                     "exit": 0, "expects": []}
            models.append(model)
        if m:
            name, tail = m.group(1), m.group(2)
            if name in model["files"]:
                sys.exit(f"manual line {i + 1}: file {name} is given twice under '{heading}'")
            c = copy_tail.match(tail)
            if c:
                model["files"][name] = ("copy", c.group(1))
                i += 1
                continue
            j = i + 1
            while j < len(lines) and not lines[j].strip():
                j += 1
            if j >= len(lines) or not lines[j].startswith("```"):
                sys.exit(f"manual line {i + 1}: 'File `{name}`' is not followed by a fenced block")
            k = j + 1
            while k < len(lines) and not lines[k].startswith("```"):
                k += 1
            if k >= len(lines):
                sys.exit(f"manual line {j + 1}: the fenced block of {name} is not closed")
            model["files"][name] = ("text", "\n".join(lines[j + 1:k]) + "\n")
            i = k + 1
            continue
        if r:
            for pair in r.group(1).split():
                key, value = pair.split("=", 1)
                if key not in ("processes", "exit"):
                    sys.exit(f"manual line {i + 1}: unknown run setting {key}")
                model[key] = int(value)
        if e:
            model["expects"].append((i + 1, e.group(1), e.group(2), float(e.group(3)),
                                     float(e.group(4))))
        i += 1
    return models


def run(model, work):
    """Runs one model in work; returns a list of failure texts."""
    failures = []
    where = f"'{model['heading']}' (manual line {model['line']})"
    if "input" not in model["files"]:
        return [f"{where}: no file `input`"]
    n = model["processes"]
    dirs = [os.path.join(work, "run")] + [os.path.join(work, f"run{k}") for k in range(1, n)]
    for d in dirs:
        os.makedirs(d)
        for name, (kind, value) in model["files"].items():
            target = os.path.join(d, name)
            if kind == "copy":
                shutil.copyfile(os.path.join(root, value), target)
            else:
                with open(target, "w", encoding="utf-8") as f:
                    f.write(value)
    command = [mpiexec, "-n", str(n), vorix]
    done = subprocess.run(command, cwd=dirs[0], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=600)
    if done.returncode != model["exit"]:
        tail = done.stdout.decode("utf-8", "replace")[-2000:]
        failures.append(f"{where}: exit code {done.returncode}, the manual says {model['exit']}\n"
                        f"{tail}")
    for line, name, pattern, value, tolerance in model["expects"]:
        path = os.path.join(dirs[0], name)
        if not os.path.exists(path):
            failures.append(f"manual line {line}: the run wrote no file {name}")
            continue
        found = None
        for text in open(path, encoding="utf-8", errors="replace"):
            m = re.search(pattern, text)
            if m:
                found = m.group(1)
        if found is None:
            failures.append(f"manual line {line}: no line of {name} matches /{pattern}/")
            continue
        got = float(found)
        if abs(got - value) > tolerance * abs(value):
            failures.append(f"manual line {line}: {name} gives {got:.6g}, the manual "
                            f"says {value:.6g} (relative tolerance {tolerance:g})")
    return failures


models = parse()
if not models:
    sys.exit("docs/manual.md shows no complete input (no 'File `input`:' with a fenced block)")
failures = []
with tempfile.TemporaryDirectory(prefix="manual_inputs_") as tmp:
    for k, model in enumerate(models):
        work = os.path.join(tmp, f"model{k}")
        os.makedirs(work)
        failures += run(model, work)
        print(f"{model['heading']}: {len(model['files'])} file(s), "
              f"{len(model['expects'])} figure(s) checked")
for f in failures:
    print(f)
if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print(f"every complete input of docs/manual.md ({len(models)} models) ends as the manual says")
