#pragma once

#include <sstream>
#include <string>

#include "analysis_inputs.h"
#include "support/TestSupport.h"

namespace vxtest {

// The cube of the bundled example on a coarser box (8 x 8 x 8 cells) without its
// magnet, solved to 1e-12 (the steps of a moving run start from the previous step's
// solution, a static run from zero), with the files MAGNETIC and FORCE_NODAL in the
// widest layout. The loop of radius 0.03 m lies at height 0.06 m, its centre at
// x = shift. moving: DISPLACEMENT 1 with three static steps of 1 s and the coil's motion
// x = 0.01 t m; otherwise one step with the coil at rest.
inline std::string loop_over_iron(int processes, double shift, bool moving) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  replace_once(input, "\n1.0e-8 1.03 1.5 100 2 0 0 0\n", "\n1.0e-12 1.03 1.5 100 2 0 0 0\n");
  replace_once(input, "\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 0 0 2 0 0 0\n");
  replace_once(input, "\n1 0 1 0 0 0 0 0 0 0 0 0\n", "\n0 0 1 0 1 0 0 0 0 0 0 0\n");
  replace_once(input, "MAGNETIC_ENERGY * IRON_LOSS *\n0 0 1 0\n",
               "MAGNETIC_ENERGY * IRON_LOSS *\n0 1 0 0\n");
  for (int axis = 0; axis < 3; ++axis) replace_once(input, "\n6 4 6\n", "\n3 2 3\n");
  replace_once(input, "\n1 0 0 0.0 1.0 1.0 0 0\n", "\n1 0 0 0.0 1000.0 1.0 0 0\n");
  replace_once(input, "\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n");
  replace_once(input, "MATRIX_ASYMMETRICITY *\n0 0 ", "MATRIX_ASYMMETRICITY *\n0 1 ");
  std::ostringstream coil;
  coil << "COIL 5 1 1 " << (moving ? 1 : 0) << " 0 1\nFARC 1000\n"
       << shift << " 0 0.06 0.03\n0 0 0 360\nEND\n";
  replace_once(input,
               "*MAGNET *  SERIES_NO * TIME_ID *  NO_DATA * INPUT_TYPE *\nMAGNET 1 1 1 0\n"
               "* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0 1.0\n",
               coil.str());
  if (processes == 2) divide_example_box(input, 2);
  if (!moving) return input;
  replace_once(input, "\n1 0 0 0 0 0 0 0\n", "\n1 0 0 0 1 0 0 0\n");
  replace_once(input, "\n1 0.0 1.0 1 0 0 0 0\n", "\n3 0.0 1.0 1 0 0 0 0\n");
  replace_once(input, "\n1 1 1 3 0 1\n", "\n1 3 1 3 0 1\n");
  replace_once(input, "* NO_DATA *\n1\n", "* NO_DATA *\n2\n");
  return input +
         "* TIME_ID * OPTION *\n2 0\n* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n0 0.01 0 0 0 0 0\n"
         "* TEXP * TCYCLE *\n0 0\n* MOTION * NO_MOTIONS *\nMOTION 1\n1 2 0 0 0 0\n"
         "* GLOBAL_MOTION_ID *\n0\n";
}

}  // namespace vxtest
