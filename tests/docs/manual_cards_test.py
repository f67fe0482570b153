#!/usr/bin/env python3
"""Checks that the user's manual names every card the input reader accepts.

The reader's card titles are string literals of the form "* NAME * NAME * ... *" (the
titles that read_card echoes into "check", and the titles the keyword cards write
there); the keyword cards of the SOURCE block are the entries of the source-kind table.
Every field name of every title, and every source keyword, must appear in the manual as
a word. Usage: manual_cards_test.py SOURCE_DIR
"""
import os
import re
import sys

root = sys.argv[1]
manual_path = os.path.join(root, "docs", "manual.md")
manual = open(manual_path, encoding="utf-8").read()
manual_words = set(re.findall(r"[A-Za-z][A-Za-z0-9_]*", manual))

literal = re.compile(r'"((?:[^"\\]|\\.)*)"')
# A title: begins with '*', has at least one more '*', and names fields in capitals.
title_like = re.compile(r"^\s*\*[^*]*[A-Z]{2}[^*]*\*")
word = re.compile(r"[A-Za-z][A-Za-z0-9_]*")
# Words of titles that are prose or units, not field names.
prose = {"or", "of", "for", "in", "deg", "m", "s", "Distance", "judgement", "END", "and",
         "CPU", "Times"}

missing = {}
for folder, _, files in os.walk(os.path.join(root, "src")):
    for name in sorted(files):
        if not name.endswith((".cpp", ".h")):
            continue
        path = os.path.join(folder, name)
        text = open(path, encoding="utf-8", errors="replace").read()
        for m in literal.finditer(text):
            s = m.group(1).replace("\\n", "").strip()
            if not title_like.match(s) or s.count("*") < 2:
                continue
            # Messages framed by runs of asterisks are not titles.
            if s.startswith("**") or "%" in s:
                continue
            for w in word.findall(s):
                if len(w) < 2 or w in prose or not re.search(r"[A-Z]", w):
                    continue
                if w not in manual_words:
                    missing.setdefault(w, os.path.relpath(path, root))

kinds = open(os.path.join(root, "src", "source", "VX_SourceKinds.cpp"), encoding="utf-8").read()
for k in re.findall(r'\{"([A-Z0-9_]+)",', kinds):
    if k not in manual_words:
        missing.setdefault(k, "src/source/VX_SourceKinds.cpp")

if missing:
    for w, where in sorted(missing.items()):
        print(f"docs/manual.md does not name {w} (a card title field in {where})")
    print(f"0 passed, {len(missing)} failed")
    sys.exit(1)
print("every card title field and source keyword is in docs/manual.md")
