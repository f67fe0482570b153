#pragma once

#include <memory>

class VX_ASourcePotentials;
class VX_Analysis;
class VX_BinaryFile;
class VX_CoilFieldAccess;
class VX_FieldSources;
class VX_Mesh;
class VX_MeshPotentials;
class VX_MeshSet;
class VX_MeshSetPotentials;
class VX_SystemPotentials;
class VX_TextFile;
template <class T>
class VX_DomainVectors;
struct SourceAnalysis;
struct VX_AnalysisSettings;
struct VX_AnalysisType;
struct VX_MeshSettings;
struct VX_Settings;

// What the field sources take of the run's settings.
SourceAnalysis source_analysis(const VX_Settings& settings);

// Makes the analysis's (empty) field sources and reads the SOURCE block into them. An
// input that ends before the block (a run whose earlier blocks are skipped) leaves the
// container empty, with a note in "check".
void read_field_source_cards(VX_Analysis* analysis, VX_TextFile* input);
// Reads the time-function cards that follow the SOURCE block into the process's
// table, with the analysis's kind and the frequency and input release of run. An
// input that ends before these cards skips them with a note in "check". When functions
// of the outside circuit simulator were read, their tables are read from "PSIMout" at
// once. A mechanical system read in an analysis with motion sets run.mechanicalSystemInput.
void read_time_evolution_cards(VX_TextFile* input, VX_Settings& run);
// Reads the MOTION block with the release of run, the analysis's kind, the mesh count of
// mesh and whether a mechanical system was read; a deformation card block sets
// run.deformedMesh. A DISPLACEMENT 3 run that is not magnetostatic is refused once the
// block is read: the motional terms of a deforming region are not solved.
void read_motion_cards(VX_TextFile* input, const VX_MeshSettings& mesh, VX_Settings& run);
// Binds the analysis's field sources to their time functions.
void bind_field_source_time_evolutions(VX_Analysis* analysis);
// Whether the current analysis's field sources hold a network (NETWORK block).
bool field_source_network_exists();
// Builds the loop structure of the current analysis's network and prints it to
// "output"; a loop that does not close stops the job.
void make_field_source_network_structure();
// Marks, on the first call of the run, the materials of the current analysis that a
// current source or a magnet covers.
void mark_field_source_materials();
// Warns on the terminal, in "stderr" and in "check" for each coil whose potential
// number is a reduced-potential region of the model while REGULARIZATION is 0.
void warn_unregularized_coils(VX_Analysis* analysis);
// Makes the load vectors of the field sources (none: nothing) over the own domain's
// potentials of the mesh-set potentials (collective). The global potentials call it
// once while the system matrices are made.
void make_field_source_load_vectors(VX_FieldSources* sources, VX_MeshSetPotentials* potentials,
                                    const VX_Settings& settings);
// Ties the unknowns of the mesh potentials across the cut surfaces of the current
// analysis's field sources (nothing without sources).
void tie_field_source_cut_surfaces(VX_Mesh& mesh, VX_MeshPotentials& potentials);
// The sources' own unknowns: the circuit unknowns of an AC or transient run (their
// profiles and put/get lists, shared with the circuit), or null.
std::unique_ptr<VX_SystemPotentials> field_source_unknowns(VX_FieldSources* sources);
// The edge potentials of the coils' source potentials on the potential interfaces;
// nothing without coils.
void print_field_source_interface_potentials(VX_FieldSources* sources, VX_TextFile* file);
// Writes the run file "load_vector" of the current analysis's field sources, with the
// number of unknowns over all domains, and reads it back.
void write_field_source_load_vectors(int unknowns, const VX_Settings& settings);
void read_field_source_load_vectors(const VX_Settings& settings);
// Sets the amplitudes of the current analysis's field sources for time t and updates
// their source vectors (no field sources: nothing). With a circuit, its currents,
// voltages and flux linkages at t from the analysis's solution (collective); type is the
// run's analysis kind.
void set_field_source_time(double t, const VX_AnalysisType& type);
// One stored step of a transient run read back, in order from the zero start (start:
// that record): the circuit's loop rates of the step (VX_Circuit::TakeStoredStep) with
// the analysis's THETA_NETWOEK. Nothing without a circuit. Collective.
void take_stored_circuit_step(double t, bool start, const VX_DomainVectors<double>& solution);
// The start of the solution: the load-vector file read back into the current
// analysis's sources; then, unless the formulation has total/reduced regions (POTENTIAL
// 1 or 3), with a coil that no circuit drives (in a DISPLACEMENT 1 run: with any coil)
// the coils' regularisation equations once more (not with POTENTIAL 4). Collective.
void prepare_field_sources(VX_MeshSet* meshSet, const VX_Settings& settings);
// A step of a DISPLACEMENT 1 run: the motions set to time t, then the load vectors of
// the coils that follow them made at their positions of t (nothing in other runs).
// Collective.
void move_field_sources(double t, const VX_Settings& settings);
// The field-source block of a stored step record in a DISPLACEMENT 1 run (nothing in
// other runs): the step's unit source values of the moving coils, written with the
// step and read back before its results. Reading returns false when the record does
// not hold them. Local. type is the run's analysis kind.
void write_step_field_sources(VX_BinaryFile* file, const VX_AnalysisType& type);
bool read_step_field_sources(VX_BinaryFile* file, const VX_AnalysisType& type);
// Moving coils where the analysis gives their motion no meaning stop the run at the end
// of the input, with the reason: an AC run (its phasors hold one position), a coil in a
// circuit (its inductances and source values are made once, at rest).
void refuse_unprovided_moving_coils(const VX_Analysis* analysis);
// A PHICOIL whose input face the meshes do not hold (no facet of its S_MAT_ID_IN, or
// gap facets only, on every process) stops the run on every process, once the meshes
// are read and before any matrix. Collective.
void refuse_phicoils_without_input_face(const VX_Analysis* analysis, const VX_MeshSet& meshSet);
// What the sources need before stored steps are read back: the coils' per-step source
// vectors. Local.
void prepare_output_sources(VX_MeshSet* meshSet);
// The coils' source potentials of the current analysis (null without coils): the source
// set of the post-processing's potential field. Not owned.
VX_ASourcePotentials* run_coil_source_potentials();
void delete_field_sources(VX_FieldSources* sources);
// The coils of the current analysis as the flux-density results reach them (a count of
// 0 while there are none), which move with the motions in a DISPLACEMENT 1 run (by
// type, the run's analysis kind, borrowed for the object's life); the run owns it.
std::unique_ptr<VX_CoilFieldAccess> new_run_coil_field_access(const VX_AnalysisType& type);
