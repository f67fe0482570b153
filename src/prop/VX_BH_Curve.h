#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Array.h"
#include "basic/VX_OwnedArray.h"

class VX_TextFile;

// A single-valued magnetisation curve: n points (H in A/m, B in T) from (0, 0) with B
// strictly increasing, and the energy density w[i] = integral of H dB from 0 to B[i]
// (J/m3). GetH gives H and dH/dB at a flux density by piecewise-linear interpolation;
// beyond the last point the curve goes on with slope 1/mu0. The tables are tracked
// allocations owned by the curve. Evaluation allocates nothing and costs one binary
// search; it is valid once MakeEnergyTable has run.
class VX_BH_Curve : public VX_IdObject {
 public:
  // A curve of n points with its tables not yet allocated.
  VX_BH_Curve(int id, int n);
  VX_BH_Curve(const VX_BH_Curve&) = delete;
  VX_BH_Curve& operator=(const VX_BH_Curve&) = delete;
  ~VX_BH_Curve() override = default;

  // Allocates the H, B and energy tables, zero-filled (n entries; Akima n + 2).
  virtual void Allocate();
  // Fills the energy table from the points (trapezoid rule, exact for the piecewise-
  // linear curve).
  virtual void MakeEnergyTable();
  // H (A/m) and dH/dB (m/H) at B (T); H takes the sign of B. dH/dB is the slope of the
  // interval, replaced by 1/mu0 where it exceeds 1/mu0 or is not positive (H is left
  // as interpolated). Returns the interval index, or n - 1 beyond the last point.
  virtual int GetH(double B, double& H, double& dHdB) const;
  // H as GetH and the energy density w (J/m3) at |B|.
  virtual void GetEnergy(double B, double& H, double& w) const;

  // Isotropic use with 3-vectors: H = nu B with nu = H(|B|)/|B|, and the 3 x 3 tensor
  // dH/dB (row by row) = nu I + (dH/dB - nu) B B^T / |B|^2; at B = 0, H = 0 and the
  // tensor is the initial slope times I.
  void GetHVector(const double* B, double* H, double* dHdB) const;
  // H vector as GetHVector and the energy density w at |B|.
  void GetHEnergyVector(const double* B, double* H, double& w) const;
  // B vector from an H vector by piecewise-linear interpolation on the H table (the
  // last interval extended beyond the last point) with the dH/dB tensor at that B.
  void GetBVector(const double* H, double* B, double* dHdB) const;
  // Reluctivity nu = H/|B| and d nu / d(B^2) at B^2, nu capped at 1/mu0 (with a zero
  // derivative there); at B = 0, nu is the initial slope.
  void GetReluctivity(double B2, double& nu, double& dnu) const;

  int Count() const { return n; }
  const double* HTable() const { return H.get(); }
  const double* BTable() const { return B.get(); }
  const double* EnergyTable() const { return energy.get(); }

  int n;
  // Declared last to first so that the curve releases H, B, then energy, the order of
  // the allocation trace.
  VX_OwnedArray<double> energy{"VX_BH_Curve_Akima::energy", VX_ReleasedAs{"VX_BH_Curve::energy"}};
  VX_OwnedArray<double> B{"VX_BH_Curve_Akima::Bdata", VX_ReleasedAs{"VX_BH_Curve::Bdata"}};
  VX_OwnedArray<double> H{"VX_BH_Curve_Akima::Hdata", VX_ReleasedAs{"VX_BH_Curve::Hdata"}};

 protected:
  // The interval k with B[k] <= b < B[k + 1] for 0 <= b <= B[n - 1]; b = B[n - 1]
  // gives the last interval.
  int Interval(double b) const;
  // Tables of size entries each, under the names the allocation trace expects.
  void AllocateTables(int size);
};

// Akima interpolation: a cubic Hermite piece per interval with Akima's slopes, and an
// end piece that joins the last point to the saturation line B = MS + mu0 H with slope
// 1/mu0. MakeEnergyTable builds the coefficients and the end point: with MS = 0 the
// last point read only fixes MS and is dropped; the slope at the last point takes the
// curve continued by the parabola through its last three points. An end point that
// would not lie beyond the last point stops the job naming the curve and the reason.
// The curve is C1 at every knot.
class VX_BH_Curve_Akima : public VX_BH_Curve {
 public:
  VX_BH_Curve_Akima(int id, int n, double ms) : VX_BH_Curve(id, n), ms(ms) {}

  void Allocate() override;
  void MakeEnergyTable() override;
  int GetH(double B, double& H, double& dHdB) const override;
  void GetEnergy(double B, double& H, double& w) const override;

  double ms;  // saturation polarisation (T)
  // On interval i, with x = B - B[i]: H = a0[i] + a1[i] x + a2[i] x^2 + a3[i] x^3.
  std::vector<double> a0, a1, a2, a3;

 private:
  // Stops the job: the end piece leaving the last point with slope lastSlope (dH/dB)
  // cannot reach the saturation line beyond it.
  [[noreturn]] void CannotExtend(double lastSlope) const;
};

// The curves of the curve block in card order; owns them.
class VX_BH_Curves : public VX_PointerArray<VX_BH_Curve> {
 public:
  // The first curve with the id. An unknown id writes "***** B_H_curve No. %d is not
  // found.\n" to "check" and stops the job with code 1, with " (the ASKER): no B-H curve
  // card has this ID" after "found" when asker (the card field that gave the id) is not
  // empty.
  VX_BH_Curve* Find(int id, const std::string& asker = std::string()) const;
};

// Counts of the curve block's header card, kept for the readers of the temperature-
// dependent and two-dimensional curves.
struct BH_CurveBlock {
  int noTDependCurves = 0;
  int no2dBH = 0;
};
extern BH_CurveBlock bh_curve_block;

// Reads the curve block; returns the curves, or null when the block holds none. The
// temperature-dependent curve sets that follow go into t_dependent_bh_curves
// (VX_TemperatureCurves.h), the two-dimensional curves into bh_curves_2d
// (VX_BH_Curve2D.h). Card
// errors stop the job.
std::unique_ptr<VX_BH_Curves> read_bh_curves(VX_TextFile* input);
// Reads one curve: its card, then its points, and builds its tables.
std::unique_ptr<VX_BH_Curve> read_bh_curve(VX_TextFile* input);

// The interval [x[i-1], x[i]] (1 <= i <= n - 1) of a table of n >= 2 increasing values
// that holds v, searched from the caller's cursor, which takes i. Values outside the
// table give the first or the last interval.
unsigned search_interval(unsigned n, const double* x, double v, unsigned& cursor);
// y at v by linear interpolation (extrapolation outside the table) on the interval of
// search_interval; its slope is stored when slope is not null.
double linear_interpolation(unsigned n, const double* x, const double* y, double v,
                            unsigned& cursor, double* slope);

// The tail of a "... No. %d is not found" stop: "." without an asker, else " (the ASKER):
// no CARDS card has this ID.".
std::string not_found_by(const std::string& asker, const char* cards);
// The asker of a curve id that column of a material's cards gives: "COLUMN of MATERIAL"
// (MATERIAL as AttachBHCurves takes it), empty when material is.
std::string curve_asker(const char* column, const std::string& material);
