#!/usr/bin/env python3
"""Writes the section of the whole-machine mesh (make_meshes.py) as a gmsh mesh for machine.pro.

The quadrilaterals are the hexahedra's lower faces, of the same material numbers; the
lines on the radii 20 and 90 mm are the boundary (property 100).

Usage: write_msh.py ANGLE FILE   (the rotor turned by ANGLE degrees, a multiple of 1.25)
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import make_meshes as mm  # noqa: E402

angle, path = float(sys.argv[1]), sys.argv[2]
radii = mm.ROTOR_RADII + mm.STATOR_RADII[1:]
ni, nj = len(radii) - 1, 4 * mm.SECTOR
material = mm.full_material(angle)


def node(i, j):
    return 1 + i + (ni + 1) * (j % nj)


nodes = []
for j in range(nj):
    theta = math.radians(j * mm.CELL)
    for i in range(ni + 1):
        nodes.append(f"{node(i, j)} {radii[i] * math.cos(theta):.12g} "
                     f"{radii[i] * math.sin(theta):.12g} 0")
elements = []
for j in range(nj):
    for i in range(ni):
        m = material(i, j)
        elements.append(f"3 2 {m} {m} {node(i, j)} {node(i + 1, j)} {node(i + 1, j + 1)} "
                        f"{node(i, j + 1)}")
    elements.append(f"1 2 100 100 {node(0, j)} {node(0, j + 1)}")
    elements.append(f"1 2 100 100 {node(ni, j)} {node(ni, j + 1)}")
with open(path, "w", encoding="ascii") as f:
    f.write("$MeshFormat\n2.2 0 8\n$EndMeshFormat\n")
    f.write(f"$Nodes\n{len(nodes)}\n" + "\n".join(nodes) + "\n$EndNodes\n")
    f.write(f"$Elements\n{len(elements)}\n")
    f.write("\n".join(f"{k + 1} {e}" for k, e in enumerate(elements)) + "\n$EndElements\n")
