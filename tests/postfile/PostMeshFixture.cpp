/*
 * Prepares the process globals for tests that write a mesh and read it back, and supplies the
 * steps they share. SetUp and TearDown bracket each test with a run directory and a post-file
 * card, while the element types are selected once for the suite. The write helpers drive a
 * post-file type through its calls in order, and the face helpers look up the nodes of a solid's
 * face through the element type's own tables.
 */
#include "PostMeshFixture.h"

#include "basic/VX_Process.h"
#include "element/type/HEXA_N8E12.h"
#include "element/type/VX_ElementSettings.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_File.h"
#include "io/VX_PostFileType.h"
#include "mesh/core/VX_MeshSettings.h"
#include "support/BoxMesh.h"

namespace vxtest {

void PostMeshFixture::SetUpTestSuite() {
  select_element_types(VX_ElementSettings{}, VX_MeshSettings().nodeOrder);
}

void PostMeshFixture::SetUp() {
  // The old directory has to be saved before the next line replaces it.
  savedRunDirectory = run_directory;
  run_directory = dir.Dir() + "/";
  // The card sits behind a pointer so that it lives from SetUp to TearDown: its constructor sets
  // the shared card and its destructor restores it.
  card = std::make_unique<PostFileCard>(2, 0);
}

void PostMeshFixture::TearDown() {
  // Destroying the card puts the shared settings back now, not when the fixture itself is
  // destroyed.
  card.reset();
  run_directory = savedRunDirectory;
}

std::unique_ptr<VX_Mesh> PostMeshFixture::ReadBack(const std::string& name) {
  auto mesh = std::make_unique<VX_Mesh>(0);
  VX_TextFile file(name.c_str());
  mesh->ReadFile(&file, 0, 1, true, true, true, true);  // written in metres (MESH_UNIT 0)
  return mesh;
}

void PostMeshFixture::WriteSolids(VX_PostFileType& type, const VX_Mesh& mesh,
                                  const std::string& name) {
  VX_TextFile file(name.c_str());
  FILE* s = file.Open("w");
  type.WriteHeader(s);
  type.BeginNodeBlock(s);
  for (int i = 0; i < mesh.nodes->Count(); ++i) {
    const VX_Node& n = (*mesh.nodes)[i];
    const double xyz[3] = {n.x, n.y, n.z};
    // Nodes go out under their own id, not their index i, and the element block refers to them by
    // the same ids.
    type.WriteNode(s, n.id, xyz);
  }
  type.EndNodeBlock(s);
  WriteElements(type, s, mesh);
  type.Close(&file);
}

void PostMeshFixture::WriteElements(VX_PostFileType& type, FILE* stream, const VX_Mesh& mesh) {
  type.BeginElementBlock(stream);
  for (int e = 0; e < mesh.solids->Count(); ++e) {
    const VX_SolidElement& solid = (*mesh.solids)[e];
    const VX_SolidElementType* t = VX_SolidElementType::Registry(solid.typeIndex);
    const std::vector<int> ids = NodeIds(mesh, *mesh.solids, e, t->num_nodes);
    type.WriteSolidElement(stream, solid.id, t, ids.data(), solid.property, 1.0, 7);
  }
  // The element block is ended by the same call as the node block.
  type.EndNodeBlock(stream);
}

void PostMeshFixture::FillBox(VX_Mesh* mesh, int nx, int ny, int nz) {
  BoxMesh box;
  box.nx = nx;
  box.ny = ny;
  box.nz = nz;
  // Only dx is set here; dy and dz keep the defaults of BoxMesh.
  box.dx = 0.25;
  box.typeIndex = HEXA_N8E12::Instance()->RegistryIndex();
  box.Fill(mesh);
}

int PostMeshFixture::FaceWhere(const VX_Mesh& mesh, int solid,
                               const std::function<bool(const VX_Node&)>& test) {
  const VX_SolidElement& element = (*mesh.solids)[solid];
  const VX_SolidElementType* type = VX_SolidElementType::Registry(element.typeIndex);
  for (int f = 0; f < type->num_faces; ++f) {
    bool all = true;
    for (int i = 0; i < type->face_types[f]->NumNodes(); ++i) {
      // FaceNodeOutward gives a local number counted from 1, hence the - 1 below: with nodeStart
      // 8, local node 3 is entry 10 of nodeList.
      const int local = type->FaceNodeOutward(f, i);
      all = all && test((*mesh.nodes)[mesh.solids->nodeList[element.nodeStart + local - 1]]);
    }
    // The first face that passes wins, so a test that several faces satisfy yields the lowest
    // index.
    if (all) return f;
  }
  // The failure is recorded but the test runs on, so 0 is returned as an index the caller can
  // still use.
  ADD_FAILURE() << "no such face";
  return 0;
}

std::vector<int> PostMeshFixture::FaceNodeIds(const VX_Mesh& mesh, int solid, int face) {
  const VX_SolidElement& element = (*mesh.solids)[solid];
  const VX_SolidElementType* type = VX_SolidElementType::Registry(element.typeIndex);
  std::vector<int> ids;
  for (int i = 0; i < type->face_types[face]->NumNodes(); ++i) {
    const int local = type->FaceNodeOutward(face, i);
    ids.push_back((*mesh.nodes)[mesh.solids->nodeList[element.nodeStart + local - 1]].id);
  }
  return ids;
}

}  // namespace vxtest
