/*
 * Runs the solver executable on deliberately unsuitable inputs and checks how it answers. The
 * helpers at the top build those inputs as text: each starts from a working set of cards and swaps
 * exact card lines, so a change in the base text breaks the helpers that search for it. One test
 * walks a table of refusals, writes each case into its own run directory, starts the program and
 * looks for exit code 1, the full message and the absence of matrix and solution files. The other
 * converts small foreign meshes and looks for a warning in "check" while the conversion still
 * yields a mesh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "box_meshes.h"
#include "moving_coil_inputs.h"
#include "support/StatorRotorModel.h"
#include "support/TestSupport.h"

// The executable refuses what it cannot do with a message that says why, and warns of
// what it leaves out of a foreign mesh.
namespace {

using vxtest::example;
using vxtest::example_with;
using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;


// The analysis-kind line with its fourth number set, which makes the run transient. It takes the
// place of the magnetostatic line "1 0 0 0 0 0 0 0". The newlines at both ends make search and
// replacement work on a whole line, so the same digits inside a longer line are not hit.
const char* const transient_kind = "\n0 0 0 1 0 0 0 0\n";

// The example's cards with its mesh from the foreign file of INPUT_MESH_FILE `code`, and
// only the pre-processing switched on: the conversion runs, nothing is solved.
std::string foreign_mesh_preprocessing(int code) {
  std::string input = example();
  // The first number of this line is INPUT_MESH_FILE, so code 3 gives "3 0 1 0 0 0 0 0 0". The
  // third number, the domain count, stays 1.
  replace_once(input, "\n0 0 1 0 0 0 0 0 0\n", "\n" + std::to_string(code) + " 0 1 0 0 0 0 0 0\n");
  // The cards from ELEMENT_TYPE up to NO_MAT_IDS describe the example's own box mesh and have no
  // place beside a mesh file. The NO_MAT_IDS header itself must stay, since the material cards
  // follow it.
  const size_t from = input.find("* ELEMENT_TYPE");
  const size_t to = input.find("* NO_MAT_IDS");
  // erase takes a start and a length, hence the difference. If the first header were not found,
  // from would be npos and erase would throw std::out_of_range instead of passing on a damaged
  // input.
  input.erase(from, to - from);
  // Only the second of the two switches is cleared here, and all post-processing switches below,
  // so the run ends after the mesh has been converted.
  replace_once(input, "MAKE_SYSTEM_MATRICES *\n1 1\n", "MAKE_SYSTEM_MATRICES *\n1 0\n");
  replace_once(input, "POST_PROCESSING *\n1 1 0\n", "POST_PROCESSING *\n0 0 0\n");
  return input;
}

// One tetrahedron of material 1, given with its six mid-side grid points: two on the
// CTETRA line, four on its continuation.
const char* const ten_node_tetrahedron =
    "BEGIN BULK\n"
    "GRID           1             0.0     0.0     0.0\n"
    "GRID           2             0.1     0.0     0.0\n"
    "GRID           3             0.0     0.1     0.0\n"
    "GRID           4             0.0     0.0     0.1\n"
    "GRID           5            0.05     0.0     0.0\n"
    "GRID           6            0.05    0.05     0.0\n"
    "GRID           7             0.0    0.05     0.0\n"
    "GRID           8             0.0     0.0    0.05\n"
    "GRID           9            0.05     0.0    0.05\n"
    "GRID          10             0.0    0.05    0.05\n"
    "CTETRA         1       1       1       2       3       4       5       6+T1\n"
    "+T1            7       8       9      10\n"
    "ENDDATA\n";

// The example's magnet cube on a native mesh of 5 x 5 x 5 hexahedra with a gap facet
// (surface material 5, TYPE 2) between two air cells of a corner (gap_model_mesh).
std::string gap_model_cards() {
  // Four edits that depend on each other: the mesh comes from a file (INPUT_MESH_FILE 2), the box
  // cards go, the count line "2 0 0" becomes "2 0 1" to announce one surface material, and its
  // card is added behind that of material 2. The count and the card must change together. The
  // functions below search for text as it stands after these edits.
  std::string input = example();
  replace_once(input, "\n0 0 1 0 0 0 0 0 0\n", "\n2 0 1 0 0 0 0 0 0\n");
  const size_t from = input.find("* ELEMENT_TYPE");
  input.erase(from, input.find("* NO_MAT_IDS") - from);
  // The following header is part of the search text because a line as short as "2 0 0" does not
  // identify itself.
  replace_once(input, "\n2 0 0\n* MAT_ID", "\n2 0 1\n* MAT_ID");
  replace_once(input, "2 0 0 0.0 1.0 1.0 0 0\n", "2 0 0 0.0 1.0 1.0 0 0\n5 2 0.0 1.0 0.001 0\n");
  return input;
}

// The gap model with the nodal forces on the magnet asked for in "output".
std::string gap_model_input() {
  return vxtest::replaced(gap_model_cards(), "IRON_LOSS *\n0 0 1 0\n",
                          "IRON_LOSS *\n0 2 0 0\n1\n1\n1\n");
}

// The gap model's cube as a potential-driven coil of 1 A fed at the face material
// inFace, on the given number of processes (METIS parts).
std::string phicoil_gap_model(int inFace, int processes) {
  // The coil takes the place of the whole magnet card, header and value line included. In
  // gap_model_mesh the added facet carries material 5, a gap element, so inFace 5 finds a facet
  // that cannot feed the current, while inFace 22 finds none at all: two different refusals from
  // one model.
  std::string input = vxtest::replaced(
      gap_model_cards(), "MAGNET 1 1 1 0\n* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0 1.0\n",
      "PHICOIL 1 1 0\n1 " + std::to_string(inFace) + " 1.0 5.8e7\n");
  // The searched line starts with 2 because gap_model_cards has already set the mesh file code.
  // For two processes it becomes "2 0 2 0 1 0 0 0 0": two domains in the third number, METIS 1 in
  // the fifth. One process keeps the line as it is.
  if (processes > 1) {
    replace_once(input, "\n2 0 1 0 0 0 0 0 0\n",
                 "\n2 0 " + std::to_string(processes) + " 0 1 0 0 0 0\n");
  }
  return input;
}

// Six coordinates per axis give five cells, with centres at -0.03, -0.015, 0, 0.015 and 0.03. A
// point belongs to material 1 when its largest absolute coordinate is below 0.01, which among
// these centres holds for the middle cell alone. The facet is put before the last "-1" line so
// that it falls inside the final block. Its nodes follow from 36 nodes per layer: 37 is the first
// of the second layer, 38 its neighbour in x, 43 its neighbour in y (37 + 6), and 37, 38, 44, 43
// go round the face.
std::string gap_model_mesh() {
  const std::vector<double> x = {-0.04, -0.02, -0.01, 0.01, 0.02, 0.04};
  std::string mesh = vxtest::box_mesh(x, x, x, [](double px, double py, double pz) {
    return std::max({std::abs(px), std::abs(py), std::abs(pz)}) < 0.01 ? 1 : 2;
  });
  // The face z = -0.02 of the corner cell at x = y = z = -0.04 (6 x 6 nodes per layer).
  mesh.insert(mesh.rfind("      -1\n"), "900001 204 5 37 38 44 43\n");
  return mesh;
}

// The moving loop over the iron cube (DISPLACEMENT 1) in an AC run: phasor time
// functions at 50 Hz, the motion's function a sine of its period.
std::string moving_coil_ac_input() {
  // Each replacement turns one static card into its AC form, and DISPLACEMENT 1 in the fifth
  // number of the kind line is kept. The coil must still be a moving one, or the refusal expected
  // from this input would not arise.
  std::string input = vxtest::loop_over_iron(1, 0.0, true);
  replace_once(input, "\n1 0 0 0 1 0 0 0\n", "\n0 0 1 0 1 0 0 0\n");
  replace_once(input, "\n3 0.0 1.0 1 0 0 0 0\n", "\n50 0 0 0\n");
  replace_once(input, "\n1 3 1 3 0 1\n", "\n0 0 30\n");
  // The period 0.02 s is 1 / 50 Hz, the frequency set above; the two must be changed together.
  replace_once(input, "\n1 0\n* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n1.0 0 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n",
               "\n1 2\n1.0 0.02 0\n");
  // The amplitude 0.01 moves from C1, a term linear in time, to C3, the sine, with TCYCLE 0.02.
  // The case on TCYCLE 0 searches for exactly this new text, so an edit here needs the same edit
  // there.
  replace_once(input, "\n0 0.01 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n",
               "\n0 0 0 0.01 0 0 0\n* TEXP * TCYCLE *\n0 0.02\n");
  return input;
}

// The example with a fixed-current surface in place of its magnet.
std::string sufcur_example() {
  return vxtest::replaced(example(),
                          "MAGNET 1 1 1 0\n* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0 1.0\n",
                          "SUFCUR 1 1 5 0 0\n");
}

// The cards of the stator/rotor run (two processes, the stator's and the rotor's sector
// of three cells in the angle) and its two meshes.
std::vector<std::pair<const char*, std::string>> stator_rotor_meshes(
    const vxtest::StatorRotorRun& run) {
  // The file names are fixed: the stator goes into "pre_geom", the rotor (flag true) into
  // "rotor_mesh". The run passed in should be the one the cards are made from, so that meshes and
  // cards agree.
  return {{"pre_geom", vxtest::sector_mesh(run, false)},
          {"rotor_mesh", vxtest::sector_mesh(run, true)}};
}

// The same with the stator's hexahedra cut into tetrahedra.
std::vector<std::pair<const char*, std::string>> tetrahedral_stator_meshes(
    const vxtest::StatorRotorRun& run) {
  // Only the fixed side is cut. The rotor keeps its hexahedra, so the cases that use this differ
  // from the hexahedral ones in the stator alone.
  return {{"pre_geom", vxtest::hexahedra_as_tetrahedra(vxtest::sector_mesh(run, false))},
          {"rotor_mesh", vxtest::sector_mesh(run, true)}};
}

vxtest::StatorRotorRun transient_stator_rotor() {
  vxtest::StatorRotorRun run;
  run.transient = true;
  run.dt = 1e-3;
  run.angle = 5000.0;
  return run;
}

// The slide division of 15 degrees halves the stator's cells of 30; the rotor turns by
// 10 degrees, off their common grid.
vxtest::StatorRotorRun finely_divided_slide() {
  // The period is 90 degrees, so DIVISION 6 gives 15 degrees, against three stator cells of 30.
  // Fields not set here keep their defaults.
  vxtest::StatorRotorRun run;
  run.division = 6;
  run.angle = 10.0;
  return run;
}

// The same in one layer between the Bn = 0 planes z = 0 and z = 20 mm, which fix every
// edge along the rings: the stator's cells are the gaps between its edges across them.
vxtest::StatorRotorRun finely_divided_layer() {
  // Built on the slide above so that division and angle stay the same, which lets both share one
  // expected message.
  vxtest::StatorRotorRun run = finely_divided_slide();
  run.layers = 1;
  return run;
}

// Of the three zero lines after 1.0e-6 the first is a count. It becomes 2 and is followed by one
// line per plane: the normal (0, 0, 1) and the distance along it, 0 and 0.02 m. The other two
// zeros are written back unchanged.
std::string between_bn0_planes(const std::string& input) {
  return vxtest::replaced(input, "\n1.0e-6\n0\n0\n0\n", "\n1.0e-6\n2\n0 0 1 0\n0 0 1 0.02\n0\n0\n");
}

// Shared by four cases, so the figures must come out the same for hexahedra and tetrahedra, with
// and without the planes. The cell ends at multiples of 30 degrees are also multiples of 15, hence
// "up to 0 of a division off"; a cell is (30 - 15) / 15 = 1 division too long, hence "up to 1".
const std::string finely_divided_refusal =
    "**** DIVISION 6 of the sliding surface (CYCLIC card) is finer than the cells of the fixed "
    "mesh along it: 3 cells over the period of 90 degrees, from 30 to 30 degrees long; a cell "
    "end lies up to 0 of a division off the multiples of 15 degrees and a cell differs up to 1 "
    "of a division from one division. DIVISION must be the number of the fixed mesh's cells "
    "along the sliding surface, and these cells must be equal, each end at a multiple of the "
    "period / DIVISION counted from the x axis (angle 0), to 1e-6 of a cell or "
    "DISTANCE_JUDGE: with other cells the meshes do not couple as meshed. Job stops. ****\n";

// Common beginning of two messages. It has no line end, because each case appends its own advice:
// CYCLIC 0 is offered for an ordinary model and ruled out for a sliding one.
const std::string full_turn =
    " CYCLIC 2 with ANGLE(deg) 360: a full turn has no periodic faces, every node would be its "
    "own image; model a sector (e.g. the half model with the antiperiodic condition of 180 "
    "degrees: CYCLIC 2, SYMMETRICITY 1, ANGLE(deg) 180)";

// One row of the table. The input is a function, so its text is built inside the loop, under the
// trace that names the case, whereas the files are built together with the table. The process
// count stands last with a default, so rows for one process can leave it out.
struct Refusal {
  const char* name;
  std::function<std::string()> input;
  std::vector<std::pair<const char*, std::string>> files;  // further files of the run
  std::string message;                                     // in "stderr" and on the terminal
  int processes = 1;
};

// Each refusal stops the run with code 1 and its reason, written once to "stderr" and
// to the terminal, before the matrix phase: nothing of it in "check", no matrix or
// solution file.
TEST(RefusalRun, EachRefusalSaysWhyOnTheTerminalAndInStderr) {
  // The messages are compared as literal text, spaces and line breaks included, so a reworded
  // message in the program needs the same change here. Each input should break the one rule its
  // row is about; where a row sets further cards, they keep an earlier refusal from answering
  // first or switch on the feature in question.
  const std::vector<Refusal> refusals = {
      {"POST_DATA_FILE 3",
       [] { return vxtest::replaced(example(), "\n2 1 1 0 0 0 0 0 0\n", "\n3 1 1 0 0 0 0 0 0\n"); },
       {},
       "Error in card No.15 in file input\n Line 35 of file input, card \"* POST_DATA_FILE * "
       "ELEM_OUT * NODE_OUT *NUMBER_OUTPUT_MATS * AVERAGE * WIDE * SUF_OPTION * POST_COORDINATE * "
       "COIL_OPTION *\": 3 1 1 0 0 0 0 0 0\n POST_DATA_FILE 3: the NASTRAN post-file type writes "
       "meshes only, no results (POST_DATA_FILE 8, from release 6.0 on, writes the mesh as "
       "NASTRAN bulk data and the results as HyperView ASCII)\n Job stops.\n"},
      {"POST_DATA_FILE 7",
       [] { return vxtest::replaced(example(), "\n2 1 1 0 0 0 0 0 0\n", "\n7 1 1 0 0 0 0 0 0\n"); },
       {},
       " POST_DATA_FILE 7: the ABAQUS post-file type writes meshes only, no results; choose a "
       "result format (1, 2, 4, 5, 6, 8, 11 or 15)\n Job stops.\n"},
      {"NASTRAN coordinate system",
       [] { return foreign_mesh_preprocessing(3); },
       {{"pre_geom.nas",
         "BEGIN BULK\n"
         "CORD2R         1               0.0     0.0     0.0     0.0     0.0     1.0\n"
         "+       1.0     0.0     0.0\n"
         "GRID           1       1       0.0     0.0     0.0\n"
         "ENDDATA\n"}},
       "Error in line 2 of mesh file pre_geom.nas: the coordinate system card CORD2R is not "
       "read, and the grid points given in its system would stand elsewhere.\n Job stops.\n"},
      {"AC with TEMP_DEPEND",
       [] { return vxtest::replaced(example(), "\n1 0 0 0 0 0 0 0\n", "\n0 0 1 0 0 0 1 0\n"); },
       {},
       "**** An AC analysis cannot have temperature-dependent materials (TEMP_DEPEND 1). Job "
       "stops. ****\n"},
      {"DISPLACEMENT 3 in a transient run",
       [] {
         // DISPLACEMENT is the fifth number of the kind line, here 3 beside the transient switch.
         // The motion cards are appended at the very end of the example's text.
         return vxtest::replaced(example(), "\n1 0 0 0 0 0 0 0\n", "\n0 0 0 1 3 0 0 0\n") +
                "* MOTION * NO_MOTIONS *\nMOTION 1\n1 1 0 0 0 0\n* GLOBAL_MOTION_ID *\n1\n"
                "0 1 1 1 0 0\n1\n2\n";
       },
       {},
       "**** DISPLACEMENT 3 (mesh deformation) is solved in magnetostatic runs only: this "
       "program does not solve the motional terms (the eddy currents) of a deforming region, "
       "which an AC, transient or electrostatic run would need. Deform the mesh in a "
       "magnetostatic run (STATIC 1), or move rigid parts with DISPLACEMENT 1 or 2. Job stops. "
       "****\n"},
      {"moving coil in an AC run",
       moving_coil_ac_input,
       {},
       "**** COIL SERIES_NO 5 cannot move (DISPLACEMENT 1): an AC analysis solves for phasors, "
       "which hold the coil at one position. Job stops. ****\n"},
      {"moving coil in a circuit",
       [] {
         // The circuit has to stand inside the source section, so it is inserted in front of the
         // end marker, which is written back after it.
         return vxtest::replaced(vxtest::loop_over_iron(1, 0.0, true), "*END of SOURCE *\n",
                                 "CIRCUIT\n1 1 0 2 2 1\n5\n1 0 1 0.0\nEND\n*END of SOURCE *\n");
       },
       {},
       "**** COIL SERIES_NO 5 cannot move (DISPLACEMENT 1): the circuit takes the coil's "
       "inductances and source values once, at its rest position. Job stops. ****\n"},
      {"SUFCUR in a magnetostatic run",
       sufcur_example,
       {},
       " SUFCUR: a fixed-current surface drives its current through the voltage across its "
       "cut, which only AC and transient analyses solve\n Job stops.\n"},
      {"SUFCUR on two domains of the box division",
       [] {
         // Made transient first: in a magnetostatic run SUFCUR is refused for another reason, as
         // the row before shows, and the division would not be what stops the run.
         std::string input =
             vxtest::replaced(sufcur_example(), "\n1 0 0 0 0 0 0 0\n", "\n0 0 0 1 0 0 0 0\n");
         // Edits the input in place. The 2 domains must match the process count at the end of this
         // row.
         vxtest::divide_example_box(input, 2);
         return input;
       },
       {},
       " SUFCUR: the cut of a fixed-current surface must lie in one domain, which only the "
       "division of a whole mesh keeps; divide the mesh with METIS 1 or 2 or run it on one "
       "domain\n Job stops.\n",
       2},
      {"PHICOIL whose input face has no facet",
       [] { return phicoil_gap_model(22, 1); },
       {{"pre_geom", gap_model_mesh()}},
       "**** PHICOIL SERIES_NO 1 (MAT_ID 1) has no input face: no facet of the meshes carries "
       "its S_MAT_ID_IN 22. Job stops. ****\n"},
      {"PHICOIL whose input face has gap facets only",
       [] { return phicoil_gap_model(5, 1); },
       {{"pre_geom", gap_model_mesh()}},
       "**** PHICOIL SERIES_NO 1 (MAT_ID 1) has no input face: the facets of its S_MAT_ID_IN 5 "
       "are all gap elements, which cannot feed its current. Job stops. ****\n"},
      {"PHICOIL whose input face has no facet on either of two domains",
       [] { return phicoil_gap_model(22, 2); },
       {{"pre_geom", gap_model_mesh()}},
       "**** PHICOIL SERIES_NO 1 (MAT_ID 1) has no input face: no facet of the meshes carries "
       "its S_MAT_ID_IN 22. Job stops. ****\n",
       2},
      {"a full turn of a rotational condition",
       [] {
         return vxtest::periodic_input("2 0 0 0 0.0 0 1\n360\n", vxtest::ring_magnet, 1, true);
       },
       {{"pre_geom", vxtest::ring_mesh(4).Text()}},
       full_turn + " or the full turn with CYCLIC 0\n Job stops.\n"},
      {"a full turn of a stator/rotor run",
       [] {
         // Only the card says 360. The meshes written beside it still cover the ordinary sector,
         // so the refusal has to come from the angle on the card.
         return vxtest::replaced(vxtest::stator_rotor_input(vxtest::StatorRotorRun()),
                                 " 3 0.2 0 0\n90\n", " 3 0.2 0 0\n360\n");
       },
       stator_rotor_meshes(vxtest::StatorRotorRun()),
       full_turn + " (a sliding model, DISPLACEMENT 2, takes no CYCLIC 0)\n Job stops.\n", 2},
      {"a slide DIVISION finer than the stator's cells",
       [] { return vxtest::stator_rotor_input(finely_divided_slide()); },
       stator_rotor_meshes(finely_divided_slide()), finely_divided_refusal, 2},
      {"a slide DIVISION finer than the stator's cells between Bn = 0 planes",
       [] { return between_bn0_planes(vxtest::stator_rotor_input(finely_divided_layer())); },
       stator_rotor_meshes(finely_divided_layer()), finely_divided_refusal, 2},
      // A stator of tetrahedra has as many cells along the sliding surface as of
      // hexahedra: the diagonals of its faces there run across the cells, not between them.
      {"a slide DIVISION finer than the stator's cells of tetrahedra",
       [] { return vxtest::stator_rotor_input(finely_divided_slide()); },
       tetrahedral_stator_meshes(finely_divided_slide()), finely_divided_refusal, 2},
      {"a slide DIVISION finer than the stator's cells of tetrahedra between Bn = 0 planes",
       [] { return between_bn0_planes(vxtest::stator_rotor_input(finely_divided_layer())); },
       tetrahedral_stator_meshes(finely_divided_layer()), finely_divided_refusal, 2},
      {"a stator/rotor run on one process",
       [] { return vxtest::stator_rotor_input(vxtest::StatorRotorRun()); },
       stator_rotor_meshes(vxtest::StatorRotorRun()),
       " PARALLEL_NO 2: a stator/rotor run (DISPLACEMENT 2) solves its stator and its rotor in "
       "domains of their own, PARALLEL_NO of them, one process each, and this run has 1 "
       "process; run it with 2 processes (mpiexec -n 2)\n Job stops.\n"},
      {"a stator/rotor run on more processes than its domains",
       [] { return vxtest::stator_rotor_input(vxtest::StatorRotorRun()); },
       stator_rotor_meshes(vxtest::StatorRotorRun()),
       " PARALLEL_NO 2: a stator/rotor run (DISPLACEMENT 2) solves its stator and its rotor in "
       "domains of their own, PARALLEL_NO of them, one process each, and this run has 3 "
       "processes; run it with 2 processes (mpiexec -n 2)\n Job stops.\n",
       3},
      {"PARALLEL_NO 1 in a stator/rotor transient run",
       [] {
         // The last number of the line is PARALLEL_NO. The run still gets two processes, so the
         // card is what is wrong here, not the number of processes as in the two rows above.
         return vxtest::replaced(vxtest::stator_rotor_input(transient_stator_rotor()),
                                 "\n1 1 0 0 0 0 2\n", "\n1 1 0 0 0 0 1\n");
       },
       stator_rotor_meshes(transient_stator_rotor()),
       " PARALLEL_NO 1: a stator/rotor run (DISPLACEMENT 2) solves its stator and its rotor in "
       "domains of their own, PARALLEL_NO of them, one process each; give PARALLEL_NO 2 or more "
       "and run that many processes (mpiexec -n)\n Job stops.\n",
       2},
      // Each of the following names what in the input causes it and what the user can do
      // instead, and stops before the matrices.
      {"post calculation of an electrostatic run",
       [] {
         // STATIC 2 selects the electrostatic analysis. The second matrix switch and the first
         // post-processing switch are cleared, which leaves the post calculation as the step that
         // is asked for.
         return example_with({{"\n1 0 0 0 0 0 0 0\n", "\n2 0 0 0 0 0 0 0\n"},
                              {"MAKE_SYSTEM_MATRICES *\n1 1\n", "MAKE_SYSTEM_MATRICES *\n1 0\n"},
                              {"POST_PROCESSING *\n1 1 0\n", "POST_PROCESSING *\n0 1 0\n"}});
       },
       {},
       "**** The post calculation of electric analyses is not available. The electrostatic "
       "analysis (STATIC 2 or 3) makes no system matrices and solves no field, so there is no "
       "potential to post-process: set POST_PROCESSING 0 (the run then reads its input and "
       "makes its meshes). Job stops. ****\n"},
      {"nodal forces with gap elements",
       gap_model_input,
       {{"pre_geom", gap_model_mesh()}},
       "**** Nodal forces of a model with gap elements are not available. The nodal forces "
       "leave out the force on a gap element (the field of the solids on both sides of its "
       "facet), so every force near a gap would be wrong: set FORCE_NODAL 0 on the print and "
       "file cards, or mesh the gap with solid elements. Job stops. ****\n"},
      {"infinite elements in a transient run",
       [] {
         return example_with({{"\n1 0 0 0 0 0 0 0\n", transient_kind},
                              {"* FAR_BOUNDARY_CONDITION\n0\n", "* FAR_BOUNDARY_CONDITION\n2\n"}});
       },
       {},
       "**** FAR_BOUNDARY_CONDITION 2 (infinite elements) closes magnetostatic analyses only. "
       "The AC, transient and electrostatic analyses assemble no matrices of infinite "
       "elements, so their model would have no far boundary at all: close it with "
       "FAR_BOUNDARY_CONDITION 0 (Bn = 0) or 1 (Ht = 0) on an outer surface far from the "
       "sources. Job stops. ****\n"},
      {"infinite elements with a periodic condition",
       [] {
         // The run stays magnetostatic, the one kind that accepts infinite elements, so that the
         // periodic condition is the only conflict. CYCLIC 1 needs a further line, here a shift of
         // 0.32 along z.
         return example_with(
             {{"* FAR_BOUNDARY_CONDITION\n0\n", "* FAR_BOUNDARY_CONDITION\n2\n"},
              {"N_CYCLIC *\n0 0 0 0 0.0 0 0\n", "N_CYCLIC *\n1 0 0 0 0.0 0 0\n0 0 0.32\n"}});
       },
       {},
       "**** FAR_BOUNDARY_CONDITION 2 (infinite elements) cannot be combined with periodic or "
       "cyclic conditions (CYCLIC). The periodic pairing joins only the first unknown of an "
       "edge, so the further radial unknowns of the infinite elements on a periodic face would "
       "stay unpaired and the field would be wrong: mesh the whole model without CYCLIC, or "
       "close it with FAR_BOUNDARY_CONDITION 0 (Bn = 0) or 1 (Ht = 0). Job stops. ****\n"},
      {"rotor moving along x under a rotational period",
       [] {
         // The 2 moves from the rotation column to the X column, so the mesh would slide along x
         // while the period is a rotation. No mesh files are written for this row: the cards alone
         // must be enough for the refusal.
         return vxtest::replaced(vxtest::stator_rotor_input(vxtest::StatorRotorRun{}),
                                 "MOTION 1\n1 0 0 0 2 0\n", "MOTION 1\n1 2 0 0 0 0\n");
       },
       {},
       "cyclic data and motion data are not compatible. MOTION ID 1 (GLOBAL_MOTION_ID of mesh "
       "2) moves in X, and the first periodic condition takes a rotation PHI about the z axis "
       "through (0, 0, 0) and no translation: the sliding surface runs along that condition's "
       "period, so the meshes must move along it. Job is stopped.\n",
       2},
      {"Joule heat with POTENTIAL 4",
       [] {
         return example_with({{"\n1 0 0 0 0 0 0 0\n", transient_kind},
                              {"A_SOURCE_METHOD *\n0 0 0 0 0\n", "A_SOURCE_METHOD *\n4 0 0 0 0\n"},
                              {"CUR_FLUX *\n0 0 0 0\n", "CUR_FLUX *\n0 1 0 0\n"}});
       },
       {},
       "**** Joule heat and current density cannot be computed with POTENTIAL 4, which "
       "subtracts the source potential everywhere. Job stops. ****\n"},
      {"B integrated over a magnet",
       [] {
         // Print B_INTEG at one point, over the magnet's material 1.
         return example_with({{"B_INTEG * J_Q *\n0 0 0 0 0 0\n", "B_INTEG * J_Q *\n0 0 0 0 1 0\n"},
                              {"IRON_LOSS *\n0 0 1 0\n",
                               "IRON_LOSS *\n0 0 1 0\n0 0 0 0\n1 1 0 0 0\n0 0 0.1\n1\n"}});
       },
       {},
       "**** MAT_ID 1 of the B-integration card is magnetic: the flux density at points does "
       "not hold the field of its magnetisation. Job stops. ****\n"},
      {"TCYCLE 0 of a cosine in an AC run",
       [] {
         // The amplitude moves on from C3 to C4 and the period becomes 0. The coil of this input
         // still moves in an AC run, so the message on TCYCLE must appear even though the refusal
         // of the moving coil could apply too.
         return vxtest::replaced(moving_coil_ac_input(),
                                 "\n0 0 0 0.01 0 0 0\n* TEXP * TCYCLE *\n0 0.02\n",
                                 "\n0 0 0 0 0.01 0 0\n* TEXP * TCYCLE *\n0 0\n");
       },
       {},
       " TCYCLE 0: the term of C4 oscillates with the period TCYCLE, which an AC analysis takes "
       "as 1/FREQUENCY = 0.02 s; give that period\n Job stops.\n"},
      {"METIS 2 with NY 0",
       [] {
         // The third number asks for two domains, the fifth is METIS 2 and the last three are NX
         // 2, NY 0 and NZ 1. Their product 0 differs from 2.
         return example_with({{"\n0 0 1 0 0 0 0 0 0\n", "\n0 0 2 0 2 0 2 0 1\n"}});
       },
       {},
       " METIS 2 divides the mesh into NX*NY*NZ = 2*0*1 = 0 blocks, one per domain: NX, NY and "
       "NZ must each be at least 1 and multiply to the number of domains (NO_MESH 2)\n Job "
       "stops.\n",
       2},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    // A new directory for each case, so that files left by one run cannot be taken for the output
    // of the next.
    RunDirectory dir;
    dir.Write("input", refusal.input());
    std::vector<std::string> names = {"input"};
    for (const auto& [name, text] : refusal.files) {
      dir.Write(name, text);
      names.push_back(name);
    }
    // Has to follow the writes, since it is given the names of the input files that the other
    // processes need as well. A single process has no siblings.
    if (refusal.processes > 1) dir.PrepareSiblings(refusal.processes, names);
    const auto result = run_program(dir.Dir(), refusal.processes, {}, 60);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    // Exactly one occurrence is wanted. Zero means a missing or changed message; two would mean,
    // for example, that both processes of a parallel run reported it.
    EXPECT_EQ(vxtest::count_of(dir.Read("stderr"), refusal.message), 1) << dir.Read("stderr");
    EXPECT_EQ(vxtest::count_of(result.err, refusal.message), 1) << result.err;
    // Every process is looked at, because one that ran on after another had refused would leave
    // its traces in its own directory only.
    for (int p = 0; p < refusal.processes; ++p) {
      EXPECT_EQ(dir.Read("check", p).find("enter MakeSystemMatrices"), std::string::npos);
      EXPECT_FALSE(dir.Exists("system_matrices", p));
      EXPECT_FALSE(dir.Exists("solution", p));
    }
  }
}

// What a foreign mesh file gives and the converter does not read is named in "check":
// NASTRAN mid-side grid points (on the CTETRA line and its continuation, counted once
// per card) and ABAQUS *ELSET blocks; the corners and the *ELEMENT sets still convert.
TEST(RefusalRun, UnreadPartsOfForeignMeshesAreWarnedInCheck) {
  // The code and the file name belong together: 3 goes with "pre_geom.nas" and 7 with
  // "pre_geom.inp".
  struct Case {
    const char* name;
    int code;
    const char* file;
    std::string mesh;
    std::string warning;
  };
  // The numbers in the warnings count cards and blocks. The tetrahedron gives six mid-side points
  // on two lines and still counts as 1 card. The ABAQUS text has two *ELSET blocks, AIR and ALL;
  // ELSET=CORE is a parameter of the *ELEMENT line and is not counted.
  const std::vector<Case> cases = {
      {"NASTRAN mid-side grid points", 3, "pre_geom.nas", ten_node_tetrahedron,
       "**** Warning: 1 CTETRA or CPENTA cards of pre_geom.nas give mid-side grid points: they "
       "are not read, the elements keep their corners only. ****\n"},
      {"ABAQUS element sets", 7, "pre_geom.inp",
       "*HEADING\n*NODE\n1, 0.0, 0.0, 0.0\n2, 0.1, 0.0, 0.0\n3, 0.0, 0.1, 0.0\n"
       "4, 0.0, 0.0, 0.1\n*ELEMENT, TYPE=C3D4, ELSET=CORE\n1, 1, 2, 3, 4\n"
       "*ELSET, ELSET=AIR\n1\n*ELSET, ELSET=ALL, GENERATE\n1, 1, 1\n",
       "**** Warning: 2 *ELSET blocks of pre_geom.inp are not read: every element keeps the "
       "property of the ELSET of its *ELEMENT line. ****\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDirectory dir;
    dir.Write("input", foreign_mesh_preprocessing(c.code));
    dir.Write(c.file, c.mesh);
    // The returned result is not used: this test judges the run by the files it leaves.
    run_program(dir.Dir(), 1, {}, 60);
    const std::string check = dir.Read("check");
    EXPECT_EQ(vxtest::count_of(check, c.warning), 1) << check;
    // The test itself writes the foreign file alone, so "pre_geom" can only come from the run.
    // Finding the element entry in it shows that the conversion went on after the warning.
    EXPECT_NE(dir.Read("pre_geom").find("304"), std::string::npos) << dir.Read("pre_geom");
  }
}

}  // namespace
