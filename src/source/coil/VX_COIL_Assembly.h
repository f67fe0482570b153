#pragma once

#include <memory>
#include <vector>

#include "source/coil/VX_COIL_Element.h"

// A coil element made of straight blocks and circular arcs of one rectangular section
// (W radial, H axial), joined into a closed turn in the xy plane of its system around
// the centre, the current running counter-clockwise about +z: the rectangle (RECT) and
// the race track (RACE).
//
// The first `first` sub-elements are the full turn and give the field. With INGEGRAL 1
// the assembly also builds, from the symmetry record in force when it was read, the part
// of the turn inside the modelled sector of a symmetric model (the x >= 0 half for
// XSYM 1, y >= 0 for YSYM 1, the quarter for both, the upper half in z for ZSYM -1 with
// the coil on that plane). Those copies carry the integration record (the coil default
// when Setup runs), the conductivity, the divisions, forces and resistance, and add
// nothing at points.
class VX_COIL_Assembly : public VX_COIL_Element {
 public:
  // Which part of the turn a build makes.
  enum Part { full, halfX, halfY, quarter };

  VX_COIL_Assembly(int first, int halfCount, int quarterCount)
      : first(first), halfCount(halfCount), quarterCount(quarterCount) {}

  // Sum over the integrated copies (0 without them).
  double Resistance() const override;
  // Keeps the system and, with INGEGRAL 1, the symmetry in force in the COIL reader.
  void SetCoordinateSystem(const VX_Coordinate* system, int position) override;
  bool Contributes() const override { return true; }
  int NumDivisions() const override;
  // Builds the turn and, with INGEGRAL 1, its integrated copies.
  void Setup() override;
  VX_3dVector VectorPotentialAt(const VX_3dPoint& p) const override;
  VX_3dVector FluxDensityAt(const VX_3dPoint& p) const override;
  void FieldsAt(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const override;
  double* ForceIntegral(double amplitude, const VX_CoilForceField& field,
                        double* out) const override;
  double JdotAIntegral(const VX_COIL* other) const override;
  // The sub-elements' meshes one after the other, copies included.
  void VisualMesh(CoilVisualMesh* mesh) const override;
  void VisualMeshSize(int* nodes, int* cells) const override;
  // The points of the integrated copies alone.
  void AddGlobalDisplayPoints(std::vector<VX_3dPoint>* points) const override;
  bool Turns() const override { return true; }
  // The boxes of every sub-element.
  bool AddConductorBoxes(std::vector<CoilBox>* boxes) const override;
  void WriteForces(VX_PostFileType& writer, FILE* file, const double** force,
                   int* cell) const override;
  void WriteVisualMesh(FILE* file, VX_PostFileType& writer, bool writeCells, bool writeNodes,
                       int property, int* nodeCounter, int* cellCounter) const override;

  // Stops with an input error naming the coil when INGEGRAL 1 meets symmetry flags that
  // no build covers (XSYM -1, YSYM -1 or ZSYM 1).
  void CheckSymmetryFlags(int seriesNo) const;
  // Number of integrated copies the symmetry asks for.
  int CheckSymmetry() const;
  // Builds the integrated copies after the full turn.
  void BuildBySymmetry();
  // Appends the sub-elements of a part of the turn around centre with that current and
  // height.
  virtual void Build(Part part, const VX_3dPoint& centre, double current, double height) = 0;

  int Count() const { return static_cast<int>(elements.size()); }
  const VX_COIL_Element& Element(int i) const { return *elements[static_cast<size_t>(i)]; }

  double current = 0.0;
  VX_3dPoint centre{0.0, 0.0, 0.0};
  double width = 0.0;   // W, radial width of the section
  double height = 0.0;  // H, axial height
  bool integral = false;
  bool hasSymmetry = false;
  SYMMETRY_FLAGS symmetry{0, 0, 0, 1, 0};

 protected:
  // Reads "KEYWORD I INGEGRAL" under its title.
  void ReadCurrentLine(VX_TextFile* input, const char* title);
  void AddBlock(const VX_3dPoint& start, const VX_3dPoint& end, double current, double height);
  void AddArc(const VX_3dPoint& centre, double phi1, double phi2, double radius, double current,
              double height);

  const int first;         // sub-elements of the full turn
  const int halfCount;     // of a half turn
  const int quarterCount;  // of a quarter turn
  std::vector<std::unique_ptr<VX_COIL_Element>> elements;
};

// The rectangle turn: straight parts 2A along x and 2B along y, corner arcs of radius R.
class VX_RectangleCOIL : public VX_COIL_Assembly {
 public:
  VX_RectangleCOIL() : VX_COIL_Assembly(8, 5, 3) {}
  const char* Tag() const override { return "RECT"; }
  void Read(VX_TextFile* input) override;
  void Build(Part part, const VX_3dPoint& centre, double current, double height) override;

  double A = 0.0, B = 0.0, R = 0.0;
};

// The race track: straight parts 2A along x, end arcs of radius R.
class VX_RaceTrackCOIL : public VX_COIL_Assembly {
 public:
  VX_RaceTrackCOIL() : VX_COIL_Assembly(4, 3, 2) {}
  const char* Tag() const override { return "RACE"; }
  void Read(VX_TextFile* input) override;
  void Build(Part part, const VX_3dPoint& centre, double current, double height) override;

  double A = 0.0, R = 0.0;
};
