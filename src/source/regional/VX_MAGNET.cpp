/*
 * Reads magnet cards and turns their magnetisation into load vectors and point values. The reader
 * appends regions of one of four input types, SetMeshSet then checks that per-element tables cover
 * their elements, and AssembleLoadVector integrates region by region. Both the integration and the
 * point query take the magnetisation at the element centre, in the region's own system, and turn
 * it to global axes at the point itself. Two pieces of state are shared across calls: the last
 * table lookup, and the source container that install_magnetization must set before magnets_at can
 * find anything.
 */
#include "source/regional/VX_MAGNET.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Coordinate.h"
#include "basic/VX_Error.h"
#include "basic/VX_HeapVector.h"
#include "basic/VX_Lists.h"
#include "basic/VX_RigidMove.h"
#include "domain/VX_DomainVectors.h"
#include "element/VX_MagnetoElementMatrix.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "matrix/block/VX_BlockVector.h"
#include "mesh/core/VX_MeshSet.h"
#include "parser/VX_EquationParser.h"
#include "potential/VX_MeshPotentials.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_DefinitionCards.h"
#include "source/core/VX_FieldSources.h"

// One expression per component. The regions of a card share a single instance.
struct MagnetFunctions {
  std::unique_ptr<VX_EquationParser::UD> M[3];
};

namespace {

constexpr double pi = 3.141592653589793;

// The last element-table request: the element and the entry found for it.
struct TableCache {
  // The key is made of addresses and an index, not of contents, so a table edited after a lookup
  // would not be noticed.
  const VX_SolidElementArray* solids = nullptr;
  int element = -1;
  const VX_MagnetElementRegion* region = nullptr;
  const MagnetElementEntry* entry = nullptr;
};

// A single slot: repeated requests for one element skip the search, while a change of array,
// element or region replaces it.
TableCache table_cache;

const MagnetElementEntry* table_entry(const VX_SolidRef& element,
                                      const VX_MagnetElementRegion& region) {
  TableCache& c = table_cache;
  if (c.solids == element.solids && c.element == element.index && c.region == &region)
    return c.entry;
  // The table is keyed by the element's id from the model, not by its index in the array.
  const int id = element.Element().id;
  const MagnetElementEntry* found = nullptr;
  // A linear search in card order, so the first of duplicate ELEM_ID lines wins.
  for (const MagnetElementEntry& entry : region.table) {
    if (entry.ELEM_ID == id) {
      found = &entry;
      break;
    }
  }
  // A miss is stored as well, with a null entry, so asking again does not repeat the search.
  c = {element.solids, element.index, &region, found};
  return found;
}

// The element centre in the region's system: (r, theta, z) in a cylindrical system, else
// the local Cartesian coordinates.
VX_3dPoint centre_in(const VX_SolidRef& element, const VX_Coordinate& system,
                     const VX_RigidMove* back) {
  const double* centre = element.Type()->centre;
  VX_3dPoint p;
  element.LocalToGlobal(centre[0], centre[1], centre[2], &p);
  // Taking the move back first ties the pattern to the body: if a part has turned 30 degrees about
  // the system's axis, a centre now at 40 degrees is read at 10.
  if (back) p = back->Back(p);
  if (system.IsCylindrical()) {
    system.GlobalToCylindrical(&p);
    return p;
  }
  VX_3dPoint local;
  system.GlobalToLocalPoint(&local, &p);
  return local;
}

// The angle of the element centre about the region's system: the cylindrical angle in
// a cylindrical system, else atan2 of the local Cartesian coordinates.
double centre_angle(const VX_SolidRef& element, const VX_Coordinate& system,
                    const VX_RigidMove* back) {
  const VX_3dPoint p = centre_in(element, system, back);
  // The y member holds the angle after the cylindrical conversion. atan2 jumps by a full turn at
  // the negative x axis, which the sine distribution does not feel because it multiplies the angle
  // by a whole number.
  return system.IsCylindrical() ? p.y : std::atan2(p.y, p.x);
}

// A region without a coordinate pointer falls back to the global system, so callers need no null
// test.
const VX_Coordinate& system_of(const VX_MagnetElementRegion& region) {
  return region.coordinate ? *region.coordinate : *global_coordinate;
}

// Uses the card number and file name stored in the magnet, so an error found long after reading
// still points to its card. Both must be set before the data lines are read.
[[noreturn]] void magnet_input_error(const VX_MAGNET& magnet, const char* what) {
  stop_runf(1, StopLog::errors_and_check,
            "**** MAGNET SERIES_NO %d (card No.%d of file %s): %s Job stops. ****\n", magnet.ID,
            magnet.cardNumber, magnet.fileName.c_str(), what);
}

// The region of one data line: MAT_ID and COORD_ID checked, the material linear.
std::unique_ptr<VX_MagnetElementRegion> new_region(VX_TextFile* input, const VX_MAGNET& magnet,
                                                   int matId, int coordId, int inputType) {
  require_fields(input, {{1, matId >= 1, "1 or more"},
                         {2, coordId >= 0, "0 (the global system) or a COORD_ID of 1 or more"}});
  // Existence is tested before the model is looked at, so the linearity test below can dereference
  // the material.
  VX_MagneticSolidProperty* material = mat_property_or_null(matId);
  if (!material)
    card_error(input, "MAT_ID " + std::to_string(matId) + ": no material card has this MAT_ID");
  if (!coordinate_or_null(coordId))
    card_error(input, "COORD_ID " + std::to_string(coordId) +
                          ": no COORDINATE card has this COORD_ID (0 is the global system)");
  // The load vector takes its permeability from this linear property and checks that there is one;
  // refusing the material here gives an error that names the card.
  if (!material->model || !material->model->LinearProperty()) {
    char what[200];
    std::snprintf(what, sizeof what,
                  "material %d of card No.%d is not linear; a magnet needs a linear material.",
                  matId, input->cardCount);
    magnet_input_error(magnet, what);
  }
  auto region = std::make_unique<VX_MagnetElementRegion>(material, solid_material_index(material));
  region->INPUT_TYPE = inputType;
  region->COORD_ID = coordId;
  region->coordinate = find_coordinate(coordId);
  return region;
}

// A magnetisation line cut short whose components read all 0: the left-out component
// was the magnet's only one, and without it the magnet would drive no field.
void refuse_short_zero_magnetization(VX_TextFile* input, const char* format, const double M[3]) {
  int fields = 0;
  // The number of percent signs is the number of fields: "%d %d %lf %lf %lf" gives 5.
  for (const char* f = format; *f; ++f) fields += *f == '%';
  const int given = card_fields_given(format);
  // A short line passes if any component read is nonzero. "3 0 1.2" is accepted with the rest 0,
  // while "3 0 0" has three of five fields, all components 0, and is refused naming field 4.
  if (given >= fields || M[0] != 0.0 || M[1] != 0.0 || M[2] != 0.0) return;
  card_error(input, card_field_name(input, given + 1) +
                        " is left out and read as 0, so the magnetisation of the line is zero "
                        "and the magnet would drive no field: give the line all " +
                        std::to_string(fields) + " fields");
}

// The magnetisation mu0 M (T) of a line stands for the field strength mu0 M / mu (A/m) in
// its material, from which the load vector, its norm and the energies are formed, each
// with its square: a value whose square is not finite (mu0 M of 1e308 T, or of 1e150 T in
// air) is refused at its card, whichever component it is and whatever the model.
// scale bounds the factor the magnetisation is taken with (the sum of the sine amplitudes);
// fields are the card's MX(MR), MY(MT) and MZ from firstField on.
void refuse_unbounded_magnetization(VX_TextFile* input, int matId, const double M[3],
                                    double scale, int firstField) {
  const VX_MagneticSolidProperty* material = mat_property_or_null(matId);
  const VX_LinearProperty<double>* linear =
      material && material->model ? material->model->LinearProperty() : nullptr;
  if (!linear) return;
  double mu = linear->Value(0);
  // The smallest of the three permeabilities gives the largest field strength, so the bound holds
  // for any direction of the magnetisation.
  for (int k = 1; k < 3; ++k) mu = std::fmin(mu, linear->Value(k));
  // hypot avoids squaring the components directly, which could overflow for the very values this
  // test is meant to catch.
  const double magnitude = std::hypot(std::hypot(M[0], M[1]), M[2]);
  if (magnitude == 0.0) return;
  const double strength = magnitude * scale / mu;
  // About 1.34e154. A magnetisation of 1e150 T in air gives roughly 8e155 A/m and is refused.
  const double largest = std::sqrt(DBL_MAX);
  // Written as "below the limit passes", so a strength that is infinite or not a number falls
  // through to the error.
  if (strength < largest) return;
  char allowed[300];
  std::snprintf(allowed, sizeof allowed,
                ": the field strength mu0 M / mu that it gives in material %d (mu %g H/m), %g "
                "A/m, has no finite square, which the load vector and the energies take; "
                "allowed a magnetisation whose field strength is below %.2g A/m",
                matId, mu, strength, largest);
  card_error(input, card_fields_text(input, firstField, firstField + 2) + allowed);
}

// Reads "MAT_ID COORD_ID MX MY MZ" of the current line into a new region.
std::unique_ptr<VX_MagnetElementRegion> read_region_line(VX_TextFile* input,
                                                         const VX_MAGNET& magnet, int inputType,
                                                         double scale) {
  int matId = 0;
  int coordId = 0;
  double M[3] = {0.0, 0.0, 0.0};
  std::sscanf(CARD_INPUT.line, "%d %d %lf %lf %lf", &matId, &coordId, &M[0], &M[1], &M[2]);
  if (inputType == 0) refuse_short_zero_magnetization(input, "%d %d %lf %lf %lf", M);
  // Creating the region first ensures that the material exists and is linear; the bound check
  // after it would otherwise return without testing anything.
  auto region = new_region(input, magnet, matId, coordId, inputType);
  refuse_unbounded_magnetization(input, matId, M, scale, 3);
  for (int k = 0; k < 3; ++k) region->M[k] = M[k];
  return region;
}

// The meaning of noData depends on the type: for type 1 it counts the element entries of a single
// region, for the others it counts regions.
void read_magnetization(VX_MAGNET& magnet, VX_TextFile* input, int noData, int inputType) {
  const char* region_format = "%d %d %lf %lf %lf";
  if (inputType == 0) {
    for (int i = 0; i < noData; ++i) {
      read_card(
          input,
          i == 0 ? "* MAT_ID   *  COORD_ID   *   MX(MR)    *    MY(MT)   *     MZ    *\n" : nullptr,
          region_format);
      magnet.regions.push_back(read_region_line(input, magnet, 0, 1.0));
    }
  } else if (inputType == 1) {
    read_card(input, "*  MAT_ID   *  COORD_ID   *\n", "%d %d");
    int matId = 0;
    int coordId = 0;
    std::sscanf(CARD_INPUT.line, "%d %d", &matId, &coordId);
    // The region is made before the element lines because each of their bound checks needs its
    // material.
    auto region = new_region(input, magnet, matId, coordId, 1);
    for (int i = 0; i < noData; ++i) {
      read_card(input,
                i == 0 ? "*  ELEM_ID    *   MX(MR)    *    MY(MT)   *     MZ    *\n" : nullptr,
                "%d %lf %lf %lf");
      // An ELEM_ID that cannot be read stays 0 and fails the test for at least 1.
      MagnetElementEntry entry = {0, {0.0, 0.0, 0.0}};
      std::sscanf(CARD_INPUT.line, "%d %lf %lf %lf", &entry.ELEM_ID, &entry.M[0], &entry.M[1],
                  &entry.M[2]);
      if (entry.ELEM_ID < 1) card_error(input, "ELEM_ID must be at least 1");
      refuse_short_zero_magnetization(input, "%d %lf %lf %lf", entry.M);
      // The components start at field 2 here, since an element line has one field before them and
      // a region line has two.
      refuse_unbounded_magnetization(input, matId, entry.M, 1.0, 2);
      region->table.push_back(entry);
    }
    magnet.regions.push_back(std::move(region));
  } else if (inputType == 2) {
    read_card(input, "* NO_ORDERS   *   NO_POLES  *   ANGLE(deg)   *\n", "%d %d %lf");
    int noOrders = 0;
    // Shared by the card's regions, each of which still has its own M and system.
    auto sine = std::make_shared<MagnetSineDistribution>();
    std::sscanf(CARD_INPUT.line, "%d %d %lf", &noOrders, &sine->NO_POLES, &sine->ANGLE);
    if (noOrders < 1 || sine->NO_POLES < 1)
      card_error(input, "NO_ORDERS and NO_POLES must be at least 1");
    for (int i = 0; i < noOrders; ++i) {
      read_card(input, i == 0 ? "* ORDER_NO * AMPLITUDE *\n" : nullptr, "%d %lf");
      MagnetOrder order = {0, 0.0};
      std::sscanf(CARD_INPUT.line, "%d %lf", &order.ORDER_NO, &order.AMPLITUDE);
      if (order.ORDER_NO < 1) card_error(input, "ORDER_NO must be at least 1");
      sine->orders.push_back(order);
    }
    for (int i = 0; i < noData; ++i) {
      read_card(input, "* MAT_ID  *  COORD_ID   *   MX(MR)   *   MY(MT)   *   MZ   *\n",
                region_format);
      double amplitudes = 0.0;
      // No sine exceeds 1, so the sum of absolute amplitudes bounds the distribution at any angle:
      // amplitudes 1 and -0.3 give 1.3.
      for (const MagnetOrder& order : sine->orders) amplitudes += std::fabs(order.AMPLITUDE);
      auto region = read_region_line(input, magnet, 2, amplitudes);
      region->sine = sine;
      magnet.regions.push_back(std::move(region));
    }
  } else {
    // Reached for type 3 only, since the card reader admits just 0 to 3.
    static const char* const titles[3] = {"* FUNCTION MX(x,y,z) * x(m) or x(m) *\n",
                                          "* FUNCTION MY(x,y,z) * y(m) or y(rad) *\n",
                                          "* FUNCTION MZ(x,y,z) *  z(m) *\n"};
    auto functions = std::make_shared<MagnetFunctions>();
    for (int k = 0; k < 3; ++k) {
      if (check_stream) std::fputs(titles[k], check_stream);
      functions->M[k] = read_definition_card(input, titles[k], "x", "y", "z");
    }
    for (int i = 0; i < noData; ++i) {
      read_card(input, "* MAT_ID  *  COORD_ID  *\n", "%d %d");
      int matId = 0;
      int coordId = 0;
      std::sscanf(CARD_INPUT.line, "%d %d", &matId, &coordId);
      auto region = new_region(input, magnet, matId, coordId, 3);
      // The regions hold the same expressions, but each evaluates them in its own coordinate
      // system.
      region->functions = functions;
      magnet.regions.push_back(std::move(region));
    }
  }
}

// Not owned: the container must outlive its use here, or be replaced through install_magnetization
// first.
const VX_FieldSources* magnet_sources = nullptr;

}  // namespace

// Adds up the magnets that share the element's material, each times its amplitude. M is left
// untouched when false is returned, so callers must look at the result first.
bool magnets_at(const VX_ElementPoint& point, double* M, VX_MoveOf moveOf) {
  if (!magnet_sources || !point.element) return false;
  const VX_SolidRef& element = *point.element;
  const int material = element.Element().property;
  bool found = false;
  VX_3dPoint X = {0.0, 0.0, 0.0};
  bool located = false;
  // The element's move is asked for only once a magnet region holds the element.
  VX_RigidMove move;
  // Stays null when there is no move callback or it reports no move, and the turning below is then
  // skipped.
  const VX_RigidMove* moved = nullptr;
  for (int s = 0; s < magnet_sources->Count(); ++s) {
    const auto* magnet = dynamic_cast<const VX_MAGNET*>(magnet_sources->Source(s));
    if (!magnet) continue;
    for (const auto& r : magnet->regions) {
      if (r->materialIndex != material) continue;
      // Cleared at the first match only, so later regions add to it.
      if (!found) M[0] = M[1] = M[2] = 0.0;
      found = true;
      // The point and the move are the same for every region, so they are worked out once. X is
      // taken back to the unmoved position, where the regions' systems are defined.
      if (!located) {
        point.Position(&X);
        if (moveOf && moveOf(element, &move)) moved = &move;
        if (moved) X = moved->Back(X);
        located = true;
      }
      double m[3];
      global_magnetization(element, static_cast<const VX_MagnetElementRegion&>(*r), X, m, moved);
      if (moved) {
        // The value was found in the unmoved body, so its direction must follow the body: after a
        // quarter turn from x to y about z, (1, 0, 0) becomes (0, 1, 0).
        const VX_3dVector turned = moved->Turn({m[0], m[1], m[2]});
        m[0] = turned.x;
        m[1] = turned.y;
        m[2] = turned.z;
      }
      for (int k = 0; k < 3; ++k) M[k] += magnet->amplitude * m[k];
    }
  }
  return found;
}

void read_magnet_card(VX_FieldSources& sources, VX_TextFile* input) {
  auto owned = std::make_unique<VX_MAGNET>();
  VX_MAGNET& magnet = *owned;
  sources.Add(std::move(owned));
  const char* format = "%s %d %d %d %d";
  const char* title = "*MAGNET *  SERIES_NO * TIME_ID *  NO_DATA * INPUT_TYPE *\n";
  // Every field of the line is needed: a line cut short is refused, before the warning
  // that the fields left out read as 0 could be given.
  const int given = card_fields_given(format);
  // The keyword counts as a field, so "MAGNET 1 0 2" gives 4 and the message names the fifth.
  if (given < 5) {
    name_card(input, title, format);
    card_error(input, card_field_name(input, given + 1) +
                          " is left out: the MAGNET line gives SERIES_NO (at least 1), TIME_ID "
                          "(0 or more), NO_DATA (at least 1) and INPUT_TYPE (0, 1, 2 or 3)");
  }
  echo_card(input, title, format);
  char keyword[sizeof CARD_INPUT.line];
  int v[4] = {0, -1, 0, -1};
  std::sscanf(CARD_INPUT.line, "%511s %d %d %d %d", keyword, &v[0], &v[1], &v[2], &v[3]);
  require_fields(input, {{2, v[0] >= 1, "1 or more"},
                         {3, v[1] >= 0, "0 (no time function) or a TIME_ID of 1 or more"},
                         {4, v[2] >= 1, "1 or more"},
                         {5, v[3] >= 0 && v[3] <= 3,
                          "0 (uniform), 1 (per element), 2 (sine distribution) or 3 (equation)"}});
  magnet.ID = v[0];
  magnet.TIME_ID = v[1];
  // Stored before the data lines advance the card counter, so later errors name the MAGNET line
  // itself.
  magnet.cardNumber = input->cardCount;
  magnet.fileName = input->Name();
  read_magnetization(magnet, input, v[2], v[3]);
}

// The result is one vector for the whole element, in the components of the region's system. The
// pointer back is needed only where the centre's position matters, that is for the sine and
// equation types.
void magnetization_of_element(const VX_SolidRef& element, const VX_MagnetElementRegion& region,
                              double* M, const VX_RigidMove* back) {
  M[0] = M[1] = M[2] = 0.0;
  if (region.INPUT_TYPE == 0) {
    for (int k = 0; k < 3; ++k) M[k] = region.M[k];
  } else if (region.INPUT_TYPE == 1) {
    // An element without an entry keeps the zero set above.
    if (const MagnetElementEntry* entry = table_entry(element, region)) {
      for (int k = 0; k < 3; ++k) M[k] = entry->M[k];
    }
  } else if (region.INPUT_TYPE == 2 && region.sine) {
    const MagnetSineDistribution& d = *region.sine;
    const double theta = centre_angle(element, system_of(region), back);
    // Four poles give p = 2, so order 1 repeats twice per turn and order 3 varies as sin(6 (theta
    // - theta0)).
    const int p = static_cast<int>(d.NO_POLES * 0.5);
    // Converts degrees to radians: 90 gives pi / 2. An angle of 0 is handled apart because it
    // would be a divisor.
    const double theta0 = d.ANGLE == 0.0 ? 0.0 : pi / (180.0 / d.ANGLE);
    double s = 0.0;
    for (const MagnetOrder& order : d.orders) {
      s += order.AMPLITUDE * std::sin((order.ORDER_NO * p) * (theta - theta0));
    }
    for (int k = 0; k < 3; ++k) M[k] = s * region.M[k];
  } else if (region.INPUT_TYPE == 3 && region.functions) {
    const VX_3dPoint p = centre_in(element, system_of(region), back);
    for (int k = 0; k < 3; ++k) {
      // In a cylindrical system the three arguments are r, theta in radians and z, although the
      // expressions call them x, y and z.
      M[k] = region.functions->M[k]->Evaluate(&p.x, &p.y, &p.z, nullptr, nullptr, nullptr);
    }
  }
}

// The components are constant over the element, but a cylindrical system turns them at X: a purely
// radial (1, 0, 0) points along y for a point on the y axis. X must be the unmoved position when
// back is given.
void global_magnetization(const VX_SolidRef& element, const VX_MagnetElementRegion& region,
                          const VX_3dPoint& X, double* M, const VX_RigidMove* back) {
  double local[3];
  magnetization_of_element(element, region, local, back);
  const VX_Coordinate& system = system_of(region);
  double angle[2] = {1.0, 0.0};
  if (system.IsCylindrical()) system.AngleAt(&X, &angle[0], &angle[1]);
  const VX_3dVector m = {local[0], local[1], local[2]};
  VX_3dVector g;
  system.LocalToGlobalVector(&g, &m, angle);
  M[0] = g.x;
  M[1] = g.y;
  M[2] = g.z;
}

void VX_MagnetLoadElementVector::SetElement(const VX_MetricSolidRef& element) {
  VX_EdgeElementVector<double, VX_MetricSolidRef>::SetElement(element);
  VX_3dElementIntegrator<VX_MetricSolidRef>::SetElement(element);
  // Evaluated once per element and without a move, so the integration points only have to turn it.
  magnetization_of_element(element, *region, M);
  permeability = region->material->model->LinearProperty();
  VX_CHECK(permeability);
}

// Adds the point's share of the integral of m . (curl N_i / mu) to each edge entry.
void VX_MagnetLoadElementVector::AddPoint(double xi, double eta, double zeta, double weight) {
  VX_SolidMetric<VX_MetricSolidRef>& metric =
      *VX_3dElementIntegrator<VX_MetricSolidRef>::ref->metric;
  metric.Evaluate(xi, eta, zeta);
  metric.ComputeEdgeCurls();
  const VX_Coordinate& system = system_of(*region);
  const bool cylindricalMu = permeability->cylindrical != 0;
  VX_3dPoint X = {0.0, 0.0, 0.0};
  // The physical point is needed only where a direction depends on position, so the shape
  // functions are skipped for Cartesian systems.
  if (cylindricalMu || system.IsCylindrical()) {
    metric.ComputeShapeFunctions();
    X = metric.PhysicalPoint();
  }
  double angle[2] = {1.0, 0.0};
  if (system.IsCylindrical()) system.AngleAt(&X, &angle[0], &angle[1]);
  const VX_3dVector local = {M[0], M[1], M[2]};
  VX_3dVector m;
  system.LocalToGlobalVector(&m, &local, angle);

  const VX_Coordinate* muSystem = permeability->coordinate;
  // Without a coordinate system for the permeability there are no axes to turn to, so the division
  // is done directly in global components.
  const bool scalar = permeability->IsScalar() || !muSystem;
  double muAngle[2] = {1.0, 0.0};
  if (!scalar && cylindricalMu) muSystem->AngleAt(&X, &muAngle[0], &muAngle[1]);
  const double wdet = weight * metric.Determinant();
  const double* curls = metric.edge_curls.get();
  double* entries = GetData();
  for (int i = 0; i < GetDimension(); ++i) {
    const VX_3dVector curl = {curls[3 * i], curls[3 * i + 1], curls[3 * i + 2]};
    VX_3dVector c;
    if (scalar) {
      // The vector is passed as three consecutive doubles starting at x, so x, y and z must stay
      // adjacent and in this order.
      permeability->tensor->Divide(&c.x, &curl.x);
    } else {
      VX_3dVector turned, divided;
      // The tensor holds only in the material's own axes, so the curl is turned into them, divided
      // and turned back. If those axes stand a quarter turn about z from the global ones, a curl
      // along global x is divided by the second axis's permeability.
      muSystem->GlobalToLocalVector(&turned, &curl, muAngle);
      permeability->tensor->Divide(&divided.x, &turned.x);
      muSystem->LocalToGlobalVector(&c, &divided, muAngle);
    }
    entries[i] += wdet * (m.x * c.x + m.y * c.y + m.z * c.z);
  }
}

// Checking coverage here stops the job for a table with gaps; otherwise those elements would count
// as having zero magnetisation. Only this process's own elements are looked at.
void VX_MAGNET::SetMeshSet(VX_MeshSet* set) {
  VX_RegionalSource::SetMeshSet(set);
  const VX_Mesh* mesh = own_domain_mesh(set);
  if (!mesh) return;
  for (const auto& r : regions) {
    const auto& region = static_cast<const VX_MagnetElementRegion&>(*r);
    if (region.INPUT_TYPE != 1) continue;
    for (int e : region.elements) {
      if (table_entry(VX_SolidRef(e, mesh), region)) continue;
      char what[200];
      std::snprintf(what, sizeof what, "element %d of material index %d has no ELEM_ID entry.",
                    (*mesh->solids)[e].id, region.materialIndex);
      magnet_input_error(*this, what);
    }
  }
}

void VX_MAGNET::AssembleLoadVector(VX_MeshPotentials* own, double& resistance) {
  // Made before the mesh test, so a process without an own mesh also goes through this step.
  VX_BlockVector<double>* block = MakeLoadVector(own);
  // Set ahead of the early return, so the caller gets a defined value in either case.
  resistance = 0.0;
  VX_Mesh* mesh = own_domain_mesh(meshSet);
  if (!block || !mesh) return;
  const VX_SolidElementArray& solids = *mesh->solids;
  // Element contributions are gathered in a dense array and added to the block once at the end.
  VX_HeapVector<double> values(static_cast<size_t>(block->GetDimension()), 0.0);
  // Sized for the largest element of the mesh, so one metric is rebound to each element in turn.
  VX_SolidMetric<VX_MetricSolidRef> metric(solids.maxNodes, solids.maxEdges);
  for (const auto& r : regions) {
    // One vector per region, since magnetisation and permeability are taken from it. The magnet's
    // amplitude is not applied here, so the entries stand for amplitude 1.
    VX_MagnetLoadElementVector vector(static_cast<const VX_MagnetElementRegion*>(r.get()),
                                      solids.maxEdges);
    for (int e : r->elements) {
      VX_MetricSolidRef ref(e, mesh, &metric);
      ref.BindMetric();
      vector.Integrate(ref);
      add_edge_vector(ref, vector.GetData(), own, values.data(), &slidingLoad);
    }
  }
  add_dense_to_block_vector(values.data(), *block);
}

// Only the pointer is kept. Passing null makes magnets_at report no magnets.
void install_magnetization(const VX_FieldSources* sources) { magnet_sources = sources; }

// Works back from the solved potentials instead of the card values. Option 1 gives B - mu0 H in
// tesla and -1 gives H in A/m; for other options M is zero.
void magnetization_at_point(const VX_MetricSolidRef& element, VX_MeshPotentials* own, int option,
                            double* M) {
  M[0] = M[1] = M[2] = 0.0;
  if (option != 1 && option != -1) return;
  const VX_SolidElement& record = element.Element();
  const int edges = element.Type()->num_edges;
  const int* edgeList = element.solids->secondList.Array() + record.edgeStart;
  double a[32];
  // Guards the fixed array before it is filled.
  VX_CHECK(edges <= 32);
  for (int i = 0; i < edges; ++i) {
    const double value = own->Value(own->EdgePotential(edgeList[i]));
    // A potential belongs to the edge's direction in the mesh; a cleared bit means the element
    // runs along the edge the other way, so the sign is reversed.
    a[i] = bit_array_get(record.edgeDirections, i) ? value : -value;
  }
  double B[3];
  B_at_element_center(element, a, B);
  VX_CHECK(current_properties && current_properties->solids);
  const VX_MagneticSolidProperty* material = (*current_properties->solids)[record.property];
  VX_CHECK(material->model);
  const double* centre = element.Type()->centre;
  VX_ElementPoint point;
  point.element = &element;
  point.xi = centre[0];
  point.eta = centre[1];
  point.zeta = centre[2];
  double H[3] = {0.0, 0.0, 0.0};
  double w = 0.0;
  // H comes from the material's own law at the element centre, the same place where B was formed.
  material->model->GetHEnergy(B, point, H, w);
  constexpr double mu0 = 1.2566370614359173e-6;
  // With B = 1.2 T and H = -1e5 A/m, option 1 gives 1.2 + 0.126 = 1.326 T. Where B equals mu0 H it
  // gives 0.
  for (int k = 0; k < 3; ++k) M[k] = option == 1 ? B[k] - mu0 * H[k] : H[k];
}
