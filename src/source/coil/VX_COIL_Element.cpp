/*
 * Implements the behaviour that coil conductors share: checking card values, holding the
 * integration record, and writing forces and display meshes, with base answers that the kinds of
 * conductor override. An integration record fixes the number of divisions, and that count then
 * sizes the force output, the display-cell numbering and the printed lines. Settings must be
 * handed over before a record is read or a division count is derived from the division length.
 * Geometry stays in the element's local coordinates and is turned to global ones through the
 * coordinate system when display points are produced. The mesh and displacement writers depend on
 * stepping the node counter identically, since nodes are matched by number alone.
 */
#include "source/coil/VX_COIL_Element.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "basic/VX_Check.h"
#include "basic/VX_Coordinate.h"
#include "basic/VX_Error.h"
#include "element/type/HEXA_N8E12.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "io/VX_PostFileType.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_Integrator.h"

namespace {

std::string card_value(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

void check_coil_extents(VX_TextFile* input, std::initializer_list<CoilCardValue> values) {
  for (const CoilCardValue& v : values) {
    // The limit itself is accepted. A NaN fails this comparison and so falls through to the card
    // error, as an infinite value does.
    if (std::fabs(v.value) <= coil_max_extent) continue;
    card_error_reason(input, std::string(v.name) + " " + card_value(v.value) +
                                 " is beyond the " + card_value(coil_max_extent) +
                                 " m a coil's coordinates and sizes can take");
  }
}

void check_coil_angles(VX_TextFile* input, double alpha, double beta, double phi1, double phi2) {
  const CoilCardValue angles[] = {
      {"ALPHA(deg)", alpha}, {"BETA(deg)", beta}, {"PHI1(deg)", phi1}, {"PHI2(deg)", phi2}};
  for (const CoilCardValue& a : angles) {
    if (std::fabs(a.value) <= coil_max_angle) continue;
    card_error_reason(input, std::string(a.name) + " " + card_value(a.value) +
                                 " is beyond the " + card_value(coil_max_angle) +
                                 " degrees a coil's angles can take");
  }
  // Exactly one turn passes: 0 to 360 is accepted, -180 to 181 is not. The difference is signed,
  // so an arc with PHI2 below PHI1 is not caught here.
  if (phi2 - phi1 > 360.0) {
    card_error_reason(input, "the arc from PHI1(deg) " + card_value(phi1) + " to PHI2(deg) " +
                                 card_value(phi2) + " is more than one turn");
  }
}

VX_COIL_Element::VX_COIL_Element() : coordinate(global_coordinate) {}

VX_COIL_Element::~VX_COIL_Element() = default;

int VX_COIL_Element::NumSegments(double segmentLength) const {
  const double segments = std::ceil(Length() / segmentLength);
  // The negated test also catches NaN, which a plain "greater than" would let through to the
  // integer cast below. A length of 2.5 m with a segment of 1 m gives 3 divisions; a zero segment
  // under a positive length gives infinity and stops the job.
  if (!(segments <= coil_max_divisions)) {
    stop_runf(1, StopLog::errors_and_check,
              "**** DELTA(m) %g of a COIL divides its %s of length %g m into more than %d "
              "integration divisions. Job stops. ****\n",
              segmentLength, Tag(), Length(), coil_max_divisions);
  }
  return static_cast<int>(segments);
}

void VX_COIL_Element::ReadIntegrationRecord(CoilIntegration* record, VX_TextFile* input,
                                            const VX_CoilSettings& coil) {
  const char* format = "%d %d %d %d";
  read_card(input, "* NDIV * INT_X * INT_Y * INT_Z *\n", format);
  // A field that sscanf does not convert stays 0, which the range checks reject for NDIV, INT_X
  // and INT_Y, while for INT_Z it means the adaptive rule.
  CoilIntegration r{0, 0, 0, 0};
  std::sscanf(CARD_INPUT.line, format, &r.NDIV, &r.INT_X, &r.INT_Y, &r.INT_Z);
  // The Gauss tables hold rules of 1 to 12 points; INT_Z 0 is the adaptive rule.
  const auto rule = [](int n) { return n >= 1 && n <= coil_max_gauss_points; };
  const std::string gauss =
      " to " + std::to_string(coil_max_gauss_points) + " (the points of a Gauss rule)";
  const std::string fromOne = "1" + gauss;
  const std::string fromZero = "0" + gauss + "; 0 is the adaptive rule";
  // NDIV 0 is refused on the card itself, so a 0 can reach the record only through the coil
  // default that -1 selects.
  require_fields(input, {{1, r.NDIV >= 1 || r.NDIV == -1,
                          "1 or more, or -1 (the INTEG card of the COIL block)"},
                         {2, rule(r.INT_X), fromOne.c_str()},
                         {3, rule(r.INT_Y), fromOne.c_str()},
                         {4, r.INT_Z >= 0 && r.INT_Z <= coil_max_gauss_points, fromZero.c_str()}});
  if (r.NDIV > coil_max_divisions) {
    card_field_error(input, 1,
                     "at most " + std::to_string(coil_max_divisions) +
                         ", the integration divisions a coil element can take");
  }
  *record = r.NDIV == -1 ? coil.integration : r;
}

void VX_COIL_Element::ReadIntegration(VX_TextFile* input) {
  CoilIntegration record;
  ReadIntegrationRecord(&record, input, Settings());
  SetIntegration(record);
}

// The record is copied, so resolving NDIV 0 here leaves the caller's record (possibly the coil
// default shared by other elements) at 0. That step uses Length(), so the element's geometry must
// be known by then.
void VX_COIL_Element::SetIntegration(const CoilIntegration& record) {
  integration = std::make_unique<CoilIntegration>(record);
  if (integration->NDIV == 0) integration->NDIV = NumSegments(Settings().delta);
  contributes = false;
}

void VX_COIL_Element::SetCoordinateSystem(const VX_Coordinate* system, int) { coordinate = system; }

const VX_CoilSettings& VX_COIL_Element::Settings() const {
  VX_CHECK_MSG(settings != nullptr, "coil element handed its coil settings");
  return *settings;
}

// Evaluates the two fields separately and writes both results, so here neither pointer may be
// null, unlike in the one-call kinds.
void VX_COIL_Element::FieldsAt(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const {
  *A = VectorPotentialAt(p);
  *B = FluxDensityAt(p);
}

// Returning out unmoved means the element takes no room in the force array, and the next element's
// forces start at the same place.
double* VX_COIL_Element::ForceIntegral(double, const VX_CoilForceField&, double* out) const {
  return out;
}

double VX_COIL_Element::JdotAIntegral(const VX_COIL*) const { return 0.0; }

// Dereferences the integration record, so one must have been set first; the same holds for the
// flux linkage integrator.
std::unique_ptr<VX_Integrator> VX_COIL_Element::ForceIntegrator(VX_Integrand* integrand) const {
  const CoilIntegration& r = *integration;
  return make_division_integrator(integrand, r.INT_X, r.INT_Y, r.INT_Z, 7, 1e-6);
}

std::unique_ptr<VX_Integrator> VX_COIL_Element::FluxLinkageIntegrator(
    VX_Integrand* integrand) const {
  const CoilIntegration& r = *integration;
  return make_division_integrator(integrand, r.INT_X, r.INT_Y, r.INT_Z, 6, 1e-4);
}

void VX_COIL_Element::VisualMesh(CoilVisualMesh* mesh) const {
  mesh->points.clear();
  mesh->cells.clear();
}

// The counts are running sums over elements, so an element without a mesh leaves them untouched.
void VX_COIL_Element::VisualMeshSize(int*, int*) const {}

void VX_COIL_Element::AddGlobalDisplayPoints(std::vector<VX_3dPoint>* points) const {
  CoilVisualMesh mesh;
  VisualMesh(&mesh);
  for (const VX_3dPoint& local : mesh.points) {
    VX_3dPoint global;
    coordinate->LocalToGlobalPoint(&global, &local);
    points->push_back(global);
  }
}

void VX_COIL_Element::WriteForces(VX_PostFileType& writer, FILE* file, const double** force,
                                  int* cell) const {
  // The force pointer stays put here, because an element without a record has no division forces
  // to step over; only the cell numbers move on.
  if (!integration) {
    *cell += NumApproxSegments();
    return;
  }
  for (int i = 0; i < integration->NDIV; ++i) {
    ++*cell;
    const double* F = *force;
    const double values[4] = {F[0], F[1], F[2], std::sqrt(F[0] * F[0] + F[1] * F[1] + F[2] * F[2])};
    if (values[3] != 0.0) writer.WriteElementValues(file, *cell, 4, values, 8);
    *force += 3;
  }
}

// The node counter advances whether or not nodes are written, so separate passes for nodes and
// cells agree if they start from the same count. With the counter at 10 and 8 nodes, the nodes are
// 11 to 18, the counter ends at 19 and the next element starts at 20.
void VX_COIL_Element::WriteVisualMesh(FILE* file, VX_PostFileType& writer, bool writeCells,
                                      bool writeNodes, int property, int* nodeCounter,
                                      int* cellCounter) const {
  CoilVisualMesh mesh;
  VisualMesh(&mesh);
  // Each element's nodes start one number past the counter, which keeps that step.
  const int first = ++*nodeCounter;
  const int nodes = static_cast<int>(mesh.points.size());
  if (writeNodes && nodes > 0) {
    writer.BeginNodeBlock(file);
    for (int i = 0; i < nodes; ++i) {
      VX_3dPoint global;
      coordinate->LocalToGlobalPoint(&global, &mesh.points[static_cast<size_t>(i)]);
      const double xyz[3] = {global.x, global.y, global.z};
      writer.WriteNode(file, first + i, xyz);
    }
    writer.EndNodeBlock(file);
  }
  if (writeCells && !mesh.cells.empty()) {
    writer.BeginElementBlock(file);
    for (const std::array<int, 8>& cell : mesh.cells) {
      int ids[8];
      // Turns the mesh's 0-based node indices into the written numbers; with first = 11, index 0
      // becomes 11.
      for (int k = 0; k < 8; ++k) ids[k] = cell[static_cast<size_t>(k)] + first;
      ++*cellCounter;
      if (mesh.kind == 0) {
        writer.WriteSolidElement(file, *cellCounter, HEXA_N8E12::Instance(), ids, property, 0.0,
                                 124);
      } else {
        writer.WriteLineElement(file, *cellCounter, ids, property);
      }
    }
    writer.EndNodeBlock(file);
  }
  *nodeCounter += nodes;
}

void VX_COIL_Element::WriteVisualMeshDisplacements(FILE* file, VX_PostFileType& writer,
                                                   const VX_CoilMotion* motion,
                                                   int* nodeCounter) const {
  CoilVisualMesh mesh;
  VisualMesh(&mesh);
  const int first = ++*nodeCounter;
  const int nodes = static_cast<int>(mesh.points.size());
  for (int i = 0; i < nodes; ++i) {
    VX_3dPoint rest;
    coordinate->LocalToGlobalPoint(&rest, &mesh.points[static_cast<size_t>(i)]);
    // Without a motion the moved point equals the rest point, so zero displacements are still
    // written and every node keeps an entry.
    const VX_3dPoint moved = motion ? motion->Displayed(rest) : rest;
    const double d[3] = {moved.x - rest.x, moved.y - rest.y, moved.z - rest.z};
    writer.WriteDisplacement(file, first + i, d);
  }
  *nodeCounter += nodes;
}

void VX_COIL_Element::PrintForces(FILE* file, int seriesNo, const double* forces) const {
  // Without an integration record the count is 0, so nothing is printed and forces is not read.
  for (int i = 0; i < NumDivisions(); ++i) {
    const double* F = forces + 3 * i;
    std::fprintf(file, " %4d  %4s%2d  %13.5e   %13.5e  %13.5e\n", seriesNo, Tag(), i + 1, F[0],
                 F[1], F[2]);
  }
}

CoilBox box_around(std::initializer_list<VX_3dPoint> points) {
  // Starting from the first point, not from zeros, keeps the origin out of the box, but the list
  // must not be empty. Points (1, 2, 3) and (4, 0, 3) give low (1, 0, 3) and high (4, 2, 3).
  CoilBox box{*points.begin(), *points.begin()};
  for (const VX_3dPoint& p : points) {
    box.low = {std::min(box.low.x, p.x), std::min(box.low.y, p.y), std::min(box.low.z, p.z)};
    box.high = {std::max(box.high.x, p.x), std::max(box.high.y, p.y), std::max(box.high.z, p.z)};
  }
  return box;
}

bool VX_COIL_Element::AddConductorBoxes(std::vector<CoilBox>*) const { return false; }

void VX_COIL_Element::FieldsByMesh(const VX_3dPoint&, VX_3dVector*, VX_3dVector*) const {
  VX_UNSUPPORTED();
}

void VX_COIL_Element::FieldsBySection(const VX_3dPoint&, VX_3dVector*, VX_3dVector*,
                                      CoilSectionWork*) const {
  VX_UNSUPPORTED();
}

// The angles are in radians, unlike the degrees on the cards. The turn about x comes first and the
// order matters: with both angles a quarter turn, (0, 1, 0) goes to (0, 0, 1), while the reverse
// order would give (-1, 0, 0).
VX_3dPoint rotate_two_angles(double alpha, double beta, const VX_3dPoint& p) {
  const double y1 = p.y * std::cos(beta) - p.z * std::sin(beta);
  const double z1 = p.y * std::sin(beta) + p.z * std::cos(beta);
  return {p.x * std::cos(alpha) - y1 * std::sin(alpha),
          p.x * std::sin(alpha) + y1 * std::cos(alpha), z1};
}

void echo_coil_card(VX_TextFile* input, const char* title, const char* format) {
  echo_card(input, title, format);
}
