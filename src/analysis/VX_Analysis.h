#pragma once

class VX_TextFile;
class VX_MeshSet;

// The analysis of a run, driven by main through its phases.
class VX_Analysis {
 public:
  // Opens the input run file for reading and builds the analysis object (owned by
  // the caller).
  static VX_Analysis* Create(VX_TextFile* input);
  virtual ~VX_Analysis() = default;

  // Reads every card after the head cards.
  virtual void ReadInput(VX_TextFile* input);
  virtual void Preprocessing();
  virtual void MakeSystemMatrices();
  virtual void SolveEquation();
  virtual void PostProcessing(VX_MeshSet* meshSet);
  // The mesh set of the run; null until pre-processing builds one.
  VX_MeshSet* MeshSet() const { return meshSet; }

 protected:
  VX_MeshSet* meshSet = nullptr;
};
