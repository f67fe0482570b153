#include "post/VX_FluxLoops.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "post/VX_CoilFluxDensity.h"
#include "post/VX_ElementFluxDensity.h"
#include "post/VX_PostField.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "source/motion/VX_DynamicMotion.h"

std::unique_ptr<VX_FluxLoops> flux_loops;

void read_flux_loops(VX_TextFile* input) {
  flux_loops.reset();
  read_card(input, "* NO_LOOPS *  READ_OPTION *\n", "%d %d");
  int count = 0, option = 0;
  std::sscanf(CARD_INPUT.line, "%d %d", &count, &option);
  if (count < 0 || count > remaining_card_bytes(input) + 1)
    card_error(input, "NO_LOOPS must be 0 or more and no more than the rest of the input holds");
  if (count == 0) return;
  if (option < 0 || option > 2) card_error(input, "READ_OPTION must be 0, 1 or 2");
  auto loops = std::make_unique<VX_FluxLoops>();
  loops->readOption = option;
  if (option == 0) {
    for (int k = 0; k < count; ++k) {
      read_card(input, "* NO_NODES *\n", "%d");
      int nodes = 0;
      std::sscanf(CARD_INPUT.line, "%d", &nodes);
      if (nodes < 2 || nodes > remaining_card_bytes(input) + 1)
        card_error(input,
                   "NO_NODES must be at least 2 and no more than the rest of the input holds");
      std::vector<int> path = read_material_ids(input, "* NODE_IDS *\n", nodes);
      if (path.back() != path.front()) path.push_back(path.front());
      loops->nodePaths.push_back(std::move(path));
    }
  } else {
    loops->materials =
        read_material_ids(input, option == 1 ? "* LINE_MAT_IDS *\n" : "* MAT_IDS *\n", count);
  }
  loops->fluxes.assign(static_cast<size_t>(count), 0.0);
  flux_loops = std::move(loops);
}

namespace {

// The index of the edge joining mesh nodes a and b, -1 when none does.
int find_edge(const VX_Mesh& mesh, int a, int b) {
  const VX_EdgeElementArray& edges = *mesh.edges;
  const int low = std::min(a, b), high = std::max(a, b);
  const VX_EdgeElement* begin = edges.Array();
  const VX_EdgeElement* end = begin + edges.Count();
  const VX_EdgeElement* at =
      std::lower_bound(begin, end, std::make_pair(low, high),
                       [](const VX_EdgeElement& e, const std::pair<int, int>& key) {
                         return std::make_pair(e.startNode, e.endNode) < key;
                       });
  return at != end && at->startNode == low && at->endNode == high ? static_cast<int>(at - begin)
                                                                  : -1;
}

// The node index of a node id in the mesh, -1 when it has none.
int node_index(const VX_Mesh& mesh, int id) {
  const VX_NodeArray& nodes = *mesh.nodes;
  for (int k = 0; k < nodes.Count(); ++k) {
    if (nodes[k].id == id) return k;
  }
  return -1;
}

// The total vector potential of the own mesh's edges as the flux of B reads it: an edge
// of a total-potential region or of an interface carries it in the solution; an edge
// inside reduced region k carries the reduced potential, to which the coils of
// potential number k add their source line integrals, as B there adds their field.
class TotalEdgeValues {
 public:
  TotalEdgeValues(const VX_PostField& field, const VX_Mesh* mesh) : field(field) {
    if (!mesh || !field.coils || field.coils->Count() == 0) return;
    const VX_SolidElementArray& solids = *mesh->solids;
    region.assign(static_cast<size_t>(mesh->edges->Count()), 0);
    for (int s = 0; s < solids.Count(); ++s) {
      const int k = potential_region(solids[s]);
      if (k == 0) continue;
      const int edges = element_type_table.Solid(solids[s].typeIndex).edges;
      for (int i = 0; i < edges; ++i)
        region[static_cast<size_t>(solids.secondList[solids[s].edgeStart + i])] =
            static_cast<uint8_t>(k);
    }
  }

  // The line integral of the total A along edge e from node a to node b.
  double Step(const VX_Mesh& mesh, int e, int a, int b) const {
    double v = edge_field_value(field.field.accessors[0], VX_ItemRef{e, &mesh}, false, nullptr);
    const uint8_t k = region.empty() ? 0 : region[static_cast<size_t>(e)];
    const uint8_t flags = (*mesh.edges)[e].flags;
    if (k != 0 && !(flags & (VX_EdgeElement::TotalPotential | VX_EdgeElement::InterfaceKindMask)))
      v += field.coils->RegionSourceAOnEdge(mesh, e, k);
    return a < b ? v : -v;
  }

 private:
  const VX_PostField& field;
  std::vector<uint8_t> region;  // per edge: the reduced region of its solids, 0 for none
};

// Items found on this process, each a point that names it and its values; summed over the
// processes with each point taken once, from the lowest rank holding it.
class OncePerItem {
 public:
  explicit OncePerItem(int values) : width(3 + values) {}
  void Add(const VX_3dPoint& p, const double* values) {
    items.insert(items.end(), {p.x, p.y, p.z});
    items.insert(items.end(), values, values + width - 3);
  }
  // Collective: the sums of the values.
  std::vector<double> Sum() const {
    const std::vector<double> all = mpi_allgather_doubles(items);
    std::set<std::tuple<long long, long long, long long>> seen;
    std::vector<double> sum(static_cast<size_t>(width - 3), 0.0);
    for (size_t i = 0; i + static_cast<size_t>(width) <= all.size();
         i += static_cast<size_t>(width)) {
      const auto key = std::make_tuple(std::llround(all[i] * 1e9), std::llround(all[i + 1] * 1e9),
                                       std::llround(all[i + 2] * 1e9));
      if (!seen.insert(key).second) continue;
      for (size_t k = 0; k < sum.size(); ++k) sum[k] += all[i + 3 + k];
    }
    return sum;
  }

 private:
  int width;
  std::vector<double> items;
};

VX_3dPoint midpoint(const VX_Mesh& mesh, int e) {
  const VX_EdgeElement& edge = (*mesh.edges)[e];
  const VX_Node& p = (*mesh.nodes)[edge.startNode];
  const VX_Node& q = (*mesh.nodes)[edge.endNode];
  return {(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
}

double node_path_flux(const TotalEdgeValues& values, const VX_Mesh* mesh,
                      const std::vector<int>& path, int loop) {
  // Per step of the path: 1 and the step's value where this domain joins its two nodes
  // by an edge. The path names the nodes by the ids of the mesh input; the domain's ids
  // may have been moved since to make them unique.
  const size_t steps = path.size() - 1;
  std::vector<double> found(2 * steps, 0.0);
  const int shift = mesh ? mesh->nodes->IdShift() : 0;
  for (size_t k = 0; mesh && k < steps; ++k) {
    const int a = node_index(*mesh, path[k] + shift);
    const int b = node_index(*mesh, path[k + 1] + shift);
    const int e = a < 0 || b < 0 ? -1 : find_edge(*mesh, a, b);
    if (e < 0) continue;
    found[2 * k] = 1.0;
    found[2 * k + 1] = values.Step(*mesh, e, a, b);
  }
  // Each step counts once, with the value of the lowest rank that holds its edge: an
  // edge held by several domains is not added twice, and an edge that the path runs
  // along twice (a second turn, a spur out and back) counts at each traversal.
  const std::vector<double> all = mpi_allgather_doubles(found);
  double flux = 0.0;
  for (size_t k = 0; k < steps; ++k) {
    size_t r = 2 * k;
    while (r < all.size() && all[r] == 0.0) r += found.size();
    if (r < all.size()) {
      flux += all[r + 1];
      continue;
    }
    stop_runf(1, StopLog::errors_and_check,
              "**** Flux loop %d: nodes %d and %d are not joined by an edge. Job stops. ****\n",
              loop, path[k], path[k + 1]);
  }
  return flux;
}

double line_material_flux(const TotalEdgeValues& values, const VX_Mesh* mesh, int material) {
  OncePerItem steps(1);
  if (mesh && mesh->lines) {
    const VX_LineElementArray& lines = *mesh->lines;
    const int materials =
        current_properties && current_properties->solids ? current_properties->solids->Count() : 0;
    for (int l = 0; l < lines.Count(); ++l) {
      const VX_LineElement& line = lines[l];
      int id = line.property;
      if (!lines.propertyIds && id >= 0 && id < materials) {
        id = (*current_properties->solids)[id]->id;
      }
      if (id != material) continue;
      const int a = lines.nodeList[line.nodeStart];
      const int b = lines.nodeList[line.nodeStart + 1];
      VX_CHECK(a != b);
      const int e = find_edge(*mesh, a, b);
      VX_CHECK(e >= 0);
      const double v = values.Step(*mesh, e, a, b);
      steps.Add(midpoint(*mesh, e), &v);
    }
  }
  return steps.Sum()[0];
}

int face_material_id(const VX_FaceElementArray& facets, const VX_FacetElement& facet) {
  if (facets.propertyIds) return facet.property;
  const VX_FaceProperties* faces = current_properties ? current_properties->faces.get() : nullptr;
  return faces && facet.property >= 0 && facet.property < faces->Count()
             ? (*faces)[facet.property]->id
             : -1;
}

struct FacetFlux {
  int id;
  VX_3dPoint centre;
  double B;
};

// Flux and area of the facets of the face material, and the facets' normal flux
// densities.
std::vector<double> surface_flux(const TotalEdgeValues& values, const VX_Mesh* mesh, int material,
                                 std::vector<FacetFlux>* facets) {
  OncePerItem sums(2);
  if (mesh && mesh->facets) {
    const VX_FaceElementArray& array = *mesh->facets;
    for (int f = 0; f < array.Count(); ++f) {
      if (face_material_id(array, array[f]) != material) continue;
      const VX_FaceRef facet(f, mesh);
      const int corners =
          facet.Type()->num_nodes > 4 ? facet.Type()->num_nodes / 2 : facet.Type()->num_nodes;
      double flux = 0.0;
      for (int k = 0; k < corners; ++k) {
        const int a = facet.NodeIndex(k), b = facet.NodeIndex((k + 1) % corners);
        const int e = find_edge(*mesh, a, b);
        VX_CHECK(e >= 0);
        flux += values.Step(*mesh, e, a, b);
      }
      VX_3dPoint centre;
      facet.Center(&centre);
      const double values[2] = {flux, facet.Area()};
      sums.Add(centre, values);
      facets->push_back({array[f].id, centre, flux / values[1]});
    }
  }
  return sums.Sum();
}

}  // namespace

void print_flux_loops(FILE* output, FILE* flux, const VX_PostField& field, double time, int wide) {
  VX_CHECK(flux_loops);
  VX_FluxLoops& loops = *flux_loops;
  const VX_Mesh* mesh = field.meshSet->OwnMesh();
  const std::string stars(97, '*');
  const std::string blank = "*" + std::string(95, ' ') + "*\n";
  std::string title = "*            Magnetic fluxes of flux loops";
  title.resize(96, ' ');
  title += "*\n";
  if (output) {
    std::fprintf(output, "%s\n%s%s%s%s\n\n", stars.c_str(), blank.c_str(), title.c_str(),
                 blank.c_str(), stars.c_str());
    std::fputs(loops.readOption == 2 ? "          Loop No         Magnetic flux (Wb)            "
                                       "Average of B on surface (T)\n"
                                     : "          Loop No         Magnetic flux (Wb)            \n",
               output);
  }
  std::vector<std::vector<FacetFlux>> facets(static_cast<size_t>(loops.Count()));
  const TotalEdgeValues values(field, mesh);
  for (int i = 0; i < loops.Count(); ++i) {
    const size_t k = static_cast<size_t>(i);
    if (loops.readOption == 2) {
      const std::vector<double> sums = surface_flux(values, mesh, loops.materials[k], &facets[k]);
      loops.fluxes[k] = sums[0];
      const double average = sums[1] > 0.0 ? sums[0] / sums[1] : 0.0;
      if (output) {
        std::fprintf(output, "             %2d  :        %12.5e        %12.5e\n",
                     loops.materials[k], sums[0], average);
      }
      continue;
    }
    loops.fluxes[k] = loops.readOption == 0
                          ? node_path_flux(values, mesh, loops.nodePaths[k], i + 1)
                          : line_material_flux(values, mesh, loops.materials[k]);
    if (output) std::fprintf(output, "             %2d  :        %12.5e\n", i + 1, loops.fluxes[k]);
  }
  if (output) {
    std::fputs("\n\n", output);
    std::fflush(output);
  }
  if (loops.readOption != 2 || !flux) return;
  std::fprintf(flux, "Time=%12.5e\n", time);
  std::fputs("   No.Loop  No    X(m)         Y(m)        Z(m)        B_normal(T)\n", flux);
  const char* number = wide ? "%17.8e" : "%14.5e";
  for (int i = 0; i < loops.Count(); ++i) {
    for (const FacetFlux& f : facets[static_cast<size_t>(i)]) {
      if (f.centre.x == 0.0 && f.centre.y == 0.0 && f.centre.z == 0.0 && f.B == 0.0) continue;
      std::fprintf(flux, "%8d %8d", loops.materials[static_cast<size_t>(i)], f.id);
      for (double v : {f.centre.x, f.centre.y, f.centre.z, f.B}) std::fprintf(flux, number, v);
      std::fputc('\n', flux);
    }
  }
  std::fputc('\n', flux);
  std::fflush(flux);
}
