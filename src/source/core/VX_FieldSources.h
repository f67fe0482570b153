#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_AcFrequency.h"
#include "matrix/dense/VX_DenseMatrix.h"
#include "mesh/part/VX_MeshDivider.h"
#include "source/core/VX_FieldSource.h"
#include "source/core/VX_SourceParts.h"

class VX_A_SourcePotentialsSet;
class VX_BinaryFile;
struct MeshConversionRecord;
struct VX_CoilSettings;
struct VX_DeformationInput;
struct VX_PotentialSettings;
class VX_Circuit;
class VX_MeshPotentials;
class VX_MeshSetPotentials;
class VX_MeshSet;
class VX_Network;
class VX_RegularizationFacets;
class VX_SolidProperties;
class VX_SolidRef;
struct VX_GeometrySettings;
struct VX_StepDifference;
class VX_TextFile;

// The scaling of the run's sources, filled once from the CIRCUIT or NETWORK card (not to
// be taken for SourceAnalysis below, what the SOURCE block takes of the analysis). A
// plain record: a test resets it with one assignment.
struct VX_SourceScaling {
  // The factor of the CIRCUIT or NETWORK card by which every load vector and resistance
  // is multiplied; 1 without such a card.
  double region_factor = 1.0;
};

// What the SOURCE block and the load-vector pass take of the analysis.
struct SourceAnalysis {
  int refine = 0;               // REFINE of the mesh input card
  int inputMeshFile = 2;        // INPUT_MESH_FILE: the format of the coil mesh file
  int meshUnit = 0;             // MESH_UNIT of the coil mesh file
  int domains = 1;              // the number of domain meshes of the run
  int divisionMethod = 0;       // how a whole mesh is divided: 0 not, 1 METIS, 2 blocks
  // The run's mesh-file conversion and deformation record that the coil mesh file is
  // read with (not owned; null: none).
  const MeshConversionRecord* meshConversion = nullptr;
  const VX_DeformationInput* deformedMesh = nullptr;
  bool regularization = false;  // REGULARIZATION not 0: current regularisation
  bool electric = false;        // an electrostatic analysis (no resistance blocks in files)
  bool displacement = false;    // DISPLACEMENT 1: sources follow a global motion
  bool staticAnalysis = false;  // a static analysis (conductors carry no eddy currents)
  bool transient = false;       // a transient eddy-current analysis
  double iccgConvergence = 0.0;  // ICCG_CONV of the run's solver
  int scaling = 0;               // the run's scaling switch
  int aSourceMethod = 0;         // A_SOURCE_METHOD: how coils give their source edge values
  bool regularizationDiagnostics = false;  // REGULARIZATION 2
  int farBoundaryCondition = 0;            // FAR_BOUNDARY_CONDITION (0: Bn = 0 there)
  double release = 0.0;                    // release number of the input data
  bool ac = false;                         // an AC analysis
  bool rotorStator = false;                // DISPLACEMENT 2: stator and rotor meshes
  const VX_AcFrequency* frequency = &no_ac_frequency;  // the FREQUENCY of an AC analysis
  bool calculateInductances = false;        // CALC_IND 1: coil inductances by J . A
  // The run's geometric tolerance (not owned); the SDEFCOIL regions keep it.
  const VX_GeometrySettings* geometry = nullptr;
  // The source scaling's factor, by which the load-vector pass multiplies every load
  // vector, resistance and inductance.
  double regionFactor = 1.0;
  // The potential settings' edge_only_option: 1 when the magnetic unknowns are edge
  // values only (no node potentials).
  int edgeOnlyOption = 0;
  // The run's settings that the card readers of the SOURCE block write (not owned; Read
  // clears them in its copy when it returns): the COIL blocks the coil settings, which
  // the coils keep to read; the CIRCUIT and NETWORK cards the source scaling; a SUFCUR
  // the potential settings, whose conductors carry node potentials.
  VX_CoilSettings* coil = nullptr;
  VX_SourceScaling* sourceScaling = nullptr;
  VX_PotentialSettings* potential = nullptr;
};

// The field sources of an analysis, in reading order (a source's index is its
// position), with the resistance and inductance matrices that couple them. Owns the
// sources and the matrices.
class VX_FieldSources : public VX_SourceFaces {
 public:
  VX_FieldSources();
  // Sources whose coil regularisations write their facets through facets (not owned).
  explicit VX_FieldSources(const VX_RegularizationFacets& facets);
  // The writer of the coil regularisations' facets; null: none.
  const VX_RegularizationFacets* RegularizationFacets() const { return regularizationFacets; }
  VX_FieldSources(const VX_FieldSources&) = delete;
  VX_FieldSources& operator=(const VX_FieldSources&) = delete;
  ~VX_FieldSources() override;

  // Reads the SOURCE block: lines up to the one whose first word is SOURCE are echoed
  // and skipped, then one source card per keyword up to END. Then every source is
  // initialised and, with a REFINE count, refined. An unknown keyword is a card error.
  void Read(VX_TextFile* input, const SourceAnalysis& settings);
  // The settings of the last Read, for the card readers (the settings they write only
  // while Read runs).
  SourceAnalysis readSettings;
  // Set by the COIL reader: the run has coils.
  bool coilsPresent = false;
  // Set by the CIRCUIT reader when a coil is a series of the circuit, and by the
  // NETWORK reader when an FEM element names a coil.
  bool coilInCircuit = false;
  // Appends the source (taking it; a plain source when null), gives it its index and
  // returns it.
  VX_FieldSource* Add(std::unique_ptr<VX_FieldSource> source);

  int Count() const { return static_cast<int>(sources.size()); }
  VX_FieldSource* Source(int i) const { return sources[static_cast<size_t>(i)].get(); }

  // Binds every source that takes one to its time function (TIME_ID 0: none, with a
  // warning in "check" that the source keeps its nominal excitation; an unknown id
  // stops the job), then the circuit's power supplies and the network's sources to
  // theirs.
  void BindTimeEvolutions();
  // Sets every amplitude for time t: 0 for a source in a circuit (the circuit gives
  // its current), else its Amplitude(t). With a network and no circuit, the network is
  // solved at t and every source of an FEM element takes the element's current as its
  // amplitude and circuit current.
  void SetTime(double t);
  // Whether a source drives the field just after time t: a source outside a circuit whose
  // time function is not 0 there, or a current-driven supply of the circuit whose current
  // is not 0 there, each judged by time_evolution_on_just_after (against the size of the
  // function's own terms over the run's times, its start and step times (s), so that one
  // function written two ways is judged alike).
  bool DriveJustAfter(double t, const std::vector<double>& runTimes) const;
  // The per-step source vectors of the coils' source potentials: made once before the
  // stored steps are read back (nothing without coils). Local.
  void MakeSourceVectors();
  // The coils' source vectors for the present amplitudes: zeroed, then every source's
  // UpdateSourceVector in order (a coil adds amplitude x its unit source values). Local.
  void UpdateSourceVectors();
  // Whether a current source region of the material has a conductivity (SIGMA), with
  // which the region's Joule heat is formed from its current density.
  bool HeatsMaterial(const VX_MagneticSolidProperty* material) const;
  // Asks the sources in order until one carries current at the point; J (A/m2) and
  // the heat density are then its values scaled by its amplitude and the amplitude
  // squared. False, with J and loss 0, when none does.
  bool CurrentDensity(const VX_SolidRef& element, double xi, double eta, double zeta, double* J,
                      double* loss) const;
  // The source table of "output", then with a circuit its "Power Sources" block. A
  // source that no circuit drives shows its amplitude in the current column; a coil
  // shows its voltage and flux linkage (every coil when CoilFluxLinkages(readSettings),
  // with the table of PrintCoilInductances after the sources).
  void Print(FILE* file) const;

  // The EPOTSUF surfaces read: charge surfaces (POT_OR_CHARGE 1) and potential
  // surfaces, each numbered from 1 in reading order.
  int chargeSurfaces = 0;
  int potentialSurfaces = 0;
  // The c x c matrix between the charge surfaces (c = chargeSurfaces), row by row: the
  // electrostatic block of the load-vector file. Zero until something fills it.
  std::vector<double> chargeMatrix;

  // Every source's AssignPotential, in order, over the own domain's mesh potentials
  // (null on a process without a domain), once the mesh set's unknowns are numbered.
  void AssignPotentials(VX_MeshPotentials* own);
  // Every source's TieCutSurface, in order, over the mesh and its numbered potentials.
  void TieCutSurfaces(VX_Mesh& mesh, VX_MeshPotentials& potentials);
  // The potential-index records of the sources (VX_FieldSource::WritePotentialIndex),
  // in order; reading checks each record's code and ID against the source and stops
  // the job naming the file when they differ.
  void WritePotentialIndices(VX_BinaryFile& file, VX_MeshPotentials* const* domainPotentials,
                             int numDomains) const;
  void ReadPotentialIndices(VX_BinaryFile& file, VX_MeshPotentials* const* domainPotentials,
                            int numDomains);

  // Makes every source's load vector over the own domain's potentials of the mesh set
  // (collective: the regional sources sum their losses over the processes, and with
  // regularization set every source makes its current regularisation first), and the
  // resistance (diagonal) and inductance matrices. With coils it first builds the
  // coils' source potentials (collective), which the mesh set's potentials must exist
  // for, and releases their regularisations at the end unless sources move (a moving
  // coil outside a circuit makes its load vector at every step instead, through
  // MakeMovingLoadVectors and those regularisations); with CALC_IND 1 the coils' J . A
  // inductances go into the inductance matrix and its table into "output"
  // (calculate_COIL_inductances), and with those or a coil in a circuit the coils then
  // correct the matrix (MakeCoilLoadVectors). Traces its steps in "check".
  void MakeLoadVectors(VX_MeshSet* meshSet, VX_MeshPotentials* own,
                       const SourceAnalysis& settings);

  // The load vectors of the sources that follow their motion, made anew at the
  // positions of the present motions (update_motions of time t first), each scaled by
  // REGION_FACTOR like those of MakeLoadVectors; each source keeps the load vector of its
  // position before as its previous one. Collective, as the coils' source systems are
  // solved for every such coil on every process.
  void MakeMovingLoadVectors(double t, VX_MeshPotentials* own, const SourceAnalysis& settings);
  // The field-source block of a stored step record of a run whose sources move: the
  // step values of every source that follows its motion, in source order. Read returns false when the record does
  // not hold them (a file of another model or cut short).
  void WriteStepValues(VX_BinaryFile& file) const;
  bool ReadStepValues(VX_BinaryFile& file);

  // Whether the run forms every coil's flux linkage (Wb) at its output steps: coils and
  // CALC_IND 1, which gives them their J . A inductances.
  bool CoilFluxLinkages(const SourceAnalysis& settings) const {
    return coilsPresent && settings.calculateInductances;
  }
  // Whether the source is one that an AC run solves for the phasor 1 at phase 0 (it has no
  // time function): at the time t of a phase it carries cos(omega t).
  bool SteadyAc(const VX_FieldSource& source) const {
    return readSettings.ac && (!source.timeEvolution || !source.timeEvolution->function);
  }
  // Whether the output steps form this source's flux linkage: a coil, when
  // CoilFluxLinkages(readSettings) holds, unless it follows the motion of a
  // DISPLACEMENT 1 run outside a circuit (its load vector is made anew at each step,
  // which the interface correction of the matrix does not follow) or a NETWORK drives
  // it (the network forms no flux linkage).
  bool FormsFluxLinkage(const VX_FieldSource& source) const {
    return source.typeCode == coil_source && source.circuit && CoilFluxLinkages(readSettings) &&
           !source.FollowsMotion(readSettings.displacement) && (circuit || !source.inCircuit);
  }
  // The flux linkage and voltage of every coil outside a circuit at time t, with the
  // amplitudes set for t and the step's accumulated solution (and, outside static runs,
  // its time derivative): flux = sum over the coils k of inductance(s, k) x amplitude of k
  // (their own fields linked by J . A, less what the interface carries) plus
  // LoadDot(solution) (the rest of the field: iron, magnets, the model's boundaries);
  // voltage = resistance x amplitude + sum over k of inductance(s, k) x the rate of k's
  // amplitude + LoadDot(derivative), the rule of a circuit's series. Stored in the coil's
  // circuit record with its amplitude as its current; only for the coils outside a
  // circuit that FormsFluxLinkage gives. A meshed conductor (ELMCUR, PHICOIL, SDEFCOIL)
  // outside a circuit, whose field the solution holds whole, gets flux = LoadDot(solution) and voltage = resistance x
  // amplitude + LoadDot(derivative), with or without CALC_IND. Collective.
  void SetCoilFluxLinkages(double t, const VX_DomainVectors<double>& solution,
                           const VX_DomainVectors<double>* derivative, VX_MeshPotentials* own,
                           const VX_StepDifference* steps);
  // The table "COIL inductances in the solved field" into file: per coil its flux
  // linkage over its current at the step (H), "no current" where the current is 0; a
  // line for every coil that FormsFluxLinkage gives. With
  // one coil carrying current this is its inductance with the model's iron; otherwise
  // each coil's flux linkage also holds the other coils' share. Print writes it after
  // the sources when CoilFluxLinkages(readSettings).
  void PrintCoilInductances(FILE* file) const;

  // The inductance correction of the coils: for each coil i the accumulated vector w_i
  // over the unknowns of the mesh-set potentials that holds, at the field unknowns of
  // every potential-interface edge, coil i's unit source value of that edge; then
  // inductance(i, j) -= L_j . w_i (global) for every coil j <= i of the same potential
  // number. MakeLoadVectors calls it when a coil is a series member of a circuit or
  // CoilFluxLinkages holds. Collective.
  void MakeCoilLoadVectors(VX_MeshSetPotentials* meshSetPotentials);

  // The load-vector file: written after MakeLoadVectors (unknowns is the number of
  // unknowns over all domains), read back into the same container by later phases or
  // runs. Reading stops the job when the file does not match the container's sources
  // and sizes.
  void WriteLoadVectors(VX_BinaryFile* file, int unknowns,
                        const SourceAnalysis& settings) const;
  void ReadLoadVectors(VX_BinaryFile* file, const SourceAnalysis& settings);

  // Whether the facet of the mesh bounds a source (an SDEFCOIL part's surface): the
  // division copies such facets into every part.
  bool IsSourceFace(const VX_Mesh& mesh, int facet) const override;
  // Whether the facet is the cut of a fixed-current surface: the division keeps the
  // solids around it in one part.
  bool IsCutFace(const VX_Mesh& mesh, int facet) const override;

  // Marks, once per run, the solid materials that a current source or a magnet covers
  // (through FindRegion), and lets the linear models of the magnets' materials take
  // the magnetisation off B.
  void MarkMaterials(VX_SolidProperties& materials);
  // The flags MarkMaterials gives the material: current_flag when a current source
  // covers it, magnetic_flag when a magnet does (before the first current source that
  // covers it), 0 otherwise. Marks nothing, so the input refusals can ask it before
  // the matrices are made.
  uint8_t SourceFlags(const VX_MagneticSolidProperty* material) const;
  // Stops the run when a magnetic material (a nonlinear model, or a permeability other
  // than mu0) lies in a reduced-potential region that holds a coil's potential number:
  // the coils load those regions with the vacuum reluctivity only, so their field there
  // would be wrong. Called before the matrices are made.
  void RefuseMagneticCoilRegions(const VX_SolidProperties& materials) const;

  // The circuit of the CIRCUIT card, or null; its load vectors and matrices are made
  // last in MakeLoadVectors and it has the last block of the load-vector file.
  VX_PartOwner<VX_Circuit, VX_SourceCircuit> circuit;

  std::unique_ptr<VX_DenseDiagonalMatrix<double>> resistance;   // N x N, ohm
  std::unique_ptr<VX_DenseSymmetricMatrix<double>> inductance;  // N x N, henry
  // The coils' source potentials, made by MakeLoadVectors when a coil was read.
  VX_PartOwner<VX_A_SourcePotentialsSet, VX_SharedSourcePotentials> sourcePotentials;
  // The lumped network of the NETWORK block, or null. Its FEM elements borrow sources
  // of this container.
  VX_PartOwner<VX_Network, VX_SourceNetwork> network;

 private:
  // The electrostatic block of the load-vector file: the c x c charge matrix (c =
  // chargeSurfaces) as c x c doubles, a zero one when none was made.
  void WriteChargeBlock(VX_BinaryFile* file) const;
  void ReadChargeBlock(VX_BinaryFile* file);
  // Whether a source of the kind is present and one source's `takes` holds for the face
  // material of the facet.
  bool AnySourceOfKindTakes(int kind, const VX_Mesh& mesh, int facet,
                            bool (VX_FieldSource::*takes)(int faceMaterialId) const) const;

  std::vector<std::unique_ptr<VX_FieldSource>> sources;
  bool materialsMarked = false;
  bool magnetizationInstalled = false;  // the magnets of this container feed the models
  // Writes the facets of the coil regularisations' REGULARIZATION 2 file; null: none.
  const VX_RegularizationFacets* regularizationFacets = nullptr;
};

// The matrix blocks of the load-vector file: a value count, then the values (an empty
// block for a null matrix). Reading checks the stored count against the matrix's size
// and the bytes left before it reads, and stops the job with the file's message.
void write_matrix_block(VX_BinaryFile* file, const VX_DenseMatrix<double>* matrix);
void read_matrix_block(VX_BinaryFile* file, VX_DenseMatrix<double>& matrix);

// The first source whose ID is n; none stops the job with "Field source data series_no %d
// is not found", followed by " (the ASKER): no source card has this SERIES_NO" when
// asker (the card field that gave n) is not empty.
VX_FieldSource* field_source_by_series(const VX_FieldSources& sources, int n,
                                       const std::string& asker = std::string());
