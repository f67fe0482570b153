#include "analysis/VX_MaterialCards.h"

#include "analysis/VX_Analysis.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_AnalysisType.h"
#include "analysis/VX_PendingServices.h"
#include "basic/VX_Check.h"
#include "prop/VX_PropertiesSet.h"

void read_material_cards(VX_Analysis* analysis, VX_TextFile* input) {
  const VX_AnalysisType& type = VX_AnalysisType::Instance();
  MaterialAnalysis kind;
  kind.staticKind = type.staticKind;
  kind.electricKind = type.electricKind;
  kind.ac = type.ac;
  kind.nonLinear = type.nonLinear;
  kind.steadyCurrent = type.steadyCurrent;
  kind.acOption2 = type.acOption2;
  kind.angularFrequency = AcFrequency::Instance().angularFrequency;
  kind.thinElements = thin_elem != 0.0;

  analysis_services.delete_properties(analysis->properties);
  // Owned by the analysis before any card is read, so that a stop leaves nothing behind.
  analysis->properties = new VX_PropertiesSet(kind);
  current_properties = analysis->properties;
  // While the readers of the blocks before the materials are stand-ins that skip an
  // input ending before them, such an input (a run with every phase off) has no
  // materials either.
  if (pending::input_ends_before(input, "material block", "no materials")) return;
  analysis->properties->Read(input);
  if (material_block.gapSurfaces && type.staticKind == 0) edge_only_option = 0;
}

void read_material_bh_curves(VX_Analysis* analysis, VX_TextFile* input) {
  VX_CHECK(analysis->properties != nullptr);
  analysis->properties->ReadBHCurves(input);
}

void mark_material_post_output() {
  if (current_properties) {
    current_properties->MarkPostOutputMaterials(post_file_out.mat_nos,
                                                post_file_out.number_output_mats);
  }
}

void delete_material_properties(VX_PropertiesSet* properties) { delete properties; }
