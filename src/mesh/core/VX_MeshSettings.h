#pragma once

#include <string>
#include <vector>

// One field of a card as its reader took it, for a comparison with the same card of
// another run.
struct VX_CardField {
  std::string title;    // the card's title as one line
  std::string name;     // the field's name: its title column, else "field N" or "word N"
  std::string value;    // its value as read, comparable ("0.5" for 0.50 and 5e-1)
  std::string written;  // the field as the input writes it
};

// The first card field (in the order read) that differs between this run's fields and
// those another run read, in words ("NAME of card "TITLE" is X in this run and was Y in
// OTHER_RUN", or what each run reads where one reads a card the other does not); ""
// when they agree. Fields compare by value: a field written otherwise is no change.
std::string changed_card_field(const std::vector<VX_CardField>& here,
                               const std::vector<VX_CardField>& there, const std::string& otherRun);

// The mesh settings of the run (the member `mesh` of the run's settings): what the input
// cards say about the meshes, filled once while the input is read (mostly from the
// INPUT_MESH_FILE card) and read by the mesh loading, the pre-processing and the mesh
// report, which are handed it by whoever builds them. The field comments name the card
// value each field holds. A plain record: a test fills one of its own.
// The most REFINE passes: each splits a solid into 8, and 8^11 solids made of one would be
// more than the element ids the program numbers.
constexpr int max_refine_passes = 10;

struct VX_MeshSettings {
  // INPUT_MESH_FILE: 0 no mesh file (box division), 2 the native file, any other value
  // a foreign format to convert first.
  int inputMeshFile = 2;
  // The GEOMETRY kind: 0 three-dimensional mesh files, any other value two-dimensional
  // files to translate first.
  int geometryKind = 0;
  // MESH_UNIT of the mesh files: 0 metres, 1 millimetres, 2 micrometres. The
  // two-dimensional translation sets it to 0, as the file it writes is in metres.
  int meshUnit = 0;
  // NO_MESH: the number of meshes of the mesh set (0 in a meshless run); the stator and
  // rotor split of a DISPLACEMENT 2 run may change it before the mesh set is made.
  int noMeshes = 0;
  // Where NO_MESH stands, for the cards that must agree with it: "NO_MESH 2, Line 37 of
  // file input, card \"...\": 0 0 2 0 0 0 0 0 0".
  std::string noMeshesPlace;
  bool meshless = false;              // MESHLESS not 0
  int divisionMethod = 0;             // 0 none, 1 METIS, 2 blocks
  int blockDivisions[3] = {1, 1, 1};  // NX, NY, NZ of the division into blocks
  // MESH_NX, MESH_NY, MESH_NZ and DIVIDE of the box division card (box meshes): how the
  // box is cut into the domains' blocks.
  int boxBlocks[4] = {1, 1, 1, 0};
  int noStatorMeshes = 0;             // the number of stator domains
  int noRotorMeshes = 0;              // the number of rotor domains
  int refineLevel = 0;                // REFINE: uniform refinement passes
  // Where REFINE stands: "REFINE 4, Line 12 of file input, card ...", for the stop on a
  // refinement that the mesh read cannot take.
  std::string refinePlace;
  int nodeOrder = 1;                  // NODE_ORDER of the element-order card (1 or 2)
  // METRIC_MOD of the element-order card is 1: the refinement and the second-order
  // conversion place their new nodes in the curved cells of the modified cylindrical map.
  bool curvedCells = false;
  bool quadTri = false;               // QUAD_TRI: the set-up writes "conformal_edges"
  // POTENTIAL 1 or 3 of the formulation card: the total potential everywhere, so no
  // solid is flagged as an interface solid.
  bool totalReducedOption = false;
  // The MESH value of the print card: 0 prints only the summary of the mesh report.
  int printMesh = 0;
  // The largest MAT_ID among the solid materials (0 without any), set when the material
  // block is read.
  int solidMaterialMaxId = 0;
  // EXTEND_TOTAL of the material block: the total-potential region grows by one layer.
  bool extendTotal = false;
  // A gap surface material was read: the surface-facet set-up runs the gap processing.
  bool gapSurfaces = false;
  // The fields of the cards that the pre-processing turns into the meshes as they stand
  // (the mesh-file card, the geometry, boundary and box division cards; see
  // mesh_card_fields), in the order read, then the hashes of the mesh files this process
  // reads and the layer file (add_mesh_input_fields). "mesh_data" keeps them, and a run that reads
  // the file without the pre-processing stops when its own differ.
  std::vector<VX_CardField> meshCards;
};
