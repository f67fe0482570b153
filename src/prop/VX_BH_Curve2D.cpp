#include "prop/VX_BH_Curve2D.h"

#include <cmath>
#include <cstdio>

#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "prop/VX_BH_Curve.h"

std::vector<VX_BH_Curve2D> bh_curves_2d;

namespace {

constexpr double degree = 0.0174532925199433;

void require(VX_TextFile* input, bool valid, const std::string& reason) {
  if (!valid) card_error(input, reason);
}

// One table after its title: nB rows of B and nA values. The B of row 0 must be 0 and
// every later B positive; B goes into b when it is not null, and must then rise from
// row to row, since the interpolation divides by the width of each interval. rowZero
// and later check the values of row 0 and of the later rows.
template <class RowZero, class Later>
void read_table(VX_TextFile* input, const char* title, VX_BH_Curve2D& c, std::vector<double>& out,
                double* b, RowZero rowZero, Later later) {
  read_card(input, title);
  start_value_list();
  for (unsigned j = 0; j < c.nB; ++j) {
    const double flux = next_list_real(input);
    require(input, j == 0 ? flux == 0.0 : flux > 0.0,
            "the flux density must be 0 on the first row and more than 0 after it");
    if (b && j > 0 && !(flux > b[j - 1])) {
      char reason[160];
      std::snprintf(reason, sizeof reason,
                    "B_H_curve2D No. %d: the B of row %u (%g T) does not rise above the row "
                    "before (%g T)",
                    c.id, j + 1, flux, b[j - 1]);
      card_error_reason(input, reason);
    }
    if (b) b[j] = flux;
    for (unsigned a = 0; a < c.nA; ++a) {
      const double v = next_list_real(input);
      require(input, j == 0 ? rowZero(v) : later(v),
              "a value of the table is outside what its row allows (the first row holds the values "
              "at B 0)");
      out[static_cast<size_t>(a) * c.nB + j] = v;
    }
  }
}

// "Hr" or "Htheta", then the angles and per row B and the values of the table.
void report_table(FILE* f, const char* name, const VX_BH_Curve2D& c, const std::vector<double>& t) {
  std::fprintf(f, "%s\n\t", name);
  for (unsigned a = 0; a < c.nA; ++a) std::fprintf(f, "%3.1e\t", a * c.dA / degree);
  for (unsigned j = 0; j < c.nB; ++j) {
    std::fprintf(f, "\n%15.5e\t", c.B[j]);
    for (unsigned a = 0; a < c.nA; ++a) {
      std::fprintf(f, "%15.5e\t", t[static_cast<size_t>(a) * c.nB + j]);
    }
  }
  std::fprintf(f, "\n");
}

VX_BH_Curve2D read_curve_2d(VX_TextFile* input) {
  read_card(input, "* BH_2D_ID * NO_B_DATA * NO_ANGLE_DATA * TYPE *\n", "%d %d %d %d");
  int* iv = CARD_INPUT.ival;
  std::sscanf(CARD_INPUT.line, "%d %d %d %d", &iv[0], &iv[1], &iv[2], &iv[3]);
  require_fields(input, {{1, iv[0] >= 1, "1 or more"},
                         {2, iv[1] >= 2, "2 or more"},
                         {3, iv[2] >= 2, "2 or more"},
                         {4, iv[3] <= 1, "1 or less"}});
  VX_BH_Curve2D c;
  c.id = iv[0];
  c.nB = static_cast<unsigned>(iv[1]);
  c.nA = static_cast<unsigned>(iv[2]);
  const bool components = iv[3] == 0;
  c.dA = 1.5707963267948966 / (c.nA - 1);
  const size_t size = static_cast<size_t>(c.nA) * c.nB;
  c.Hp.assign(size, 0.0);
  c.Hq.assign(size, 0.0);
  c.B.assign(c.nB, 0.0);

  auto zero = [](double v) { return v == 0.0; };
  auto any = [](double) { return true; };
  if (components) {
    read_table(input, "*  B(T)     * H_ROLLING(0deg)(A/m) **** H_ROLLING(90deg) *\n", c, c.Hp,
               c.B.data(), zero, [](double v) { return v >= 0.0; });
    read_table(input, "*  B(T)     * H_TRANSVERSE(0deg)(A/m) **** H_TRANSVERSE(90deg) *\n", c, c.Hq,
               nullptr, zero, any);
  } else {
    // |H| into Hp and the angle of H into Hq, turned into components below.
    read_table(input, "*  B(T)     * H_ABS(0deg)(A/m) **** H_ABS(90deg) *\n", c, c.Hp, c.B.data(),
               zero, [](double v) { return v > 0.0; });
    read_table(input, "*  B(T)     * H_ANGLE(0deg)(A/m) **** H_ANGLE(90deg) *\n", c, c.Hq, nullptr,
               any, [](double v) { return v >= 0.0 && v <= 90.0; });
    for (size_t k = 0; k < size; ++k) {
      const double magnitude = c.Hp[k];
      const double g = c.Hq[k] * degree;
      const bool rowZero = k % c.nB == 0;
      c.Hp[k] = rowZero ? 0.0 : magnitude * std::cos(g);
      c.Hq[k] = rowZero ? 0.0 : magnitude * std::sin(g);
    }
  }

  // (H_x, H_y) into the components along B and across it.
  for (unsigned a = 0; a < c.nA; ++a) {
    const double t = a * c.dA;
    const double ct = std::cos(t), st = std::sin(t);
    const bool edge = a == 0 || a == c.nA - 1;
    for (unsigned j = 1; j < c.nB; ++j) {
      const size_t k = static_cast<size_t>(a) * c.nB + j;
      const double hx = c.Hp[k], hy = c.Hq[k];
      c.Hp[k] = ct * hx + st * hy;
      c.Hq[k] = edge ? 0.0 : ct * hy - st * hx;
    }
  }
  c.nu0x = c.HpRow(0)[1] / c.B[1];
  c.nu0y = c.HpRow(c.nA - 1)[1] / c.B[1];

  if (check_stream) {
    std::fprintf(check_stream, "**** Input B-Hr, Ht relations ********************\n");
    report_table(check_stream, "Hr", c, c.Hp);
    report_table(check_stream, "Htheta", c, c.Hq);
  }
  return c;
}

}  // namespace

void read_bh_curves_2d(VX_TextFile* input, int n) {
  bh_curves_2d.clear();
  bh_curves_2d.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) bh_curves_2d.push_back(read_curve_2d(input));
}

const VX_BH_Curve2D* find_bh_curve_2d(int id, const std::string& asker) {
  for (const VX_BH_Curve2D& c : bh_curves_2d) {
    if (c.id == id) return &c;
  }
  stop_runf(1, StopLog::errors_and_check, "***** B_H_curve2D No. %d is not found%s\n", id,
            not_found_by(asker, "two-dimensional B-H curve").c_str());
}
