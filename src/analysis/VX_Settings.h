#pragma once

#include <string>

#include "analysis/VX_AnalysisSettings.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Geometry.h"
#include "boundary/infinite/VX_FarBoundary.h"
#include "element/type/VX_ElementSettings.h"
#include "io/VX_PostFileOut.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/io/VX_NoryxMeshReader.h"
#include "mesh/io/convert/VX_MeshConversion.h"
#include "potential/VX_MeshPotentials.h"
#include "source/coil/VX_COIL_Element.h"
#include "source/core/VX_FieldSources.h"

// Where the input ended before a card block that its reader then takes as empty: the
// material block and the SOURCE block, which an input with every phase off may leave
// out, and the time functions, which only inputs whose sources ask for none may leave
// out. A run that needs the block stops with `stop` once the input is read.
struct VX_InputEnd {
  enum class Need {
    none,         // the input held every block, or the missing one is not needed
    anyPhase,     // needed by a run with any phase on (the meshes take the materials)
    matrices,     // needed by a run that makes its system matrices (the loads)
    always,       // asked for by a card that was read (a source's TIME_ID)
  };
  Need need = Need::none;
  std::string stop;  // "input is insufficient." with the file, its last line and the card
};

// The settings of one run: every value the input cards set, each in the sub-record of the
// layer that reads it. The run (analysis/wiring) owns the one record and hands the
// analysis a pointer to it; the card readers write it, and each lower layer is handed
// `const` of its own sub-record by the object that builds it.
struct VX_Settings {
  // The analysis layer's: head-card phase switches, formulation, solver and output cards.
  VX_AnalysisSettings analysis;
  // The fourth head card: the kind of analysis (static, AC, transient, motion, ...), which
  // nearly every layer reads.
  VX_AnalysisType analysisType;
  // The mesh library's: mesh files, division, refinement, node order, the mesh report and
  // what the material block tells the meshes.
  VX_MeshSettings mesh;
  VX_PotentialSettings potential;
  VX_BoundarySettings boundary;
  VX_CoilSettings coil;
  VX_SourceScaling sourceScaling;
  // DISTANCE_JUDGE of the boundary cards, the tolerance of every point comparison.
  VX_GeometrySettings geometry;
  // The element-order card's edge order and metric, read by the element types and metrics.
  VX_ElementSettings element;
  // Set when a mechanical system is read in an analysis with motion: its positions come
  // from the run file "motion".
  bool mechanicalSystemInput = false;
  // The mesh-file conversion that INPUT_MESH_FILE and MESH_UNIT choose, and the
  // deformation record as far as mesh input is concerned (set by the deformation card).
  MeshConversionRecord meshConversion;
  VX_DeformationInput deformedMesh;
  // The post-file card: result-file type, precision and what is written.
  PostFileOut postFileOut = {};
  // The first card block that the input ended before, if any.
  VX_InputEnd inputEnd;
};
