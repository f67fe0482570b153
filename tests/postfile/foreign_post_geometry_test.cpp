// The post geometry of the NASTRAN-family and ABAQUS types as other programs read it:
// gmsh and meshio read the bulk data and the ABAQUS input that the system writes for
// box meshes of every solid kind, and the system's own converters read them back into
// the meshes they were written from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GmshFile.h"
#include "PostMeshFixture.h"
#include "basic/VX_Geometry.h"
#include "element/type/VX_ElementSettings.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_File.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/gen/VX_SecondOrder.h"
#include "mesh/io/VX_ConvertedMeshOrigin.h"
#include "mesh/io/convert/VX_MeshConversion.h"
#include "postfile/types/VX_ABAQUS_PostFileType.h"
#include "postfile/types/VX_IDEAS_PostFileType.h"
#include "postfile/types/VX_MIRVO_PostFileType.h"
#include "postfile/types/VX_NASTRAN_PostFileType.h"
#include "postfile/types/VX_PELTO_PostFileType.h"
#include "support/BoxMesh.h"

namespace {

using vxtest::BoxCells;

struct BoxKind {
  const char* what;
  BoxCells cells;
  bool secondOrder;
  int corners;  // of each element: the first nodes of its own order
  bool meshio;  // meshio 5.0 reads it (it knows no 15-node prism)
};

const BoxKind kBoxes[] = {
    {"hexahedra", BoxCells::Hexahedra, false, 8, true},
    {"prisms", BoxCells::Prisms, false, 6, true},
    {"tetrahedra", BoxCells::Tetrahedra, false, 4, true},
    {"20-node hexahedra", BoxCells::Hexahedra, true, 8, true},
    {"15-node prisms", BoxCells::Prisms, true, 6, false},
    {"10-node tetrahedra", BoxCells::Tetrahedra, true, 4, true},
};

// A mesh as another program reads it: node ids with coordinates, and per element its
// node ids in the program's order.
struct ReadMesh {
  std::map<int, std::vector<double>> nodes;
  std::vector<std::vector<int>> elements;
  std::map<std::string, int> setSizes;  // cell sets and their element counts
};

// The meshio script: prints "N id x y z" per node (ids of the file, or 1-based
// positions when the reader keeps none), "E id ..." per cell and "S name count" per
// cell set.
const char* const kMeshioScript =
    "import sys, meshio\n"
    "m = meshio.read(sys.argv[1], file_format=sys.argv[2])\n"
    "ids = getattr(m, 'points_id', None)\n"
    "ids = list(range(1, len(m.points) + 1)) if ids is None else [int(i) for i in ids]\n"
    "for i, p in zip(ids, m.points):\n"
    "    print('N', i, repr(float(p[0])), repr(float(p[1])), repr(float(p[2])))\n"
    "for block in m.cells:\n"
    "    for c in block.data:\n"
    "        print('E', ' '.join(str(ids[k]) for k in c))\n"
    "for name, blocks in m.cell_sets.items():\n"
    "    print('S', name, sum(len(b) for b in blocks))\n";

ReadMesh parse_meshio(const std::string& text) {
  ReadMesh mesh;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string tag;
    fields >> tag;
    if (tag == "N") {
      int id = 0;
      std::vector<double> xyz(3);
      fields >> id >> xyz[0] >> xyz[1] >> xyz[2];
      mesh.nodes[id] = xyz;
    } else if (tag == "E") {
      std::vector<int> ids;
      for (int id; fields >> id;) ids.push_back(id);
      mesh.elements.push_back(ids);
    } else if (tag == "S") {
      std::string name;
      int count = 0;
      fields >> name >> count;
      mesh.setSizes[name] = count;
    }
  }
  return mesh;
}

class ForeignPostGeometryTest : public vxtest::PostMeshFixture {
 protected:
  void TearDown() override {
    select_element_types(VX_ElementSettings{}, VX_MeshSettings().nodeOrder);
    PostMeshFixture::TearDown();
  }

  // The post-file card of the next writes (the old card restores its settings first).
  void SetCard(int code, int wide) {
    card.reset();
    card = std::make_unique<vxtest::PostFileCard>(code, wide);
  }

  // Selects the element types of the node order (the rules of the second-order
  // conversion and the types the native reader makes).
  static void SelectNodeOrder(int order) { select_element_types(VX_ElementSettings{}, order); }

  // A 3 x 2 x 2 box from (-150, -2.5, 0) with cells of 100 x 0.75 x 1/3: coordinates
  // below -10 and beyond 100 in x, short decimals in y, a repeating fraction in z.
  static std::unique_ptr<VX_Mesh> Box(const BoxKind& kind) {
    SelectNodeOrder(kind.secondOrder ? 2 : 1);
    auto mesh = std::make_unique<VX_Mesh>(0);
    vxtest::BoxMesh box;
    box.nx = 3;
    box.ny = 2;
    box.nz = 2;
    box.dx = 100.0;
    box.dy = 0.75;
    box.dz = 1.0 / 3.0;
    box.origin = {-150.0, -2.5, 0.0};
    box.property = 4;
    box.cells = kind.cells;
    box.Fill(mesh.get());
    if (kind.secondOrder) convert_to_second_order(mesh.get(), VX_GeometrySettings{});
    return mesh;
  }

  ReadMesh Meshio(const std::string& name, const char* format) {
    dir.Write("read.py", kMeshioScript);
    const std::string command = "/usr/bin/python3 " + dir.File("read.py") + " " + dir.File(name) +
                                " " + format + " > " + dir.File("meshio.txt") + " 2> " +
                                dir.File("meshio.err");
    EXPECT_EQ(std::system(command.c_str()), 0)
        << "meshio (Debian's python3-meshio, see scripts/setup.sh): " << dir.Read("meshio.err");
    return parse_meshio(dir.Read("meshio.txt"));
  }

  ReadMesh Gmsh(const std::string& name) {
    const std::string command =
        "gmsh " + dir.File(name) + " -0 -o " + dir.File("out.msh") + " -format msh41";
    EXPECT_EQ(vxtest::run_quietly(command), 0) << "gmsh (Debian's gmsh, see scripts/setup.sh)";
    const vxtest::GmshMesh gmsh = vxtest::read_gmsh41(dir.File("out.msh"));
    ReadMesh mesh;
    mesh.nodes = gmsh.nodes;
    for (const auto& solid : gmsh.solids) mesh.elements.push_back(solid.nodes);
    return mesh;
  }

  // The reader's mesh has the mesh's node ids and coordinates (to `relative` of the
  // larger of 1 and the coordinate) and its elements as node sets, each listing the
  // element's corners first.
  static void ExpectSame(const VX_Mesh& mesh, const ReadMesh& read, int corners, double relative) {
    ASSERT_EQ(static_cast<int>(read.nodes.size()), mesh.nodes->Count());
    for (int i = 0; i < mesh.nodes->Count(); ++i) {
      const VX_Node& n = (*mesh.nodes)[i];
      const auto found = read.nodes.find(n.id);
      ASSERT_NE(found, read.nodes.end()) << "node " << n.id;
      const double xyz[3] = {n.x, n.y, n.z};
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(found->second[k], xyz[k], relative * std::max(1.0, std::fabs(xyz[k])))
            << "node " << n.id;
      }
    }
    // Element node sets mapped to their corner sets.
    std::map<std::vector<int>, std::vector<int>> expected;
    for (int e = 0; e < mesh.solids->Count(); ++e) {
      const VX_SolidElement& solid = (*mesh.solids)[e];
      const int n = VX_SolidElementType::Registry(solid.typeIndex)->num_nodes;
      std::vector<int> ids = NodeIds(mesh, *mesh.solids, e, n);
      std::vector<int> corner(ids.begin(), ids.begin() + corners);
      std::sort(ids.begin(), ids.end());
      std::sort(corner.begin(), corner.end());
      expected[ids] = corner;
    }
    ASSERT_EQ(read.elements.size(), expected.size());
    for (const std::vector<int>& element : read.elements) {
      std::vector<int> sorted = element;
      std::sort(sorted.begin(), sorted.end());
      const auto found = expected.find(sorted);
      ASSERT_NE(found, expected.end()) << "an element that the mesh does not have";
      std::vector<int> corner(element.begin(), element.begin() + corners);
      std::sort(corner.begin(), corner.end());
      EXPECT_EQ(corner, found->second) << "corners first";
    }
  }

  // A mesh of the box kinds and a pyramid (read from a native file, as a wedge with a
  // collapsed edge), each with the node order selected that reads it back.
  std::vector<std::unique_ptr<VX_Mesh>> Meshes(bool (*take)(const BoxKind&)) {
    std::vector<std::unique_ptr<VX_Mesh>> meshes;
    for (const BoxKind& kind : kBoxes) {
      if (take(kind)) meshes.push_back(Box(kind));
    }
    SelectNodeOrder(1);
    dir.Write("pyramid",
              "GRID\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n5 0.5 0.5 1\n      -1\n"
              "CONC\n9 306 2 1 3 2 1 4 5\n      -1\n");
    meshes.push_back(ReadBack("pyramid"));
    EXPECT_EQ((*meshes.back()->solids)[0].typeIndex, PYRAMID_N5E8::kRegistryIndex);
    return meshes;
  }
  static void SelectNodeOrderOf(const VX_Mesh& mesh) {
    const int n = VX_SolidElementType::Registry((*mesh.solids)[0].typeIndex)->FileNodeCount();
    SelectNodeOrder(n == 10 || n == 15 || n == 20 ? 2 : 1);
  }

  // The file converted back gives the mesh: the same nodes (to `relative`), the same
  // elements of the same types with the same nodes in the same order, and `property`
  // for every element.
  void ExpectConvertsBack(MeshConverter converter, const std::string& name, const VX_Mesh& mesh,
                          double relative, int property, bool fullNames = false) {
    int status = -1;
    char line[108] = "";
    VX_ConvertedMeshOrigin origin;
    if (fullNames) {
      converter(dir.File(name).c_str(), dir.File("back").c_str(), &status, line,
                vxtest::test_noryx_layout(), origin);
    } else {
      converter(name.c_str(), "back", &status, line, vxtest::test_noryx_layout(), origin);
    }
    ASSERT_EQ(status, 0) << line;
    const std::unique_ptr<VX_Mesh> back = ReadBack("back");
    ASSERT_EQ(back->nodes->Count(), mesh.nodes->Count());
    for (int i = 0; i < mesh.nodes->Count(); ++i) {
      const VX_Node& a = (*mesh.nodes)[i];
      const VX_Node& b = (*back->nodes)[i];
      EXPECT_EQ(b.id, a.id);
      EXPECT_NEAR(b.x, a.x, relative * std::max(1.0, std::fabs(a.x)));
      EXPECT_NEAR(b.y, a.y, relative * std::max(1.0, std::fabs(a.y)));
      EXPECT_NEAR(b.z, a.z, relative * std::max(1.0, std::fabs(a.z)));
    }
    ASSERT_EQ(back->solids->Count(), mesh.solids->Count());
    for (int e = 0; e < mesh.solids->Count(); ++e) {
      const VX_SolidElement& a = (*mesh.solids)[e];
      const VX_SolidElement& b = (*back->solids)[e];
      EXPECT_EQ(b.id, a.id);
      EXPECT_EQ(b.property, property);
      ASSERT_EQ(b.typeIndex, a.typeIndex) << "element " << a.id;
      const int n = VX_SolidElementType::Registry(a.typeIndex)->num_nodes;
      EXPECT_EQ(NodeIds(*back, *back->solids, e, n), NodeIds(mesh, *mesh.solids, e, n));
    }
  }
};

// The HyperView post geometry at WIDE 0 (small fields of eight columns, five decimals
// for small coordinates) and 1 (large fields, eight digits), read by gmsh; the WIDE 0
// file also by meshio, which misreads the large fields' "*" continuation. gmsh writes
// what it read in its format 4.1, which keeps the node ids (format 2.2 numbers the
// nodes anew, and the ids of a second-order mesh skip numbers).
TEST_F(ForeignPostGeometryTest, BulkDataIsReadByGmshAndMeshio) {
  for (const BoxKind& kind : kBoxes) {
    SCOPED_TRACE(kind.what);
    const std::unique_ptr<VX_Mesh> mesh = Box(kind);
    for (int wide : {0, 1}) {
      SCOPED_TRACE(wide);
      SetCard(8, wide);
      VX_HYPERVIEW_PostFileType type(vxtest::test_post_file_card());
      WriteSolids(type, *mesh, "post_geom.bdf");
      const double relative = wide == 0 ? 5.1e-6 : 5.1e-8;
      ExpectSame(*mesh, Gmsh("post_geom.bdf"), kind.corners, relative);
      if (wide == 0 && kind.meshio)
        ExpectSame(*mesh, Meshio("post_geom.bdf", "nastran"), kind.corners, relative);
    }
  }
}

// The ABAQUS geometry read by meshio: the same nodes, the elements with their corners
// first, and one cell set per property.
TEST_F(ForeignPostGeometryTest, AbaqusInputIsReadByMeshio) {
  for (const BoxKind& kind : kBoxes) {
    if (!kind.meshio) continue;
    SCOPED_TRACE(kind.what);
    const std::unique_ptr<VX_Mesh> mesh = Box(kind);
    SetCard(7, 0);
    VX_ABAQUS_PostFileType type(vxtest::test_post_file_card());
    WriteSolids(type, *mesh, "post_geom.inp");
    ReadMesh read = Meshio("post_geom.inp", "abaqus");
    // meshio keeps no node ids: positions in file order, which is the mesh's order.
    std::map<int, std::vector<double>> byId;
    for (const auto& [position, xyz] : read.nodes) byId[(*mesh->nodes)[position - 1].id] = xyz;
    for (auto& element : read.elements) {
      for (int& id : element) id = (*mesh->nodes)[id - 1].id;
    }
    read.nodes = byId;
    ExpectSame(*mesh, read, kind.corners, 5.1e-6);
    EXPECT_EQ(read.setSizes, (std::map<std::string, int>{{"P4", mesh->solids->Count()}}));
  }
}

// The NASTRAN converter reads the HyperView geometry back (its tetrahedra and prisms of
// second order as their corners, so only first-order meshes and 20-node hexahedra come
// back whole); a pyramid goes out as a CPENTA with a collapsed edge and comes back as
// a pyramid. The ABAQUS converter reads the ABAQUS geometry back, with the element
// set's number as the property.
TEST_F(ForeignPostGeometryTest, ConvertersReadTheGeometryBack) {
  const auto meshes =
      Meshes([](const BoxKind& kind) { return !kind.secondOrder || kind.corners == 8; });
  for (const auto& mesh : meshes) {
    SelectNodeOrderOf(*mesh);
    for (int wide : {0, 1}) {
      SCOPED_TRACE(wide);
      SetCard(8, wide);
      VX_HYPERVIEW_PostFileType hyperview(vxtest::test_post_file_card());
      WriteSolids(hyperview, *mesh, "post_geom.nas");
      ExpectConvertsBack(&convert_nastran_mesh, "post_geom.nas", *mesh,
                         wide == 0 ? 5.1e-6 : 5.1e-8, (*mesh->solids)[0].property);
      SetCard(7, wide);
      VX_ABAQUS_PostFileType abaqus(vxtest::test_post_file_card());
      WriteSolids(abaqus, *mesh, "post_geom.inp");
      ExpectConvertsBack(&convert_abaqus_mesh, "post_geom.inp", *mesh,
                         wide == 0 ? 5.1e-6 : 5.1e-9, 1);
    }
  }
}

// The I-DEAS post geometry, as a ".unv" file, is read by gmsh with every node and
// element, the corners of second-order elements first, and the I-DEAS converter reads it
// back with its properties.
TEST_F(ForeignPostGeometryTest, UniversalFileIsReadByGmshAndConvertsBack) {
  for (const BoxKind& kind : kBoxes) {
    SCOPED_TRACE(kind.what);
    const std::unique_ptr<VX_Mesh> mesh = Box(kind);
    SetCard(1, 2);
    VX_IDEAS_PostFileType type(vxtest::test_post_file_card());
    WriteSolids(type, *mesh, "post_geom.unv");
    ExpectSame(*mesh, Gmsh("post_geom.unv"), kind.corners, 1e-12);
    ExpectConvertsBack(&convert_ideas_mesh, "post_geom.unv", *mesh, 1e-12, 4);
  }
}

// The Pelto and Mirvo types write no node coordinates: the files get their nodes in the
// layout the converters read (Pelto: id in columns 3-10, x, y, z in 42-80 of record
// 12; Mirvo: the counts line, then id and x, y, z in 8 + 3 x 13 columns), and their
// element records through the types.
TEST_F(ForeignPostGeometryTest, PeltoAndMirvoElementRecordsConvertBack) {
  const auto meshes = Meshes(
      [](const BoxKind& kind) { return !kind.secondOrder || kind.corners == 8; });
  for (const auto& mesh : meshes) {
    SelectNodeOrderOf(*mesh);
    std::string peltoNodes;
    std::string mirvoNodes;
    char line[120];
    for (int i = 0; i < mesh->nodes->Count(); ++i) {
      const VX_Node& n = (*mesh->nodes)[i];
      std::snprintf(line, sizeof line, "  %8d%31s%13.5e%13.5e%13.5e\n", n.id, "", n.x, n.y, n.z);
      peltoNodes += line;
      std::snprintf(line, sizeof line, "%8d%13.5e%13.5e%13.5e\n", n.id, n.x, n.y, n.z);
      mirvoNodes += line;
    }
    SetCard(4, 0);
    {
      VX_PELTO_PostFileType pelto(vxtest::test_post_file_card());
      VX_TextFile file("post_geom.pto");
      FILE* s = file.Open("w");
      pelto.WriteHeader(s);
      pelto.BeginNodeBlock(s);
      std::fputs(peltoNodes.c_str(), s);
      pelto.EndNodeBlock(s);
      WriteElements(pelto, s, *mesh);
      pelto.Close(&file);
      pelto.Close(&file);
      const std::string text = dir.Read("post_geom.pto");
      EXPECT_EQ(text.substr(text.size() - 6), "-1\n99\n");
    }
    ExpectConvertsBack(&convert_pelto_mesh, "post_geom.pto", *mesh, 5.1e-6,
                       (*mesh->solids)[0].property, true);
    SetCard(6, 0);
    {
      VX_MIRVO_PostFileType mirvo(vxtest::test_post_file_card());
      VX_TextFile file("post_geom.mvo");
      FILE* s = file.Open("w");
      mirvo.WriteHeader(s);
      std::fprintf(s, "%8d%8d\n%s", mesh->nodes->Count(), mesh->solids->Count(),
                   mirvoNodes.c_str());
      WriteElements(mirvo, s, *mesh);
      mirvo.Close(&file);
    }
    ExpectConvertsBack(&convert_mirvo_mesh, "post_geom.mvo", *mesh, 5.1e-6,
                       (*mesh->solids)[0].property, true);
  }
}

}  // namespace
