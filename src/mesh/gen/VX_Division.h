#pragma once

#include <string>

#include "basic/VX_3dVector.h"
#include "basic/VX_OwnedArray.h"

class VX_Mesh;
class VX_TextFile;

// A regular box mesh described by the division cards: a box aligned with the axes,
// made of a material block (property 1) enclosed by air layers (property 2), cut along
// each axis into cells whose sizes follow given ratios. Every cell becomes one
// hexahedron, two prisms, five or six tetrahedra, or two pyramids and two tetrahedra.
//
// Node ids number the grid positions (i, j, k) of the whole box, x fastest, from 1:
// id = 1 + i + (ex + 1) j + (ex + 1)(ey + 1) k, whatever block a process makes, so
// that neighbouring blocks give their shared nodes the same ids.
class VX_Division {
 public:
  // The cells of one interval of an axis.
  struct Interval {
    int count = 0;  // number of cells, not negative
    // count relative cell sizes in the direction of increasing coordinate; empty while
    // count is 0.
    VX_OwnedArray<double> ratio{"VX_Division::ratio"};
    // True: equal cells (the count stood on the card as a non-negative value); false:
    // sizes from DIVISION_RATIO cards.
    bool uniform = true;
  };

  // One axis of the box: the lower air, the material block and the upper air.
  struct Axis {
    double airLower = 0.0;  // first node of the box (metres)
    double matLower = 0.0;  // start of the material block
    double matUpper = 0.0;  // end of the material block
    double airUpper = 0.0;  // end of the box
    Interval lowerAir;      // cells of [airLower, matLower]
    Interval material;      // cells of [matLower, matUpper]
    Interval upperAir;      // cells of [matUpper, airUpper]

    // The total number of cells along the axis.
    int Cells() const { return lowerAir.count + material.count + upperAir.count; }
  };

  // The blocks the box is cut into, one per process (MESH_NX along x ...; at least 1).
  int MESH_NX = 1;
  int MESH_NY = 1;
  int MESH_NZ = 1;
  // True: each process generates its block of the box; false: each process generates
  // a copy of the whole box displaced by its block position.
  bool DIVIDE = false;
  // Set before Read when a mesh divider (METIS 1 or 2) cuts the model into the
  // domains: process 0 then makes the whole box (GenerateWholeBox) whatever DIVIDE
  // says, and the number of processes is the divider's concern.
  bool meshDivider = false;
  // Set before Read: NO_MESH, the number of domains of the run (0 on the card taken as
  // its default), and where it stands ("NO_MESH 2, Line 37 of file input, card ...").
  // Without a mesh divider the blocks are the domains, so their product must be it.
  int domains = 1;
  std::string domainsPlace;
  int ELEMENT_TYPE = 0;   // 0 hexahedra, 1 prisms, 2 tetrahedra, 3 pyramids with tetrahedra
  int DIVISION_TYPE = 0;  // tetrahedral split: 0 five tetrahedra, 1 or 2 six
  int RATIO_TYPE = 0;     // 1: the ratio of an interval is geometric (one ratio per interval)
  // Hexahedra in the material block and six tetrahedra (split 1) in every air cell.
  bool HYBRID = false;
  // Members release their ratio arrays in reverse order: z upper air first, x lower
  // air last.
  Axis x;
  Axis y;
  Axis z;

  // Reads the division cards from input into this (fresh) division, echoing every
  // card in "check"; any value against a rule is a card error. Without a mesh divider
  // every domain makes its block (or its copy) of the box, so MESH_NX x MESH_NY x
  // MESH_NZ must equal domains (a card error naming both cards otherwise). With DIVIDE
  // and no mesh divider the run must also have one process per block: a process
  // beyond the blocks would lie outside the box (a card error), and fewer processes
  // would leave blocks of the model unmeshed (a stop naming both counts). A box whose
  // nodes or element node lists would not fit the int range is refused too.
  void Read(VX_TextFile* input);
  // Fills the ratio of one interval: 1.0 per cell when uniform, otherwise from the
  // DIVISION_RATIO cards that follow in input (one geometric ratio of the last cell
  // to the first with RATIO_TYPE 1, else count explicit positive sizes over
  // as many lines as needed).
  void ReadRatios(Interval& interval, VX_TextFile* input);

  // The cells + 1 node coordinates (metres) of an axis of `cells` cells, released by
  // the caller. Every interval with cells contributes its cells from its start; the
  // last entry is the accumulated end of the last interval with cells.
  static VX_OwnedArray<double> AxisCoordinates(const Axis& axis, int cells);

  // Appends the nodes and solids of block (ix, iy, iz) (of the whole box without
  // DIVIDE), every position displaced by origin (metres), to the mesh; then shrinks the
  // mesh, replaces the node ids of the node lists by node indices and updates the id
  // ranges. The element types are the linear types recorded in element_type_table.
  // Returns 1.
  int Generate(const VX_3dPoint& origin, VX_Mesh& mesh, int ix, int iy, int iz) const {
    return GenerateCells(origin, mesh, ix, iy, iz, DIVIDE);
  }
  // Appends the whole box at the origin (0, 0, 0), as Generate does without DIVIDE:
  // the model a mesh divider cuts into the domains. Returns 1.
  int GenerateWholeBox(VX_Mesh& mesh) const {
    return GenerateCells({0.0, 0.0, 0.0}, mesh, 0, 0, 0, false);
  }
  // Generates into mesh, the domain mesh of the calling process, the block whose
  // number is the process rank (x fastest); without DIVIDE, a whole copy of the box
  // moved by the block position times the box size. Returns 1.
  int MakeDomainMesh(VX_Mesh& mesh) const;

 private:
  // Generate of block (ix, iy, iz) when divide, of the whole box otherwise.
  int GenerateCells(const VX_3dPoint& origin, VX_Mesh& mesh, int ix, int iy, int iz,
                    bool divide) const;
};
