#include "analysis/VX_Analysis.h"

#include "io/VX_File.h"

VX_Analysis* VX_Analysis::Create(VX_TextFile* input) {
  input->Open("r");
  return new VX_Analysis();
}

void VX_Analysis::ReadInput(VX_TextFile*) {}
void VX_Analysis::Preprocessing() {}
void VX_Analysis::MakeSystemMatrices() {}
void VX_Analysis::SolveEquation() {}
void VX_Analysis::PostProcessing(VX_MeshSet*) {}
