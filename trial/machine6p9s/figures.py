#!/usr/bin/python3
"""Prints per step of a Vorix run directory: Rotor Mz (or RGN 1 when there is no Rotor
row), RGN 1 and RGN 2 Mz, and the Flux of sources 2, 3, 4."""
import sys, re
txt = open(sys.argv[1] + "/output", encoding="latin-1").read()
for blk in txt.split("Step No.")[1:]:
    rot = re.search(r"^ Rotor(?:\s+\S+){5}\s+(\S+)", blk, re.M)
    r1 = re.search(r"^\s+RGN No\.\s+1(?:\s+\S+){5}\s+(\S+)", blk, re.M)
    r2 = re.search(r"^\s+RGN No\.\s+2(?:\s+\S+){5}\s+(\S+)", blk, re.M)
    fl = re.findall(r"^\s+([234])\s+\S+\s+\S+\s+(\S+)\s*$", blk.split("Power Sources")[0], re.M)
    print(blk.split()[0], rot.group(1) if rot else "-", r1.group(1), r2.group(1), *[f for _, f in fl])
