#!/usr/bin/env python3
"""Reads the per-step tables of a run's "output" into a list of dicts."""
import re, sys

def num(s):
    return float(s)


# The title text of each table of a step, in the order they are tested ("Power Sources"
# before "Sources"), and the key it is read into.
MARKERS = [("Power Sources", "ps"), ("***  Sources", "src"), ("COIL inductances", "ind"),
           ("Magnetic fluxes of flux loops", "loop"), ("Current fluxes Through", "curflux"),
           ("Joule heatin", "heat"), ("J*B Forces", "jxb"), ("NODAL Forces", "nodal"),
           ("Force in regions", "rgn"), ("magnetic energy", "energy"), ("COIL Forces", "coilf"),
           ("Time performances", "end")]

def parse(path):
    steps = []
    cur = None
    table = None
    for line in open(path, encoding="latin-1"):
        m = re.search(r"Step No\.\s+(\d+)\s+Time\s+(\S+) sec", line)
        if m:
            cur = {"step": int(m.group(1)), "time": float(m.group(2)), "src": {}, "ind": {}, "loop": {},
                   "curflux": {}, "heat": {}, "jxb": {}, "nodal": {}, "rgn": {}, "energy": {}, "coilf": {},
                   "ps": {}}
            steps.append(cur)
            table = None
            continue
        if cur is None:
            continue
        marker = next((name for (text, name) in MARKERS if text in line), None)
        if marker is not None:
            table = None if marker == "end" else marker
            continue
        t = line.split()
        if not t or table is None:
            continue
        try:
            if table in ("src", "ps") and re.match(r"^\d+$", t[0]):
                cur[table][int(t[0])] = [num(x) for x in t[1:]]
            elif table == "ind" and re.match(r"^\d+$", t[0]):
                cur["ind"][int(t[0])] = None if "no" in line else num(t[1])
            elif table in ("loop", "curflux") and len(t) >= 3 and t[1] == ":":
                cur[table][int(t[0])] = [num(x) for x in t[2:]]
            elif table in ("heat", "energy") and (re.match(r"^\d+$", t[0]) or t[0] == "Total"):
                cur[table][t[0]] = [num(x) for x in t[1:]]
            elif table in ("jxb", "nodal", "rgn"):
                if t[0] == "MAT":
                    cur[table]["MAT" + t[1]] = [num(x) for x in t[2:]]
                elif t[0] in ("Total", "Stator", "Rotor"):
                    cur[table][t[0]] = [num(x) for x in t[1:]]
                elif t[0] == "RGN":
                    cur[table]["RGN" + t[2]] = [num(x) for x in t[3:]]
            elif table == "coilf" and re.match(r"^\d+$", t[0]):
                vals = [num(x) for x in t[-3:]]
                s = cur["coilf"].setdefault(int(t[0]), [0.0, 0.0, 0.0])
                for i in range(3):
                    s[i] += vals[i]
        except ValueError:
            pass
    return steps

if __name__ == "__main__":
    import json
    for s in parse(sys.argv[1]):
        print(json.dumps(s))
