#pragma once

#include <complex>
#include <cstdio>
#include <memory>
#include <vector>

#include "basic/VX_Function.h"
#include "domain/VX_DomainVectors.h"
#include "matrix/dense/VX_DenseMatrix.h"
#include "source/core/VX_SourceParts.h"

class VX_BinaryFile;
template <class T>
class VX_BlockSymmetricMatrix;
class VX_CircuitMeshPotentials;
class VX_CircuitPotentials;
class VX_FieldSource;
class VX_MeshSetPotentials;
class VX_FieldSources;
class VX_MeshPotentials;
class VX_TextFile;
struct SourceAnalysis;
struct TIME_EVOLUTION;
struct circuit_parm;

// A lumped power supply of a circuit: current driven (TYPE 0, its current follows its
// time function) or voltage driven (TYPE 1, its voltage follows its time function and
// its current follows from the circuit). It owns its load profile and its load vector
// b_j = sum over series s of C(s, j) b_s, the right-hand side of unit supply current.
class VX_PowerSupply {
 public:
  VX_PowerSupply() = default;
  VX_PowerSupply(const VX_PowerSupply&) = delete;
  VX_PowerSupply& operator=(const VX_PowerSupply&) = delete;
  virtual ~VX_PowerSupply() = default;

  // Reads one power-supply line: "PS_ID TYPE TIME_ID INITIAL_CURRENT" and, in inputs of a
  // release below 7.9, IN_ROTOR as a fifth value (later releases ignore a fifth value).
  // A value out of range is a card error.
  void Read(VX_TextFile* input, double release);
  // Binds TIME_ID to the process's time-function table (0: none; an unknown id stops).
  void SetTimeEvolution();
  // "       %5d       %13.5e      %13.5e\n": PS_ID, real current (A), real voltage (V).
  void Print(FILE* file) const;
  bool VoltageDriven() const { return TYPE == 1; }

  int PS_ID = 0;
  int index = 0;  // position in the circuit, 0-based
  int TYPE = 0;
  std::complex<double> current;    // A; INITIAL_CURRENT until the circuit sets it
  double currentDerivative = 0.0;  // A/s
  std::complex<double> voltage;    // V
  int TIME_ID = 0;
  const TIME_EVOLUTION* timeEvolution = nullptr;  // not owned; null for none
  bool inRotor = false;
  std::unique_ptr<VX_DomainVectorProfile> loadProfile;
  std::unique_ptr<VX_DomainVectors<double>> loadVector;
};

// An external circuit: NO_SERIES field sources (the series, each driven by the circuit
// instead of its own time function), NO_POWER_SUPPLIES supplies and the connection
// C (series by supplies): I_s = sum_j C(s, j) I_j. It owns its supplies, its matrices
// and its connection; the series sources belong to the field-source container.
class VX_Circuit : public VX_SourceCircuit {
 public:
  // The connection matrix C. The full kind (1) stores every entry; the unit kind (0)
  // pairs series i with supply i and stores nothing.
  class ConnectionMatrix {
   public:
    explicit ConnectionMatrix(int kind) : kind(kind) {}
    virtual ~ConnectionMatrix() = default;
    virtual double Get(int i, int j) const = 0;
    virtual void Set(int i, int j, double value) = 0;
    const int kind;
  };
  class FullConnectionMatrix;
  class UnitConnectionMatrix;

  VX_Circuit() = default;
  VX_Circuit(const VX_Circuit&) = delete;
  VX_Circuit& operator=(const VX_Circuit&) = delete;
  ~VX_Circuit() override;

  // Reads the CIRCUIT card family (the CIRCUIT line is read and echoed) up to END. The
  // series must name sources already in the container; each becomes a circuit member.
  // REGION_FACTOR goes to the run's source scaling. After END: in an AC run with
  // stator and rotor meshes (release 7.9 on) a supply that feeds rotor and stator
  // sources stops the job. Input errors stop the job with code 1.
  void Read(VX_FieldSources& sources, VX_TextFile* input, const SourceAnalysis& settings);
  // Clears the matrix and reads it in mode 0 (lower triangle by rows, each row from a
  // new line), 1 (the diagonal from a new line) or 2 (nothing).
  static void ReadSeriesMatrix(VX_TextFile* input, VX_DenseSymmetricMatrix<double>& matrix,
                               int mode);
  // Binds every supply to its time function.
  void BindTimeEvolutions() override;
  // The "Power Sources" block of the source table.
  void Print(FILE* file) const override;

  // The circuit's block of the load-vector file: series resistance, series inductance,
  // supply resistance, supply inductance, each a value count and the packed values.
  // Reading creates missing matrices at the circuit's sizes and stops the job with the
  // load-vector file's message when a stored count differs from a matrix's size.
  void WriteMatrices(VX_BinaryFile* file) const override;
  void ReadMatrices(VX_BinaryFile* file) override;

  // After every source's load vector and the container's resistance and inductance
  // exist: adds the sources' inductances and resistances to the series matrices, forms
  // L_ps = C^T L C and R_ps = C^T R C and every supply's load profile and load vector.
  // With the field's mesh-set potentials (AC and transient runs) it then builds the
  // circuit unknowns, collectively over the processes.
  void MakeLoadVectors(const VX_FieldSources& sources,
                       VX_MeshSetPotentials* field = nullptr) override;
  // The supply currents of a static run at time t: current driven from their time
  // functions, voltage driven from R_ps restricted to the voltage-driven supplies
  // (inverted once, at the first call, and kept). A singular restriction stops the
  // job naming the voltage-driven supplies.
  void CurrentInStaticCase(double t);
  // At an output time: every amplitude (the series take their series current), the
  // supply and series currents, derivatives, voltages and flux linkages. Static runs
  // take the static currents. The others take a current-driven supply's current and
  // derivative from its function and a voltage-driven supply's from the circuit block
  // of the solution and of its derivative in domain 0, which holds every such unknown
  // and broadcasts them, so every process has the same currents. The flux linkage of a
  // series is that of its source alone, sum_k L_src(s, k) I_k + b_s . solution, without
  // the card's external inductances. The voltage of a series is the voltage over its source
  // alone, the coil's terminal voltage R_src I + L_src dI/dt + b_s . derivative (the
  // last term outside static runs); the voltage of a current-driven supply is that over
  // its series with their external elements, R I + L dI/dt + b_s . derivative with the
  // circuit's series matrices. The dot products are global (collective: every process
  // calls it at the same times). In a stator/rotor run b_s includes the series' load on
  // the sliding edges, valued through own (the own domain's mesh potentials, whose
  // sliding edges hold the slide state of the solution's step; null on a process without
  // a domain or in a run without sliding edges). The vectors must be accumulated.
  // `steps` are the stored steps whose difference `derivative` is (null: it is none); a
  // current-driven supply's derivative is then the same difference of its function's
  // values, so that every voltage is R I plus that difference of the printed flux
  // linkage. A transient step that TakeStoredStep read back takes the loop rates instead:
  // a series' voltage R_src I + dPsi/dt and a current-driven supply's voltage with the
  // rates the loop equations were solved with.
  void SetCurrents(double t, VX_FieldSources& sources, const VX_DomainVectors<double>* solution,
                   const VX_DomainVectors<double>* derivative, bool staticRun,
                   VX_MeshPotentials* own, const VX_StepDifference* steps = nullptr);
  // The stored steps of a transient run with a voltage-driven supply, read back in order
  // from the zero start (start: that first record, at the run's start t0): per series
  // the rate of its own flux linkage Psi_s = sum_k L_src(s, k) I_k + b_s . solution and
  // that of the external inductances' share, each formed as the loop equations formed
  // them, theta_n dPsi(n) + (1 - theta_n) dPsi(n - 1) = (Psi(n) - Psi(n - 1)) / dt, from
  // the zero start's rates (V(t0) - R I(0) split over the series by their inductances,
  // lumped and field, as SplitStartRates forms them when the first step is read). Every
  // loop then meets V = R I + dPsi/dt with the printed figures at every step, the first
  // and last included. Without a voltage-driven supply, or where that inductance over
  // the voltage-driven supplies is singular, it keeps nothing. Collective.
  void TakeStoredStep(double t, bool start, const VX_FieldSources& sources,
                      const VX_DomainVectors<double>& solution, VX_MeshPotentials* own,
                      double thetaNetwork);
  // The circuit's part of an AC right-hand side at angular frequency omega (1/s, not
  // 0): every current-driven supply with a time function takes the phasor A e^(j phase)
  // of it as its current (the others 0) and rhs += I_j b_j; in domain 0 the row of each
  // voltage-driven supply k receives -c V_k + sum over current-driven j of
  // (L_ps(k, j) + c R_ps(k, j)) I_j, c = 1 / (j omega): the loop equation
  // V_k = j omega b_k . A + sum_j (j omega L_ps(k, j) + R_ps(k, j)) I_j times -c, whose
  // left side the step matrix holds. rhs must be distributed. Local.
  void AddAC_RHS(VX_Vector<std::complex<double>>& rhs, double omega) override;
  // The circuit's part of the right-hand side of a transient step from t0 (the time the
  // previous step took) to t, with the field weight theta and the weight thetaNetwork of
  // the resistances and voltages; solution is the accumulated solution at t0. The
  // previous level: the field rows receive (1 - theta) I_j(t0) b_j (nothing with theta
  // 1), the row of each voltage-driven supply -theta b_j . A(t0) (the own domain's
  // part) and, in domain 0,
  // -theta (1 - thetaNetwork) dt V_j(t0) + theta sum_j ((1 - thetaNetwork) dt R_ps(k, j)
  // - L_ps(k, j)) I_j(t0). The new level: the field rows theta I_j(t) b_j of the
  // current-driven supplies and, in domain 0, the rows of the voltage-driven supplies
  // -theta thetaNetwork dt V_k(t) + theta sum over current-driven j of (L_ps(k, j) +
  // thetaNetwork dt R_ps(k, j)) I_j(t). Together: -theta times the loop equation of the
  // step, whose left side the step matrix holds. With runStart (the first step, t0 the
  // run's start) V_j(t0) and I_j(t0) are the values just after t0, as the start of the
  // field sources judges a drive on at t0: a supply written as a cyclic table or as a
  // table that jumps at t0 starts from the level it has in the run, as a constant or
  // an explicit table does. rhs must be distributed. Local.
  void AddPreviousStepRHS(VX_Vector<double>& rhs, const VX_Vector<double>& solution, double t0,
                          double dt, double theta, double thetaNetwork,
                          bool runStart) const override;
  void AddNewStepRHS(VX_Vector<double>& rhs, double t, double dt, double theta,
                     double thetaNetwork) const override;
  // b_j . v over the own domain's part of supply j's load vector and of v (the blocks
  // of the field unknowns). Local.
  double SupplyFlux(int j, const VX_Vector<double>& v) const;
  // The circuit entries of a step matrix in the own domain's block matrix (null: none):
  // for every voltage-driven supply j with an unknown here, coupling x b_j (the own
  // domain's part) in the unknown's row, which the symmetric matrix also holds as the
  // unknown's column of the field rows; in domain 0, for every pair of such supplies
  // (k <= j) with a non-zero entry, resistance x R_ps(j, k) + inductance x L_ps(j, k)
  // in the circuit block. The transient step matrix takes coupling -theta, resistance
  // -theta thetaNetwork dt and inductance -theta, the AC matrix -1, -1 / (j omega) and
  // -1: the left sides of the loop equations that the right-hand sides complete. Local.
  template <class T>
  void AddStepMatrixTerms(VX_BlockSymmetricMatrix<T>* own, const T& coupling, const T& resistance,
                          const T& inductance) const;
  // The lumped voltage sum_k R(s, k) I_k + L(s, k) dI_k/dt of series s with its
  // external elements (the series matrices: the card's plus the sources' own), from the
  // series' current records.
  double SeriesLumpedVoltage(int s) const;
  // The lumped part of the flux linkage and voltage of the source of series s alone into
  // record: sum_k L_src(s, k) I_k and its own resistance times its current plus
  // sum_k L_src(s, k) dI_k/dt, over the sources' inductance matrix (without the card's
  // external inductances and resistances), from the series' current records. The
  // flux linkage is the source's own, so that its voltage is R_src I + its derivative.
  void SourceLumpedTerms(const VX_FieldSources& sources, int s, circuit_parm& record) const;
  // The circuit's part of a static right-hand side at time t: the static currents, then
  // load += I_j b_j for every supply. load must be distributed. Local.
  void AddStaticRHS(double t, VX_Vector<double>& load) override;

  double C(int s, int j) const { return connection->Get(s, j); }
  // The current of series s (A): sum over supplies of C(s, j) x the supply's current
  // (its real part) as the circuit last set it.
  double SeriesCurrent(int s) const;
  void VisitSeriesCurrents(
      const std::function<void(const VX_FieldSource&, double)>& visit) const override;
  void VisitGivenSeriesCurrents(
      double t, const std::function<void(const VX_FieldSource&, double)>& visit) const override;
  bool DrivesCurrentJustAfter(double t, const std::vector<double>& runTimes) const override;

  // The load of a voltage-driven supply at unit current on the slide unknowns of a
  // stator/rotor step: the supply's position in the own domain's circuit block and, per
  // used slide unknown of the own domain, g_j = sum over series s of C(s, j) times the
  // series' load on the sliding edges, through the links own's sliding edges hold for
  // the step (compactIndex as add_sliding_source_loads takes it).
  struct SlideLoad {
    int position = -1;
    std::vector<double> values;
  };
  // One entry per voltage-driven supply with an unknown on the own domain, in supply
  // order; none on a domain without circuit unknowns. Local.
  std::vector<SlideLoad> SlideLoads(VX_MeshPotentials& own, const int* compactIndex,
                                    int used) const;

  int NO_SERIES = 0;
  int NO_POWER_SUPPLIES = 0;
  std::vector<VX_FieldSource*> series;  // not owned
  std::vector<std::unique_ptr<VX_PowerSupply>> supplies;
  std::unique_ptr<ConnectionMatrix> connection;
  std::unique_ptr<VX_DenseSymmetricMatrix<double>> seriesInductance;  // henry
  std::unique_ptr<VX_DenseSymmetricMatrix<double>> seriesResistance;  // ohm
  std::unique_ptr<VX_DenseSymmetricMatrix<double>> supplyInductance;  // L_ps
  std::unique_ptr<VX_DenseSymmetricMatrix<double>> supplyResistance;  // R_ps
  // The circuit unknowns of AC and transient runs; null in static runs.
  std::unique_ptr<VX_CircuitPotentials> potentials;

 private:
  // One circuit definition after its first line was read.
  void ReadDefinition(VX_FieldSources& sources, VX_TextFile* input,
                      const SourceAnalysis& settings);
  void CheckRotorAndStatorSupplies() const;
  // Inverts R_ps over the voltage-driven supplies into staticInverse.
  void InvertVoltageDrivenResistance();
  // The own domain's circuit unknowns when it has any, else null.
  VX_CircuitMeshPotentials* Unknowns() const;
  // Per supply, the current (A) at t at or below which its current is the rounding of
  // its drive: a current-driven supply's function's zero level; a voltage-driven one's
  // solved current at an AC phase (exact derivative) 4 eps (1 + |w t|) times its
  // amplitude; 0 otherwise.
  std::vector<double> SupplyZeroCurrents(double t, bool staticRun,
                                         const VX_StepDifference* steps) const;
  // Sets the currents and derivatives of the voltage-driven supplies from domain 0's
  // circuit blocks of the solution and its derivative. Collective.
  void TakeVoltageDrivenCurrents(const VX_DomainVectors<double>& solution,
                                 const VX_DomainVectors<double>* derivative);

  // The real part of every supply's value in domain 0's circuit block of v (0 for a
  // current-driven supply), the same on every process. Collective.
  std::vector<double> SolvedSupplyValues(const VX_DomainVectors<double>& v) const;

  // One stored step read back: its time and per series its current, the field part of
  // its flux linkage (b_s . solution), its own flux linkage, that of the external
  // inductances, and their rates as the loop equations formed them (none yet at the zero
  // start until the first step splits its rates).
  struct LoopLevel {
    double time = 0.0;
    std::vector<double> current, fieldFlux, flux, externalFlux, rate, externalRate;
  };
  // Per series, sum_j C(s, j) x_j over the supplies.
  std::vector<double> SeriesValues(const std::vector<double>& x) const;
  // Per series, sum_k L_src(s, k) y_k into own and the card's share,
  // sum_k (L(s, k) - L_src(s, k)) y_k, into external.
  void SplitInductive(const VX_FieldSources& sources, const std::vector<double>& y,
                      std::vector<double>& own, std::vector<double>& external) const;
  // The zero start's rates from startDrive: the voltage-driven loops' V(t0) - R_ps I(0)
  // split over the series by their inductances, the lumped ones plus each series' field
  // part as the first step (first) changed it, so that a meshed conductor, whose
  // inductance is the field's alone, takes its share. False where that inductance over
  // the voltage-driven supplies is singular.
  bool SplitStartRates(const VX_FieldSources& sources, const std::vector<int>& driven,
                       LoopLevel& start, const LoopLevel& first) const;
  // The last stored steps read back (the output window reads ahead of its step).
  std::vector<LoopLevel> loopLevels;
  // Per voltage-driven supply, V(t0) - R_ps I(0) of the zero start.
  std::vector<double> startDrive;

  // The voltage-driven supplies in order, and the inverse of R_ps over them (row-major),
  // made at the first static current evaluation.
  std::vector<int> voltageDriven;
  std::vector<double> staticInverse;
  bool staticInverted = false;
};

extern template void VX_Circuit::AddStepMatrixTerms(VX_BlockSymmetricMatrix<double>*, const double&,
                                                    const double&, const double&) const;
extern template void VX_Circuit::AddStepMatrixTerms(VX_BlockSymmetricMatrix<std::complex<double>>*,
                                                    const std::complex<double>&,
                                                    const std::complex<double>&,
                                                    const std::complex<double>&) const;

// Reads a CIRCUIT card (already in CARD_INPUT.line) and its lines into a new circuit of
// the container, which replaces any circuit read before.
void read_circuit_card(VX_FieldSources& sources, VX_TextFile* input);
