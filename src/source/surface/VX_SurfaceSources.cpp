#include "source/surface/VX_SurfaceSources.h"

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "basic/VX_3dVector.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_PoissonSolver.h"
#include "element/VX_ElementRef.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "mesh/core/VX_GapElementSet.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshRunServices.h"
#include "potential/VX_MeshPotentials.h"
#include "source/core/VX_FieldSources.h"

namespace {

// Calls f(facet index) for every facet of the mesh whose face material is id.
template <class F>
void for_surface_facets(const VX_Mesh& mesh, int id, F f) {
  if (!mesh.facets) return;
  for (int i = 0; i < mesh.facets->Count(); ++i) {
    if (face_material_id(mesh, (*mesh.facets)[i]) == id) f(i);
  }
}

}  // namespace

ELECTRIC_POTENTIAL_SURFACE::ELECTRIC_POTENTIAL_SURFACE() : VX_FieldSource(epotsuf_source) {
  amplitude = 0.0;
}

void ELECTRIC_POTENTIAL_SURFACE::Read(VX_TextFile* input, VX_FieldSources& sources) {
  if (!sources.readSettings.electric) {
    if (check_stream)
      std::fputs("**** EPOTSUF can be used only in electro_static calculation.****\n",
                 check_stream);
    card_error(input,
               "EPOTSUF: an electric potential surface is a source of electrostatic analyses only, "
               "and this system does not solve electrostatic analyses; drive the conductors with "
               "a fixed current (SUFCUR, PHICOIL) in an AC or transient analysis instead");
  }
  const char* format = "%s %d %d %d %d %d";
  echo_card(input, "*EPOTSUF  *  SERIES_NO  * SURFACE_MAT_ID * POT_OR_CHARGE * TIME_ID *\n",
            format);
  int v[5] = {0, 0, -1, 0, 0};
  std::sscanf(CARD_INPUT.line, "%*s %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4]);
  if (v[0] < 1 || v[1] < 1 || !is_zero_or_one(v[2]) || v[4] < 0)
    card_error(input,
               "SERIES_NO and the surface ID must be at least 1, the flag 0 or 1, the last value 0 "
               "or more");
  ID = v[0];
  SURFACE_MAT_ID = v[1];
  POT_OR_CHARGE = v[2];
  TIME_ID = v[3];
  // Each surface takes its number once, here: charge and potential surfaces apart.
  surfaceNumber = POT_OR_CHARGE == 1 ? ++sources.chargeSurfaces : ++sources.potentialSurfaces;
}

VX_PotentialRef ELECTRIC_POTENTIAL_SURFACE::PotentialIndex(
    VX_MeshPotentials* const* domainPotentials, int numDomains) const {
  return mesh_potential_ref(ownPotentialIndex, domainPotentials, numDomains);
}

void ELECTRIC_POTENTIAL_SURFACE::ResetPotentialIndex() { ownPotentialIndex = -1; }

int ELECTRIC_POTENTIAL_SURFACE::AssignPotential(int position, VX_MeshPotentials* own) {
  if (!own) return position;
  const int name = POT_OR_CHARGE == 1 ? charge_variable_name : potential_variable_name;
  VX_PotentialRef ref = own->Ref(ownPotentialIndex);
  ownPotentialIndex = own->AccumulateVariable(ref, name, surfaceNumber, 1.0).index;
  if (!own->mesh) return position;
  const VX_Mesh& mesh = *own->mesh;
  for_surface_facets(mesh, SURFACE_MAT_ID, [&](int facet) {
    const VX_FaceRef face(facet, &mesh);
    for (int k = 0; k < face.Type()->num_nodes; ++k) {
      own->AssignNodePotential(face.NodeIndex(k), ownPotentialIndex);
    }
  });
  return position;
}

CURRENT_FIX_SURFACE::CURRENT_FIX_SURFACE() : VX_FieldSource(sufcur_source) {
  circuit = std::make_unique<circuit_parm>();
  conductor = 0;
}

void CURRENT_FIX_SURFACE::Read(VX_TextFile* input, const SourceAnalysis& settings) {
  const char* format = "%s %d %d %d %lf %d %d";
  echo_card(input,
            "*SUFCUR  *  SERIES_NO * TIME_ID * SURFACE_MAT_ID * VARIABLE::CURRENT * IN_ROTOR *\n",
            format);
  // The current through the cut is the row of its voltage in the conductivity matrix,
  // which only the eddy-current analyses form (the electrostatic analyses are static
  // ones).
  if (settings.staticAnalysis) {
    card_error_reason(input,
                      "SUFCUR: a fixed-current surface drives its current through the voltage "
                      "across its cut, which only AC and transient analyses solve");
  }
  // The voltage is one unknown of the domain that holds the cut: only the division of a
  // whole mesh (METIS or blocks) gathers the solids around the cut into one domain.
  // Every process reads the card in step and refuses it alike, so they end together
  // and the message reaches the terminal once.
  if (settings.domains > 1 && settings.divisionMethod != 1 && settings.divisionMethod != 2) {
    card_error_reason_together(input,
                               "SUFCUR: the cut of a fixed-current surface must lie in one "
                               "domain, which only the division of a whole mesh keeps; divide "
                               "the mesh with METIS 1 or 2 or run it on one domain");
  }
  int id = 0, time = -1, surface = 0, rotor = -1, opt = 0;
  double current = 0.0;
  std::sscanf(CARD_INPUT.line, "%*s %d %d %d %lf %d %d", &id, &time, &surface, &current, &rotor,
              &opt);
  if (id < 1 || time < 0 || surface < 1 || !is_zero_or_one(rotor))
    card_error(
        input,
        "the ID and the surface ID must be at least 1, TIME_ID 0 or more, the rotor flag 0 or 1");
  ID = id;
  TIME_ID = time;
  SURFACE_MAT_ID = surface;
  IN_ROTOR = rotor;
  option = opt;
  CURRENT = current == 0.0 ? 1.0 : current;
}

bool CURRENT_FIX_SURFACE::IsCutFace(int faceMaterialId) const {
  return faceMaterialId == SURFACE_MAT_ID;
}

VX_PotentialRef CURRENT_FIX_SURFACE::PotentialIndex(VX_MeshPotentials* const* domainPotentials,
                                                    int numDomains) const {
  return mesh_potential_ref(ownPotentialIndex, domainPotentials, numDomains);
}

void CURRENT_FIX_SURFACE::ResetPotentialIndex() { ownPotentialIndex = -1; }

void CURRENT_FIX_SURFACE::CheckGapSurface(const VX_Mesh& mesh) const {
  if (!mesh.facets || mesh.facets->propertyIds) return;
  for_surface_facets(mesh, SURFACE_MAT_ID, [&](int facet) {
    const int property = (*mesh.facets)[facet].property;
    if (mesh.RunServices() && mesh.RunServices()->FaceIsGap(property)) return;
    stop_runf(1, StopLog::errors_and_check,
              "**** SUFCUR SERIES_NO %d: the facet ID %d of SURFACE_MAT_ID %d is not a gap "
              "facet; the surface of a fixed current must consist of gap facets. Job stops. "
              "****\n",
              ID, (*mesh.facets)[facet].id, SURFACE_MAT_ID);
  });
}

namespace {

// The items of a cut: the upper node of every pair of distinct nodes that coincide
// across the gap elements of one face material, with its lower partner, and the edges
// at the cut's places in groups of coincident edges: across the cut, and around the rim
// of a cut that ends on a conductor's surface, where the conductors on either side and
// the solids around them hold copies of their own of the rim's nodes and edges.
struct CutItems {
  struct EdgePair {
    int first;    // the first edge of the group, whose unknown the others take
    double sign;  // of the edge's direction against the first's
  };
  std::map<int, int> nodes;       // upper node -> lower node
  std::map<int, EdgePair> edges;  // every edge of a group but its first
};

// Whether the normal of facet element `facet` (right-hand rule on its corners) points
// into the solid: towards the solid's node average.
bool normal_points_into(const VX_Mesh& mesh, int facet, int solid) {
  const VX_FaceRef face(facet, &mesh);
  // First-order faces only reach here: every node is a corner.
  const int corners = face.Type()->num_nodes;
  VX_3dPoint p[4];
  VX_3dPoint centre = {0.0, 0.0, 0.0};
  for (int k = 0; k < corners; ++k) {
    const VX_Node& node = *face.Node(k);
    p[k] = {node.x, node.y, node.z};
    centre = centre + (1.0 / corners) * p[k];
  }
  const VX_3dVector a = p[1] - p[0];
  const VX_3dVector b = p[corners - 1] - p[0];
  VX_3dVector normal;
  vector_cross(&a, &b, &normal);
  const VX_SolidRef element(solid, &mesh);
  const int nodes = element.Type()->num_nodes;
  VX_3dPoint inside = {0.0, 0.0, 0.0};
  for (int k = 0; k < nodes; ++k) {
    const VX_Node& node = *element.Node(k);
    inside = inside + (1.0 / nodes) * VX_3dPoint{node.x, node.y, node.z};
  }
  const VX_3dVector towards = inside - centre;
  return vector_dot(&normal, &towards) > 0.0;
}

using Place = std::array<double, 3>;

Place place_of(const VX_Node& node) { return {node.x, node.y, node.z}; }

// Per edge of the mesh, 1 where a solid element has it. The gap facets keep the nodes
// they had before the split, so the edges rebuilt from their corners join nodes that
// no solid holds: such an edge carries no unknown, yet it is not a fixed one.
std::vector<char> solid_edges(const VX_Mesh& mesh) {
  std::vector<char> used(static_cast<size_t>(mesh.edges->Count()), 0);
  const VX_SolidElementArray& solids = *mesh.solids;
  for (int s = 0; s < solids.Count(); ++s) {
    const VX_SolidRef element(s, &mesh);
    for (int k = 0; k < element.Type()->num_edges; ++k)
      used[static_cast<size_t>(element.EdgeIndex(k))] = 1;
  }
  return used;
}

// The groups of coincident edges of the solids with an end at one of the places: each
// edge after the first of its group, in edge order, with the first and their relative
// direction.
std::map<int, CutItems::EdgePair> coincident_edges(const VX_Mesh& mesh,
                                                   const std::set<Place>& places) {
  const VX_NodeArray& nodes = *mesh.nodes;
  const VX_EdgeElementArray& edges = *mesh.edges;
  std::vector<char> atCut(static_cast<size_t>(nodes.Count()), 0);
  for (int n = 0; n < nodes.Count(); ++n)
    atCut[static_cast<size_t>(n)] = places.count(place_of(nodes[n])) > 0;
  const std::vector<char> ofSolids = solid_edges(mesh);
  std::map<std::pair<Place, Place>, int> firstOf;
  std::map<int, CutItems::EdgePair> tied;
  for (int e = 0; e < edges.Count(); ++e) {
    const int a = edges[e].startNode, b = edges[e].endNode;
    if (!ofSolids[static_cast<size_t>(e)]) continue;
    if (!atCut[static_cast<size_t>(a)] && !atCut[static_cast<size_t>(b)]) continue;
    const Place start = place_of(nodes[a]), end = place_of(nodes[b]);
    const auto key = start < end ? std::pair{start, end} : std::pair{end, start};
    const auto [found, first] = firstOf.emplace(key, e);
    if (first) continue;
    const bool same = place_of(nodes[edges[found->second].startNode]) == start;
    tied[e] = CutItems::EdgePair{found->second, same ? 1.0 : -1.0};
  }
  return tied;
}

CutItems cut_items(const VX_Mesh& mesh, int faceMaterial, int source) {
  CutItems cut;
  const VX_GapElementArray& gaps = mesh.gapData->gapElements;
  std::set<Place> places;
  for (int g = 0; g < gaps.Count(); ++g) {
    const VX_GapElement& gap = gaps[g];
    const VX_FacetElement& facet = (*mesh.facets)[gap.facet];
    if (gap.lowerSolid < 0 || gap.upperSolid < 0 || face_material_id(mesh, facet) != faceMaterial)
      continue;
    if (VX_FaceRef(gap.facet, &mesh).Type()->num_nodes > 4) {
      stop_runf(1, StopLog::errors_and_check,
                "**** SUFCUR SERIES_NO %d: the gap facet ID %d of SURFACE_MAT_ID %d is a "
                "second-order face; the cut of a fixed-current surface takes first-order "
                "faces only. Job stops. ****\n",
                source, facet.id, faceMaterial);
    }
    // The first side is the one the facet's normal (right-hand rule on its node order)
    // points away from, so that the current counts along the normal.
    const bool swap = normal_points_into(mesh, gap.facet, gap.lowerSolid);
    const VX_SolidFacetRef lower(swap ? gap.upperSolid : gap.lowerSolid,
                                 swap ? gap.upperFace : gap.lowerFace, &mesh);
    const VX_SolidFacetRef upper(swap ? gap.lowerSolid : gap.upperSolid,
                                 swap ? gap.lowerFace : gap.upperFace, &mesh);
    const int n = lower.Type()->num_nodes;
    for (int k = 0; k < n; ++k) {
      const int a = lower.NodeIndex(k);
      const VX_Node& first = (*mesh.nodes)[a];
      places.insert(place_of(first));
      int b = -1;
      for (int m = 0; m < n && b < 0; ++m) {
        const VX_Node& second = *upper.Node(m);
        if (first.x == second.x && first.y == second.y && first.z == second.z)
          b = upper.NodeIndex(m);
      }
      VX_CHECK_MSG(b >= 0, "node across a gap face");
      if (a != b) cut.nodes[b] = a;
    }
  }
  cut.edges = coincident_edges(mesh, places);
  return cut;
}

}  // namespace

void CURRENT_FIX_SURFACE::TieCutSurface(VX_Mesh& mesh, VX_MeshPotentials& own) {
  potentials = nullptr;
  ownPotentialIndex = -1;
  if (!mesh.facets) return;
  CheckGapSurface(mesh);
  if (!mesh.gapData || !mesh.nodes || !mesh.edges) return;
  const CutItems cut = cut_items(mesh, SURFACE_MAT_ID, ID);
  if (cut.nodes.empty()) return;
  // The vector potential is continuous across the cut and around its rim: the edges of
  // a group of coincident edges take the unknown of its first edge, and a group with a
  // fixed edge is fixed whole.
  const auto has_unknowns = [&own](int edge) {
    const VX_PotentialRef ref = own.EdgePotential(edge);
    int count = 0;
    return VX_Potentials::IsValid(ref) && ref.Variables(count) && count > 0;
  };
  std::set<int> fixedGroups;
  for (const auto& [edge, pair] : cut.edges) {
    if (!has_unknowns(edge) || !has_unknowns(pair.first)) fixedGroups.insert(pair.first);
  }
  for (const int first : fixedGroups) own.SetEdgePotentialIndex(first, -1);
  for (const auto& [edge, pair] : cut.edges) {
    if (fixedGroups.count(pair.first)) {
      own.SetEdgePotentialIndex(edge, -1);
      continue;
    }
    VX_PotentialRef target = own.EdgePotential(edge);
    own.AssignScaledPotential(target, own.EdgePotential(pair.first), pair.sign);
    own.SetEdgePotentialIndex(edge, target.index);
  }
  // The node potential jumps by V: each upper conductor node takes its partner's
  // unknown plus V, a new unknown after the others.
  const int jump = own.numVariables;
  for (const auto& [upper, lower] : cut.nodes) {
    VX_PotentialRef target = own.NodePotential(upper);
    if (!VX_Potentials::IsValid(target)) continue;
    const VX_PotentialRef partner = own.NodePotential(lower);
    int count = 0;
    // V carries the name of the field unknowns, so that the matrix profile couples it
    // with them.
    if (VX_Potentials::IsValid(partner) && partner.Variables(count) && count > 0) {
      own.AssignScaledPotential(target, partner, 1.0);
      own.AddVariable(target, jump + 1, 1.0, magnetic_variable_name);
    } else {
      int item = target.index;
      own.SetSingleVariable(&item, jump, magnetic_variable_name, 1.0);
      target = own.Ref(item);
    }
    own.SetNodePotentialIndex(upper, target.index);
  }
  own.numVariables = jump + 1;
  // The upper items' own unknowns are left unused: number the unknowns again.
  own.Compact();
  own.NumberVariables(0);
  // V is the variable of an upper conductor node that its partner does not have.
  int position = -1;
  for (const auto& [upper, lower] : cut.nodes) {
    int count = 0, partnerCount = 0;
    const VARIABLE* v = own.NodePotential(upper).Variables(count);
    const VARIABLE* w = own.NodePotential(lower).Variables(partnerCount);
    for (int k = 0; v && k < count && position < 0; ++k) {
      bool shared = false;
      for (int m = 0; w && m < partnerCount; ++m) shared = shared || w[m].position == v[k].position;
      if (!shared) position = v[k].position;
    }
    if (position >= 0) break;
  }
  if (position < 0) {
    stop_runf(1, StopLog::errors_and_check,
              "**** SUFCUR SERIES_NO %d: the gap facets of SURFACE_MAT_ID %d cut no conductor, "
              "so no current can cross them. Job stops. ****\n",
              ID, SURFACE_MAT_ID);
  }
  int item = -1;
  own.NewPotential(&item, variable_name, position + 1, 1.0);
  ownPotentialIndex = item;
  potentials = &own;
}

int CURRENT_FIX_SURFACE::JumpPosition() const {
  if (!potentials || ownPotentialIndex < 0) return -1;
  int count = 0;
  const VARIABLE* v = potentials->Ref(ownPotentialIndex).Variables(count);
  return v && count > 0 ? v[0].position : -1;
}

void CURRENT_FIX_SURFACE::AddToRightHandSide(VX_Vector<std::complex<double>>& b) const {
  const int position = JumpPosition();
  if (!timeEvolution || position < 0) return;
  VX_CHECK_MSG(timeEvolution->function, "phaser");
  const Phasor& phasor = timeEvolution->AcPhasor();
  auto* domains = dynamic_cast<VX_DomainVectors<std::complex<double>>*>(&b);
  VX_Vector<std::complex<double>>* target = domains ? domains->Own() : &b;
  VX_CHECK(target && position < target->GetDimension());
  target->At(position) += std::polar(CURRENT * phasor.amplitude, phasor.phase);
}

void CURRENT_FIX_SURFACE::AddToTransientRightHandSide(VX_Vector<double>& b, double t0, double t,
                                                      double theta) const {
  const int position = JumpPosition();
  if (!timeEvolution || !timeEvolution->function || position < 0) return;
  double current = theta * Amplitude(t);
  if (theta != 1.0) current += (1.0 - theta) * Amplitude(t0);
  current *= CURRENT;
  auto* domains = dynamic_cast<VX_DomainVectors<double>*>(&b);
  VX_Vector<double>* target = domains ? domains->Own() : &b;
  VX_CHECK(target && position < target->GetDimension());
  target->At(position) += current;
}

double CURRENT_FIX_SURFACE::JumpRate(const VX_DomainVectors<double>& rate) const {
  const int position = JumpPosition();
  const VX_Vector<double>* own = rate.Own();
  if (position < 0 || !own) return 0.0;
  VX_CHECK(position < own->GetDimension());
  return own->Get(position);
}

void set_surface_current_results(VX_FieldSources& sources, const VX_DomainVectors<double>* rate) {
  std::vector<CURRENT_FIX_SURFACE*> surfaces;
  std::vector<double> jumps;
  for (int k = 0; k < sources.Count(); ++k) {
    VX_FieldSource* source = sources.Source(k);
    if (source->typeCode != sufcur_source || source->inCircuit || !source->circuit) continue;
    auto* surface = static_cast<CURRENT_FIX_SURFACE*>(source);
    surfaces.push_back(surface);
    jumps.push_back(rate ? surface->JumpRate(*rate) : 0.0);
  }
  if (surfaces.empty()) return;
  // Summed in domain order, so every process prints the same figures.
  const std::vector<double> all = mpi_allgather_doubles(jumps);
  for (size_t s = 0; s < surfaces.size(); ++s) {
    double voltage = 0.0;
    for (size_t at = s; at < all.size(); at += surfaces.size()) voltage += all[at];
    surfaces[s]->circuit->current = surfaces[s]->CURRENT * surfaces[s]->amplitude;
    surfaces[s]->circuit->voltage = voltage;
  }
}

void read_epotsuf_card(VX_FieldSources& sources, VX_TextFile* input) {
  auto* source = static_cast<ELECTRIC_POTENTIAL_SURFACE*>(
      sources.Add(std::make_unique<ELECTRIC_POTENTIAL_SURFACE>()));
  source->Read(input, sources);
}

void read_sufcur_card(VX_FieldSources& sources, VX_TextFile* input) {
  // The SOURCE block sets this one potential setting: the conductors of a surface current
  // carry a node scalar potential besides the edge vector potential.
  VX_CHECK(sources.readSettings.potential != nullptr);
  sources.readSettings.potential->edge_only_option = 0;
  auto* source =
      static_cast<CURRENT_FIX_SURFACE*>(sources.Add(std::make_unique<CURRENT_FIX_SURFACE>()));
  source->Read(input, sources.readSettings);
}
