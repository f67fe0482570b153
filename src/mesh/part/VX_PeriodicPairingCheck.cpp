#include "mesh/part/VX_PeriodicPairingCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_SimpleMesh.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/data/VX_NodeSearchTree.h"
#include "mesh/topo/VX_PeriodicMaps.h"
#include "mesh/topo/VX_SurfaceFacets.h"

namespace {

constexpr uint8_t paired_node = VX_Node::OnPeriodic | VX_Node::OnInterMeshPeriodic;
constexpr uint8_t paired_edge = VX_EdgeElement::OnPeriodic | VX_EdgeElement::OnInterMeshPeriodic;

int sum_over_processes(int own) {
  std::vector<int> all(static_cast<size_t>(mpi_size()));
  mpi_allgather_int(own, all.data());
  int sum = 0;
  for (int v : all) sum += v;
  return sum;
}

VX_3dPoint point_of(const VX_Node& n) { return {n.x, n.y, n.z}; }

// The plane of a facet: unit normal, offset (normal . point) and the facet's centre and
// diameter, which place the plane for the messages and the matching of conditions.
struct Plane {
  double normal[3];
  double offset;
  double centre[3];
  double size;

  double Distance(const VX_3dPoint& p) const {
    return std::fabs(normal[0] * p.x + normal[1] * p.y + normal[2] * p.z - offset);
  }
};
static_assert(sizeof(Plane) == 64, "a plane travels as eight doubles");
constexpr size_t plane_doubles = sizeof(Plane) / sizeof(double);

// The corners of a surface facet record (3 or 4 points).
int facet_corners(const VX_Mesh& mesh, const VX_IncidentFacetElement& facet, VX_3dPoint* out) {
  for (int m = 0; m < facet.cornerCount; ++m) out[m] = point_of((*mesh.nodes)[facet.corners[m]]);
  return facet.cornerCount;
}

// The plane through the corners (Newell's normal, exact for a planar quadrilateral); false
// for a degenerate facet.
bool facet_plane(const VX_3dPoint* p, int n, Plane& plane) {
  double nx = 0.0, ny = 0.0, nz = 0.0, cx = 0.0, cy = 0.0, cz = 0.0;
  for (int i = 0; i < n; ++i) {
    const VX_3dPoint& a = p[i];
    const VX_3dPoint& b = p[(i + 1) % n];
    nx += (a.y - b.y) * (a.z + b.z);
    ny += (a.z - b.z) * (a.x + b.x);
    nz += (a.x - b.x) * (a.y + b.y);
    cx += a.x;
    cy += a.y;
    cz += a.z;
  }
  double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(length > 0.0)) return false;
  // The normal of a plane points along the positive side of its largest component, so
  // that both faces of a plane give the same normal and offset.
  const double largest = std::fabs(nx) >= std::fabs(ny) && std::fabs(nx) >= std::fabs(nz)
                             ? nx
                             : (std::fabs(ny) >= std::fabs(nz) ? ny : nz);
  if (largest < 0.0) length = -length;
  plane.normal[0] = nx / length;
  plane.normal[1] = ny / length;
  plane.normal[2] = nz / length;
  plane.centre[0] = cx / n;
  plane.centre[1] = cy / n;
  plane.centre[2] = cz / n;
  plane.offset = plane.normal[0] * plane.centre[0] + plane.normal[1] * plane.centre[1] +
                 plane.normal[2] * plane.centre[2];
  plane.size = 0.0;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const double dx = p[i].x - p[j].x, dy = p[i].y - p[j].y, dz = p[i].z - p[j].z;
      plane.size = std::fmax(plane.size, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
  }
  return true;
}

// The first plane that holds every point within the tolerance, -1 for none. The first
// point decides most planes at once.
int plane_holding(const std::vector<Plane>& planes, const VX_3dPoint* p, int n, double tolerance) {
  for (size_t k = 0; k < planes.size(); ++k) {
    bool inside = true;
    for (int i = 0; i < n && inside; ++i) inside = planes[k].Distance(p[i]) <= tolerance;
    if (inside) return static_cast<int>(k);
  }
  return -1;
}

// The first plane that the facet with the corners p lies in, -1 for none: its corners lie
// within the tolerance of the plane and its own plane is the same to within a degree. A
// facet that meets the plane along an edge at an angle can hold its corners within the
// tolerance when it is flat (an obtuse triangle of an end face next to a periodic face):
// it is no part of the plane.
int plane_lying(const std::vector<Plane>& planes, const VX_3dPoint* p, int n, double tolerance) {
  Plane own;
  if (!facet_plane(p, n, own)) return -1;
  const double parallel = std::cos(1.0 * 3.14159265358979323846 / 180.0);
  for (size_t k = 0; k < planes.size(); ++k) {
    const double* m = planes[k].normal;
    const double cosine = m[0] * own.normal[0] + m[1] * own.normal[1] + m[2] * own.normal[2];
    if (std::fabs(cosine) < parallel) continue;
    bool inside = true;
    for (int i = 0; i < n && inside; ++i) inside = planes[k].Distance(p[i]) <= tolerance;
    if (inside) return static_cast<int>(k);
  }
  return -1;
}

// Three points of a plane around its centre, one facet size apart.
void plane_points(const Plane& plane, VX_3dPoint out[3]) {
  const double* n = plane.normal;
  // A unit vector across the normal: the axis the normal leans least along, made square.
  const int least = std::fabs(n[0]) <= std::fabs(n[1]) && std::fabs(n[0]) <= std::fabs(n[2])
                        ? 0
                        : (std::fabs(n[1]) <= std::fabs(n[2]) ? 1 : 2);
  double axis[3] = {0.0, 0.0, 0.0};
  axis[least] = 1.0;
  double u[3] = {n[1] * axis[2] - n[2] * axis[1], n[2] * axis[0] - n[0] * axis[2],
                 n[0] * axis[1] - n[1] * axis[0]};
  const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  for (double& c : u) c /= length;
  const double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2],
                       n[0] * u[1] - n[1] * u[0]};
  const double s = plane.size;
  out[0] = {plane.centre[0], plane.centre[1], plane.centre[2]};
  out[1] = {out[0].x + s * u[0], out[0].y + s * u[1], out[0].z + s * u[2]};
  out[2] = {out[0].x + s * v[0], out[0].y + s * v[1], out[0].z + s * v[2]};
}

// How far the images of points under a condition lie from the nearest plane.
double image_miss(const VX_PeriodicMap& condition, const VX_3dPoint* p, int n,
                  const std::vector<Plane>& planes) {
  double best = HUGE_VAL;
  for (const Plane& plane : planes) {
    double worst = 0.0;
    for (int i = 0; i < n; ++i) worst = std::fmax(worst, plane.Distance(condition.Image(p[i])));
    best = std::fmin(best, worst);
  }
  return best;
}

// The condition that comes nearest to joining the plane of the unpaired facet (its
// corners p) with a periodic plane, either way: the one the facet belongs to.
int condition_of(const VX_PeriodicMaps& conditions, const std::vector<Plane>& planes, int own,
                 const VX_3dPoint* p, int n) {
  int chosen = 0;
  double least = HUGE_VAL;
  const std::vector<Plane> target = {planes[static_cast<size_t>(own)]};
  for (int k = 0; k < conditions.Count(); ++k) {
    double miss = image_miss(conditions[k], p, n, planes);
    for (const Plane& plane : planes) {
      VX_3dPoint q[3];
      plane_points(plane, q);
      miss = std::fmin(miss, image_miss(conditions[k], q, 3, target));
    }
    if (miss < least) {
      least = miss;
      chosen = k;
    }
  }
  return chosen;
}

// The first unpaired facet of a process in a periodic plane, as it travels to every
// process: the facet's corners and either a face node without an image or, when every
// node has one, an edge that joins no image of an edge.
struct UnpairedFacet {
  int32_t count = 0;      // unpaired facets of the process in periodic planes
  int32_t plane = -1;     // the periodic plane that holds the first one
  int32_t corners = 0;    // its corner count
  int32_t missing = 0;    // 1: a node without an image at point, 2: an edge point-other
                          // that joins no image, 0: neither (the facet's image is absent)
  VX_3dPoint centre = {0.0, 0.0, 0.0};
  double corner[4][3] = {};
  double point[3] = {};
  double other[3] = {};
};
static_assert(sizeof(UnpairedFacet) == 16 + 21 * 8, "the record travels as it is");

VX_3dPoint centre_of(const VX_3dPoint* p, int n) {
  VX_3dPoint c = {0.0, 0.0, 0.0};
  for (int i = 0; i < n; ++i) {
    c.x += p[i].x / n;
    c.y += p[i].y / n;
    c.z += p[i].z / n;
  }
  return c;
}

bool less(const VX_3dPoint& a, const VX_3dPoint& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.z < b.z;
}

void describe_first(const VX_Mesh& mesh, const VX_IncidentFacetElement& facet, int plane,
                    UnpairedFacet& record) {
  record.plane = plane;
  record.corners = facet.cornerCount;
  for (int m = 0; m < facet.cornerCount; ++m) {
    const VX_Node& n = (*mesh.nodes)[facet.corners[m]];
    record.corner[m][0] = n.x;
    record.corner[m][1] = n.y;
    record.corner[m][2] = n.z;
  }
  int solid, face;
  facet_face(facet, solid, face);
  const VX_SolidElementArray& solids = *mesh.solids;
  const VX_SolidElement& element = solids[solid];
  const VX_SolidTypeSizes& type = element_type_table.Solid(element.typeIndex);
  for (int m = 0; m < type.faceNodeCount[face]; ++m) {
    const VX_Node& n =
        (*mesh.nodes)[solids.nodeList[element.nodeStart + type.faceNodeTable[face][m] - 1]];
    if (n.linkFlags & paired_node) continue;
    record.missing = 1;
    record.point[0] = n.x;
    record.point[1] = n.y;
    record.point[2] = n.z;
    return;
  }
  int edges[VX_SolidTypeSizes::maxFaceEdges];
  const int count = facet_face_edges(mesh, facet, edges);
  for (int i = 0; i < count; ++i) {
    const VX_EdgeElement& edge = (*mesh.edges)[edges[i]];
    if (edge.flags & paired_edge) continue;
    const VX_Node& a = (*mesh.nodes)[edge.startNode];
    const VX_Node& b = (*mesh.nodes)[edge.endNode];
    record.missing = 2;
    record.point[0] = a.x;
    record.point[1] = a.y;
    record.point[2] = a.z;
    record.other[0] = b.x;
    record.other[1] = b.y;
    record.other[2] = b.z;
    return;
  }
}

// A value with six digits, written as 0 when it is below scale * 1e-9 (the rounding of
// coordinates of that scale), so that the text is the same for every cut.
std::string number_text(double v, double scale) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", std::fabs(v) <= 1e-9 * scale ? 0.0 : v);
  return text;
}

std::string point_text(const double* p, double scale) {
  return "(" + number_text(p[0], scale) + ", " + number_text(p[1], scale) + ", " +
         number_text(p[2], scale) + ")";
}

// What the transform of a condition of this kind must do.
std::string rule_of(const VX_PeriodicMap& condition) {
  const std::string alike =
      ", and the two faces must be meshed alike, node for node and facet for facet";
  switch (condition.Kind()) {
    case 1:
      return "its shift (DX, DY, DZ) must carry every node of one periodic face onto a node of "
             "the other" + alike;
    case 2:
    case 3:
      return "its rotation by ANGLE(deg) about the z axis must carry every node of one side face "
             "of the meshes' sector onto a node of the other, so ANGLE(deg) must equal the "
             "sector's angle and the sector's axis must be the z axis" + alike;
    default:
      return "its screw motion (DZ and PITCH) must carry every node of one periodic face onto a "
             "node of the other" + alike;
  }
}

[[noreturn]] void stop_partly_paired(const UnpairedFacet& first, int total,
                                     const VX_PeriodicMaps& conditions,
                                     const std::vector<Plane>& planes, double tolerance) {
  VX_3dPoint corners[4];
  for (int m = 0; m < first.corners; ++m) {
    corners[m] = {first.corner[m][0], first.corner[m][1], first.corner[m][2]};
  }
  const int k = condition_of(conditions, planes, first.plane, corners, first.corners);
  const VX_PeriodicMap& condition = conditions[k];
  const Plane& plane = planes[static_cast<size_t>(first.plane)];
  double scale = 0.0;
  for (int m = 0; m < first.corners; ++m) {
    for (double c : first.corner[m]) scale = std::fmax(scale, std::fabs(c));
  }
  const auto point_text = [scale](const double* p) { return ::point_text(p, scale); };
  std::string text = "**** A periodic condition (CYCLIC) pairs only part of its faces: " +
                     std::to_string(total) + " outer facet" + (total == 1 ? "" : "s") +
                     " in the planes of its paired facets found no image. The facet with the "
                     "corners";
  for (int m = 0; m < first.corners; ++m) text += (m ? ", " : " ") + point_text(first.corner[m]);
  text += " m lies in the plane n . x = d of periodic facets, n = " +
          ::point_text(plane.normal, 1.0) + ", d = " + number_text(plane.offset, scale) +
          " m, but ";
  char judge[40];
  std::snprintf(judge, sizeof judge, "%.5e", tolerance);
  if (first.missing == 1) {
    text += "its node at " + point_text(first.point) +
            " m has no image and is the image of no node within DISTANCE_JUDGE " + judge + " m";
  } else if (first.missing == 0) {
    text += std::string("its nodes and edges have images within DISTANCE_JUDGE ") + judge +
            " m, and the facet that joins them is no outer facet of the meshes";
  } else {
    text += "its edge from " + point_text(first.point) + " to " + point_text(first.other) +
            " m joins no image of an edge, though its nodes have images within DISTANCE_JUDGE " +
            judge + " m (the two faces' facets join the nodes differently)";
  }
  text += ", so the far boundary would close it where the field must go on periodically. "
          "Condition " + std::to_string(k + 1);
  if (!condition.place.empty()) text += " (" + condition.place + ")";
  text += ": " + rule_of(condition) + ". Job stops. ****\n";
  stop_run_together(1, StopLog::errors_and_check, text);
}

// Stops the run when a condition pairs no facet while the others pair theirs: its faces
// give no periodic plane, so the test of the planes would not see them. The first such
// condition is named, with whether it tied no node at all or nodes without a facet.
void refuse_condition_pairing_nothing(const VX_PeriodicMaps* conditions, bool own,
                                      double tolerance) {
  const int count = conditions ? conditions->Count() : 0;
  // Per condition 0 when this process tied a node (facet) under it, else 1: the
  // smallest over the processes is 0 when any did.
  std::vector<int> nothing(static_cast<size_t>(2 * count), 1);
  for (int k = 0; own && k < count; ++k) {
    const VX_PeriodicMap& condition = (*conditions)[k];
    nothing[static_cast<size_t>(2 * k)] = condition.tiedNodes > 0 ? 0 : 1;
    nothing[static_cast<size_t>(2 * k + 1)] = condition.pairedFacets > 0 ? 0 : 1;
  }
  mpi_smallest_ints(nothing);
  for (int k = 0; k < count; ++k) {
    if (nothing[static_cast<size_t>(2 * k + 1)] == 0) continue;
    const VX_PeriodicMap& condition = (*conditions)[k];
    char judge[40];
    std::snprintf(judge, sizeof judge, "%.5e", tolerance);
    std::string text =
        "**** A periodic condition (CYCLIC) pairs nothing of its faces while another pairs "
        "its own: condition " + std::to_string(k + 1);
    if (!condition.place.empty()) text += " (" + condition.place + ")";
    text += nothing[static_cast<size_t>(2 * k)] != 0
                ? " ties no node of the meshes to its image"
                : " ties nodes of the meshes to their images, but no outer facet to the image "
                  "of an outer facet,";
    text += std::string(" within DISTANCE_JUDGE ") + judge +
            " m, so the far boundary would close its faces where the field must go on "
            "periodically: " + rule_of(condition) + ". Job stops. ****\n";
    stop_run_together(1, StopLog::errors_and_check, text);
  }
}

// A paired facet as it travels to every process: its centre and its outward unit normal
// (away from the centre of the solid it bounds).
struct FacetSide {
  double centre[3];
  double normal[3];
};
static_assert(sizeof(FacetSide) == 6 * sizeof(double), "a facet side travels as six doubles");
constexpr size_t side_doubles = sizeof(FacetSide) / sizeof(double);

// The outward side of a surface facet; false for a degenerate facet.
bool facet_side(const VX_Mesh& mesh, const VX_IncidentFacetElement& facet, FacetSide& side) {
  VX_3dPoint p[4];
  const int n = facet_corners(mesh, facet, p);
  Plane plane;
  if (!facet_plane(p, n, plane)) return false;
  int solid, face;
  facet_face(facet, solid, face);
  const VX_SolidElementArray& solids = *mesh.solids;
  const VX_SolidElement& element = solids[solid];
  const int count = element_type_table.Solid(element.typeIndex).nodes;
  double inside[3] = {0.0, 0.0, 0.0};
  for (int m = 0; m < count; ++m) {
    const VX_Node& node = (*mesh.nodes)[solids.nodeList[element.nodeStart + m]];
    inside[0] += node.x / count;
    inside[1] += node.y / count;
    inside[2] += node.z / count;
  }
  double toward = 0.0;
  for (int i = 0; i < 3; ++i) toward += plane.normal[i] * (inside[i] - plane.centre[i]);
  const double sign = toward > 0.0 ? -1.0 : 1.0;
  for (int i = 0; i < 3; ++i) {
    side.centre[i] = plane.centre[i];
    side.normal[i] = sign * plane.normal[i];
  }
  return true;
}

// A facet that a condition pairs with a facet of its own surface, as it travels to every
// process: the condition's index (the count of conditions for none) and the facet.
struct SameSurfacePair {
  int32_t condition = 0;
  int32_t corners = 0;
  double centre[3] = {};
  double corner[4][3] = {};
};
static_assert(sizeof(SameSurfacePair) == 8 + 15 * 8, "the record travels as it is");

// Stops the run when a condition pairs two facets of one surface. In a periodic (or
// antiperiodic) pair the two faces bound the model from opposite sides, so the image
// facet's outward normal is opposite to the facet's outward normal turned by the
// transform. A transform that carries a surface onto itself (a rotation by a multiple of
// the angular division onto the end faces, a shift along a side face by a multiple of
// the element size) pairs facets whose normals agree instead, while the faces that
// should pair find no image. Every process sees the paired facets of all processes, so
// that a pair across a domain cut is judged as one within a domain, and the facet named
// is that of the first such condition with the least centre.
void refuse_same_surface_pairs(const VX_Mesh* mesh, const VX_PeriodicMaps* conditions,
                               bool own, double tolerance) {
  const int count = conditions ? conditions->Count() : 0;
  // The paired facets of this process with their outward sides.
  std::vector<std::pair<const VX_IncidentFacetElement*, FacetSide>> mine;
  std::vector<double> ownSides;
  if (own) {
    for (const FacetKind kind : {FacetKind::Periodic, FacetKind::InterMeshPeriodic}) {
      const VX_FacetElementArray* set = mesh->perKindFacets ? (*mesh->perKindFacets)[kind] : nullptr;
      for (int f = 0; set && f < set->Count(); ++f) {
        FacetSide side;
        if (!facet_side(*mesh, (*set)[f], side)) continue;
        mine.emplace_back(&(*set)[f], side);
        const double* d = &side.centre[0];
        ownSides.insert(ownSides.end(), d, d + side_doubles);
      }
    }
  }
  const std::vector<double> gathered = mpi_allgather_doubles(ownSides);
  std::vector<FacetSide> sides(gathered.size() / side_doubles);
  for (size_t i = 0; i < sides.size(); ++i) {
    double* d = &sides[i].centre[0];
    for (size_t j = 0; j < side_doubles; ++j) d[j] = gathered[i * side_doubles + j];
  }
  // The facets within the tolerance of an image are found through a search tree over the
  // centres, as the pairing finds a node's image.
  VX_SimpleArray<SimpleMesh::Node> centres;
  centres.Reserve(static_cast<int>(sides.size()));
  for (size_t i = 0; i < sides.size(); ++i) {
    const double* c = sides[i].centre;
    centres.Append(SimpleMesh::Node(c[0], c[1], c[2], static_cast<int32_t>(i)));
  }
  const std::unique_ptr<NodeSearchTree> tree = NodeSearchTree::Build(centres);
  std::vector<int> near;
  // Whether a facet of the outward side `side` has an image facet under the condition
  // whose outward normal agrees with its own turned by the transform.
  const auto same_surface = [&sides, &tree, &near, tolerance](const VX_PeriodicMap& condition,
                                                              const FacetSide& side) {
    const VX_3dPoint c = {side.centre[0], side.centre[1], side.centre[2]};
    const VX_3dPoint image = condition.Image(c);
    if (std::fabs(image.x - c.x) <= tolerance && std::fabs(image.y - c.y) <= tolerance &&
        std::fabs(image.z - c.z) <= tolerance) {
      return false;
    }
    const VX_3dPoint tip = condition.Image(
        {c.x + side.normal[0], c.y + side.normal[1], c.z + side.normal[2]});
    const double turned[3] = {tip.x - image.x, tip.y - image.y, tip.z - image.z};
    const double low[3] = {image.x - tolerance, image.y - tolerance, image.z - tolerance};
    const double high[3] = {image.x + tolerance, image.y + tolerance, image.z + tolerance};
    near.clear();
    tree->FindInBox(low, high, near);
    for (const int index : near) {
      const FacetSide& g = sides[static_cast<size_t>(index)];
      const double agree =
          turned[0] * g.normal[0] + turned[1] * g.normal[1] + turned[2] * g.normal[2];
      if (agree > 0.0) return true;
    }
    return false;
  };

  SameSurfacePair record;
  record.condition = count;
  for (const auto& [facet, side] : mine) {
    const VX_3dPoint centre = {side.centre[0], side.centre[1], side.centre[2]};
    const VX_3dPoint least = {record.centre[0], record.centre[1], record.centre[2]};
    // Only an earlier condition, or the same one with a lesser centre, replaces it.
    for (int k = 0; k < count && k <= record.condition; ++k) {
      if (k == record.condition && !less(centre, least)) break;
      if (!same_surface((*conditions)[k], side)) continue;
      VX_3dPoint p[4];
      record.condition = k;
      record.corners = facet_corners(*mesh, *facet, p);
      for (int m = 0; m < record.corners; ++m) {
        record.corner[m][0] = p[m].x;
        record.corner[m][1] = p[m].y;
        record.corner[m][2] = p[m].z;
      }
      for (int i = 0; i < 3; ++i) record.centre[i] = side.centre[i];
      break;
    }
  }
  std::vector<SameSurfacePair> all(static_cast<size_t>(mpi_size()));
  mpi_allgather_records(&record, static_cast<int>(sizeof record), all.data());
  const SameSurfacePair* first = nullptr;
  for (const SameSurfacePair& r : all) {
    if (r.condition >= count) continue;
    const VX_3dPoint c = {r.centre[0], r.centre[1], r.centre[2]};
    if (!first || r.condition < first->condition ||
        (r.condition == first->condition &&
         less(c, {first->centre[0], first->centre[1], first->centre[2]}))) {
      first = &r;
    }
  }
  if (!first) return;
  const VX_PeriodicMap& condition = (*conditions)[first->condition];
  double scale = 0.0;
  for (int m = 0; m < first->corners; ++m) {
    for (double c : first->corner[m]) scale = std::fmax(scale, std::fabs(c));
  }
  std::string text = "**** A periodic condition (CYCLIC) pairs facets of one surface with each "
                     "other: condition " + std::to_string(first->condition + 1);
  if (!condition.place.empty()) text += " (" + condition.place + ")";
  text += " carries the outer facet with the corners";
  for (int m = 0; m < first->corners; ++m) {
    text += (m ? ", " : " ") + point_text(first->corner[m], scale);
  }
  text += " m onto an outer facet whose outward normal agrees with the facet's own turned by "
          "the transform, where a periodic face's image must bound the model from the other "
          "side, so the faces that should pair find no image and the far boundary would close "
          "them: " + rule_of(condition) + ". Job stops. ****\n";
  stop_run_together(1, StopLog::errors_and_check, text);
}

}  // namespace

void refuse_unpaired_periodic_faces(const VX_Mesh* mesh, const VX_PeriodicMaps* conditions,
                                    double tolerance) {
  const bool own = mesh && mesh->nodes && conditions && conditions->Count() > 0;
  // A node counts as paired when it is tied to another node: a node on the rotation
  // axis is its own image and pairs nothing.
  int paired = 0;
  std::vector<double> ownPlanes;
  if (own) {
    for (int k = 0; k < mesh->nodes->Count(); ++k) {
      const VX_Node& node = (*mesh->nodes)[k];
      if (!(node.linkFlags & paired_node)) continue;
      const VX_3dPoint p = point_of(node);
      bool moves = false;
      for (int c = 0; c < conditions->Count() && !moves; ++c) {
        const VX_3dPoint q = (*conditions)[c].Image(p);
        moves = std::fabs(q.x - p.x) > tolerance || std::fabs(q.y - p.y) > tolerance ||
                std::fabs(q.z - p.z) > tolerance;
      }
      if (moves) ++paired;
    }
    std::vector<Plane> planes;
    for (const FacetKind kind : {FacetKind::Periodic, FacetKind::InterMeshPeriodic}) {
      const VX_FacetElementArray* set = mesh->perKindFacets ? (*mesh->perKindFacets)[kind] : nullptr;
      for (int f = 0; set && f < set->Count(); ++f) {
        VX_3dPoint p[4];
        const int n = facet_corners(*mesh, (*set)[f], p);
        Plane plane;
        if (plane_holding(planes, p, n, tolerance) < 0 && facet_plane(p, n, plane)) {
          planes.push_back(plane);
        }
      }
    }
    for (const Plane& plane : planes) {
      const double* d = &plane.normal[0];
      ownPlanes.insert(ownPlanes.end(), d, d + plane_doubles);
    }
  }
  const int pairedTotal = sum_over_processes(paired);
  if (pairedTotal == 0) {
    stop_run_together(
        1, StopLog::errors_and_check,
        "**** The periodic conditions (CYCLIC) pair no node of the meshes: no node of a "
        "periodic face has an image under their transform within DISTANCE_JUDGE. A cyclic "
        "condition's rotation by ANGLE(deg) must carry one side face of the meshes' sector "
        "onto the other, so ANGLE(deg) must equal the sector's angle. Job stops. ****\n");
  }

  // The planes of every process in rank order, each kept unless an earlier one holds its
  // facet's centre and sample points: the same list on every process.
  const std::vector<double> gathered = mpi_allgather_doubles(ownPlanes);
  std::vector<Plane> planes;
  for (size_t i = 0; i + plane_doubles <= gathered.size(); i += plane_doubles) {
    Plane plane;
    double* d = &plane.normal[0];
    for (size_t j = 0; j < plane_doubles; ++j) d[j] = gathered[i + j];
    VX_3dPoint p[3];
    plane_points(plane, p);
    if (plane_holding(planes, p, 3, tolerance) < 0) planes.push_back(plane);
  }

  if (planes.empty()) {
    char text[600];
    std::snprintf(text, sizeof text,
                  "**** A periodic condition (CYCLIC) pairs only part of its faces: %d nodes "
                  "have an image within DISTANCE_JUDGE %.5e m, but no facet of the meshes has "
                  "one, so the far boundary would close the periodic faces. The transform of "
                  "every condition must carry one periodic face onto the other, and the two "
                  "faces must be meshed alike, node for node and facet for facet. Job stops. "
                  "****\n",
                  pairedTotal, tolerance);
    stop_run_together(1, StopLog::errors_and_check, text);
  }
  refuse_condition_pairing_nothing(conditions, own, tolerance);
  refuse_same_surface_pairs(mesh, conditions, own, tolerance);

  // The facet named is the one with the least centre (by x, then y, then z) of all
  // processes, so that the message does not depend on the cut either.
  UnpairedFacet record;
  if (own) {
    const VX_FacetElementArray& outer = *mesh->surfaceFacets;
    int chosen = -1;
    int chosenPlane = -1;
    for (int f = 0; f < outer.Count(); ++f) {
      VX_3dPoint p[4];
      const int n = facet_corners(*mesh, outer[f], p);
      const int plane = plane_lying(planes, p, n, tolerance);
      if (plane < 0) continue;
      ++record.count;
      const VX_3dPoint centre = centre_of(p, n);
      if (chosen < 0 || less(centre, record.centre)) {
        chosen = f;
        chosenPlane = plane;
        record.centre = centre;
      }
    }
    if (chosen >= 0) describe_first(*mesh, outer[chosen], chosenPlane, record);
  }
  std::vector<UnpairedFacet> all(static_cast<size_t>(mpi_size()));
  mpi_allgather_records(&record, static_cast<int>(sizeof record), all.data());
  int total = 0;
  const UnpairedFacet* first = nullptr;
  for (const UnpairedFacet& r : all) {
    total += r.count;
    if (r.count > 0 && (!first || less(r.centre, first->centre))) first = &r;
  }
  if (!first) return;
  VX_CHECK(conditions != nullptr && conditions->Count() > 0);
  stop_partly_paired(*first, total, *conditions, planes, tolerance);
}
