#pragma once

#include <complex>
#include <cstdio>
#include <memory>

#include "domain/VX_DomainVectors.h"
#include "matrix/dense/SPARSE_VECTOR.h"
#include "matrix/vector/VX_PotentialRecords.h"
#include "source/core/VX_SlidingEdgeLoad.h"
#include "source/core/VX_TimeEvolutions.h"

class VX_BinaryFile;
class VX_MagneticSolidProperty;
class VX_Mesh;
class VX_MeshPotentials;
class VX_MeshSet;
class VX_SolidElementRegion;
class VX_SolidRef;
struct SourceAnalysis;

// The kinds of field sources, by the type code that files and tables carry.
enum FieldSourceKind : int {
  coil_source = 0,      // COIL
  elmcur_source = 1,    // ELMCUR
  magnet_source = 2,    // MAGNET
  sufcur_source = 3,    // SUFCUR
  sdefcoil_source = 4,  // SDEFCOIL
  phicoil_source = 5,   // PHICOIL
  epotsuf_source = 6,   // EPOTSUF
  wgmode_source = 7,    // WGMODE
};

// A source as a member of a circuit: its unknown (potential index, -1 none) and the
// flux linkage (Wb), voltage (V), current (A) and current derivative (A/s) the circuit
// gives it. A current of at most zeroCurrent (A) is the rounding of its drive (cos(pi/2)
// of a phasor), no current: a table that divides by the current says so instead.
struct circuit_parm {
  int potentialIndex = -1;
  double fluxLinkage = 0.0;
  double voltage = 0.0;
  double current = 0.0;
  double dIdt = 0.0;
  double zeroCurrent = 0.0;
};

// A field source: what drives the field from outside the solved field. The kinds
// derive from it and replace the operations they have; the base answers for a kind
// that has none of them. The source owns its sparse load vector, its circuit
// parameters (made by the kinds that have them), its vector profile and its load vector
// (the right-hand side at amplitude 1, one block per domain with the own domain filled).
class VX_FieldSource {
 public:
  explicit VX_FieldSource(int typeCode = coil_source) : typeCode(typeCode) {}
  VX_FieldSource(const VX_FieldSource&) = delete;
  VX_FieldSource& operator=(const VX_FieldSource&) = delete;
  // Releases the sparse load vector, then the load vector, then the vector profile.
  virtual ~VX_FieldSource();

  virtual void Initialize() {}
  virtual void SetMeshSet(VX_MeshSet*) {}
  // Whether facets of the face material id bound the source (the division copies them
  // into every part).
  virtual bool IsSourceFace(int) const { return false; }
  // Whether the facets of this face material are the source's cut, which a division
  // keeps whole in one part.
  virtual bool IsCutFace(int) const { return false; }
  // The reduced-potential region that holds the source's potential (a coil's); 0 for
  // the kinds that have none.
  virtual int PotentialNumber() const { return 0; }
  // The source's region on the solid material, or null.
  virtual VX_SolidElementRegion* FindRegion(const VX_MagneticSolidProperty*) { return nullptr; }
  // Whether the source's region on the solid material has a conductivity (SIGMA).
  virtual bool HasConductiveRegion(const VX_MagneticSolidProperty*) { return false; }
  // Makes the load vector and vector profile over the own domain's potentials (of the
  // mesh set given to SetMeshSet) and returns the resistance (ohm) in resistance. The
  // base has no load vector of its own: a consistency failure.
  virtual void AssembleLoadVector(VX_MeshPotentials* own, double& resistance);
  // Makes the sparse load vector of a kind that acts through one (the wave-guide port)
  // over the own domain's potentials (null on a process without a domain), and reports
  // what it made to report and "check"; the base has none.
  virtual void MakeSparseLoadVector(VX_MeshPotentials*, const SourceAnalysis&, FILE*) {}
  // Whether the kind makes a load vector in AssembleLoadVector. The surface kinds
  // (SUFCUR, EPOTSUF) and the wave-guide port act through their own right-hand sides
  // or sparse load vector instead.
  bool HasLoadVectorAssembly() const;
  // Forwards to CalcPotentials; the coils bind their source potentials here.
  virtual void SolvePotentials() { CalcPotentials(); }
  virtual void CalcPotentials() {}
  virtual void MakeRegularization() {}
  // The current regularisation of the source, with the run's solver settings; the
  // kinds without one take the plain form. Collective for the kinds that solve one.
  virtual void MakeRegularization(const SourceAnalysis&) { MakeRegularization(); }
  virtual void UpdateSourceVector() {}
  // Whether the source's load vector follows its motion in a run whose sources move
  // (DISPLACEMENT 1, sourcesMove), so that it is made anew at every step (a coil outside
  // a circuit); the base does not move.
  virtual bool FollowsMotion(bool) const { return false; }
  // The source's values that a stored step record carries (a moving coil's unit source
  // values at the step's position): written after the step is solved, read back before
  // the step's results. Read returns false when the record does not hold them. The base
  // carries none.
  virtual void WriteStepValues(VX_BinaryFile&) const {}
  virtual bool ReadStepValues(VX_BinaryFile&) { return true; }
  virtual void ApplyRefinement(int) {}
  // The current density (A/m2) and heat density of the source at unit amplitude at a
  // point of the element; false (nothing written) where the source carries no current.
  virtual bool CurrentDensity(const VX_SolidRef&, double, double, double, double*, double*) {
    return false;
  }
  // The reference of the source's circuit unknown in the own domain's potentials of a
  // mesh set whose per-domain potentials are domainPotentials (numDomains entries).
  virtual VX_PotentialRef PotentialIndex(VX_MeshPotentials* const* domainPotentials,
                                         int numDomains) const;
  virtual void ResetPotentialIndex();
  // Gives the source its own unknown when the unknowns are numbered (the surface kinds;
  // own is this process's mesh potentials, null on a process without a domain) and
  // returns the running position; the base has none and returns position.
  virtual int AssignPotential(int position, VX_MeshPotentials*) { return position; }
  // Adds the source's part of an AC right-hand side (the own domain's part is taken of
  // a domain vector) at its own unknown; the base has none.
  virtual void AddToRightHandSide(VX_Vector<std::complex<double>>&) const {}
  // Adds the source's part of the right-hand side of a transient step from t0 to t
  // at its own unknown, its values at the two times weighted 1 - theta and theta; the
  // base has none.
  virtual void AddToTransientRightHandSide(VX_Vector<double>&, double /*t0*/, double /*t*/,
                                           double /*theta*/) const {}
  // Ties the unknowns of the numbered mesh potentials across the source's cut surface
  // (a fixed-current surface); the base has none.
  virtual void TieCutSurface(VX_Mesh&, VX_MeshPotentials&) {}
  // The record code of the source's potential index in the potentials file: 16 SUFCUR,
  // 17 EPOTSUF, 18 the other kinds; 0 for a magnet, which has no record.
  int PotentialRecordCode() const;
  // The record: int32 code, int32 ID, then the potential of PotentialIndex
  // (write_potential_variables). Nothing for a magnet.
  void WritePotentialIndex(VX_BinaryFile& file, VX_MeshPotentials* const* domainPotentials,
                           int numDomains) const;
  // Reads the potential part of the record (the caller has read code and ID): a record
  // without variables gives index -1, else the index of the potential of the own mesh
  // potentials that has exactly the variables read; none stops the job naming the file
  // and the source.
  void ReadPotentialIndex(VX_BinaryFile& file, VX_MeshPotentials* const* domainPotentials,
                          int numDomains);
  VX_DomainVectorProfile* VectorProfile() const { return vectorProfile.get(); }

  // Whether the kind takes a time function by its TIME_ID (ELMCUR, SDEFCOIL, PHICOIL and
  // WGMODE do not).
  bool TakesTimeFunction() const;
  // The amplitude at time t (side of a jump as the time functions take it): the time
  // function's value, or 1 (the source's nominal excitation) without a time function.
  double Amplitude(double t, int side = 0) const;
  // The phasor of the time function for AC analyses, or (1, 0) without a time function.
  Phasor AcPhasor() const;
  // The global product of the source's whole load at unit amplitude with an accumulated
  // vector over the field unknowns: its distributed load vector over the load vector's
  // blocks (the blocks of v beyond them, a circuit's unknowns, left out; 0 without a
  // load vector) and its load on the sliding edges of a stator/rotor run, whose values
  // own's sliding edges give (null: no sliding edges here). With the solution it is the
  // flux the source links through the solved field (Wb per unit amplitude). Collective:
  // a process without a domain adds 0.
  double LoadDot(const VX_DomainVectors<double>& v, VX_MeshPotentials* own) const;

  // The time function's id until binding, then the bound entry (not owned; null for
  // none).
  int TIME_ID = 0;
  const TIME_EVOLUTION* timeEvolution = nullptr;
  int ID = 0;     // SERIES_NO of the card
  int index = 0;  // position in the container
  int typeCode;
  std::unique_ptr<SPARSE_VECTOR> sparseLoadVector;
  bool inCircuit = false;
  int IN_ROTOR = 0;
  std::unique_ptr<circuit_parm> circuit;  // null for kinds without circuit membership
  int conductor = 0;                      // 1 when a region conducts
  double amplitude = 0.0;
  std::unique_ptr<VX_DomainVectorProfile> vectorProfile;
  std::unique_ptr<VX_DomainVectors<double>> loadVector;
  // A source whose load vector is made anew at each step's position (a moving coil):
  // the time its load vector belongs to, and the load vector of its position before with
  // that position's time (null until it has been placed twice), with the profile it was
  // laid out on. A transient step weighs the two as its new and old time levels.
  bool movingLoad = false;
  double loadTime = 0.0;
  std::unique_ptr<VX_DomainVectorProfile> previousVectorProfile;
  std::unique_ptr<VX_DomainVectors<double>> previousLoadVector;
  double previousLoadTime = 0.0;
  // The part of the load at amplitude 1 that falls on the sliding edges of a stator/rotor
  // run, made with the load vector (empty without sliding edges).
  VX_SlidingEdgeLoad slidingLoad;

 protected:
  // Where the kind keeps its potential index: the circuit parameters in the base.
  virtual void StorePotentialIndex(int index) {
    if (circuit) circuit->potentialIndex = index;
  }
};

// The reference {index, own domain's potentials}: the own domain is the one of this
// process's rank (domain 0 when there is one domain), so every process binds its own
// entry. None when this process holds no domain.
VX_PotentialRef mesh_potential_ref(int index, VX_MeshPotentials* const* domainPotentials,
                                   int numDomains);
