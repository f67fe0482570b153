#pragma once

#include "source/coil/VX_COIL_Element.h"
#include "source/coil/VX_CoilKernels.h"

// The simple coil elements: external fields given in closed form and thin filaments.
// Each reads its cards (keyword line first, as the current card line), and gives A
// (T m) and B (T) at local points without allocating.

// A constant vector potential (CONSTA): A = (AX, AY, AZ), B = 0.
class CONST_A_FIELD : public VX_COIL_Element {
 public:
  const char* Tag() const override { return "CONSTA"; }
  void Read(VX_TextFile* input) override;
  VX_3dVector VectorPotentialAt(const VX_3dPoint&) const override { return A; }
  VX_3dVector FluxDensityAt(const VX_3dPoint&) const override { return {0.0, 0.0, 0.0}; }

  VX_3dVector A{0.0, 0.0, 0.0};
};

// A uniform flux density (UNIF) with one of three gauges of A (A_FORM 0 symmetric,
// 1 and 2 cyclic); every gauge has curl A = B.
class UNIFORM_FIELD : public VX_COIL_Element {
 public:
  const char* Tag() const override { return "UINF"; }
  void Read(VX_TextFile* input) override;
  VX_3dVector VectorPotentialAt(const VX_3dPoint& p) const override;
  VX_3dVector FluxDensityAt(const VX_3dPoint&) const override { return B; }

  VX_3dVector B{0.0, 0.0, 0.0};
  int A_FORM = 0;
};

// A gradient field (DIPO): A = (0, G (x^2 - z^2) / 2, 0), B = (G z, 0, G x), G = DBZDX.
class DIPOLE_FIELD : public VX_COIL_Element {
 public:
  const char* Tag() const override { return "DIPO"; }
  void Read(VX_TextFile* input) override;
  VX_3dVector VectorPotentialAt(const VX_3dPoint& p) const override;
  VX_3dVector FluxDensityAt(const VX_3dPoint& p) const override;

  double G = 0.0;  // T/m
};

// An infinite straight line current (LINE) through P0 along the unit direction d.
// The distance from the line is floored at 1e-10 m.
class INFINITE_LINE : public VX_COIL_Element {
 public:
  const char* Tag() const override { return "LINE"; }
  void Read(VX_TextFile* input) override;
  VX_3dVector VectorPotentialAt(const VX_3dPoint& p) const override;
  VX_3dVector FluxDensityAt(const VX_3dPoint& p) const override;
  void FieldsAt(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const override;

  double I = 0.0;
  VX_3dPoint P0{0.0, 0.0, 0.0};
  VX_3dVector d{0.0, 0.0, 1.0};
};

// A straight filament segment (FGCE) from S to E carrying I; one display line.
class FGENERAL_CURRENT_ELEMENT : public VX_COIL_Element {
 public:
  FGENERAL_CURRENT_ELEMENT() = default;
  // A segment made in code (the assemblies' far field), in the local system.
  FGENERAL_CURRENT_ELEMENT(const VX_3dPoint& start, const VX_3dPoint& end, double current);

  const char* Tag() const override { return "FGCE"; }
  void Read(VX_TextFile* input) override;
  VX_3dVector VectorPotentialAt(const VX_3dPoint& p) const override;
  VX_3dVector FluxDensityAt(const VX_3dPoint& p) const override;
  void FieldsAt(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const override;
  void VisualMesh(CoilVisualMesh* mesh) const override;
  void VisualMeshSize(int* nodes, int* cells) const override;
  int NumApproxSegments() const override { return 1; }

  // {XS, YS, ZS, XE, YE, ZE, I}
  double record[segment_record_size] = {0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0};
};

// A filament arc (FARC): centre C, radius R, turned by Rz(ALPHA) Rx(BETA), from PHI1
// to PHI2 (radians); display lines of at most 10 degrees.
class FARC_ELEMENT : public VX_COIL_Element {
 public:
  FARC_ELEMENT() = default;
  // An arc made in code; angles in radians.
  FARC_ELEMENT(const VX_3dPoint& centre, double radius, double alpha, double beta, double phi1,
               double phi2, double current);

  const char* Tag() const override { return "FARC"; }
  void Read(VX_TextFile* input) override;
  VX_3dVector VectorPotentialAt(const VX_3dPoint& p) const override;
  VX_3dVector FluxDensityAt(const VX_3dPoint& p) const override;
  void FieldsAt(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const override;
  void VisualMesh(CoilVisualMesh* mesh) const override;
  void VisualMeshSize(int* nodes, int* cells) const override;
  int NumApproxSegments() const override;

  // {X, Y, Z, R, ALPHA, BETA, PHI1, PHI2, I}
  double record[arc_record_size] = {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
};

// Number of display pieces of at most `step` radians over `span` radians: at least one,
// an exact multiple giving no sliver piece.
int coil_display_pieces(double span, double step);
