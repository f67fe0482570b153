#pragma once

#include <complex>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class VX_BinaryFile;
class VX_FieldSource;
class VX_FieldSources;
class VX_MeshSetPotentials;
template <class T>
class VX_Vector;

// The parts of the sources that the container owns but whose kinds live in the
// sub-folders above it: the circuit, the network and the coils' source potentials.
// Each kind implements the interface below that says what the container and the
// load-vector functions ask of it, so the container holds it without including it.

// What the container asks of the circuit of the CIRCUIT card (VX_Circuit).
class VX_SourceCircuit {
 public:
  virtual ~VX_SourceCircuit();
  // Binds every supply to its time function.
  virtual void BindTimeEvolutions() = 0;
  // The "Power Sources" block of the source table.
  virtual void Print(FILE* file) const = 0;
  // The circuit's matrices and supply load vectors, after the sources' load vectors
  // (field: the mesh-set potentials of AC and transient runs, else null).
  virtual void MakeLoadVectors(const VX_FieldSources& sources, VX_MeshSetPotentials* field) = 0;
  // The circuit's block of the load-vector file.
  virtual void WriteMatrices(VX_BinaryFile* file) const = 0;
  virtual void ReadMatrices(VX_BinaryFile* file) = 0;
  // The circuit's parts of the static, transient and AC right-hand sides.
  virtual void AddStaticRHS(double t, VX_Vector<double>& load) = 0;
  virtual void AddPreviousStepRHS(VX_Vector<double>& rhs, const VX_Vector<double>& solution,
                                  double t0, double dt, double theta, double thetaNetwork,
                                  bool runStart) const = 0;
  virtual void AddNewStepRHS(VX_Vector<double>& rhs, double t, double dt, double theta,
                             double thetaNetwork) const = 0;
  virtual void AddAC_RHS(VX_Vector<std::complex<double>>& rhs, double omega) = 0;
  // Calls visit with every series source, in order, and the series current (A) the
  // circuit last set.
  virtual void VisitSeriesCurrents(
      const std::function<void(const VX_FieldSource&, double)>& visit) const = 0;
  // The same with the series currents at time t that the current-driven supplies alone
  // give (A): a transient step solves the currents of the voltage-driven ones.
  virtual void VisitGivenSeriesCurrents(
      double t, const std::function<void(const VX_FieldSource&, double)>& visit) const = 0;
  // Whether a current-driven supply carries a current just after time t (its function is
  // not 0 there by time_evolution_on_just_after over the run's times runTimes).
  virtual bool DrivesCurrentJustAfter(double t, const std::vector<double>& runTimes) const = 0;
};

// What the container asks of the lumped network of the NETWORK block (VX_Network).
class VX_SourceNetwork {
 public:
  virtual ~VX_SourceNetwork();
  // Binds the time functions of the network's elements.
  virtual void BindTimeEvolutions() = 0;
  // The static solution at time t.
  virtual void Solve(double t, const VX_FieldSources& sources) = 0;
  // Calls visit with the source of every FEM element, in reading order, and the
  // element's current (A) of the last Solve.
  virtual void VisitFemCurrents(
      const std::function<void(VX_FieldSource&, double)>& visit) const = 0;
};

// What the container asks of the coils' source potentials (VX_A_SourcePotentialsSet),
// which it makes before the coils' load vectors.
class VX_SharedSourcePotentials {
 public:
  virtual ~VX_SharedSourcePotentials();
  // Binds the coil to its entry (a coil without one stops the run).
  virtual void BindCoil(VX_FieldSource& coil) const = 0;
  // Deletes every entry's regularisation.
  virtual void ReleaseRegularizations() = 0;
  // The per-step source vectors: made once, zeroed per step. Local.
  virtual void MakeSourceVectors() = 0;
  virtual void ZeroSourceVectors() = 0;
  // The coils' inductances by J . A, multiplied by the source scaling's regionFactor,
  // written to output when not null.
  virtual void CalculateInductances(VX_FieldSources& sources, double regionFactor,
                                    FILE* output) const = 0;
};

// Owns a part of the kind Kind through the interface Part that the container calls,
// and gives the code that includes the kind's header the kind itself: only a Kind is
// ever stored, so the cast down holds. The kind's header must be included wherever
// the part is set or reached as a Kind.
template <class Kind, class Part>
class VX_PartOwner {
 public:
  VX_PartOwner() = default;
  VX_PartOwner(const VX_PartOwner&) = delete;
  VX_PartOwner& operator=(const VX_PartOwner&) = delete;

  VX_PartOwner& operator=(std::unique_ptr<Kind> kind) {
    part = std::move(kind);
    return *this;
  }
  void reset() { part.reset(); }

  Kind* get() const { return static_cast<Kind*>(part.get()); }
  Kind* operator->() const { return get(); }
  Kind& operator*() const { return *get(); }
  explicit operator bool() const { return part != nullptr; }
  // The part as the container sees it.
  Part* Interface() const { return part.get(); }

  friend bool operator==(const VX_PartOwner& owner, std::nullptr_t) { return !owner; }
  friend bool operator!=(const VX_PartOwner& owner, std::nullptr_t) { return !!owner; }
  friend bool operator==(std::nullptr_t, const VX_PartOwner& owner) { return !owner; }
  friend bool operator!=(std::nullptr_t, const VX_PartOwner& owner) { return !!owner; }

 private:
  std::unique_ptr<Part> part;
};
