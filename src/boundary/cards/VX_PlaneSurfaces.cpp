#include "boundary/cards/VX_PlaneSurfaces.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "boundary/cards/VX_BoundaryFacets.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "potential/VX_MeshPotentials.h"

namespace {

int word_count(const std::string& text) {
  int words = 0;
  bool inWord = false;
  for (const char c : text) {
    const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

}  // namespace

void VX_PlaneSurfaces::Read(VX_TextFile* input, const char* title) {
  read_card(input, title, "%d");
  std::sscanf(CARD_INPUT.line, "%d", &CARD_INPUT.ival[0]);
  const int count = CARD_INPUT.ival[0];
  require_fields(input, {{1, count >= 0, "0 or more"}});
  // Each plane takes a row of four numbers.
  if (count > remaining_card_bytes(input) / 8 + 1) {
    card_field_error(input, 1,
                     "a count of the plane rows that the rest of the input holds (a row of four "
                     "numbers CX, CY, CZ, C(m) for each plane)");
  }
  // The count is judged against the lines around the rows: a line where a row is wanted
  // that gives no normal, or a whole row after the last one, is an error on the count.
  const int countCard = input->cardCount;
  const std::string countPlace = card_place(input);
  const std::string counted =
      card_field_text(input, 1) + ": allowed the number of the plane rows that follow it: ";
  const auto countError = [&](const std::string& why) {
    stop_run(1, StopLog::errors_and_check,
             card_error_text(countCard, input->Name(), counted + why, countPlace));
  };
  for (int n = 0; n < count; ++n) {
    const CardLinePeek next = peek_card_line(input);
    if (!next.text.empty() && word_count(next.text) < 3) {
      countError("row " + std::to_string(n + 1) + " is wanted at line " +
                 std::to_string(next.line) + ", \"" + next.text +
                 "\", which gives no normal (CX, CY, CZ)");
    }
    const char* rowTitle =
        n == 0 ? "*     CX        *       CY        *      CZ       *      C(m)   *\n" : nullptr;
    read_card(input, rowTitle, "%lf %lf %lf %lf");
    double* v = CARD_INPUT.dval;
    std::sscanf(CARD_INPUT.line, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]);
    if (v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0) {
      card_error(input, card_fields_text(input, 1, 3) +
                            ": allowed a normal (CX, CY, CZ) that is not zero");
    }
    // The plane needs the unit vector of its normal, which any finite normal other than
    // zero gives (however small or large its components).
    VX_PlaneSurface probe;
    if (!probe.SetRow(v[0], v[1], v[2], v[3])) {
      char reason[300];
      std::snprintf(reason, sizeof reason,
                    "The plane's normal (CX, CY, CZ) = (%.5e, %.5e, %.5e) has a length that "
                    "cannot be computed in double precision, so it gives the plane no "
                    "direction: give it components of ordinary size (near 1).",
                    v[0], v[1], v[2]);
      // Every process reads the same cards and reaches this card together: they stop
      // together, so the message is written once whatever the number of processes.
      card_error_reason_together(input, reason);
    }
    AddPlane(v[0], v[1], v[2], v[3]);
  }
  const CardLinePeek after = peek_card_line(input);
  if (word_count(after.text) == 4 && card_fields_valid("%lf %lf %lf %lf", after.text.c_str())) {
    countError("line " + std::to_string(after.line) + ", \"" + after.text + "\", after its " +
               std::to_string(count) + (count == 1 ? " row" : " rows") + " is a further row");
  }
}

void VX_PlaneSurfaces::AddPlane(double cx, double cy, double cz, double c) {
  const bool framed = AppendNew().SetRow(cx, cy, cz, c);
  VX_CHECK(framed);
}

const VX_PlaneSurface* VX_PlaneSurfaces::PlaneOf(const VX_SolidFacetRef& face,
                                                 const VX_GeometrySettings& geometry) {
  const int corners = face.Type()->NumSides();
  VX_3dPoint points[4];
  for (int k = 0; k < corners; ++k) {
    const VX_Node* node = face.Node(k);
    points[k] = {node->x, node->y, node->z};
  }
  return find_plane_of_facet(points, corners, this, geometry);
}

namespace {

// A facet on a plane as the processes exchange it: the process, the corner count, then
// x, y, z of each corner (unused corners 0).
constexpr size_t facet_record = 14;

// A weighted sum of the centre's coordinates that sorts the facets of a plane for the
// search: two facets whose corners lie within tol of each other, coordinate by
// coordinate, have sums within 2.04 tol, while the rows of a regular grid do not share
// one sum.
double sweep_sum(const double* record) {
  const int corners = static_cast<int>(record[1]);
  double x = 0.0, y = 0.0, z = 0.0;
  for (int k = 0; k < corners; ++k) {
    x += record[2 + 3 * k];
    y += record[3 + 3 * k];
    z += record[4 + 3 * k];
  }
  return (x + 0.6180339887498949 * y + 0.4142135623730951 * z) / corners;
}

// Whether every corner of facet a lies within tol of a corner of facet b, coordinate by
// coordinate (the corners may come in another order).
bool same_corners(const double* a, const double* b, double tol) {
  if (a[1] != b[1]) return false;
  const int corners = static_cast<int>(a[1]);
  for (int k = 0; k < corners; ++k) {
    const double* p = a + 2 + 3 * k;
    bool found = false;
    for (int j = 0; j < corners && !found; ++j) {
      const double* q = b + 2 + 3 * j;
      found = std::fabs(p[0] - q[0]) <= tol && std::fabs(p[1] - q[1]) <= tol &&
              std::fabs(p[2] - q[2]) <= tol;
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

VX_PlaneSurfaces::FacetKey VX_PlaneSurfaces::KeyOf(const VX_IncidentFacetElement& facet) {
  return {facet.cornerCount, facet.corners[0], facet.corners[1], facet.corners[2],
          facet.corners[3]};
}

void VX_PlaneSurfaces::FindCutFacets(VX_Mesh* mesh_, const VX_GeometrySettings& geometry) {
  cutFacets.clear();
  std::vector<int> candidates;
  std::vector<double> records;
  if (mesh_ && Count() > 0) {
    const VX_FacetElementArray& surface = *mesh_->surfaceFacets;
    for (int i = 0; i < surface.Count(); ++i) {
      const VX_SolidFacetRef face = surface_facet_face(mesh_, surface[i]);
      if (!PlaneOf(face, geometry)) continue;
      candidates.push_back(i);
      const int corners = face.Type()->NumSides();
      VX_CHECK(corners >= 3 && corners <= 4);
      records.push_back(process_rank);
      records.push_back(corners);
      for (int k = 0; k < 4; ++k) {
        const VX_Node* node = k < corners ? face.Node(k) : nullptr;
        records.push_back(node ? node->x : 0.0);
        records.push_back(node ? node->y : 0.0);
        records.push_back(node ? node->z : 0.0);
      }
    }
  }
  const std::vector<double> all = mpi_allgather_doubles(records);
  if (candidates.empty()) return;
  VX_CHECK(all.size() % facet_record == 0);
  std::vector<std::pair<double, size_t>> others;
  for (size_t r = 0; r < all.size(); r += facet_record) {
    if (static_cast<int>(all[r]) != process_rank) others.emplace_back(sweep_sum(&all[r]), r);
  }
  std::sort(others.begin(), others.end());
  const double tol = geometry.distanceJudge;
  const VX_FacetElementArray& surface = *mesh_->surfaceFacets;
  for (size_t c = 0; c < candidates.size(); ++c) {
    const double* own = &records[c * facet_record];
    const double sum = sweep_sum(own);
    const double reach = 2.5 * tol + 1e-14 * std::fabs(sum);
    auto it = std::lower_bound(others.begin(), others.end(),
                               std::pair<double, size_t>(sum - reach, 0));
    for (; it != others.end() && it->first <= sum + reach; ++it) {
      if (same_corners(own, &all[it->second], tol)) {
        cutFacets.push_back(KeyOf(surface[candidates[c]]));
        break;
      }
    }
  }
  std::sort(cutFacets.begin(), cutFacets.end());
}

void VX_PlaneSurfaces::FlagPlaneFacets(VX_Mesh* mesh_, const VX_GeometrySettings& geometry) {
  mesh = mesh_;
  VX_FacetElementArray& surface = *mesh->surfaceFacets;
  for (int i = 0; i < surface.Count(); ++i) {
    const VX_IncidentFacetElement& f = surface[i];
    if (!cutFacets.empty() && std::binary_search(cutFacets.begin(), cutFacets.end(), KeyOf(f))) {
      continue;
    }
    if (IsOnPlane(surface_facet_face(mesh, f), f.facet, geometry)) TakeFacet(mesh, i);
  }
  mesh->DropTakenSurfaceFacets();
}

bool VX_Bn0Surfaces::IsOnPlane(const VX_SolidFacetRef& face, int facet,
                               const VX_GeometrySettings& geometry) {
  if (!PlaneOf(face, geometry)) return false;
  if (!is_gap_facet(mesh, facet)) mark_face_nodes(mesh, face, VX_Node::OnBn0Plane);
  mark_face_edges(mesh, face, VX_EdgeElement::OnBn0Plane);
  return true;
}

void VX_Bn0Surfaces::TakeFacet(VX_Mesh* mesh_, int i) { mesh_->AddBn0Facet(i); }

void VX_Bn0Surfaces::FixPlaneUnknowns(VX_MeshPotentials* potentials, VX_Mesh* mesh_) {
  const VX_NodeArray& nodes = *mesh_->nodes;
  for (int k = 0; k < nodes.Count(); ++k) {
    if (nodes[k].boundaryFlags & VX_Node::OnBn0Plane) potentials->FixNode(k);
  }
  const VX_EdgeElementArray& edges = *mesh_->edges;
  for (int e = 0; e < edges.Count(); ++e) {
    if (edges[e].flags & VX_EdgeElement::OnBn0Plane) potentials->FixEdge(e);
  }
}

bool VX_Ht0Surfaces::IsOnPlane(const VX_SolidFacetRef& face, int,
                               const VX_GeometrySettings& geometry) {
  if (!PlaneOf(face, geometry)) return false;
  mark_face_nodes(mesh, face, VX_Node::OnHt0Plane);
  return true;
}

void VX_Ht0Surfaces::TakeFacet(VX_Mesh* mesh_, int i) { mesh_->AddHt0Facet(i); }
