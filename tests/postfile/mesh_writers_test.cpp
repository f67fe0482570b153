#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <set>
#include <string>

#include "PostMeshFixture.h"
#include "basic/VX_Process.h"
#include "element/type/HEXA_N8E12.h"
#include "element/type/QUAD_N8E4.h"
#include "element/type/TRIANGLE_N3E3.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "mesh/io/VX_NoryxMeshReader.h"
#include "postfile/mesh/VX_FemapMeshWriter.h"
#include "postfile/mesh/VX_MeshWriter.h"
#include "postfile/mesh/VX_NoryxMeshWriter.h"

namespace {

using vxtest::PostFileCard;
using vxtest::PostMeshFixture;

// The switches each writer is handed, from the test run's post-file card.
VX_NoryxLayout writer_card(const VX_NoryxMeshWriter*) { return vxtest::test_noryx_layout(); }
int writer_card(const VX_FemapMeshWriter*) { return vxtest::test_post_file_card().wide; }

class MeshWriters : public PostMeshFixture {
 protected:
  void TearDown() override {
    delete ffile_boundary_surface;
    ffile_boundary_surface = nullptr;
    delete ffile_t_r_interface;
    ffile_t_r_interface = nullptr;
    PostMeshFixture::TearDown();
  }
  // Writes through a writer of the given kind on the run file "out" and returns its text.
  template <class Writer, class Body>
  std::string Written(Body body) {
    VX_TextFile file("out");
    {
      Writer writer(&file, writer_card(static_cast<Writer*>(nullptr)));
      body(writer);
    }
    return dir.Read("out");
  }
};

TEST_F(MeshWriters, NoryxRecords) {
  int ids[8] = {11, 12, 13, 14, 15, 16, 17, 18};
  const std::string solid = Written<VX_NoryxMeshWriter>([&](VX_NoryxMeshWriter& w) {
    w.BeginNodes();
    w.WriteNode(3, 0.5, -1.0, 2.0);
    w.EndBlock();
    w.BeginElements();
    w.WriteSolid(4, HEXA_N8E12::Instance(), ids, 2, 1.0, 7);
    w.EndBlock();
  });
  const int* order = HEXA_N8E12::Instance()->NoryxOrder();
  char expected[400];
  std::snprintf(
      expected, sizeof expected,
      "GRID    (I8,3E14.5)\n       3   5.00000e-01  -1.00000e+00   2.00000e+00\n"
      "      -1\nCONC    (8I8)\n"
      "           4         308           2%12d%12d%12d%12d%12d\n%12d%12d%12d\n      -1\n",
      ids[order[0] - 1], ids[order[1] - 1], ids[order[2] - 1], ids[order[3] - 1], ids[order[4] - 1],
      ids[order[5] - 1], ids[order[6] - 1], ids[order[7] - 1]);
  EXPECT_EQ(solid, expected);

  PostFileCard wide(2, 2);
  const std::string facet = Written<VX_NoryxMeshWriter>([&](VX_NoryxMeshWriter& w) {
    w.BeginNodes();
    w.BeginElements();
    w.WriteFacet(9, QUAD_N8E4::Instance(), ids, 5);
  });
  const int* q = QUAD_N8E4::Instance()->NoryxOrder();
  std::snprintf(expected, sizeof expected,
                "GRID    (I12,3E24.15)\nCONC    (8I12)\n"
                "       9     208       5%8d%8d%8d%8d%8d\n%8d%8d%8d\n",
                ids[q[0] - 1], ids[q[1] - 1], ids[q[2] - 1], ids[q[3] - 1], ids[q[4] - 1],
                ids[q[5] - 1], ids[q[6] - 1], ids[q[7] - 1]);
  EXPECT_EQ(facet, expected);
}

// Node lines come out of a buffer: in all three GRID layouts they are the printf lines
// of the layout's write format, in order before the end line, also for the values
// where rounding decides a digit, and a block the writer is destroyed in still gets
// them.
TEST_F(MeshWriters, NoryxNodeLinesArePrintfLinesOfTheirLayout) {
  const double values[] = {0.0,     -0.0,      1.0,      -2.5,     0.5e-5,   1.234565e-3,
                           9.99995, -9.999995, 1e-300,   6.02e23,  -1.0 / 3.0, 2.0 / 3.0,
                           1e100,   123456.5,  0.000125, 7.77e-7};
  const int count = static_cast<int>(sizeof values / sizeof values[0]);
  for (int row = 0; row < 3; ++row) {
    PostFileCard card(2, row);
    std::string expected = std::string("GRID    ") + noryx_grid_formats[row].notation + "\n";
    char line[200];
    for (int k = 0; k < count; ++k) {
      const int id = k == 0 ? 1 : (row == 2 ? 2147483647 - k : 99999999 - k);
      std::snprintf(line, sizeof line, noryx_grid_formats[row].writeFormat, id, values[k],
                    values[(k + 5) % count], values[(k + 11) % count]);
      expected += line;
    }
    auto writeNodes = [&](VX_NoryxMeshWriter& w) {
      w.BeginNodes();
      for (int k = 0; k < count; ++k) {
        const int id = k == 0 ? 1 : (row == 2 ? 2147483647 - k : 99999999 - k);
        w.WriteNode(id, values[k], values[(k + 5) % count], values[(k + 11) % count]);
      }
    };
    EXPECT_EQ(Written<VX_NoryxMeshWriter>([&](VX_NoryxMeshWriter& w) {
                writeNodes(w);
                w.EndBlock();
              }),
              expected + "      -1\n")
        << "row " << row;
    EXPECT_EQ(Written<VX_NoryxMeshWriter>(writeNodes), expected) << "row " << row;
  }
}

TEST_F(MeshWriters, FemapRecords) {
  PostFileCard card(5, 1);
  const int triangle[3] = {4, 5, 6};
  const int line[2] = {7, 8};
  const std::string trailer = "0.,0.,0.,\n0.,0.,0.,\n0.,0.,0.,\n0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n";
  const std::string text = Written<VX_FemapMeshWriter>([&](VX_FemapMeshWriter& w) {
    w.WriteFileHeader();
    w.BeginNodes();
    w.WriteNode(5, 1.0, -2.0, 0.0);
    w.EndBlock();
    w.BeginElements();
    w.WriteFacet(9, TRIANGLE_N3E3::Instance(), triangle, 3);
    w.WriteLine(10, line, 2);
    w.EndBlock();
  });
  EXPECT_EQ(text,
            "   -1\n   100\n<NULL>\n4.41,\n   -1\n"
            "   -1\n   403\n"
            "5,0,0,1,46,0,0,0,0,0,0,  1.00000000e+00, -2.00000000e+00,  0.00000000e+00,\n"
            "   -1\n"
            "   -1\n   404\n"
            "9,124,3,17,2,1,0,0,\n4,5,6,0,0,0,0,0,0,0,\n0,0,0,0,0,0,0,0,0,0,\n" +
                trailer + "10,124,2,1,0,1,0,0,\n7,8,0,0,0,0,0,0,0,0,\n0,0,0,0,0,0,0,0,0,0,\n" +
                trailer + "   -1\n");
  struct Topology {
    int code, type;
  };
  for (const Topology t : {Topology{0, 1},
                           {1, 0},
                           {2, 17},
                           {3, 0},
                           {4, 17},
                           {5, 18},
                           {6, 25},
                           {8, 25},
                           {9, 27},
                           {10, 26},
                           {12, 26},
                           {13, 0}}) {
    EXPECT_EQ(VX_FemapMeshWriter::ElementType(t.code), t.type) << t.code;
  }
}

// A process whose domain holds no mesh writes only the FEMAP header block.
TEST_F(MeshWriters, BoundarySurfaceWithoutAMeshHoldsTheHeaderOnly) {
  PostFileCard card(5, 0);
  const int savedRank = process_rank;
  process_rank = 3;
  {
    VX_MeshSet meshSet(2);
    process_rank = savedRank;
    ASSERT_EQ(meshSet.OwnMesh(), nullptr);
    process_rank = 3;
    write_boundary_surface(&meshSet, vxtest::test_post_file_card());
  }
  process_rank = savedRank;
  EXPECT_EQ(dir.Read("boundary_surface"), "   -1\n   100\n<NULL>\n4.41,\n   -1\n");
}

// Boundary faces of three kinds read back through the native reader: every node once,
// in the block of the first kind that uses it; facet ids numbered on from the largest
// element id; property kind + 1 (+ 10 x mesh number); a face seen only from its second
// solid taken from that side. No file for a code without a mesh writer.
TEST_F(MeshWriters, BoundarySurfaceReadsBackFaceByFace) {
  VX_MeshSet meshSet(1);
  VX_Mesh* mesh = meshSet.OwnMesh();
  FillBox(mesh, 2, 1, 1);  // solids 1 and 2, x from 0 to 0.5
  struct Face {
    FacetKind kind;
    int solid;
    bool second;
    std::function<bool(const VX_Node&)> test;
  };
  const Face faces[] = {
      {FacetKind::Bn0, 0, false, [](const VX_Node& n) { return n.z == 0.0; }},
      {FacetKind::Far, 1, false, [](const VX_Node& n) { return n.z == 0.0; }},
      {FacetKind::Periodic, 1, true, [](const VX_Node& n) { return n.x == 0.5; }},
  };
  std::vector<std::vector<int>> expectedIds;
  for (const Face& f : faces) {
    VX_IncidentFacetElement record;
    const int face = FaceWhere(*mesh, f.solid, f.test);
    (f.second ? record.upperSolid : record.lowerSolid) = f.solid;
    (f.second ? record.upperFace : record.lowerFace) = static_cast<uint8_t>(face);
    (*mesh->perKindFacets)[f.kind]->Append(record);
    expectedIds.push_back(FaceNodeIds(*mesh, f.solid, face));
  }

  {
    PostFileCard none(4, 0);
    write_boundary_surface(&meshSet, vxtest::test_post_file_card());
    EXPECT_FALSE(dir.Exists("boundary_surface"));
  }
  write_boundary_surface(&meshSet, vxtest::test_post_file_card());
  const std::string text = dir.Read("boundary_surface");
  const std::string emptyKind = "GRID    (I8,3E14.5)\n      -1\nCONC    (8I8)\n      -1\n";
  ASSERT_GT(text.size(), emptyKind.size());
  EXPECT_EQ(text.substr(text.size() - emptyKind.size()), emptyKind) << "the last kind is empty";
  std::unique_ptr<VX_Mesh> back = ReadBack("boundary_surface");

  std::set<int> nodeIds;
  for (const auto& ids : expectedIds) nodeIds.insert(ids.begin(), ids.end());
  ASSERT_EQ(back->nodes->Count(), static_cast<int>(nodeIds.size()));
  for (int i = 0; i < back->nodes->Count(); ++i) {
    const VX_Node& node = (*back->nodes)[i];
    const VX_Node& original = (*mesh->nodes)[node.id - 1];
    EXPECT_EQ(node.x, original.x);
    EXPECT_EQ(node.y, original.y);
    EXPECT_EQ(node.z, original.z);
  }
  const int properties[3] = {1, 3, 4};
  ASSERT_EQ(back->facets->Count(), 3);
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ((*back->facets)[f].id, 3 + f);
    EXPECT_EQ((*back->facets)[f].property, properties[f]);
    EXPECT_EQ(NodeIds(*back, *back->facets, f, 4), expectedIds[f]) << f;
  }
}

// Element ids up to the largest int leave no room above them: the facets then take the
// smallest ids that no element holds, and the file reads back through the native reader
// (ids numbered on past the largest int would not).
TEST_F(MeshWriters, BoundarySurfaceIdsFitBesideElementsUpToTheLargestInt) {
  for (const int largest : {INT_MAX - 1, INT_MAX}) {
    SCOPED_TRACE(largest);
    VX_MeshSet meshSet(1);
    VX_Mesh* mesh = meshSet.OwnMesh();
    FillBox(mesh, 2, 1, 1);
    (*mesh->solids)[0].id = 2;
    (*mesh->solids)[1].id = largest;
    mesh->elementIdRange.Widen(largest);
    for (int solid : {0, 1}) {
      VX_IncidentFacetElement record;
      record.lowerSolid = solid;
      record.lowerFace = static_cast<uint8_t>(
          FaceWhere(*mesh, solid, [](const VX_Node& n) { return n.z == 0.0; }));
      (*mesh->perKindFacets)[FacetKind::Bn0]->Append(record);
    }
    write_boundary_surface(&meshSet, vxtest::test_post_file_card());
    std::unique_ptr<VX_Mesh> back = ReadBack("boundary_surface");
    ASSERT_EQ(back->facets->Count(), 2);
    EXPECT_EQ((*back->facets)[0].id, 1);
    EXPECT_EQ((*back->facets)[1].id, 3);
    delete ffile_boundary_surface;
    ffile_boundary_surface = nullptr;
  }
}

// The interface mesh: the nodes flagged as interface nodes and the interface faces with
// the id of their solid and the interface number; no file while the model has no
// potential interfaces.
TEST_F(MeshWriters, InterfaceMeshReadsBack) {
  const int savedCount = potential_interface_count;
  potential_interface_count = 0;
  {
    VX_MeshSet meshSet(1);
    FillBox(meshSet.OwnMesh(), 2, 1, 1);
    write_t_r_interface(&meshSet, vxtest::test_post_file_card());
    EXPECT_FALSE(dir.Exists("t_r_interface"));
  }
  potential_interface_count = 2;
  VX_MeshSet meshSet(1);
  VX_Mesh* mesh = meshSet.OwnMesh();
  FillBox(mesh, 2, 1, 1);
  for (int i = 0; i < mesh->nodes->Count(); ++i) {
    VX_Node& node = (*mesh->nodes)[i];
    if (node.x == 0.25) node.boundaryFlags |= 2u << 5;
  }
  const int face = FaceWhere(*mesh, 0, [](const VX_Node& n) { return n.x == 0.25; });
  VX_InterfaceFace record;
  record.solid = 0;
  record.faceNumber = static_cast<uint8_t>(face);
  mesh->potentialInterfaces->Interface(2).faces.Append(record);
  write_t_r_interface(&meshSet, vxtest::test_post_file_card());
  potential_interface_count = savedCount;

  std::unique_ptr<VX_Mesh> back = ReadBack("t_r_interface");
  ASSERT_EQ(back->nodes->Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ((*back->nodes)[i].x, 0.25);
  ASSERT_EQ(back->facets->Count(), 1);
  EXPECT_EQ((*back->facets)[0].id, 1);
  EXPECT_EQ((*back->facets)[0].property, 2);
  EXPECT_EQ(NodeIds(*back, *back->facets, 0, 4), FaceNodeIds(*mesh, 0, face));
}

}  // namespace
