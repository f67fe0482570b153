/*
 * Builds the load vector of a wave-guide port whose cross-section is a set of mesh facets carrying
 * one face material. Read takes the port and its mode from the cards and refuses combinations
 * without a field pattern. MakeSparseLoadVector then integrates the transverse magnetic pattern of
 * ModeField against the edge functions, and against the node gradients where nodes carry unknowns,
 * and reports the result with the wave impedance. Read must come first, because the later steps
 * use the mode and coordinate system it stores. The evanescent flag is shared state: the impedance
 * calculation sets it and the report reads it.
 */
#include "source/surface/VX_WaveGuideMode.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Coordinate.h"
#include "basic/VX_Error.h"
#include "boundary/cards/VX_FacetScatter.h"
#include "domain/VX_PoissonSolver.h"
#include "element/VX_ElementRef.h"
#include "element/VX_IntegrationRules.h"
#include "element/type/VX_FacetElementType.h"
#include "io/VX_CardInput.h"
#include "io/VX_CoordinateCards.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "potential/VX_MeshPotentials.h"
#include "source/core/VX_FieldSources.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double c0 = 299792458.0;                          // m/s
constexpr double mu0 = 1.2566370614359173e-6;               // H/m
constexpr double epsilon0 = 8.854187817e-12;                // F/m
// This is sqrt(mu0 / epsilon0) for the two values above, so a change to either has to be carried
// over here.
constexpr double free_space_impedance = 376.7303134749689;  // ohm

}  // namespace

WAVE_GUIDE_MODE::WAVE_GUIDE_MODE() : VX_FieldSource(wgmode_source) {
  circuit = std::make_unique<circuit_parm>();
  amplitude = 0.0;
}

void WAVE_GUIDE_MODE::Read(VX_TextFile* input) {
  echo_card(input, "*WGMODE  *SERIES_NO * SURFACE_MAT_ID * COORD_ID * TYPE * MATCHING *\n",
            "%s %d %d %d %d %d");
  // The -1 defaults make a short card fail the check below: a card with only two numbers leaves
  // v[2] at -1 and is refused, while 0 is a valid entry there.
  int v[5] = {0, 0, -1, -1, -1};
  std::sscanf(CARD_INPUT.line, "%*s %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4]);
  if (v[0] < 1 || v[1] < 1 || v[2] < 0 || v[3] < 0 || !is_zero_or_one(v[4]))
    card_error(input,
               "SERIES_NO and the surface ID must be at least 1, the next two values 0 or more, "
               "the last 0 or 1");
  ID = v[0];
  SURFACE_MAT_ID = v[1];
  TYPE = v[3];
  MATCHING = v[4];
  coordinate = card_coordinate(input, 4, v[2]);
  // A type without a mode has no second line, so reading one here would swallow the next card.
  if (!HasMode()) return;

  const bool rectangular = TYPE == 1;
  const char* modeFormat = "%d %lf %lf %d %d";
  read_card(input,
            rectangular ? "* TE(0), TM(1)*    A    *    B   *     M    *     N   *\n"
                        : "* TE(0), TM(1), TEM(2) *    A    *    B   *     M    *     N   *\n",
            modeFormat);
  Mode m;
  // An unreadable mode line leaves kind at -1, which both the rectangular and the coaxial checks
  // refuse.
  m.kind = -1;
  std::sscanf(CARD_INPUT.line, modeFormat, &m.kind, &m.A, &m.B, &m.M, &m.N);
  if (m.M < 0 || m.N < 0) card_error(input, "the mode numbers M and N must be 0 or more");
  if (rectangular) {
    // The sides are tested as !(A > 0) rather than A <= 0 so that a NaN is refused too. M = N = 0
    // would leave ModeField's C dividing by zero.
    if ((m.kind != te && m.kind != tm) || !(m.A > 0.0) || !(m.B > 0.0) || (m.M == 0 && m.N == 0))
      card_error(input,
                 "a rectangular guide takes a TE or TM mode, sides A and B more than 0, and M and "
                 "N not both 0");
    // With M = 0 or N = 0 the longitudinal field of a TM mode, a product of two sines, vanishes
    // everywhere, so there is no such mode.
    if (m.kind == tm && (m.M == 0 || m.N == 0)) {
      card_error_reason(input, "WGMODE SERIES_NO " + std::to_string(ID) +
                                   ": a TM mode of a rectangular guide needs M >= 1 and N >= 1");
    }
  } else {
    if (m.kind < te || m.kind > tem || !(m.A > 0.0) || !(m.A < m.B))
      card_error(input, "a coaxial guide takes a TE, TM or TEM mode and radii 0 < A < B");
    if (m.kind != tem) {
      card_error_reason(input, "WGMODE SERIES_NO " + std::to_string(ID) +
                                   ": a coaxial guide has a field pattern for its TEM mode "
                                   "(2) only");
    }
  }
  // The mode is stored only here, after the checks have passed.
  mode = m;
}

// Projects p onto the port's ex and ey axes, evaluates the pattern in those two coordinates and
// turns it back into global components. An offset of p along the guide's axis has no effect. The
// pattern is scaled so that the integral of |h|^2 over the cross-section is 1.
VX_3dVector WAVE_GUIDE_MODE::ModeField(const VX_3dPoint& p) const {
  if (!HasMode()) return {0.0, 0.0, 0.0};
  const VX_3dVector d{p.x - coordinate->origin.x, p.y - coordinate->origin.y,
                      p.z - coordinate->origin.z};
  const VX_3dVector& ex = coordinate->ex;
  const VX_3dVector& ey = coordinate->ey;
  const double u = ex.x * d.x + ex.y * d.y + ex.z * d.z;
  const double v = ey.x * d.x + ey.y * d.y + ey.z * d.z;
  double hx = 0.0, hy = 0.0;
  const double A = mode.A, B = mode.B;
  const int M = mode.M, N = mode.N;
  if (TYPE == 1) {
    // The cross-section [0, A] x [0, B] is centred on the origin.
    const double X = u + 0.5 * A, Y = v + 0.5 * B;
    // C gives the unit integral; a zero mode number needs its own case because its cosine is
    // constant and averages 1 instead of 1/2 when squared. For TE with A = 2, B = 1, M = 1, N = 0,
    // C = sqrt(4) / 1 = 2 and hx = sin(pi X / 2), whose square integrates to 1 over the 2 x 1
    // section.
    const double C = N == 0   ? std::sqrt(2.0 * A / B) / M
                     : M == 0 ? std::sqrt(2.0 * B / A) / N
                              : 2.0 / std::sqrt(M * M * B / A + N * N * A / B);
    const double sX = std::sin(M * pi * X / A), cX = std::cos(M * pi * X / A);
    const double sY = std::sin(N * pi * Y / B), cY = std::cos(N * pi * Y / B);
    if (mode.kind == te) {
      hx = C * (M / A) * sX * cY;
      hy = C * (N / B) * cX * sY;
    } else {
      hx = C * (N / B) * sX * cY;
      hy = -C * (M / A) * cX * sY;
    }
  } else if (mode.kind == tem) {
    // The TEM field circles the axis with magnitude w / r. Its square integrates to w^2 2 pi ln(B
    // / A) = 1 between the radii, and the point must lie off the axis.
    const double r2 = u * u + v * v;
    const double w = 1.0 / std::sqrt(2.0 * pi * std::log(B / A));
    hx = w * v / r2;
    hy = -w * u / r2;
  }
  return {hx * ex.x + hy * ey.x, hx * ex.y + hy * ey.y, hx * ex.z + hy * ey.z};
}

// Returns the phase constant above cut-off and the attenuation constant below it, in 1/m, with
// evanescent telling which. For A = 0.1 m, M = 1, N = 0 the cut-off is at k = pi / 0.1 = 31.4,
// about 1.5 GHz.
double WAVE_GUIDE_MODE::PropagationConstant(double omega) {
  const double a = mode.M * pi / mode.A, b = mode.N * pi / mode.B;
  const double k = omega / c0;
  const double gamma2 = k * k - (a * a + b * b);
  if (gamma2 > 0.0) {
    evanescent = 0;
    return std::sqrt(gamma2);
  }
  if (gamma2 < 0.0) {
    evanescent = 1;
    return std::sqrt(-gamma2);
  }
  return 0.0;
}

// For a propagating mode the value is the real wave impedance. For an evanescent one it is the
// factor of the imaginary unit under the e^(j omega t) convention: positive (inductive) for TE,
// negative (capacitive) for TM.
double WAVE_GUIDE_MODE::WaveImpedance(double omega) {
  if (!HasMode()) return 0.0;
  const double beta = PropagationConstant(omega);
  if (TYPE == 2) {
    if (mode.kind != tem) return 0.0;
    // A TEM mode has no cut-off, so the flag that PropagationConstant derived from the rectangular
    // formula is overridden.
    evanescent = 0;
    return free_space_impedance;
  }
  if (mode.kind == te) return mu0 * omega / beta;
  const double Z = beta / (epsilon0 * omega);
  return evanescent == 1 ? -Z : Z;
}

// Entry j is minus the surface integral of n . (W_j x h), with n along tXi x tEta and thus set by
// the facet's node order. The terms gather in a dense vector of n unknowns, which is packed into
// the sparse one at the end; without a mode or facets the dense vector stays zero.
std::unique_ptr<SPARSE_VECTOR> WAVE_GUIDE_MODE::PortVector(VX_MeshPotentials& own, int n,
                                                           const SourceAnalysis& settings) const {
  std::vector<double> w(static_cast<size_t>(n), 0.0);
  const VX_Mesh* mesh = own.mesh;
  const bool withNodes = settings.edgeOnlyOption == 0;
  if (HasMode() && mesh && mesh->facets) {
    std::vector<double> N, dN, W, edgeTerms, nodeTerms;
    for (int f = 0; f < mesh->facets->Count(); ++f) {
      if (face_material_id(*mesh, (*mesh->facets)[f]) != SURFACE_MAT_ID) continue;
      const VX_FaceRef face(f, mesh);
      const VX_FacetElementType* type = face.Type();
      const GaussRule* rule = integration_rule_table[type->ShapeCode()];
      VX_CHECK(rule != nullptr);
      const int nodes = type->num_nodes, edges = type->num_edges;
      N.resize(static_cast<size_t>(nodes));
      dN.resize(2 * static_cast<size_t>(nodes));
      W.resize(2 * static_cast<size_t>(edges));
      // The terms accumulate over the integration points, so they must restart at zero for each
      // facet, while the other buffers are overwritten at each point.
      edgeTerms.assign(static_cast<size_t>(edges), 0.0);
      nodeTerms.assign(static_cast<size_t>(nodes), 0.0);
      for (int p = 0; p < rule->count; ++p) {
        const double xi = rule->coordinates[0][p], eta = rule->coordinates[1][p];
        const double g = rule->weights[p];
        type->ShapeFunctions(xi, eta, N.data());
        type->ShapeDerivatives(xi, eta, dN.data());
        type->EdgeFunctions(xi, eta, W.data());
        VX_3dPoint x{0.0, 0.0, 0.0};
        VX_3dVector tXi{0.0, 0.0, 0.0}, tEta{0.0, 0.0, 0.0};
        for (int i = 0; i < nodes; ++i) {
          const VX_Node& node = (*mesh->nodes)[face.NodeIndex(i)];
          const double Ni = N[static_cast<size_t>(i)];
          const double dXi = dN[2 * static_cast<size_t>(i)];
          const double dEta = dN[2 * static_cast<size_t>(i) + 1];
          x = {x.x + Ni * node.x, x.y + Ni * node.y, x.z + Ni * node.z};
          tXi = {tXi.x + dXi * node.x, tXi.y + dXi * node.y, tXi.z + dXi * node.z};
          tEta = {tEta.x + dEta * node.x, tEta.y + dEta * node.y, tEta.z + dEta * node.z};
        }
        const VX_3dVector h = ModeField(x);
        // a and b are the components of h along the unnormalised tangents. The cross product with
        // the reference components of W then already contains the area element, so no Jacobian
        // factor appears in the sums.
        const double a = tXi.x * h.x + tXi.y * h.y + tXi.z * h.z;
        const double b = tEta.x * h.x + tEta.y * h.y + tEta.z * h.z;
        for (int j = 0; j < edges; ++j) {
          edgeTerms[static_cast<size_t>(j)] -=
              g * (W[2 * static_cast<size_t>(j)] * b - W[2 * static_cast<size_t>(j) + 1] * a);
        }
        // The gradient of a node function takes the place of W here, its reference components
        // being dN itself.
        for (int i = 0; withNodes && i < nodes; ++i) {
          nodeTerms[static_cast<size_t>(i)] -=
              g * (dN[2 * static_cast<size_t>(i)] * b - dN[2 * static_cast<size_t>(i) + 1] * a);
        }
      }
      add_facet_terms(own, face, edgeTerms.data(), withNodes ? nodeTerms.data() : nullptr, w.data(),
                      n);
    }
  }
  for (double& value : w) value *= settings.regionFactor;
  return std::unique_ptr<SPARSE_VECTOR>(create_sparse_vector(n, w.data()));
}

void WAVE_GUIDE_MODE::MakeSparseLoadVector(VX_MeshPotentials* own, const SourceAnalysis& settings,
                                           FILE* report) {
  char line[400];
  if (!HasMode()) {
    std::snprintf(line, sizeof line,
                  "**** WGMODE %d: TYPE %d has no mode and no port vector; the port drives no "
                  "field. ****\n",
                  ID, TYPE);
  } else {
    const int n = own ? own->numVariables : 0;
    // A process without own potentials still gets an empty vector, so that the count in the report
    // below can be read.
    sparseLoadVector = own ? PortVector(*own, n, settings)
                           : std::unique_ptr<SPARSE_VECTOR>(create_sparse_vector(0, nullptr));
    char impedance[160] = "no wave impedance outside an AC analysis";
    if (settings.ac && settings.frequency->frequency > 0.0) {
      // Z is computed in its own statement because WaveImpedance also sets evanescent, and the
      // order in which call arguments are evaluated is not fixed. The positive frequency tested
      // above keeps the divisions by omega valid.
      const double Z = WaveImpedance(settings.frequency->AngularFrequency());
      std::snprintf(impedance, sizeof impedance, "wave impedance %13.5e ohm at %13.5e Hz (%s)", Z,
                    settings.frequency->frequency, evanescent ? "evanescent" : "propagating");
    }
    std::snprintf(line, sizeof line,
                  "**** WGMODE %d: port vector of %d entries on surface material %d, %s; it has "
                  "no amplitude and no time function: the port drives no field. ****\n",
                  ID, sparseLoadVector->count, SURFACE_MAT_ID, impedance);
  }
  if (check_stream) std::fputs(line, check_stream);
  if (report) std::fputs(line, report);
}

// The container takes ownership before the card is read; source is only a borrowed pointer to the
// stored object.
void read_wgmode_card(VX_FieldSources& sources, VX_TextFile* input) {
  auto* source = static_cast<WAVE_GUIDE_MODE*>(sources.Add(std::make_unique<WAVE_GUIDE_MODE>()));
  source->Read(input);
}
