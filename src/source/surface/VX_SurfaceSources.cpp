#include "source/surface/VX_SurfaceSources.h"

#include <cstdio>
#include <memory>
#include <string>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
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
    card_error(input);
  }
  const char* format = "%s %d %d %d %d %d";
  echo_card(input, "*EPOTSUF  *  SERIES_NO  * SURFACE_MAT_ID * POT_OR_CHARGE * TIME_ID *\n",
            format);
  int v[5] = {0, 0, -1, 0, 0};
  std::sscanf(CARD_INPUT.line, "%*s %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4]);
  if (v[0] < 1 || v[1] < 1 || !is_zero_or_one(v[2]) || v[4] < 0) card_error(input);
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
  if (analysis_type.staticKind == 1 && analysis_type.steadyCurrent == 0) {
    if (check_stream)
      std::fputs("**** SUFCUR cannot be used in static calculation.****\n", check_stream);
    card_error(input);
  }
  (void)settings;
  const char* format = "%s %d %d %d %lf %d %d";
  echo_card(input,
            "*SUFCUR  *  SERIES_NO * TIME_ID * SURFACE_MAT_ID * VARIABLE::CURRENT * IN_ROTOR *\n",
            format);
  int id = 0, time = -1, surface = 0, rotor = -1, opt = 0;
  double current = 0.0;
  std::sscanf(CARD_INPUT.line, "%*s %d %d %d %lf %d %d", &id, &time, &surface, &current, &rotor,
              &opt);
  if (id < 1 || time < 0 || surface < 1 || !is_zero_or_one(rotor)) card_error(input);
  ID = id;
  TIME_ID = time;
  SURFACE_MAT_ID = surface;
  IN_ROTOR = rotor;
  option = opt;
  CURRENT = current == 0.0 ? 1.0 : current;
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

void CURRENT_FIX_SURFACE::CheckGapNodePairs(const VX_Mesh& mesh) const {
  if (!mesh.gapData || !mesh.facets) return;
  const VX_GapElementArray& gaps = mesh.gapData->gapElements;
  for (int g = 0; g < gaps.Count(); ++g) {
    const VX_GapElement& gap = gaps[g];
    const VX_FacetElement& facet = (*mesh.facets)[gap.facet];
    if (gap.lowerSolid < 0 || gap.upperSolid < 0 || face_material_id(mesh, facet) != SURFACE_MAT_ID)
      continue;
    const VX_SolidFacetRef lower(gap.lowerSolid, gap.lowerFace, &mesh);
    const VX_SolidFacetRef upper(gap.upperSolid, gap.upperFace, &mesh);
    for (int k = 0; k < lower.Type()->num_nodes; ++k) {
      const int a = lower.NodeIndex(k);
      const VX_Node& first = (*mesh.nodes)[a];
      // The node of the other face at the same place.
      for (int m = 0; m < upper.Type()->num_nodes; ++m) {
        const int b = upper.NodeIndex(m);
        const VX_Node& second = (*mesh.nodes)[b];
        if (first.x != second.x || first.y != second.y || first.z != second.z) continue;
        if (a != b && (first.state & VX_Node::Conductor) && (second.state & VX_Node::Conductor)) {
          stop_runf(1, StopLog::errors_and_check,
                    "**** SUFCUR SERIES_NO %d: the nodes ID %d and %d across the gap facet ID "
                    "%d of SURFACE_MAT_ID %d both lie in conductors; the current of a fixed-"
                    "current surface cannot cross a gap between conductors. Job stops. ****\n",
                    ID, first.id, second.id, facet.id, SURFACE_MAT_ID);
        }
        break;
      }
    }
  }
}

int CURRENT_FIX_SURFACE::AssignPotential(int, VX_MeshPotentials* own) {
  if (!own) return 0;
  if (own->mesh) {
    CheckGapSurface(*own->mesh);
    CheckGapNodePairs(*own->mesh);
  }
  potentials = own;
  ++own->numVariables;
  VX_PotentialRef ref = own->Ref(ownPotentialIndex);
  ownPotentialIndex = own->AccumulateVariable(ref, variable_name, own->numVariables, 1.0).index;
  return own->numVariables;
}

void CURRENT_FIX_SURFACE::AddToRightHandSide(VX_Vector<std::complex<double>>& b) const {
  VX_MeshPotentials* own = potentials;
  // Every domain holds a copy of the unknown and none is tied to another: the first
  // process adds the phasor, so the system has it once.
  if (!timeEvolution || !own || process_rank > 0) return;
  VX_CHECK_MSG(timeEvolution->function, "phaser");
  int count = 0;
  const VARIABLE* v = own->Ref(ownPotentialIndex).Variables(count);
  if (!v) return;
  const Phasor& phasor = timeEvolution->AcPhasor();
  auto* domains = dynamic_cast<VX_DomainVectors<std::complex<double>>*>(&b);
  VX_Vector<std::complex<double>>* target = domains ? domains->Own() : &b;
  VX_CHECK(target && v[0].position < target->GetDimension());
  target->At(v[0].position) += std::polar(phasor.amplitude, phasor.phase);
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
