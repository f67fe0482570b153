#pragma once

#include <functional>
#include <memory>
#include <string>

#include "basic/VX_AcFrequency.h"
#include "basic/VX_OwnedArray.h"
#include "post/VX_Heat.h"
#include "post/VX_JxBForce.h"
#include "post/VX_NodalForce.h"
#include "post/VX_PostField.h"

class VX_FieldSources;
class VX_MeshSet;
class VX_MeshSetPotentials;
class VX_TextFile;
struct MeshConversionRecord;
struct PostFileOut;
struct VX_AnalysisType;
struct VX_GeometrySettings;
struct VX_PotentialSettings;

// What the post calculation of a run is asked to do: the output switches of the post
// cards and the kind of analysis, filled by the analysis when it makes the object.
struct VX_PostSettings {
  int postDataFile = 0;  // POST_DATA_FILE; 0: no result files
  // File switches (they count only with postDataFile not 0).
  int current = 0;
  int magnetic = 0;  // -1, 1 or 2: the BMAG result
  int forceJB = 0;   // negative: LFOR node forces divided by their symmetry factors
  int forceNodal = 0;
  int disp = 0;
  int heat = 0;
  int magnetization = 0;
  int electric = 0;
  int coilForce = 0;
  // Print switches of "output".
  int printA = 0;
  int printV = 0;
  int bIntegration = 0;
  int bIntegrationPrecision = 0;  // of the B table: print B_INTEG - 1 (0 to 2)
  int printHeat = 0;
  int magFlux = 0;
  int curFlux = 0;
  int printForceJB = 0;
  int printForceNodal = 0;
  int magneticEnergy = 0;
  // The analysis.
  int anyMotion = 0;
  int staticKind = 1;
  int tempDepend = 0;
  int acOption2 = 0;
  bool impedanceBoundary = false;  // the material table has a surface impedance
  // AC runs: the run's frequency, that of the phasors whose phase samples are bound step
  // by step (the solution Re(a e^(j phi)) and its time derivative); null in other runs.
  const VX_AcFrequency* acFrequency = nullptr;
  // omega (1/s) of an AC run, 0 in other runs.
  double AcAngularFrequency() const { return acFrequency ? acFrequency->AngularFrequency() : 0.0; }
  int steadyCurrent = 0;           // steady-current analysis
  int phiOption = 0;               // PHI_OPTION
  int nodalForceOption = 0;        // NODAL_FORCE_OPTION
  bool axis2d = false;             // two-dimensional cylindrical model
  int matPoints = 0;  // MAT_POINTS: 0 material model once per element, else per Gauss point
  bool sliding = false;  // stator and rotor meshes with sliding faces (DISPLACEMENT 2)
  // The attached stress analysis: called with the mesh set after each step's nodal
  // forces (it makes its unknowns at the first call); empty without one. With one but
  // no nodal forces the post calculation says in "check" and "output" that no stress
  // result is formed.
  std::function<void(VX_MeshSet*)> stressUnknowns;
  VX_FluxDensityOptions fluxDensity;
  const VX_FieldSources* sources = nullptr;  // printed every step when not null
  // The run's geometric tolerance (not owned), which the forces and the BMAG result
  // compare points with; required by those results.
  const VX_GeometrySettings* geometry = nullptr;
  // The run's mesh-file conversion (not owned), which converts the B-integration mesh
  // file; required when the points come from that file.
  const MeshConversionRecord* meshConversion = nullptr;

  bool FileSwitch(int value) const { return value != 0 && postDataFile != 0; }
  bool HeatWanted() const { return printHeat != 0 || FileSwitch(heat); }
  bool JxBWanted() const { return printForceJB != 0 || FileSwitch(forceJB); }
  bool CoilForces() const { return FileSwitch(coilForce) && sources; }
  // Whether a result is formed from the current density of the solution: Joule heat,
  // the CURR and E files, the current fluxes, and the J x B forces where the conductors
  // carry eddy or steady currents.
  bool CurrentDensityWanted() const {
    const bool conductorCurrents = staticKind == 0 || steadyCurrent != 0;
    return HeatWanted() || FileSwitch(current) || curFlux != 0 || FileSwitch(electric) ||
           (JxBWanted() && conductorCurrents);
  }
  // Whether the BMAG result evaluates B from the solution in every element (MAGNETIC 2
  // writes the coils' field alone).
  bool ElementBWanted() const { return FileSwitch(magnetic) && magnetic != 2; }
};

// Refuses, once the input is read and before any matrix is made, the results that the
// settings ask for and no solution of the run can give: Joule heat and current density
// with POTENTIAL 4 (with `averagedHeat`, the heat a transient run averages over its
// periods too) and B integrated over a magnetic material. Decided from the input alone,
// so every process stops alike.
void refuse_unformable_results(const VX_PostSettings& settings, bool averagedHeat);

// The driver of everything computed and written after the solution of one output step:
// the step banner in "output", the field sources, the result blocks of the per-quantity
// post files and the history row. One object lives through the output step loop of one
// run: the constructor opens the result files, Calculate runs one step, the destructor
// closes them. Joule heat or current density without edge vector potentials is refused
// by the constructor: the job stops with a message. The other results the system cannot
// form (see refuse_unformable_results), electric
// analyses and nodal forces of a model with gap elements are refused before the
// matrices, so they never reach it.
// Borrows the mesh set, the potentials, the run's potential settings and analysis kind,
// its post-file card (read while the results are written) and the coils whose
// field the flux-density results add (null: none). Every process makes the same calls.
class VX_PostCalculation {
 public:
  VX_PostCalculation(VX_MeshSet* meshSet, VX_MeshSetPotentials* potentials,
                     const VX_PostSettings& settings, const VX_PotentialSettings& potential,
                     const VX_AnalysisType& analysisType, const PostFileOut& postFile,
                     const VX_CoilFieldAccess* coils = nullptr);
  VX_PostCalculation(const VX_PostCalculation&) = delete;
  VX_PostCalculation& operator=(const VX_PostCalculation&) = delete;
  ~VX_PostCalculation();

  // The post calculation and output of one step (time in seconds). The caller has
  // bound the step's solution into `field` and set the sources to the step.
  void Calculate(int step, double time);

  // B (T) at local coordinates of an element of the own domain mesh from the bound
  // solution.
  void B_at_a_local_point(const VX_MetricSolidRef& element, double xi, double eta, double zeta,
                          double* B) const {
    field.B_at_a_local_point(element, xi, eta, zeta, B);
  }

  // The Joule heat of the last step; null when heat is not wanted.
  const VX_Heat* Heat() const { return heat.get(); }
  // The J x B forces of the last step; null when they are not wanted.
  const VX_JxBForce* JxBForce() const { return jxbForce.get(); }

  VX_PostField field;

 private:
  bool FileSwitch(int value) const { return settings.FileSwitch(value); }
  void Refuse() const;
  bool HeatWanted() const { return settings.HeatWanted(); }
  bool JxBWanted() const { return settings.JxBWanted(); }
  void WriteSurfaceCurrent(int step, double time);
  bool CoilForces() const { return settings.CoilForces(); }

  VX_PostSettings settings;
  const PostFileOut& postFile;
  VX_MeshSet* meshSet;
  // The time of the current step, the value of the TIME history term.
  double stepTime = 0.0;
  // The per-quantity slots that the combined result file of POST_DATA_FILE 6 and 8
  // (run-file slot ffile_post) stands in for, restored when it closes.
  VX_TextFile* replacedSlots[9] = {};
  bool magneticOpen = false;
  bool currentOpen = false;
  bool surfaceCurrentOpen = false;
  bool heatOpen = false;
  bool fluxOpen = false;  // the run file "flux" of surface flux loops
  // The Joule heat of every step, when print or file HEAT asks for it.
  std::unique_ptr<VX_Heat> heat;
  bool magnetizationOpen = false;
  bool forceOpen = false;  // the NFOR result ("force")
  // The nodal forces of every step, when print or file FORCE_NODAL asks for them.
  std::unique_ptr<VX_NodalForce> nodalForce;
  bool forceJBOpen = false;  // the LFOR result ("force_J_B")
  bool dispOpen = false;
  bool electricOpen = false;
  // The J x B forces of every step, when print or file FORCE_J_B asks for them.
  std::unique_ptr<VX_JxBForce> jxbForce;
  // B at the B-integration points of the step (three doubles per point), when print
  // B_INTEG asks for them, and the file "B_integ" of points from a mesh.
  VX_OwnedArray<double> bValues{"Binteg"};
  std::unique_ptr<VX_TextFile> bFile;
  // The J x B forces of the coil divisions of the step, when file COIL_FORCE asks for
  // them; they go into the run file "COIL_force".
  VX_OwnedArray<double> coilForces{"coil_force"};
};
