#pragma once

#include <memory>

#include "potential/VX_NodePotentials.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_PropertiesSet.h"

class VX_MeshSet;
class VX_TextFile;

// A material of the stress analysis: Young's modulus (Pa) and Poisson's ratio.
class VX_StressSolidProperty : public VX_Property {
 public:
  double youngModulus = 0.0;
  double poissonRatio = 0.0;
};

// The displacement unknowns of one mesh: three consecutive unknowns (x, y, z) per node
// of a stressed element, the node's index-list entry naming the first.
class VX_StressPotentials : public VX_NodePotentials {
 public:
  explicit VX_StressPotentials(VX_Mesh* mesh) : VX_NodePotentials(mesh) {}
  // Gives the node n new potentials of one new unknown each; returns the unknown count.
  int AddNodeUnknowns(int node, int n);
};

// The elastic stress analysis attached to a magnetic analysis when the first head card
// asks for it. It makes its materials and the displacement unknowns of the stressed
// elements once, at the first nodal-force output; no elastic solution is computed by
// this system, which CreatePotentials says once in "check" and "output".
class VX_StressAnalysis {
 public:
  VX_StressAnalysis() = default;
  VX_StressAnalysis(const VX_StressAnalysis&) = delete;
  VX_StressAnalysis& operator=(const VX_StressAnalysis&) = delete;
  virtual ~VX_StressAnalysis() = default;

  // The stress material cards: "* NO_MAT_IDS *" (>= 0), then per material "* MAT_ID  *
  // YOUNG_MODULE * POISSON_RATIO *" (MAT_ID >= 1, both values > 0). No input of the run
  // reads them: the built-in list of CreatePotentials serves.
  virtual void ReadMaterials(VX_TextFile* input);
  // The built-in materials (index 0: 1e11 Pa and 0.3; index 1: none) and three unknowns
  // for every node of an element of the own domain mesh whose material has a Young's modulus;
  // an element whose property index lies outside the list has no material. Only the
  // first call works; the later ones return at once.
  void CreatePotentials();

  VX_MeshSet* meshSet = nullptr;  // the analysis's mesh set (not owned)
  VX_Properties<VX_StressSolidProperty> materials;
  std::unique_ptr<VX_StressPotentials> potentials;
};
