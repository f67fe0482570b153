/*
 * Builds a coil turn from straight blocks and arcs, and answers field, force, loss and mesh
 * queries by looping over that list. Read takes the sizes from the card, SetCoordinateSystem keeps
 * the symmetry flags, and Setup then needs both to fill the list. The full turn comes first, at
 * indices below `first`; the part to be integrated follows it. That split is what the queries rely
 * on, so a derived Build must append exactly the counts its constructor declares.
 */
#include "source/coil/VX_COIL_Assembly.h"

#include <cstdio>

#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_COIL_Block.h"

namespace {

constexpr double pi = 3.14159265358979323846;
// A centre within this of a symmetry plane lies on it.
constexpr double plane_tolerance = 1e-4;

}  // namespace

void VX_COIL_Assembly::ReadCurrentLine(VX_TextFile* input, const char* title) {
  echo_coil_card(input, title, "%s %lf %d");
  int value = 0;
  // %*s skips the keyword without counting as a conversion, so the flag in `value` is the card's
  // third field, the number checked below.
  std::sscanf(CARD_INPUT.line, "%*s %lf %d", &current, &value);
  require_fields(input, {{3, is_zero_or_one(value),
                          "0 or 1 (1: the conductor is also integrated for its forces, "
                          "inductances and resistance)"}});
  integral = value != 0;
}

void VX_COIL_Assembly::SetCoordinateSystem(const VX_Coordinate* system, int position) {
  VX_COIL_Element::SetCoordinateSystem(system, position);
  if (!integral) return;
  // Copied by value, so a later Setup works with the flags as they stood at this call.
  hasSymmetry = Settings().hasSymmetry;
  symmetry = Settings().symmetry;
}

void VX_COIL_Assembly::CheckSymmetryFlags(int seriesNo) const {
  if (!integral || !hasSymmetry) return;
  // CheckSymmetry and BuildBySymmetry test just for x == 1, y == 1 and z == -1. These flags would
  // pass there as no symmetry, and the whole turn would be integrated.
  if (symmetry.x == -1 || symmetry.y == -1 || symmetry.z == 1) {
    stop_runf(1, StopLog::errors_and_check,
              "**** The %s coil of COIL %d cannot be integrated in the symmetry XSYM %d YSYM %d "
              "ZSYM %d: INGEGRAL 1 takes XSYM 0 or 1, YSYM 0 or 1 and ZSYM 0 or -1. Job stops. "
              "****\n",
              Tag(), seriesNo, symmetry.x, symmetry.y, symmetry.z);
  }
}

// The result has to equal the number of elements Build appends for the part chosen in
// BuildBySymmetry. For RECT with both planes through the centre it is 3, so Setup reserves 8 + 3 =
// 11 places. It is 0 without integration or when the centre lies outside the modelled sector.
int VX_COIL_Assembly::CheckSymmetry() const {
  if (!integral) return 0;
  const SYMMETRY_FLAGS s = hasSymmetry ? symmetry : SYMMETRY_FLAGS{0, 0, 0, 1, 0};
  const double t = plane_tolerance;
  if (s.z == -1 && centre.z < -t) return 0;
  const bool xPlane = s.x == 1;
  const bool yPlane = s.y == 1;
  if ((xPlane && centre.x < -t) || (yPlane && centre.y < -t)) return 0;
  // Each plane the turn lies across halves it.
  const bool cutX = xPlane && centre.x <= t;
  const bool cutY = yPlane && centre.y <= t;
  // Tested before the single cuts, since the next line would also accept a turn cut by both
  // planes.
  if (cutX && cutY) return quarterCount;
  if (cutX || cutY) return halfCount;
  return first;
}

void VX_COIL_Assembly::BuildBySymmetry() {
  const SYMMETRY_FLAGS s = hasSymmetry ? symmetry : SYMMETRY_FLAGS{0, 0, 0, 1, 0};
  const double t = plane_tolerance;
  if (CheckSymmetry() == 0) return;
  VX_3dPoint c = centre;
  double I = current;
  double H = height;
  if (s.z == -1 && centre.z == 0.0) {
    // The upper half of a turn centred on the z plane.
    c.z = 0.25 * height;
    // The section from z = 0 to H/2 has its middle at H/4, and halving the current with the height
    // keeps the current density. With H = 0.2 and 100 A, the copy is 0.1 high, centred at z =
    // 0.05, and carries 50 A.
    I = 0.5 * current;
    H = 0.5 * height;
  }
  // The upper bound is enough here: CheckSymmetry has already returned 0 for a centre below
  // -plane_tolerance on an active plane.
  const bool cutX = s.x == 1 && centre.x <= t;
  const bool cutY = s.y == 1 && centre.y <= t;
  const Part part = cutX ? (cutY ? quarter : halfX) : (cutY ? halfY : full);
  const size_t before = elements.size();
  Build(part, c, I, H);
  // Starts at the old size because Build appends; the full turn in front is left untouched.
  for (size_t i = before; i < elements.size(); ++i) elements[i]->SetConductivity(conductivity);
}

void VX_COIL_Assembly::Setup() {
  // Emptied first so that a repeated Setup does not add a second turn.
  elements.clear();
  elements.reserve(static_cast<size_t>(first + CheckSymmetry()));
  Build(full, centre, current, height);
  if (integral) {
    BuildBySymmetry();
    integration = std::make_unique<CoilIntegration>(Settings().integration);
    // The full turn gets no integration record, which is how the loops testing Integration() pass
    // over it.
    for (size_t i = static_cast<size_t>(first); i < elements.size(); ++i) {
      elements[i]->SetIntegration(*integration);
    }
  }
  for (size_t i = 0; i < elements.size(); ++i) {
    elements[i]->Setup();
    elements[i]->SetCoordinateSystem(coordinate, static_cast<int>(i));
  }
}

// The current flows from start to end. The block's constructor requires both to have the same z,
// which the Build methods ensure by using c.z for both. The height is a parameter, unlike the
// width, because a cut at the z plane changes it.
void VX_COIL_Assembly::AddBlock(const VX_3dPoint& start, const VX_3dPoint& end, double I,
                                double H) {
  elements.push_back(std::make_unique<VX_COIL_Block>(I, start, end, width, H));
  elements.back()->SetSettings(Settings());
}

void VX_COIL_Assembly::AddArc(const VX_3dPoint& c, double phi1, double phi2, double radius,
                              double I, double H) {
  elements.push_back(std::make_unique<VX_COIL_Arc>(I, c, radius, width, H, phi1, phi2));
  elements.back()->SetSettings(Settings());
}

// A block's term is length * I^2 / (area * conductivity), so it grows with the square of the
// current. For a cut turn the sum covers the modelled part alone.
double VX_COIL_Assembly::Resistance() const {
  double sum = 0.0;
  for (size_t i = static_cast<size_t>(first); i < elements.size(); ++i) {
    sum += elements[i]->Resistance();
  }
  return sum;
}

int VX_COIL_Assembly::NumDivisions() const {
  int n = 0;
  for (const auto& e : elements) n += e->NumDivisions();
  return n;
}

VX_3dVector VX_COIL_Assembly::VectorPotentialAt(const VX_3dPoint& p) const {
  VX_3dVector sum{0.0, 0.0, 0.0};
  for (const auto& e : elements) {
    // The integrated copies occupy the same space as the full turn; adding them would count their
    // current twice.
    if (e->Contributes()) sum = sum + e->VectorPotentialAt(p);
  }
  return sum;
}

VX_3dVector VX_COIL_Assembly::FluxDensityAt(const VX_3dPoint& p) const {
  VX_3dVector sum{0.0, 0.0, 0.0};
  for (const auto& e : elements) {
    if (e->Contributes()) sum = sum + e->FluxDensityAt(p);
  }
  return sum;
}

void VX_COIL_Assembly::FieldsAt(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const {
  *A = {0.0, 0.0, 0.0};
  *B = {0.0, 0.0, 0.0};
  for (const auto& e : elements) {
    if (!e->Contributes()) continue;
    VX_3dVector a, b;
    e->FieldsAt(p, &a, &b);
    *A = *A + a;
    *B = *B + b;
  }
}

// Writes three components per division, so `out` needs room for 3 * NumDivisions() values. Blocks
// add to what is there, so the caller must clear it beforehand. Elements with 4 and 2 divisions
// move the pointer by 12 and then 6.
double* VX_COIL_Assembly::ForceIntegral(double amplitude, const VX_CoilForceField& field,
                                        double* out) const {
  for (const auto& e : elements) {
    const int d = e->NumDivisions();
    if (d == 0) continue;
    e->ForceIntegral(amplitude, field, out);
    out += 3 * d;
  }
  return out;
}

double VX_COIL_Assembly::JdotAIntegral(const VX_COIL* other) const {
  double sum = 0.0;
  for (const auto& e : elements) {
    if (e->Integration()) sum += e->JdotAIntegral(other);
  }
  return sum;
}

void VX_COIL_Assembly::VisualMesh(CoilVisualMesh* mesh) const {
  mesh->kind = 0;
  mesh->points.clear();
  mesh->cells.clear();
  CoilVisualMesh part;
  for (const auto& e : elements) {
    e->VisualMesh(&part);
    // Taken before the points are appended, because a block numbers its nodes from 0. After a
    // first block of one division, with 8 points, node 0 of the next element becomes node 8.
    const int offset = static_cast<int>(mesh->points.size());
    mesh->points.insert(mesh->points.end(), part.points.begin(), part.points.end());
    for (std::array<int, 8> cell : part.cells) {
      for (int& node : cell) node += offset;
      mesh->cells.push_back(cell);
    }
  }
}

// Blocks add to the two counters, so the caller sets their starting values.
void VX_COIL_Assembly::VisualMeshSize(int* nodes, int* cells) const {
  for (const auto& e : elements) e->VisualMeshSize(nodes, cells);
}

void VX_COIL_Assembly::AddGlobalDisplayPoints(std::vector<VX_3dPoint>* points) const {
  for (const auto& e : elements) {
    if (e->Integration()) e->AddGlobalDisplayPoints(points);
  }
}

bool VX_COIL_Assembly::AddConductorBoxes(std::vector<CoilBox>* boxes) const {
  for (const auto& e : elements) {
    // On failure the boxes already appended stay in the vector.
    if (!e->AddConductorBoxes(boxes)) return false;
  }
  return true;
}

void VX_COIL_Assembly::WriteForces(VX_PostFileType& writer, FILE* file, const double** force,
                                   int* cell) const {
  // Elements are visited in the same order as in ForceIntegral, so the forces read here line up
  // with those written there.
  for (const auto& e : elements) e->WriteForces(writer, file, force, cell);
}

void VX_COIL_Assembly::WriteVisualMesh(FILE* file, VX_PostFileType& writer, bool writeCells,
                                       bool writeNodes, int property, int* nodeCounter,
                                       int* cellCounter) const {
  for (const auto& e : elements) {
    e->WriteVisualMesh(file, writer, writeCells, writeNodes, property, nodeCounter, cellCounter);
  }
}

void VX_RectangleCOIL::Read(VX_TextFile* input) {
  ReadCurrentLine(input, "*RECT    *  VARIABLE::CURRENT(A)  * INGEGRAL *\n");
  const char* format = "%lf %lf %lf %lf %lf %lf %lf %lf";
  read_card(input,
            "*   X(m)   *   Y(m)   *   Z(m)   *   A(m)   *   B(m)   *   R(m)   *   W(m)   *   "
            "H(m)   *\n",
            format);
  std::sscanf(CARD_INPUT.line, format, &centre.x, &centre.y, &centre.z, &A, &B, &R, &width,
              &height);
  // A and B above 0 also keep the straight parts from having zero length, which a block divides
  // by.
  require_fields(input, {{4, A > 0.0, "more than 0"},
                         {5, B > 0.0, "more than 0"},
                         {6, R > 0.0, "more than 0"},
                         {7, width > 0.0, "more than 0"},
                         {8, height > 0.0, "more than 0"}});
  check_coil_extents(input, {{"X(m)", centre.x},
                             {"Y(m)", centre.y},
                             {"Z(m)", centre.z},
                             {"A(m)", A},
                             {"B(m)", B},
                             {"R(m)", R},
                             {"W(m)", width},
                             {"H(m)", height}});
}

// The sides run top leftwards, left downwards, bottom rightwards and right upwards, which makes
// the current counter-clockwise. The full turn gives 4 blocks and 4 arcs, a half 3 and 2, the
// quarter 1 and 1, matching the 8, 5 and 3 of the constructor. With the centre at 0, A = 0.1, B =
// 0.05 and R = 0.02, the top runs from x = 0.1 to -0.1 at y = 0.07, or stops at x = 0 for halfX.
void VX_RectangleCOIL::Build(Part part, const VX_3dPoint& c, double I, double H) {
  const double x = c.x, y = c.y, z = c.z;
  // The straight parts start at the x = cx or y = cy plane when that half is cut off.
  const double topEnd = part == halfX || part == quarter ? x : x - A;
  AddBlock({x + A, y + B + R, z}, {topEnd, y + B + R, z}, I, H);
  if (part == full || part == halfY) {
    AddBlock({x - A - R, y + B, z}, {x - A - R, part == halfY ? y : y - B, z}, I, H);
  }
  if (part == full || part == halfX) {
    AddBlock({part == halfX ? x : x - A, y - B - R, z}, {x + A, y - B - R, z}, I, H);
  }
  AddBlock({x + A + R, part == full || part == halfX ? y - B : y, z}, {x + A + R, y + B, z}, I, H);
  AddArc({x + A, y + B, z}, 0.0, 0.5 * pi, R, I, H);
  if (part == full || part == halfY) AddArc({x - A, y + B, z}, 0.5 * pi, pi, R, I, H);
  // Given as -pi to -pi/2, so that the end angle stays above the start angle as in the other
  // corners.
  if (part == full) AddArc({x - A, y - B, z}, -pi, -0.5 * pi, R, I, H);
  if (part == full || part == halfX) AddArc({x + A, y - B, z}, -0.5 * pi, 0.0, R, I, H);
}

void VX_RaceTrackCOIL::Read(VX_TextFile* input) {
  ReadCurrentLine(input, "*RECE    *  current(A)  * INGEGRAL *\n");
  const char* format = "%lf %lf %lf %lf %lf %lf %lf";
  read_card(input,
            "*   X(m)   *   Y(m)   *   Z(m)   *   A(m)   *   R(m)   *   W(m)   *   H(m)   *\n",
            format);
  std::sscanf(CARD_INPUT.line, format, &centre.x, &centre.y, &centre.z, &A, &R, &width, &height);
  require_fields(input, {{4, A > 0.0, "more than 0"},
                         {5, R > 0.0, "more than 0"},
                         {6, width > 0.0, "more than 0"},
                         {7, height > 0.0, "more than 0"}});
  check_coil_extents(input, {{"X(m)", centre.x},
                             {"Y(m)", centre.y},
                             {"Z(m)", centre.z},
                             {"A(m)", A},
                             {"R(m)", R},
                             {"W(m)", width},
                             {"H(m)", height}});
}

// Gives 4 elements for the full turn, 3 for a half and 2 for the quarter. The straight parts lie
// at y + R and y - R, so the end arcs join them without corner pieces.
void VX_RaceTrackCOIL::Build(Part part, const VX_3dPoint& c, double I, double H) {
  const double x = c.x, y = c.y, z = c.z;
  AddBlock({x + A, y + R, z}, {part == halfX || part == quarter ? x : x - A, y + R, z}, I, H);
  if (part == full || part == halfX) {
    AddBlock({part == halfX ? x : x - A, y - R, z}, {x + A, y - R, z}, I, H);
  }
  if (part == full || part == halfX) {
    AddArc({x + A, y, z}, -0.5 * pi, 0.5 * pi, R, I, H);
  } else {
    // With the lower half cut off, the right end begins on the y = cy plane and is a quarter
    // circle instead of a half circle.
    AddArc({x + A, y, z}, 0.0, 0.5 * pi, R, I, H);
  }
  if (part == full) AddArc({x - A, y, z}, 0.5 * pi, 1.5 * pi, R, I, H);
  // The left end likewise stops at angle pi, where it meets the y = cy plane.
  if (part == halfY) AddArc({x - A, y, z}, 0.5 * pi, pi, R, I, H);
}
