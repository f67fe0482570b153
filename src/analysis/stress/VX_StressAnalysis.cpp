/*
 * Reads elastic materials and numbers displacement unknowns, three per node, on the solids whose
 * material has a modulus other than 0. ReadMaterials and CreatePotentials each fill the material
 * list anew, and CreatePotentials does its work once, then returns at once on later calls. No
 * system of equations is formed or solved here.
 */
#include "analysis/stress/VX_StressAnalysis.h"

#include <cstdio>

#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

std::unique_ptr<VX_StressSolidProperty> stress_material(int id, double young, double poisson) {
  auto material = std::make_unique<VX_StressSolidProperty>();
  material->id = id;
  material->youngModulus = young;
  material->poissonRatio = poisson;
  return material;
}

// The entries are raw pointers released from their unique_ptr, so the list's objects must be
// deleted by hand before the count drops to 0.
void reset(VX_Properties<VX_StressSolidProperty>& list) {
  for (int i = list.Count() - 1; i >= 0; --i) {
    delete list[i];
    list[i] = nullptr;
  }
  list.SetCount(0);
}

}  // namespace

int VX_StressPotentials::AddNodeUnknowns(int node, int n) {
  // Taken before the appends, so the node points to the first of its n consecutive potentials.
  // Each potential in turn stores the index of the variable appended right after it. With
  // numVariables 6 and n 3 the variables get the numbers 6, 7 and 8, and 9 is returned.
  node_index_table[node] = potentials->Count();
  for (int k = 0; k < n; ++k) {
    potentials->Append(POTENTIAL{1, 0, variables->Count()});
    variables->Append(VARIABLE{numVariables + k, 0, 1.0});
  }
  numVariables += n;
  return numVariables;
}

void VX_StressAnalysis::ReadMaterials(VX_TextFile* input) {
  read_card(input, "* NO_MAT_IDS *\n", "%d");
  int count = 0;
  std::sscanf(CARD_INPUT.line, "%d", &count);
  // A card takes at least one byte, so a larger count cannot be met; testing it first keeps a
  // wrong number from reaching SetCapacity.
  if (count < 0 || count > remaining_card_bytes(input))
    card_error(input, "NO_MAT_IDS must be 0 or more and no more than the rest of the input holds");
  reset(materials);
  materials.SetCapacity(count);
  for (int i = 0; i < count; ++i) {
    read_card(input, "* MAT_ID  *  YOUNG_MODULE * POISSON_RATIO *\n", "%d %lf %lf");
    int id = 0;
    double young = 0.0, poisson = 0.0;
    std::sscanf(CARD_INPUT.line, "%d %lf %lf", &id, &young, &poisson);
    // The negated form also refuses NaN, which a plain <= 0 test would let through.
    if (id < 1 || !(young > 0) || !(poisson > 0))
      card_error(input, "MAT_ID must be at least 1, YOUNG_MODULE and POISSON_RATIO more than 0");
    materials.Append(stress_material(id, young, poisson).release());
  }
}

void VX_StressAnalysis::CreatePotentials() {
  if (potentials) return;
  reset(materials);
  materials.Append(stress_material(1, 1e11, 0.3).release());
  // The modulus 0 marks solids that get no unknowns in the loop below.
  materials.Append(stress_material(2, 0.0, 0.0).release());
  VX_Mesh* mesh = meshSet ? meshSet->OwnMesh() : nullptr;
  potentials = std::make_unique<VX_StressPotentials>(mesh);
  const char* note =
      "**** The stress analysis makes its displacement unknowns only: no elastic solution is "
      "computed in this version. ****\n";
  if (check_stream) std::fputs(note, check_stream);
  if (FILE* output = ffile_print_out ? ffile_print_out->Stream() : nullptr)
    std::fputs(note, output);
  if (!mesh || !mesh->solids) return;
  const VX_SolidElementArray& solids = *mesh->solids;
  for (int e = 0; e < solids.Count(); ++e) {
    const VX_SolidElement& solid = solids[e];
    // The property field holds the material's index once the mesh is resolved.
    const int index = solid.property;
    // With the two materials above, index 0 goes on, index 1 is skipped for its modulus, and an
    // index outside the list is skipped before it is used.
    if (index < 0 || index >= materials.Count() || materials[index]->youngModulus == 0.0) continue;
    const int n = element_type_table.Solid(solid.typeIndex).nodes;
    const int* list = solids.nodeList.Array() + solid.nodeStart;
    for (int j = 0; j < n; ++j) {
      // Solids share nodes, so the -1 test gives a node its three unknowns at the first solid that
      // reaches it and not again.
      if (potentials->NodePotentialIndex(list[j]) == -1) potentials->AddNodeUnknowns(list[j], 3);
    }
  }
}
