#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "basic/VX_3dVector.h"
#include "basic/VX_OwnedArray.h"

struct MeshConversionRecord;
class VX_FieldSources;
class VX_MeshSet;
struct VX_MeshSettings;
class VX_PostField;
class VX_TextFile;

// The points at which the flux density is reported, the materials whose currents and
// the coil series whose fields make it: the B-integration card, read with the analysis
// input and kept to the end of the run.
struct VX_BIntegrationPoints {
  int count = 0;            // NO_POINTS, or the node count of "B_integ_mesh"
  int materialCount = 0;    // NO_MAT_IDS
  int coilSeriesCount = 0;  // NO_COIL_SERIES
  VX_OwnedArray<double> points{"B_integration_points.points"};  // x, y, z per point, m
  VX_OwnedArray<int> materialIds{"B_integration_points.mat_ids"};
  VX_OwnedArray<int> coilSeries{"B_integration_points.coil_series"};
  int integOpt = 0;  // INTEG_OPT: 1 integrates the volumes with one point per direction
  // The node ids of "B_integ_mesh"; empty for listed points.
  VX_OwnedArray<int> pointNumbers{"B_integration.point_nos"};
  int meshInput = 0;  // MESH_INPUT: 1 takes the points from "B_integ_mesh"

  bool ListsMaterial(int id) const;
  bool ListsSeries(int id) const;
};

// The run's B-integration card; null until it is read.
extern std::unique_ptr<VX_BIntegrationPoints> B_integration_points;

// Reads the SYMMETRY card, then the B-integration card block into B_integration_points.
// A negative count, NO_MAT_IDS + NO_COIL_SERIES below 1, INTEG_OPT or MESH_INPUT other
// than 0 or 1, or a MAT_ID or COIL_SERIES below 1 is a card error.
void read_B_integration_points(VX_TextFile* input);
// Takes the points of B_integration_points from the nodes of the mesh file
// "B_integ_mesh" (converted first by conversion unless INPUT_MESH_FILE of settings is 2,
// read in the mesh unit of settings): coordinates and node ids in node order.
void read_B_integration_mesh(const VX_MeshSettings& settings,
                             const MeshConversionRecord& conversion);

// Stops the job when a material listed on the card is magnetic (by its model, or as the
// region of a magnet of sources, which may be null): its magnetisation is not part of
// the Biot-Savart sum. Decided from the input alone, the same on every process.
void refuse_magnetic_B_integration_materials(const VX_FieldSources* sources);

// The current-carrying volume of the listed materials as point sources of the law of
// Biot and Savart: per integration point of every current-carrying solid (and thin-
// conductor facet of a transient or AC run) of every process, and per symmetry image
// of it, its position X (m) and 1e-7 w det J (w det K a for a facet) in A m, in flat
// arrays: the processes' points in rank order, each process's in element order, images
// innermost. Every process holds the same arrays, so every process sums the same terms
// in the same order.
class VX_BSourcePoints {
 public:
  // Collective: gathers the sources of the step from the bound solution and the
  // sources (null: none), integrating with the current rules.
  void Build(const VX_PostField& field, const VX_FieldSources* sources);
  // Adds at each of the n points (x, y, z each) the flux density (T) of the sources to B
  // (three doubles per point). Points on a source point get nothing from it.
  void AddFieldAt(int n, const double* points, double* B) const;
  void Clear();
  int Count() const { return static_cast<int>(x.size()); }
  // Appends one source point: its position and the factor 1e-7 w det J.
  void Append(const double* X, const double* C);

 private:
  std::vector<double> x, y, z, cx, cy, cz;
};

// What B at points reads in a step: the sources whose coils are summed (not owned) and
// the volume sources gathered for the step.
struct VX_PointFluxDensity {
  const VX_FieldSources* sources = nullptr;
  VX_BSourcePoints volume;
};
extern VX_PointFluxDensity point_flux_density;

// Collective: binds the sources and gathers the volume sources of the listed materials
// for the step (with one point per element direction when INTEG_OPT is 1, by the rules
// of the GEOMETRY kind geometryKind).
void prepare_B_at_points(const VX_PostField& field, const VX_FieldSources* sources,
                         int geometryKind);

// Adds the volume and facet contributions of the listed materials at the n points to
// B (after setting it to zero), from the sources that prepare_B_at_points gathered.
void B_by_v_element_integration(int n, const double* points, double* B, const VX_MeshSet* meshSet);

// The flux density (T) at the points of B_integration_points into B (three doubles per
// point, set to zero by the caller): the volume part when the model has a geometry
// record, then amplitude times the field of every listed coil series; prints the table
// into output (when not null) unless MESH_INPUT is 1. The precision is the print
// switch B_INTEG minus 1 (0 to 2).
void B_integration(double* B, const VX_MeshSet* meshSet, FILE* output, int precision);

// The listed coils' fields at their amplitudes plus the volume part at one point.
VX_3dVector B_at_a_point(const VX_3dPoint& point, const VX_MeshSet* meshSet);

// The table "B by v_element integration (T)" of the points of B_integration_points.
void print_B_by_v_element_integration(FILE* output, const double* B, int precision);

// The node result block of "B_integ" for the step: Bx, By, Bz, |B| under the point
// numbers, through the run's post-file type.
void write_B_integ_file(FILE* file, int step, double time, const double* B);
