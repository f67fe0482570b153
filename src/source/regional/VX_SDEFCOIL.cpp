/*
 * Models coils whose current is guided by four bounding surfaces: each region holds two nodal
 * potentials, and its current density is the cross product of their gradients. The card reader
 * makes one source with a region per card line and stores the surface ids. CalcPotentials then
 * gathers each surface's triangles from all processes, builds a box tree over them and sets the
 * potentials from each node's distances to paired surfaces. PointCurrentDensity reads those nodal
 * values, so CalcPotentials must have run first. Triangles are one-sided here: a point behind a
 * triangle's plane gets no distance from it.
 */
#include "source/regional/VX_SDEFCOIL.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_MPI_Impl.h"
#include "domain/VX_PoissonSolver.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_FieldSources.h"
#include "source/regional/VX_PHICOIL.h"

namespace {

VX_3dVector cross(const VX_3dVector& a, const VX_3dVector& b) {
  VX_3dVector c;
  vector_cross(&a, &b, &c);
  return c;
}
double dot(const VX_3dVector& a, const VX_3dVector& b) { return vector_dot(&a, &b); }

// v / |v|; a length at most the smallest normal double is scaled up first, a zero or
// non-finite length gives the zero vector.
VX_3dVector unit(VX_3dVector v) {
  double length = vector_length(&v);
  // The reciprocal of a subnormal length can overflow: 1 / 1e-310 exceeds the largest double,
  // while the scaled length, about 0.009, is harmless. Scaling leaves the direction as it was.
  if (length > 0.0 && length <= 2.2250738585072014e-308) {
    v = 8.98846567431158e307 * v;
    length = vector_length(&v);
  }
  // The negated comparison also catches a NaN length, which a plain length <= 0.0 would let
  // through.
  if (!(length > 0.0) || !std::isfinite(length)) return {0.0, 0.0, 0.0};
  return (1.0 / length) * v;
}

// Where the projection p of the point lies against the edge (u, v) of the triangle in
// its plane frame.
enum class EdgeSide { inside, before, beyond, facing };

struct Plane2 {
  double x, y;
};

// The corners must run counterclockwise, so that a positive cross product means the inner side.
// With u (0, 0), v (2, 0) and p (1, -3), side is -6 and along is 2, between 0 and length2 = 4: the
// edge faces p and offLine becomes 6 / 2 = 3. offLine is written only in that case.
EdgeSide edge_side(Plane2 u, Plane2 v, Plane2 p, double tolerance, double* offLine) {
  const double ex = v.x - u.x, ey = v.y - u.y;
  const double px = p.x - u.x, py = p.y - u.y;
  const double side = ex * py - ey * px;
  if (side > 0.0) return EdgeSide::inside;
  const double length2 = ex * ex + ey * ey;
  const double along = px * ex + py * ey;
  // along is the distance along the edge times the edge's length, so the tolerance is multiplied
  // by that length too.
  if (along < -tolerance * std::sqrt(length2)) return EdgeSide::before;
  if (along > length2) return EdgeSide::beyond;
  *offLine = std::fabs(side) / std::sqrt(length2);
  return EdgeSide::facing;
}

VX_3dPoint triangle_corner(const double* c, int k) {
  return {c[3 * k], c[3 * k + 1], c[3 * k + 2]};
}

// The triangles of the mesh's facets whose face-material id is `id`: a three-node facet
// is one triangle, any other the two of its nodes (1, 2, 3) and (1, 3, 4).
void append_surface_triangles(const VX_Mesh& mesh, int id, std::vector<double>& corners) {
  if (!mesh.facets) return;
  const VX_FaceElementArray& facets = *mesh.facets;
  const auto& nodes = *mesh.nodes;
  auto add = [&](const int* n, int a, int b, int c) {
    for (int k : {a, b, c}) {
      const VX_Node& node = nodes[n[k]];
      corners.insert(corners.end(), {node.x, node.y, node.z});
    }
  };
  for (int f = 0; f < facets.Count(); ++f) {
    const VX_FacetElement& facet = facets[f];
    if (face_material_id(mesh, facet) != id) continue;
    const int* n = facets.nodeList.Array() + facet.nodeStart;
    // Both triangles of a split facet keep the facet's node order, because the winding fixes the
    // normal and with it the side on which distances count.
    add(n, 0, 1, 2);
    if (element_type_table.Facet(facet.typeIndex).nodes != 3) add(n, 0, 2, 3);
  }
}

// Zero for a point in or on the box, else the length of the gaps to the nearer sides. No point of
// the box is closer, which lets the tree search skip whole boxes.
double box_distance(const double* lo, const double* hi, const VX_3dPoint& q) {
  const double p[3] = {q.x, q.y, q.z};
  double s = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = p[k] < lo[k] ? lo[k] - p[k] : (p[k] > hi[k] ? p[k] - hi[k] : 0.0);
    s += d * d;
  }
  return std::sqrt(s);
}

}  // namespace

// Puts a at the origin of a plane frame with e1 along ab and n along ab x ac. The second
// coordinate of c then comes out positive for a triangle with area, so a, b, c run
// counterclockwise as edge_side needs. For a (0, 0, 0), b (2, 0, 0), c (0, 1, 0): n is +z, B is
// (2, 0) and C is (0, 1).
TriangleFrame::TriangleFrame(const VX_3dPoint& a, const VX_3dPoint& b, const VX_3dPoint& c)
    : a(a), b(b), c(c) {
  e1 = unit(b - a);
  n = unit(cross(e1, c - a));
  e2 = cross(n, e1);
  const VX_3dVector ab = b - a, ac = c - a;
  B[0] = dot(ab, e1);
  B[1] = dot(ab, e2);
  C[0] = dot(ac, e1);
  C[1] = dot(ac, e2);
}

double TriangleFrame::Distance(const VX_3dPoint& q, double tolerance) const {
  const VX_3dVector d = q - a;
  const double h = dot(n, d);
  if (h < -tolerance) return point_behind_triangle;
  const Plane2 p{dot(d, e1), dot(d, e2)};
  // A point outside an edge that it faces is nearest to that edge: the triangle lies on
  // the edge's inner side. Outside without facing any edge, it is nearest to a corner.
  const Plane2 corners[3] = {{0.0, 0.0}, {B[0], B[1]}, {C[0], C[1]}};
  bool inside = true;
  for (int k = 0; k < 3; ++k) {
    double off = 0.0;
    const EdgeSide side = edge_side(corners[k], corners[(k + 1) % 3], p, tolerance, &off);
    // Height and in-plane offset are perpendicular, hence the root of squares. For the triangle
    // (0, 0, 0), (2, 0, 0), (0, 1, 0) and q (1, -3, 4), h is 4 and off is 3, giving 5.
    if (side == EdgeSide::facing) return std::sqrt(h * h + off * off);
    inside = inside && side == EdgeSide::inside;
  }
  // h may be slightly negative here, down to -tolerance; TriangleDistance raises it to 0.
  if (inside) return h;
  return std::min({point_distance(&q, &a), point_distance(&q, &b), point_distance(&q, &c)});
}

double point_triangle_distance(const VX_3dPoint& a, const VX_3dPoint& b, const VX_3dPoint& c,
                               const VX_3dPoint& q, double tolerance) {
  return TriangleFrame(a, b, c).Distance(q, tolerance);
}

// corners and frames keep the input order of the triangles. Only order, a permutation of their
// indices, is rearranged by Build, so an index taken from it is valid in both.
VX_SurfaceTriangles::VX_SurfaceTriangles(std::vector<double> c) : corners(std::move(c)) {
  for (int t = 0; t < Count(); ++t) {
    const double* p = &corners[9 * static_cast<size_t>(t)];
    frames.emplace_back(triangle_corner(p, 0), triangle_corner(p, 1), triangle_corner(p, 2));
  }
  order.resize(static_cast<size_t>(Count()));
  for (int t = 0; t < Count(); ++t) order[static_cast<size_t>(t)] = t;
  // The first call pushes the root as node 0, where Distance starts. Without triangles nodes stays
  // empty, and Distance answers -1.
  if (Count() > 0) Build(0, Count(), 0);
}

// Makes the node for the triangles order[first .. first + count) and returns its index. Children
// split that range in two and reorder only within their own part, so a parent's range stays valid.
// Nine triangles, for example, become leaves of 4 and 5.
int VX_SurfaceTriangles::Build(int first, int count, int depth) {
  Node node;
  node.first = first;
  node.count = count;
  for (int k = 0; k < 3; ++k) {
    node.box.lo[k] = HUGE_VAL;
    node.box.hi[k] = -HUGE_VAL;
  }
  for (int i = first; i < first + count; ++i) {
    const double* t = &corners[9 * static_cast<size_t>(order[static_cast<size_t>(i)])];
    for (int v = 0; v < 3; ++v) {
      for (int k = 0; k < 3; ++k) {
        node.box.lo[k] = std::min(node.box.lo[k], t[3 * v + k]);
        node.box.hi[k] = std::max(node.box.hi[k], t[3 * v + k]);
      }
    }
  }
  // The node is addressed by index from here on: the recursive calls push into nodes and may
  // reallocate it, which would invalidate a reference.
  const int index = static_cast<int>(nodes.size());
  nodes.push_back(node);
  constexpr int leaf = 8;
  if (count <= leaf || depth > 60) return index;
  int axis = 0;
  for (int k = 1; k < 3; ++k) {
    if (node.box.hi[k] - node.box.lo[k] > node.box.hi[axis] - node.box.lo[axis]) axis = k;
  }
  auto centre = [&](int t) {
    const double* c = &corners[9 * static_cast<size_t>(t)];
    // Three times the centroid's coordinate; the factor does not change the ordering.
    return c[axis] + c[3 + axis] + c[6 + axis];
  };
  const int half = count / 2;
  // Only the split at the median is needed, not a full sort. Halving by count keeps the tree
  // balanced even when many centres coincide.
  std::nth_element(order.begin() + first, order.begin() + first + half,
                   order.begin() + first + count,
                   [&](int a, int b) { return centre(a) < centre(b); });
  const int left = Build(first, half, depth + 1);
  const int right = Build(first + half, count - half, depth + 1);
  nodes[static_cast<size_t>(index)].left = left;
  nodes[static_cast<size_t>(index)].right = right;
  return index;
}

// Translates the frame's result for the searches: -1 for a point behind the triangle, otherwise a
// distance of at least 0, so the sign alone tells whether there is one.
double VX_SurfaceTriangles::TriangleDistance(int t, const VX_3dPoint& q, double tolerance) const {
  const double d = frames[static_cast<size_t>(t)].Distance(q, tolerance);
  if (d == point_behind_triangle) return -1.0;
  return std::max(d, 0.0);
}

// Applies the same rule per triangle as Distance but visits them all, without the boxes. Returns
// -1 when the point is behind every triangle or there are none.
double VX_SurfaceTriangles::DistanceByEveryTriangle(const VX_3dPoint& q, double tolerance) const {
  double best = -1.0;
  for (int t = 0; t < Count(); ++t) {
    const double d = TriangleDistance(t, q, tolerance);
    if (d >= 0.0 && (best < 0.0 || d < best)) best = d;
  }
  return best;
}

// Depth-first search with an explicit stack. Boxes are skipped only once some triangle has given a
// distance, since a near box may hold nothing but triangles that the point is behind.
double VX_SurfaceTriangles::Distance(const VX_3dPoint& q, double tolerance) const {
  double best = -1.0;
  if (nodes.empty()) return best;
  std::vector<int> stack = {0};
  while (!stack.empty()) {
    const Node& node = nodes[static_cast<size_t>(stack.back())];
    stack.pop_back();
    // A triangle's distance is that of a point of it or of its edges' lines at most the
    // tolerance beyond its corners: never below its box's distance less the tolerance.
    if (best >= 0.0 && box_distance(node.box.lo, node.box.hi, q) > best + tolerance) continue;
    if (node.left < 0) {
      for (int i = node.first; i < node.first + node.count; ++i) {
        const double d = TriangleDistance(order[static_cast<size_t>(i)], q, tolerance);
        if (d >= 0.0 && (best < 0.0 || d < best)) best = d;
      }
      continue;
    }
    // The nearer child last, so that it is searched first.
    const Node& l = nodes[static_cast<size_t>(node.left)];
    const Node& r = nodes[static_cast<size_t>(node.right)];
    const bool leftNearer =
        box_distance(l.box.lo, l.box.hi, q) <= box_distance(r.box.lo, r.box.hi, q);
    stack.push_back(leftNearer ? node.right : node.left);
    stack.push_back(leftNearer ? node.left : node.right);
  }
  return best;
}

bool VX_SDEFCOIL_Region::IsSourceFace(int faceMaterialId) const {
  return std::find(std::begin(S_MAT_ID), std::end(S_MAT_ID), faceMaterialId) != std::end(S_MAT_ID);
}

void VX_SDEFCOIL_Region::CalcPotentials() {
  const VX_Mesh* mesh = own_domain_mesh(meshSet);
  // Every process measures against the whole surfaces, so that a node that several
  // domains share gets the same values on all of them.
  std::vector<VX_SurfaceTriangles> surfaces;
  for (int m = 0; m < 4; ++m) {
    std::vector<double> corners;
    if (mesh) append_surface_triangles(*mesh, S_MAT_ID[m], corners);
    // The gather is collective, so a process without a mesh still takes part with an empty list,
    // and the early return has to stay below this loop.
    surfaces.emplace_back(mpi_allgather_doubles(corners));
  }
  // Indexed by the mesh's node index, not by position in the region; nodes outside the region's
  // elements keep 0.
  phi[0].assign(mesh ? static_cast<size_t>(mesh->nodes->Count()) : 0u, 0.0);
  phi[1] = phi[0];
  if (!mesh || elements.empty()) return;
  std::vector<char> done(phi[0].size(), 0);
  const double tolerance = geometry.distanceJudge;
  for (int e : elements) {
    const VX_SolidRef element(e, mesh);
    for (int k = 0; k < element.Type()->num_nodes; ++k) {
      const int n = element.NodeIndex(k);
      // Elements share nodes, and the surface searches are needed only once per node.
      if (done[static_cast<size_t>(n)]) continue;
      done[static_cast<size_t>(n)] = 1;
      const VX_Node& node = (*mesh->nodes)[n];
      const VX_3dPoint q{node.x, node.y, node.z};
      for (int pair = 0; pair < 2; ++pair) {
        double d[2];
        for (int side = 0; side < 2; ++side) {
          // Pair 0 runs from S_MAT_ID[0] to S_MAT_ID[2], pair 1 from S_MAT_ID[1] to S_MAT_ID[3].
          const int m = pair + 2 * side;
          d[side] = surfaces[static_cast<size_t>(m)].Distance(q, tolerance);
          // Reached also when no facet carries the surface's id, as the triangle list is then
          // empty. Facets must be wound so that their normals point towards the region's nodes.
          if (d[side] < 0.0) {
            stop_runf(1, StopLog::errors_and_check,
                      "**** SDEFCOIL SERIES_NO %d, part %d: node %d lies behind every facet of "
                      "its bounding surface %d (S_MAT_ID%d), so its potential is not defined. "
                      "Job stops. ****\n",
                      sourceId, part, node.id, S_MAT_ID[m], m + 1);
          }
        }
        // A node on the second surface (also on both) takes 1, on the first 0.
        double value = 1.0;
        // Distances of 1 and 3 give 1 / (1 + 3) = 0.25. The division is reached only with both
        // distances above the tolerance.
        if (d[1] > tolerance) value = d[0] <= tolerance ? 0.0 : d[0] / (d[0] + d[1]);
        // The current enters through the second potential alone; scaling both would make the
        // density grow with its square.
        phi[pair][static_cast<size_t>(n)] = pair == 1 ? current * value : value;
      }
    }
  }
}

// Needs the potentials of CalcPotentials and a metric already evaluated at the point. With
// potentials rising from 0 to 1 over 2 m in x and from 0 to 100 over 5 m in y, the gradients are
// (0.5, 0, 0) and (0, 20, 0), so J is (0, 0, 10): over the 10 m2 section that is the full current
// of 100.
void VX_SDEFCOIL_Region::PointCurrentDensity(const VX_MetricSolidRef& element, double* J) const {
  VX_CHECK_MSG(!phi[0].empty() && !phi[1].empty(), "pot1 && pot2");
  VX_SolidMetric<VX_MetricSolidRef>& metric = *element.metric;
  metric.ComputeGlobalGradients();
  const double* g = metric.global_gradients.get();
  VX_3dVector g1{0.0, 0.0, 0.0}, g2{0.0, 0.0, 0.0};
  for (int n = 0; n < metric.type->num_nodes; ++n) {
    const size_t node = static_cast<size_t>(element.NodeIndex(n));
    const VX_3dVector grad{g[3 * n], g[3 * n + 1], g[3 * n + 2]};
    g1 = g1 + phi[0][node] * grad;
    g2 = g2 + phi[1][node] * grad;
  }
  const VX_3dVector j = cross(g1, g2);
  J[0] = j.x;
  J[1] = j.y;
  J[2] = j.z;
}

VX_SDEFCOIL::VX_SDEFCOIL() : VX_RegionalCurrentSource(sdefcoil_source) {
  circuit = std::make_unique<circuit_parm>();
}

bool VX_SDEFCOIL::IsSourceFace(int faceMaterialId) const {
  for (const auto& region : regions) {
    // The cast relies on regions holding nothing but VX_SDEFCOIL_Region objects, the only kind the
    // card reader adds.
    if (static_cast<const VX_SDEFCOIL_Region&>(*region).IsSourceFace(faceMaterialId)) return true;
  }
  return false;
}

bool VX_SDEFCOIL::CurrentDensity(const VX_SolidRef& element, double xi, double eta, double zeta,
                                 double* J, double* loss) {
  return regional_current_density(*this, element, xi, eta, zeta, pointMetric, J, loss);
}

void read_sdefcoil_card(VX_FieldSources& sources, VX_TextFile* input) {
  VX_CHECK(sources.readSettings.geometry != nullptr);
  auto owned = std::make_unique<VX_SDEFCOIL>();
  VX_SDEFCOIL& source = *owned;
  // Ownership passes on here and owned becomes null, so the rest of the function works through the
  // reference taken before.
  sources.Add(std::move(owned));
  const int count =
      read_coil_card_head(source, input, "*SDEFCOIL  *SERIES_NO *NO_PARTS * IN_ROTOR *\n");
  const char* format = "%d %d %d %d %d %lf %lf";
  for (int i = 0; i < count; ++i) {
    read_card(input,
              i == 0 ? "* MAT_ID * S_MAT_ID1 * S_MAT_ID2 * S_MAT_ID3 * S_MAT_ID4 * "
                       "VARIABLE::CURRENT *  SIGMA  *\n"
                     : nullptr,
              format);
    // Fields that sscanf cannot read keep these zeros: a missing id then fails the check below,
    // while a missing SIGMA counts as 0.
    int ids[5] = {0, 0, 0, 0, 0};
    double current = 0.0, sigma = 0.0;
    std::sscanf(CARD_INPUT.line, format, &ids[0], &ids[1], &ids[2], &ids[3], &ids[4], &current,
                &sigma);
    // Field 6, the current, is left unchecked, so zero and negative values are accepted.
    require_fields(input, {{1, ids[0] >= 1, "1 or more"},
                           {2, ids[1] >= 1, "a surface MAT_ID of 1 or more"},
                           {3, ids[2] >= 1, "a surface MAT_ID of 1 or more"},
                           {4, ids[3] >= 1, "a surface MAT_ID of 1 or more"},
                           {5, ids[4] >= 1, "a surface MAT_ID of 1 or more"},
                           {7, sigma >= 0.0, "0 or more"}});
    VX_MagneticSolidProperty* material = get_mat_property(ids[0], card_field_place(input, 1));
    auto region = std::make_unique<VX_SDEFCOIL_Region>(material, solid_material_index(material),
                                                       source.ID, *sources.readSettings.geometry);
    // ids[0] is the material, so the surface ids start one place later.
    for (int m = 0; m < 4; ++m) region->S_MAT_ID[m] = ids[m + 1];
    region->part = i + 1;
    region->current = current;
    region->conductivity = sigma;
    // One conducting region is enough to mark the whole source; later regions with SIGMA 0 do not
    // clear the mark.
    if (sigma != 0.0) source.conductor = 1;
    source.regions.push_back(std::move(region));
  }
}
