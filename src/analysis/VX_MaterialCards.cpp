#include "analysis/VX_MaterialCards.h"

#include "analysis/VX_Analysis.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_RunServices.h"
#include "analysis/VX_Settings.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "io/VX_CardInput.h"
#include "prop/VX_PropertiesSet.h"

void read_material_cards(VX_Analysis* analysis, VX_TextFile* input) {
  const VX_AnalysisType& type = analysis->AnalysisType();
  MaterialAnalysis kind;
  kind.staticKind = type.staticKind;
  kind.electricKind = type.electricKind;
  kind.ac = type.ac;
  kind.nonLinear = type.nonLinear;
  kind.tempDepend = type.tempDepend;
  kind.steadyCurrent = type.steadyCurrent;
  kind.acOption2 = type.acOption2;
  const VX_AnalysisSettings& settings = analysis->Settings().analysis;
  kind.frequency = &settings.ac;
  kind.thinElements = settings.analysis.thin_elem != 0.0;
  kind.asymmetricMatrices = settings.analysis.matrix_asymmetric != 0;
  kind.magnetization = analysis->Services().magnetization;

  // Owned by the analysis before any card is read, so that a stop leaves nothing behind.
  analysis->properties.reset(new VX_PropertiesSet(kind));
  current_properties = analysis->properties.get();
  // An input may end before its material block (a run with every phase off that only
  // checks its analysis cards): it then has no materials, as it has no field sources
  // or time functions. A run with a phase on stops once the input is read.
  if (input_ends_before(input, "material block", "no materials")) {
    VX_InputEnd& end = analysis->Settings().inputEnd;
    end.need = VX_InputEnd::Need::anyPhase;
    end.stop = input_insufficient_text(
        input, "* NO_MAT_IDS *  EXTEND_TOTAL *  NO_SMAT_IDS \n",
        "the meshes of a run with a phase on (PRE_PROCESSING, MAKE_SYSTEM_MATRICES, "
        "SOLVE_EQUATION or POST_PROCESSING 1) need; only an input with every phase 0 may end "
        "before its materials");
    return;
  }
  VX_MeshSettings& meshSettings = analysis->Settings().mesh;
  analysis->properties->Read(input, meshSettings);
  if (meshSettings.gapSurfaces && type.staticKind == 0) {
    analysis->Settings().potential.edge_only_option = 0;
  }
}

void read_material_bh_curves(VX_Analysis* analysis, VX_TextFile* input) {
  VX_CHECK(analysis->properties != nullptr);
  analysis->properties->ReadBHCurves(input);
  if (material_block.nodalForcesOffMagnetic) {
    analysis->Settings().analysis.analysis.nodal_force_option = 1;
  }
}

void mark_material_post_output(const PostFileOut& out) {
  if (current_properties) {
    current_properties->MarkPostOutputMaterials(out.mat_nos, out.number_output_mats);
  }
}

void delete_material_properties(VX_PropertiesSet* properties) { delete properties; }
