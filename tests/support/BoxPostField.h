#pragma once

#include <memory>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Process.h"
#include "domain/VX_MeshSetPotentials.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_PostField.h"
#include "potential/VX_EdgePotentials.h"
#include "support/BoxMesh.h"

namespace vxtest {

// The one domain (process 0) of a box of nx x 1 x 1 hexahedra with its edge potentials and
// the post field over them. Bind makes the field's solution read other potentials over
// other values, both borrowed.
struct BoxPostField {
  explicit BoxPostField(int nx) {
    process_rank = 0;
    record_element_types();
    BoxMesh box;
    box.nx = nx;
    box.Fill(meshSet.OwnMesh());
    meshSet.OwnMesh()->GetEdges();
    potentials = std::make_unique<VX_MeshSetPotentials>(&meshSet, &new_A_potentials);
    potentials->Create();
    field = std::make_unique<VX_PostField>(&meshSet, potentials.get(), VX_FluxDensityOptions{},
                                           potential, analysisType);
  }
  void Bind(VX_MeshPotentials* read, const VX_Vector<double>* values) {
    VX_PotentialField::Entry& own = field->field.accessors[0].entries[0];
    own.potentials = read;
    own.block = values;
  }

  VX_MeshSet meshSet{1};
  std::unique_ptr<VX_MeshSetPotentials> potentials;
  VX_PotentialSettings potential;
  VX_AnalysisType analysisType;  // the run's analysis kind the field reads
  std::unique_ptr<VX_PostField> field;
};

}  // namespace vxtest
