#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VX_TextFile;

// A two-dimensional B-H relation of grain-oriented sheet, measured at nA directions of
// B from the rolling direction (0 to 90 degrees in equal steps dA) and nB magnitudes
// B[j] (B[0] = 0, then increasing). For direction a and magnitude B[j], Hp(a, j) is the
// component of H parallel to B and Hq(a, j) the component perpendicular to it (turned
// by +90 degrees from B), both in A/m; at 0 and 90 degrees Hq is 0.
struct VX_BH_Curve2D {
  int32_t id = 0;
  uint32_t nB = 0;
  uint32_t nA = 0;
  int32_t fourierOrder = -1;  // no Fourier form is built
  double dA = 0.0;            // angle step (rad)
  std::vector<double> Hp;     // nA rows of nB values
  std::vector<double> Hq;     // nA rows of nB values
  std::vector<double> B;      // nB flux densities (T)
  double nu0x = 0.0;          // initial reluctivity along the rolling direction (m/H)
  double nu0y = 0.0;          // initial reluctivity across it (m/H)
  // Where the last search of the flux table ended; the next one starts there.
  mutable unsigned cursor = 0;

  const double* HpRow(unsigned a) const { return Hp.data() + static_cast<size_t>(a) * nB; }
  const double* HqRow(unsigned a) const { return Hq.data() + static_cast<size_t>(a) * nB; }
};

// The two-dimensional curves of the curve block, in card order: one run-wide array,
// replaced by each read of the block (empty without such curves).
extern std::vector<VX_BH_Curve2D> bh_curves_2d;

// Reads n records into bh_curves_2d (n = 0 reads nothing and empties it): per record the
// card "* BH_2D_ID * NO_B_DATA * NO_ANGLE_DATA * TYPE *" (id >= 1, at least two
// magnitudes and two angles, TYPE <= 1: 0 the H_x and H_y tables, else the |H| and
// angle-of-H tables), then its two tables of free values, and writes the report "****
// Input B-Hr, Ht relations" to "check". A value outside its rules is a card error.
void read_bh_curves_2d(VX_TextFile* input, int n);
// The first record with the id. An unknown id writes "***** B_H_curve2D No. %d is not
// found.\n" to "check" and stops the job with code 1, with " (the ASKER): no ... card has
// this ID" after "found" when asker (the card field that gave the id) is not empty.
const VX_BH_Curve2D* find_bh_curve_2d(int id, const std::string& asker = std::string());
