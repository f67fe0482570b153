// Foreign meshes as users have them: gmsh meshes a box, writes its own mesh file and
// exports the same mesh in the foreign formats (and meshio rewrites it); each export
// converts into a native mesh with gmsh's nodes and elements, positive Jacobians and
// the box's volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GmshFile.h"
#include "PostMeshFixture.h"
#include "element/VX_ElementIntegrator.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"
#include "element/type/VX_ElementSettings.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/io/VX_ConvertedMeshOrigin.h"
#include "mesh/io/convert/VX_MeshConversion.h"

namespace {

// The product is 3.0, so the relative tolerance of 1e-9 in ExpectSameMesh allows the summed
// element volumes to be off by 3e-9.
constexpr double kBoxVolume = 1.0 * 2.0 * 1.5;

using vxtest::GmshMesh;
using vxtest::read_gmsh;

// Smallest Jacobian determinant over an element's rule points and its volume.
class JacobianCheck : public VX_3dElementIntegrator<VX_SolidRef> {
 public:
  // The metric is borrowed, not owned: it has to outlive the check, and binding an element here
  // rebinds it for whoever else holds it.
  explicit JacobianCheck(VX_SolidMetric<VX_SolidRef>* metric) : metric(metric) {}
  void SetElement(const VX_SolidRef& element) override {
    VX_3dElementIntegrator<VX_SolidRef>::SetElement(element);
    metric->Bind(&element);
  }
  // Both results start afresh, so one check can serve element after element. The largest double as
  // the start value lets the first point's determinant replace it, whatever its size.
  void Clear() override {
    volume = 0.0;
    smallest = std::numeric_limits<double>::max();
  }
  // The volume is the sum of determinant times weight over the rule points. Evaluate has to come
  // first, because Determinant takes no point of its own and reports on the one last evaluated.
  void AddPoint(double xi, double eta, double zeta, double weight) override {
    metric->Evaluate(xi, eta, zeta);
    volume += metric->Determinant() * weight;
    smallest = std::min(smallest, metric->Determinant());
  }

  VX_SolidMetric<VX_SolidRef>* metric;
  double volume = 0.0;
  double smallest = 0.0;
};

int run(const std::string& command) { return vxtest::run_quietly(command); }

// The tables below fill this struct by position, so a field that is added or moved changes the
// meaning of every row.
struct Export {
  const char* what;
  int kind;            // of box.geo: 0 tetrahedra, 1 hexahedra, 2 prisms
  int order;           // 2: second order (incomplete for hexahedra)
  const char* format;  // gmsh's format name, or "meshio" for meshio's NASTRAN writer
  // MakeFiles passes this to gmsh for every format that gmsh writes, also unv and inp; the meshio
  // rows never use it.
  int fieldFormat;     // of gmsh's NASTRAN writer: 1 small, 2 large
  MeshConverter converter;
  int nodeOrder;  // NODE_ORDER the native file is read with
  double coordinateTolerance;
  int property;  // of every element; -1 when not checked
};

class GmshConversionTest : public vxtest::PostMeshFixture {
 protected:
  void SetUp() override {
    PostMeshFixture::SetUp();
    // JacobianCheck integrates with these rules, so they have to be set before a test body runs;
    // TearDown releases them.
    set_integration_rules(3, 3, 5, 0);
  }
  void TearDown() override {
    release_integration_rules();
    // ExpectSameMesh leaves the element types of its last export selected; this puts back the
    // default node order for the tests that follow.
    select_element_types(VX_ElementSettings{}, VX_MeshSettings().nodeOrder);
    PostMeshFixture::TearDown();
  }

  // The export's file name: gmsh chooses its writer by the extension.
  static std::string ExportName(const Export& e) {
    const std::string format = e.format;
    // The two meshio formats are no file extensions, so they get names of their own; any other
    // format is its own extension, as "unv" gives "box.unv".
    if (format == "meshio") return "box.nas";
    if (format == "meshio-abaqus") return "box.inp";
    return "box." + format;
  }

  // Meshes the box, writes gmsh's own file "box.msh" and the export.
  void MakeFiles(const Export& e) {
    const std::string geo = vxtest::source_path("tests/postfile/meshes/box.geo");
    const std::string msh = dir.File("box.msh");
    // The box is meshed only once, into box.msh, and the export is made from that file. Node ids
    // and elements can therefore be compared one to one, which two separate meshing runs would not
    // ensure.
    std::string mesh =
        "gmsh -3 " + geo + " -setnumber kind " + std::to_string(e.kind) + " -format msh2 -o " + msh;
    // Without the incomplete option gmsh would make 27-node hexahedra, with nodes at the face and
    // body centres, instead of 20-node ones.
    if (e.order == 2) mesh += " -order 2 -setnumber Mesh.SecondOrderIncomplete 1";
    ASSERT_EQ(run(mesh), 0) << "gmsh (Debian's package gmsh, see scripts/setup.sh): " << mesh;
    const std::string exported = dir.File(ExportName(e));
    std::string command;
    // Comparing six characters catches both "meshio" and "meshio-abaqus"; the full comparison
    // below then tells them apart.
    if (std::string(e.format).compare(0, 6, "meshio") == 0) {
      const char* format = std::string(e.format) == "meshio" ? "nastran" : "abaqus";
      command = "/usr/bin/python3 -c \"import meshio; meshio.write('" + exported +
                "', meshio.read('" + msh + "'), file_format='" + format + "')\"";
    } else {
      // With -0 gmsh writes out the mesh it has read and does not mesh again.
      command = "gmsh " + msh + " -0 -setnumber Mesh.BdfFieldFormat " +
                std::to_string(e.fieldFormat) + " -o " + exported;
    }
    ASSERT_EQ(run(command), 0) << command;
  }

  void ExpectSameMesh(const Export& e) {
    const GmshMesh gmsh = read_gmsh(dir.File("box.msh"));
    // With no solids on gmsh's side, the element comparison below could pass without having
    // compared anything.
    ASSERT_FALSE(gmsh.solids.empty());
    // The start value is not 0, so a converter that returns without setting the status fails the
    // assertion.
    int status = -1;
    char line[108] = "";
    VX_ConvertedMeshOrigin origin;
    e.converter(ExportName(e).c_str(), "box", &status, line, VX_NoryxLayout{}, origin);
    ASSERT_EQ(status, 0) << line;
    // The native reader makes its elements from the selected types, so the selection has to
    // precede ReadBack; a second-order export needs node order 2 here.
    select_element_types(VX_ElementSettings{}, e.nodeOrder);
    const std::unique_ptr<VX_Mesh> mesh = ReadBack("box");

    ASSERT_EQ(mesh->nodes->Count(), static_cast<int>(gmsh.nodes.size()));
    for (int i = 0; i < mesh->nodes->Count(); ++i) {
      const VX_Node& node = (*mesh->nodes)[i];
      const auto found = gmsh.nodes.find(node.id);
      ASSERT_NE(found, gmsh.nodes.end()) << node.id;
      const double xyz[3] = {node.x, node.y, node.z};
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(xyz[k], found->second[k], e.coordinateTolerance) << "node " << node.id;
    }

    std::vector<std::vector<int>> solids;
    VX_SolidMetric<VX_SolidRef> metric(20, 24);
    JacobianCheck check(&metric);
    double volume = 0.0;
    for (int s = 0; s < mesh->solids->Count(); ++s) {
      solids.push_back(NodeIds(*mesh, *mesh->solids, s,
                               element_type_table.Solid((*mesh->solids)[s].typeIndex).nodes));
      // Sorting drops the local node order: 7 3 5 1 and 1 3 5 7 compare equal. A wrong order has
      // to show up in the Jacobian and volume checks instead.
      std::sort(solids.back().begin(), solids.back().end());
      const VX_SolidRef ref(s, mesh.get());
      check.Integrate(ref);
      EXPECT_GT(check.smallest, 0.0) << "element " << (*mesh->solids)[s].id;
      if (e.property >= 0) {
        EXPECT_EQ((*mesh->solids)[s].property, e.property);
      }
      volume += check.volume;
    }
    const std::vector<std::vector<int>> expected = gmsh.SortedSolids();
    // The elements are sorted as well, so the converter may number them in another order than gmsh
    // does.
    std::sort(solids.begin(), solids.end());
    EXPECT_EQ(solids, expected);
    EXPECT_NEAR(volume, kBoxVolume, 1e-9 * kBoxVolume);
  }

  void ExpectExportsConvert(const std::vector<Export>& exports) {
    for (const Export& e : exports) {
      SCOPED_TRACE(e.what);
      MakeFiles(e);
      // A failed ASSERT leaves only MakeFiles, so without this test the comparison would go on
      // with missing files or those of the previous export. It also sees fatal failures from an
      // earlier ExpectSameMesh, which end the loop here one export later.
      if (HasFatalFailure()) return;
      ExpectSameMesh(e);
    }
  }
};

// The native file at WIDE 0 keeps six digits, as do NASTRAN's eight-column fields.
TEST_F(GmshConversionTest, UniversalAndBulkDataExportsConvertToGmshsMesh) {
  ExpectExportsConvert({
      {"unv tetrahedra", 0, 1, "unv", 1, &convert_ideas_mesh, 1, 1e-5, -1},
      {"unv hexahedra", 1, 1, "unv", 1, &convert_ideas_mesh, 1, 1e-5, -1},
      {"unv prisms", 2, 1, "unv", 1, &convert_ideas_mesh, 1, 1e-5, -1},
      {"unv 20-node hexahedra", 1, 2, "unv", 1, &convert_ideas_mesh, 2, 1e-5, -1},
      {"unv 10-node tetrahedra", 0, 2, "unv", 1, &convert_ideas_mesh, 2, 1e-5, -1},
      {"bdf tetrahedra", 0, 1, "bdf", 1, &convert_nastran_mesh, 1, 1e-5, -1},
      {"bdf hexahedra", 1, 1, "bdf", 1, &convert_nastran_mesh, 1, 1e-5, -1},
      {"bdf prisms", 2, 1, "bdf", 1, &convert_nastran_mesh, 1, 1e-5, -1},
      {"bdf 20-node hexahedra", 1, 2, "bdf", 1, &convert_nastran_mesh, 2, 1e-5, -1},
      {"large bdf tetrahedra", 0, 1, "bdf", 2, &convert_nastran_mesh, 1, 1e-5, -1},
      {"large bdf hexahedra", 1, 1, "bdf", 2, &convert_nastran_mesh, 1, 1e-5, -1},
      {"large bdf prisms", 2, 1, "bdf", 2, &convert_nastran_mesh, 1, 1e-5, -1},
      {"large bdf 20-node hexahedra", 1, 2, "bdf", 2, &convert_nastran_mesh, 2, 1e-5, -1},
      {"meshio tetrahedra", 0, 1, "meshio", 0, &convert_nastran_mesh, 1, 1e-5, -1},
      {"meshio hexahedra", 1, 1, "meshio", 0, &convert_nastran_mesh, 1, 1e-5, -1},
      {"meshio prisms", 2, 1, "meshio", 0, &convert_nastran_mesh, 1, 1e-5, -1},
  });
}

// gmsh's element set Volume1 is the first set, meshio's elements have none: property 1.
TEST_F(GmshConversionTest, AbaqusExportsConvertToGmshsMesh) {
  // The last column is 1 in every row, so unlike the exports above these also have the property of
  // each element checked.
  ExpectExportsConvert({
      {"inp tetrahedra", 0, 1, "inp", 0, &convert_abaqus_mesh, 1, 1e-5, 1},
      {"inp hexahedra", 1, 1, "inp", 0, &convert_abaqus_mesh, 1, 1e-5, 1},
      {"inp prisms", 2, 1, "inp", 0, &convert_abaqus_mesh, 1, 1e-5, 1},
      {"inp 20-node hexahedra", 1, 2, "inp", 0, &convert_abaqus_mesh, 2, 1e-5, 1},
      {"meshio abaqus tetrahedra", 0, 1, "meshio-abaqus", 0, &convert_abaqus_mesh, 1, 1e-5, 1},
      {"meshio abaqus hexahedra", 1, 1, "meshio-abaqus", 0, &convert_abaqus_mesh, 1, 1e-5, 1},
      {"meshio abaqus prisms", 2, 1, "meshio-abaqus", 0, &convert_abaqus_mesh, 1, 1e-5, 1},
      {"meshio abaqus 20-node hexahedra", 1, 2, "meshio-abaqus", 0, &convert_abaqus_mesh, 2, 1e-5,
       1},
  });
}

}  // namespace
