#pragma once

#include <iconv.h>

#include <cstdio>
#include <memory>
#include <string>

#include "basic/VX_Error.h"
#include "mesh/core/VX_Mesh.h"
#include "support/BoxMesh.h"

// Helpers of the surface-facet, surface-reduction and gap tests.
namespace vxtest {

// "check" written into a temporary file while the holder lives.
class CheckCapture {
 public:
  CheckCapture() : file(std::tmpfile()) { check_stream = file; }
  ~CheckCapture() {
    check_stream = nullptr;
    std::fclose(file);
  }
  CheckCapture(const CheckCapture&) = delete;
  CheckCapture& operator=(const CheckCapture&) = delete;
  std::string Text() {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fseek(file, 0, SEEK_END);
    return text;
  }

 private:
  std::FILE* file;
};

// The UTF-8 text in code page 932, converted by the C library (independently of the
// byte strings of the code).
inline std::string to_cp932(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  std::string in = utf8;
  std::string out(in.size() * 2 + 8, '\0');
  char* src = in.data();
  char* dst = out.data();
  size_t srcLeft = in.size();
  size_t dstLeft = out.size();
  const size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return "<iconv failed>";
  out.resize(out.size() - dstLeft);
  return out;
}

// A box mesh of the real element types (record_element_types) in a new mesh 0.
// Cells of size `cell` metres from `origin` on.
inline std::unique_ptr<VX_Mesh> box_mesh(int nx, int ny, int nz,
                                         BoxCells cells = BoxCells::Hexahedra, double cell = 1.0,
                                         VX_3dPoint origin = {0.0, 0.0, 0.0}) {
  record_element_types();
  auto mesh = std::make_unique<VX_Mesh>(0);
  BoxMesh box;
  box.nx = nx;
  box.ny = ny;
  box.nz = nz;
  box.cells = cells;
  box.dx = box.dy = box.dz = cell;
  box.origin = origin;
  box.Fill(mesh.get());
  return mesh;
}

}  // namespace vxtest
