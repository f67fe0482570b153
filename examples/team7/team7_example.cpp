// The static TEAM Workshop Problem 7 example: the rectangle coil of 2742 At over the
// aluminium plate with its hole, all of mu_r 1, so the exact field is the coil's own.
//
//   team7_example write DIR   writes the run's "input" and its mesh "pre_geom" (10 mm
//                             hexahedra) into DIR
//   team7_example error DIR   compares the element flux densities of the run's
//                             "magnetic" file with the coil's Biot-Savart field over the
//                             plate and the air along it, and prints the RMS error

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/Team7Model.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode != "write" && mode != "error") {
    std::fprintf(stderr, "usage: team7_example write|error DIR\n");
    return 2;
  }
  const std::string dir = std::string(argv[2]) + "/";
  const vxtest::Team7Model model(1);
  if (mode == "write") {
    const std::string example = read_file(VORIX_SOURCE_DIR "/examples/input");
    std::string input = vxtest::team7_input(example, vxtest::Team7Model::CoilBlock());
    const std::string card = "MATRIX_ASYMMETRICITY *\n0 0 ";
    const size_t at = input.find(card);
    if (example.empty() || at == std::string::npos) {
      std::fprintf(stderr, "cannot read %s\n", VORIX_SOURCE_DIR "/examples/input");
      return 1;
    }
    input.replace(at, card.size(), "MATRIX_ASYMMETRICITY *\n0 1 ");
    // The cube example's head comment gives way to the model's own.
    input.erase(0, input.find("* RLS_NO"));
    std::ofstream(dir + "input")
        << "* TEAM Workshop Problem 7, static, mu_r 1: the rectangle coil (2742 At) centred at\n"
           "* (0.194, 0.1, 0.099) m over a 294 x 294 x 19 mm plate with a 108 x 108 mm hole,\n"
           "* the plate a total-potential region, the air a reduced one; mesh in pre_geom.\n"
        << input;
    std::ofstream(dir + "pre_geom") << model.NativeMesh();
    return 0;
  }
  std::map<int, std::vector<double>> B;
  vxtest::read_element_B(model, read_file(dir + "magnetic"), read_file(dir + "post_geom"), &B);
  if (B.empty()) {
    std::fprintf(stderr, "no element flux densities in %smagnetic\n", dir.c_str());
    return 1;
  }
  const auto list = model.ComparedElements();
  const double error = vxtest::team7_rms_error(list, model.ReferenceB(list), B);
  std::printf(
      "RMS error of B over the plate and the air along it (%zu elements): %.3f %% of the "
      "largest |B|\n",
      list.size(), 100.0 * error);
  return 0;
}
