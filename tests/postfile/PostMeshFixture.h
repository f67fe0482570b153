#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "PostFileTestSupport.h"
#include "mesh/core/VX_Mesh.h"
#include "support/TestSupport.h"

class VX_PostFileType;
class VX_PropertiesSet;

namespace vxtest {

// A temporary run directory with the element types selected (so the native reader
// knows every code) and the post-file card set, for the tests that write mesh files
// and read them back. Restores the process globals it changes.
class PostMeshFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Reads a native mesh file of the run directory back into a mesh numbered 0, with
  // every kind of element kept and node ids resolved.
  std::unique_ptr<VX_Mesh> ReadBack(const std::string& name);
  // Writes the nodes and the solids of a mesh through a post-file type into a file of
  // the run directory, as the post geometry writer does (header, node block, element
  // block), and closes it through the type.
  void WriteSolids(VX_PostFileType& type, const VX_Mesh& mesh, const std::string& name);
  // The element block of the solids alone.
  static void WriteElements(VX_PostFileType& type, FILE* stream, const VX_Mesh& mesh);
  // A box of hexahedra of the selected type filled into mesh.
  void FillBox(VX_Mesh* mesh, int nx, int ny, int nz);
  // The 0-based face of solid `solid` whose every node passes the test.
  static int FaceWhere(const VX_Mesh& mesh, int solid,
                       const std::function<bool(const VX_Node&)>& test);
  // The node ids of that face in outward order.
  static std::vector<int> FaceNodeIds(const VX_Mesh& mesh, int solid, int face);
  // The node ids of an element as read back.
  template <class Array>
  static std::vector<int> NodeIds(const VX_Mesh& mesh, const Array& array, int e, int count) {
    std::vector<int> ids;
    for (int k = 0; k < count; ++k)
      ids.push_back((*mesh.nodes)[array.nodeList[array[e].nodeStart + k]].id);
    return ids;
  }

  RunDirectory dir;
  std::unique_ptr<PostFileCard> card;
  std::string savedRunDirectory;
};

}  // namespace vxtest
