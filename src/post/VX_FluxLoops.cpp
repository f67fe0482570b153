#include "post/VX_FluxLoops.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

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

// The total vector potential of the own mesh's edges as the flux of B reads it: an edge
// of a total-potential region or of an interface carries it in the solution; an edge
// inside reduced region k carries the reduced potential, to which the coils of
// potential number k add their source line integrals, as B there adds their field.
class TotalEdgeValues {
 public:
  TotalEdgeValues(const VX_PostField& field, const VX_Mesh* mesh) : field(field) {
    if (!mesh) return;
    const VX_SolidElementArray& solids = *mesh->solids;
    const bool coils = field.coils && field.coils->Count() > 0;
    inSolid.assign(static_cast<size_t>(mesh->edges->Count()), 0);
    if (coils) region.assign(static_cast<size_t>(mesh->edges->Count()), 0);
    for (int s = 0; s < solids.Count(); ++s) {
      const int k = coils ? potential_region(solids[s]) : 0;
      const int edges = element_type_table.Solid(solids[s].typeIndex).edges;
      for (int i = 0; i < edges; ++i) {
        const size_t e = static_cast<size_t>(solids.secondList[solids[s].edgeStart + i]);
        inSolid[e] = 1;
        if (k != 0) region[e] = static_cast<uint8_t>(k);
      }
    }
  }

  // True when edge e belongs to one of this domain's solids, so that the solution
  // carries its potential here.
  bool InSolid(int e) const { return !inSolid.empty() && inSolid[static_cast<size_t>(e)] != 0; }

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
  std::vector<uint8_t> region;   // per edge: the reduced region of its solids, 0 for none
  std::vector<uint8_t> inSolid;  // per edge: 1 where one of the domain's solids holds it
};

// Collective: the line integral of the total A along each step (node ids of the mesh
// input, from the first to the second) that this process asks for, NaN where no domain
// joins the two nodes by an edge. A facet or line element may lie in a domain that holds
// none of the solids beside it, and an edge there does not carry the solved potential:
// each step takes its value from the lowest rank whose solids hold the edge, and only
// where none does from the lowest rank that holds the edge at all.
std::vector<double> step_values(const TotalEdgeValues& values, const VX_Mesh* mesh,
                                const std::vector<double>& steps) {
  const int ranks = mpi_running() ? mpi_size() : 1;
  const int rank = mpi_running() ? mpi_rank() : 0;
  std::vector<int> counts(static_cast<size_t>(ranks), 0);
  mpi_allgather_int(static_cast<int>(steps.size() / 2), counts.data());
  const std::vector<double> asked = mpi_allgather_doubles(steps);
  std::unordered_map<int, int> index;
  const int shift = mesh ? mesh->nodes->IdShift() : 0;
  for (int k = 0; mesh && k < mesh->nodes->Count(); ++k) index[(*mesh->nodes)[k].id - shift] = k;
  const size_t total = asked.size() / 2;
  std::vector<double> answers(2 * total, 0.0);
  for (size_t i = 0; mesh && i < total; ++i) {
    const auto a = index.find(static_cast<int>(asked[2 * i]));
    const auto b = index.find(static_cast<int>(asked[2 * i + 1]));
    if (a == index.end() || b == index.end()) continue;
    const int e = find_edge(*mesh, a->second, b->second);
    if (e < 0) continue;
    answers[2 * i] = values.InSolid(e) ? 2.0 : 1.0;
    answers[2 * i + 1] = values.Step(*mesh, e, a->second, b->second);
  }
  const std::vector<double> all = mpi_allgather_doubles(answers);
  size_t first = 0;
  for (int r = 0; r < rank; ++r) first += static_cast<size_t>(counts[static_cast<size_t>(r)]);
  std::vector<double> result(steps.size() / 2, std::nan(""));
  for (size_t i = 0; i < result.size(); ++i) {
    double best = 0.0;
    for (size_t at = 2 * (first + i); at < all.size(); at += answers.size()) {
      if (all[at] > best) {
        best = all[at];
        result[i] = all[at + 1];
      }
    }
  }
  return result;
}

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

double node_path_flux(const TotalEdgeValues& values, const VX_Mesh* mesh,
                      const std::vector<int>& path, int loop) {
  // An edge that the path runs along twice (a second turn, a spur out and back) counts
  // at each traversal.
  std::vector<double> steps;
  for (size_t k = 0; k + 1 < path.size(); ++k) {
    steps.push_back(path[k]);
    steps.push_back(path[k + 1]);
  }
  const std::vector<double> step = step_values(values, mesh, steps);
  double flux = 0.0;
  for (size_t k = 0; k < step.size(); ++k) {
    if (std::isnan(step[k])) {
      stop_runf(1, StopLog::errors_and_check,
                "**** Flux loop %d: nodes %d and %d are not joined by an edge. Job stops. ****\n",
                loop, path[k], path[k + 1]);
    }
    flux += step[k];
  }
  return flux;
}

// Each line element of the material counts as given, from its first node to its second:
// two turns along the same edges count twice, a spur out and back cancels.
double line_material_flux(const TotalEdgeValues& values, const VX_Mesh* mesh, int material) {
  std::vector<double> steps, ids;
  if (mesh && mesh->lines) {
    const VX_LineElementArray& lines = *mesh->lines;
    const int materials =
        current_properties && current_properties->solids ? current_properties->solids->Count() : 0;
    const int shift = mesh->nodes->IdShift();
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
      steps.push_back((*mesh->nodes)[a].id - shift);
      steps.push_back((*mesh->nodes)[b].id - shift);
      ids.push_back(line.id);
    }
  }
  const std::vector<double> step = step_values(values, mesh, steps);
  std::vector<double> mine;
  for (size_t k = 0; k < step.size(); ++k) {
    VX_CHECK(!std::isnan(step[k]));
    mine.insert(mine.end(), {ids[k], step[k]});
  }
  // A line element held by several domains counts once.
  const std::vector<double> all = mpi_allgather_doubles(mine);
  std::set<long long> seen;
  double flux = 0.0;
  for (size_t i = 0; i + 1 < all.size(); i += 2) {
    if (seen.insert(std::llround(all[i])).second) flux += all[i + 1];
  }
  return flux;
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
  std::vector<int> found;
  std::vector<double> steps;
  if (mesh && mesh->facets) {
    const VX_FaceElementArray& array = *mesh->facets;
    const int shift = mesh->nodes->IdShift();
    for (int f = 0; f < array.Count(); ++f) {
      if (face_material_id(array, array[f]) != material) continue;
      const VX_FaceRef facet(f, mesh);
      const int corners =
          facet.Type()->num_nodes > 4 ? facet.Type()->num_nodes / 2 : facet.Type()->num_nodes;
      for (int k = 0; k < corners; ++k) {
        steps.push_back((*mesh->nodes)[facet.NodeIndex(k)].id - shift);
        steps.push_back((*mesh->nodes)[facet.NodeIndex((k + 1) % corners)].id - shift);
      }
      found.insert(found.end(), {f, corners});
    }
  }
  const std::vector<double> step = step_values(values, mesh, steps);
  size_t next = 0;
  for (size_t i = 0; i < found.size(); i += 2) {
    const VX_FaceRef facet(found[i], mesh);
    double flux = 0.0;
    for (int k = 0; k < found[i + 1]; ++k, ++next) {
      VX_CHECK(!std::isnan(step[next]));
      flux += step[next];
    }
    VX_3dPoint centre;
    facet.Center(&centre);
    const double values[2] = {flux, facet.Area()};
    sums.Add(centre, values);
    facets->push_back({(*mesh->facets)[found[i]].id, centre, flux / values[1]});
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
