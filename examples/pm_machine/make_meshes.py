#!/usr/bin/env python3
"""Writes the meshes of the slotted permanent-magnet machine (docs/manual.md, 17.7).

An eight-pole, twelve-slot surface-magnet machine, 20 mm long, meshed in hexahedra on
a polar grid of 1.25-degree cells (one layer along z):

  rotor  (file "rotor_mesh", radii 20 to 48 mm): iron 1 (20-40 mm), magnets 40-46 mm
         (4 magnetised outwards, 5 inwards, 40 degrees of each 45-degree pole, the
         2.5 degrees on each side air 9), air 3 of the gap (46-48 mm);
  stator (file "pre_geom", radii 48 to 90 mm): air 3 of the gap (48-50 mm), twelve open
         slots of 10 degrees between teeth of 20 degrees (50-70 mm, iron 2, slot air 8),
         the yoke (70-90 mm, iron 2); the coil round the tooth at 30 degrees has its
         sides in the halves of its two slots next to it: 6 (15-20 degrees, along +z)
         and 7 (40-45 degrees, along -z).

The sliding models take the 90-degree sector (two poles, three slots); the stator's
sector ends with the line element of property 3 along z at its inner radius and angle 0,
the marker of the sliding surface. "full_geom_<angle>" is the whole machine as one
conforming mesh with the rotor turned by <angle> degrees (a multiple of the cell), the
independent model that the sector's figures are checked against.

Usage: make_meshes.py [DIRECTORY]   (default: the directory of this script)
"""
import math
import os
import sys

CELL = 1.25                      # degrees, the cell in the angle
SECTOR = 72                      # cells over the 90-degree sector
LENGTH = 0.02                    # m, along z
ROTOR_RADII = [0.020, 0.030, 0.040, 0.043, 0.046, 0.048]
STATOR_RADII = [0.048, 0.050, 0.060, 0.070, 0.080, 0.090]
FULL_ANGLES = [5.0, 87.5]        # rotor angles of the conforming full-machine meshes


def rotor_material(i, j):
    """Material of rotor cell i (across the radii) and j (in the angle, of the rotor's own frame)."""
    if i < 2:
        return 1
    if i == 4:
        return 3
    j %= 2 * 36
    pole, k = divmod(j, 36)
    if k < 2 or k >= 34:
        return 9
    return 4 if pole == 0 else 5


def stator_material(i, j):
    """Material of stator cell i (across the radii) and j (in the angle)."""
    if i == 0:
        return 3
    if i >= 3:
        return 2
    k = j % 24
    if k < 8 or k >= 16:
        return 2
    if j in (12, 13, 14, 15):
        return 6
    if j in (32, 33, 34, 35):
        return 7
    return 8


def text(radii, cells, material, turned=0.0, wrap=False, marker=False):
    """A native mesh: nodes (i across radii, j in the angle, k along z), hexahedra 308."""
    ni, nj = len(radii) - 1, cells
    nodes_j = nj if wrap else nj + 1

    def node(i, j, k):
        if wrap:
            j %= nj
        return 1 + i + (ni + 1) * (j + nodes_j * k)

    lines = ["GRID"]
    for k in range(2):
        for j in range(nodes_j):
            theta = math.radians(j * CELL + turned)
            for i in range(ni + 1):
                r = radii[i]
                lines.append(f"{node(i, j, k)} {r * math.cos(theta):.12g} "
                             f"{r * math.sin(theta):.12g} {k * LENGTH:.12g}")
    lines += ["      -1", "CONC"]
    eid = 0
    for j in range(nj):
        for i in range(ni):
            eid += 1
            ids = [node(i, j, 0), node(i + 1, j, 0), node(i + 1, j + 1, 0), node(i, j + 1, 0),
                   node(i, j, 1), node(i + 1, j, 1), node(i + 1, j + 1, 1), node(i, j + 1, 1)]
            lines.append(f"{eid} 308 {material(i, j)} " + " ".join(map(str, ids)))
    if marker:
        lines.append(f"{eid + 1} 102 3 {node(0, 0, 0)} {node(0, 0, 1)}")
    lines.append("      -1")
    return "\n".join(lines) + "\n"


def full_material(angle):
    """Material of the conforming mesh's cell: the rotor's, turned by angle, then the stator's."""
    shift = round(angle / CELL)
    inner = len(ROTOR_RADII) - 1

    def material(i, j):
        if i < inner:
            return rotor_material(i, (j - shift) % (4 * SECTOR))
        return stator_material(i - inner, j % SECTOR)
    return material


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    files = {
        "pre_geom": text(STATOR_RADII, SECTOR, stator_material, marker=True),
        "rotor_mesh": text(ROTOR_RADII, SECTOR, rotor_material),
    }
    radii = ROTOR_RADII + STATOR_RADII[1:]
    for angle in FULL_ANGLES:
        files[f"full_geom_{angle:g}"] = text(radii, 4 * SECTOR, full_material(angle), wrap=True)
    for name, body in files.items():
        with open(os.path.join(out, name), "w", encoding="ascii") as f:
            f.write(body)


if __name__ == "__main__":
    main()
