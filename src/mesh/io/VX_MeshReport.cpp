// The mesh report in "output": the material table, the summary of the own domain mesh
// and, with the MESH print option, the node, volume-element, connection and edge tables.

#include <cstdio>
#include <memory>
#include <vector>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/data/VX_MeshMaterialList.h"

namespace {

const char* const star_line =
    "**********************************************************************************************"
    "***\n";
const char* const blank_box_line =
    "*                                                                                             "
    "  *\n";
const char* const continuation = "\n          ";

// The title is used as a printf format, so it must hold exactly one integer conversion for count,
// its own border stars and its own newline. A number wider than its field, such as 1234567 in %6d,
// pushes the right border outwards.
void print_box(FILE* out, const char* title, int count) {
  std::fputs(star_line, out);
  std::fputs(blank_box_line, out);
  std::fprintf(out, title, count);
  std::fputs(blank_box_line, out);
  std::fputs(star_line, out);
  std::fputs("\n", out);
}

// Labels are padded to 40 columns so that the equals signs line up. A longer label is printed in
// full and moves its equals sign to the right.
void count_line(FILE* out, const char* label, int count) {
  std::fprintf(out, "                         %-40s= %6d\n", label, count);
}

// The relation columns of a node or edge row: periodic partner ("?" when missing, "*"
// after an image's partner) and the periodic kind, or dashes.
void print_relation(FILE* out, bool periodic, bool interMeshPeriodic, int relatedNumber,
                    bool hasRelated, uint8_t relationSign, int kind) {
  // The periodic test comes first, so an item that is both periodic and inter-mesh periodic shows
  // its periodic partner. A missing partner also turns the kind column into a dash, and
  // relatedNumber is then not read.
  if (periodic && !hasRelated) {
    std::fputs("     ? ", out);
    std::fputs("     - ", out);
  } else if (periodic) {
    // A zero relationSign selects the form with the star. The star takes the place of the trailing
    // blank, so the kind column stays where it is.
    std::fprintf(out, relationSign != 0 ? "     %d " : "     %d*", relatedNumber);
    std::fprintf(out, "    %d", kind);
  } else if (interMeshPeriodic) {
    std::fputs("     - ", out);
    std::fprintf(out, "    %d", kind);
  } else {
    std::fputs("     - ", out);
    std::fputs("     - ", out);
  }
}

// Any overlap with the mask gives 1, however many bits match: value 6 with mask 6 returns 1, not 2
// or 6. The sums in PrintSummary depend on this, because several of their masks may cover more
// than one bit and an item must add only one.
int bit(unsigned value, unsigned mask) { return (value & mask) != 0 ? 1 : 0; }

// The direction bit of local edge k: 1 when the edge runs from the lower to the higher
// node index.
int edge_direction(const uint32_t* words, int k) {
  // Bits are packed from the most significant end of each word. Edge 0 is bit 31 of word 0, and
  // edge 35 is bit 31 - 3 = 28 of word 1. An element with more than 32 edges therefore needs two
  // words.
  return static_cast<int>((words[k / 32] >> (31 - k % 32)) & 1u);
}

// The material id of a solid's property field, which holds an index once resolved.
int material_id(const VX_Mesh& mesh, int property) {
  // While propertyIds is set the field still holds the id itself and is returned unchanged.
  // Otherwise it is an index into the run's solid materials, so the mesh then needs a run that has
  // such a list.
  if (mesh.solids->propertyIds) return property;
  const VX_MeshMaterialList* materials = mesh.Run().SolidMaterials();
  VX_CHECK(materials != nullptr);
  return materials->Id(property);
}

// The solids' centres: the array's own list when it has one entry per element,
// otherwise computed for the report from the node positions and the types' centre
// weights (refined, METIS-divided and undivided meshes carry no centres).
std::vector<VX_3dPoint> solid_centres(const VX_Mesh& mesh) {
  const VX_SolidElementArray& solids = *mesh.solids;
  const int count = solids.Count();
  std::vector<VX_3dPoint> centres(static_cast<size_t>(count));
  if (solids.centres && solids.centres->Count() == count) {
    for (int e = 0; e < count; ++e) centres[static_cast<size_t>(e)] = (*solids.centres)[e];
    return centres;
  }
  for (int e = 0; e < count; ++e) {
    const VX_SolidElement& solid = solids[e];
    const VX_SolidTypeSizes& type = element_type_table.Solid(solid.typeIndex);
    // The node range is checked before the list is read, since nodeStart and the node count of the
    // type come from different tables and have to agree.
    VX_CHECK(solid.nodeStart >= 0 && solid.nodeStart + type.nodes <= solids.nodeList.Count());
    VX_3dPoint c = {0.0, 0.0, 0.0};
    for (int k = 0; k < type.nodes; ++k) {
      // Entries of the node list are taken as positions in the node array, counted from 0. The
      // mesh reader appends the ids of the file instead, so the list must have been converted to
      // positions before a report is printed.
      const VX_Node& node = (*mesh.nodes)[solids.nodeList[solid.nodeStart + k]];
      // The weighted sum is not divided by the sum of the weights, so c is an average of the node
      // positions only if the weights of the type add up to 1.
      c.x += type.centreWeights[k] * node.x;
      c.y += type.centreWeights[k] * node.y;
      c.z += type.centreWeights[k] * node.z;
    }
    centres[static_cast<size_t>(e)] = c;
  }
  return centres;
}

// Marks the edges of the elements that the test accepts (one byte per edge).
template <class T, class Edges, class Test>
void mark_edges(const VX_ElementArray<T>& array, Edges edgeCount, Test accepts,
                std::vector<uint8_t>& marks) {
  for (int e = 0; e < array.Count(); ++e) {
    const T& element = array[e];
    // Rejected elements are skipped before their edge range is looked at, so the checks below
    // concern accepted elements only.
    if (!accepts(element.property)) continue;
    const int n = edgeCount(element);
    // The second list must already hold the edges of the element, as positions in the edge array.
    // Marking therefore has to come after the edges have been numbered.
    VX_CHECK(element.edgeStart >= 0 && element.edgeStart + n <= array.secondList.Count());
    for (int k = 0; k < n; ++k) {
      const int edge = array.secondList[element.edgeStart + k];
      VX_CHECK(edge >= 0 && edge < static_cast<int>(marks.size()));
      // Setting a mark instead of counting makes an edge shared by several accepted elements count
      // once. With two conducting solids on one edge the byte is still 1, and the caller can
      // simply add up the bytes.
      marks[static_cast<size_t>(edge)] = 1;
    }
  }
}

// Adds up the faces over all interfaces and gives 0 for a mesh without interfaces. Callers use the
// 0 to leave out the interface sections.
int potential_interface_facets(const VX_Mesh& mesh) {
  if (!mesh.potentialInterfaces) return 0;
  int count = 0;
  VX_PotentialInterfaces& interfaces = *mesh.potentialInterfaces;
  // Interfaces are numbered from 1, unlike the arrays elsewhere in this report.
  for (int k = 1; k <= interfaces.Count(); ++k) count += interfaces.Interface(k).faces.Count();
  return count;
}

// Rows follow the order of the node array and show the id of each node, which need not equal its
// position. The single flags are reduced to 0 or 1 by bit().
void print_node_table(const VX_Mesh& mesh, FILE* out) {
  const VX_NodeArray& nodes = *mesh.nodes;
  print_box(out,
            "*            VX_Node          number of nodes = %6d                                   "
            "    *\n",
            nodes.Count());
  std::fputs("                                                                   ", out);
  std::fputs("        on   on   on   on   on \n", out);
  std::fputs("        No.         X (m)         Y (m)         Z (m)      ", out);
  std::fputs("        cnd  Bn0  Ht0  bnd  pot int  related\n", out);
  for (int i = 0; i < nodes.Count(); ++i) {
    const VX_Node& n = nodes[i];
    std::fprintf(out, "   %6d:", n.id);
    std::fprintf(out, "  %12.5e  %12.5e  %12.5e", n.x, n.y, n.z);
    std::fprintf(out, "       %d", bit(n.state, VX_Node::Conductor));
    std::fprintf(out, "    %d", bit(n.boundaryFlags, VX_Node::OnBn0Plane));
    std::fprintf(out, "    %d", bit(n.boundaryFlags, VX_Node::OnHt0Plane));
    std::fprintf(out, "    %d", bit(n.boundaryFlags, VX_Node::OnFarBoundary));
    // The kind is a field of several bits, shown as a number rather than as 0 or 1. The shift must
    // match the lowest bit of the mask: a masked value of 64 prints as 2.
    std::fprintf(out, "    %d", (n.boundaryFlags & VX_Node::InterfaceKindMask) >> 5);
    std::fprintf(out, "    %d", bit(n.boundaryFlags, VX_Node::OnInterMeshBoundary));
    std::fprintf(out, "   < %d", bit(n.linkFlags, VX_Node::OnPeriodic));
    std::fprintf(out, "    %d >", bit(n.linkFlags, VX_Node::OnInterMeshPeriodic));
    // The partner's id is read only when there is a partner. The 0 passed otherwise is a filler,
    // and hasRelated is what tells print_relation that the partner is missing. The last argument
    // is the masked state without a shift, so the kind column shows the raw bits.
    print_relation(out, (n.linkFlags & VX_Node::OnPeriodic) != 0,
                   (n.linkFlags & VX_Node::OnInterMeshPeriodic) != 0,
                   n.relatedNode ? n.relatedNode->id : 0, n.relatedNode != nullptr, n.relationSign,
                   n.state & VX_Node::PeriodicSignMask);
    std::fputs("\n", out);
  }
  std::fputs("\n\n", out);
  std::fflush(out);
}

void print_volume_element_table(const VX_Mesh& mesh, FILE* out) {
  const VX_SolidElementArray& solids = *mesh.solids;
  print_box(out,
            "*                        Volume elements        no_v_elements = %5d                   "
            "     *\n",
            solids.Count());
  std::fputs("                        rgn    mat                       Center \n", out);
  std::fputs(
      "       No.      Type    No.    No.        X (m)          Y (m)          Z (m)    "
      "Volume(m**3)\n",
      out);
  // The centres are fetched once for the whole table. They are in element order, so row e uses
  // entry e.
  const std::vector<VX_3dPoint> centres = solid_centres(mesh);
  for (int e = 0; e < solids.Count(); ++e) {
    const VX_SolidElement& solid = solids[e];
    const VX_SolidTypeSizes& type = element_type_table.Solid(solid.typeIndex);
    const VX_3dPoint& c = centres[static_cast<size_t>(e)];
    std::fprintf(out, "   %6d:", solid.id);
    std::fprintf(out, "       %s", type.shortName ? type.shortName : "");
    // The region number starts at bit 1 of the flags, so a masked value of 2 prints as region 1.
    // Region 0 is what PrintSummary counts as total potential.
    std::fprintf(out, "     %2d", (solid.flags & VX_SolidElement::PotentialRegionMask) >> 1);
    std::fprintf(out, "     %2d", material_id(mesh, solid.property));
    std::fprintf(out, "     %12.5e   %12.5e   %12.5e", c.x, c.y, c.z);
    std::fprintf(out, "   %12.5e\n", solid.volume);
  }
  std::fputs("\n\n", out);
}

void print_node_connections(const VX_Mesh& mesh, FILE* out) {
  const VX_SolidElementArray& solids = *mesh.solids;
  std::fputs("                          ---------- Node connection table ---------- \n\n", out);
  std::fputs(
      "       No.       1       2       3       4       5       6       7       8       9  "
      "    10 \n",
      out);
  std::fputs(
      "                11      12      13      14      15      16      17      18      19  "
      "    20 \n\n",
      out);
  for (int e = 0; e < solids.Count(); ++e) {
    const VX_SolidElement& solid = solids[e];
    const int n = element_type_table.Solid(solid.typeIndex).nodes;
    std::fprintf(out, "   %6d:", solid.id);
    for (int k = 0; k < n; ++k) {
      // The continuation string is a newline and ten blanks, the width of the "   %6d:" prefix, so
      // the second line stands under the first. A solid with 20 nodes takes two lines, one with 8
      // takes a single line.
      if (k == 10) std::fputs(continuation, out);
      // The list entry is a position. The printed value is the id of the node at that position.
      std::fprintf(out, "  %6d", (*mesh.nodes)[solids.nodeList[solid.nodeStart + k]].id);
    }
    std::fputs("\n", out);
  }
}

void print_edge_connections(const VX_Mesh& mesh, FILE* out) {
  const VX_SolidElementArray& solids = *mesh.solids;
  std::fputs("\n                          ---------- Edge connection table ---------- \n\n", out);
  std::fputs(
      "       No.      1      2      3      4      5      6      7      8      9     10     "
      "11     12 \n",
      out);
  std::fputs(
      "               13     14     15     16     17     18     19     20     21     22     "
      "23     24 \n",
      out);
  std::fputs(
      "               25     26     27     28     29     30     31     32     33     34     "
      "35     36 \n\n",
      out);
  for (int e = 0; e < solids.Count(); ++e) {
    const VX_SolidElement& solid = solids[e];
    const int n = element_type_table.Solid(solid.typeIndex).edges;
    VX_CHECK(solid.edgeStart >= 0 && solid.edgeStart + n <= solids.secondList.Count());
    std::fprintf(out, "   %6d:", solid.id);
    for (int k = 0; k < n; ++k) {
      // Twelve edge numbers fit on a line, so a solid with 36 edges takes three lines, as the
      // heading shows.
      if (k == 12 || k == 24) std::fputs(continuation, out);
      const int number = (*mesh.edges)[solids.secondList[solid.edgeStart + k]].number;
      // The sign carries the direction: edge number 17 prints as 17 when its direction bit is 1
      // and as -17 when it is 0.
      std::fprintf(out, "  %5d", edge_direction(solid.edgeDirections, k) ? number : -number);
    }
    std::fputs("\n", out);
  }
}

}  // namespace

// A mesh without an impedance boundary has no such array, which counts as zero facets.
int VX_Mesh::ImpedanceFacetCount() const {
  return impedanceBoundary ? impedanceBoundary->faces.Count() : 0;
}

// All counts are gathered first, in one pass each over nodes, solids and edges plus the marking
// passes, and are printed afterwards. The node, edge, solid, facet and per-kind facet arrays must
// exist, though they may be empty.
void VX_Mesh::PrintSummary(FILE* out) const {
  int nodeBn0 = 0, nodeHt0 = 0, nodeFar = 0, nodePeriodic = 0, nodeConductor = 0;
  int nodeSliding = 0, nodeInterMesh = 0, nodeInterMeshPeriodic = 0;
  for (int i = 0; i < nodes->Count(); ++i) {
    const VX_Node& n = (*nodes)[i];
    nodeBn0 += bit(n.boundaryFlags, VX_Node::OnBn0Plane);
    nodeHt0 += bit(n.boundaryFlags, VX_Node::OnHt0Plane);
    nodeFar += bit(n.boundaryFlags, VX_Node::OnFarBoundary);
    nodePeriodic += bit(n.linkFlags, VX_Node::OnPeriodic);
    nodeConductor += bit(n.state, VX_Node::Conductor);
    nodeSliding += bit(n.state, VX_Node::SlidingMarksMask);
    nodeInterMesh += bit(n.boundaryFlags, VX_Node::OnInterMeshBoundary);
    nodeInterMeshPeriodic += bit(n.linkFlags, VX_Node::OnInterMeshPeriodic);
  }

  std::vector<uint8_t> conductorMarks(static_cast<size_t>(edges->Count()), 0);
  // Run() is asked for only when there are elements to test, so a mesh without solids and facets
  // gets through this part without a run.
  if (solids->Count() > 0) {
    VX_MeshRunServices& run = Run();
    mark_edges(
        *solids,
        [](const VX_SolidElement& s) { return element_type_table.Solid(s.typeIndex).edges; },
        [&run](int p) { return run.SolidIsConductor(p); }, conductorMarks);
  }
  // Facets add to the same marks as the solids, so an edge that belongs to both a conducting solid
  // and a conducting facet is counted once.
  if (facets->Count() > 0) {
    VX_MeshRunServices& run = Run();
    mark_edges(
        *facets,
        [](const VX_FacetElement& f) { return element_type_table.Facet(f.typeIndex).edges; },
        [&run](int p) { return run.FaceIsConductor(p); }, conductorMarks);
  }
  int edgeConductor = 0;
  // Each mark is 0 or 1, so the sum is the number of distinct marked edges.
  for (uint8_t mark : conductorMarks) edgeConductor += mark;

  int byType[VX_ElementTypeTable::solidCapacity] = {};
  int inConductors = 0, magnetic = 0, nonLinear = 0, air = 0, total = 0;
  // A mesh outside a run reports as one of a magnetic run without sliding meshes.
  const VX_AnalysisType type = runServices ? runServices->AnalysisType() : VX_AnalysisType{};
  const bool magneticAnalysis = type.electricKind == 0;
  // The pointer stays null when the analysis is not magnetic or there are no solids. In the first
  // case the loop continues before using it, in the second the loop body does not run. A new use
  // of run must stay behind the magneticAnalysis test.
  VX_MeshRunServices* run = magneticAnalysis && solids->Count() > 0 ? &Run() : nullptr;
  for (int e = 0; e < solids->Count(); ++e) {
    const VX_SolidElement& solid = (*solids)[e];
    // The type index is used as a subscript of byType on the next line, so an unregistered type
    // must be stopped here.
    VX_CHECK(element_type_table.HasSolid(solid.typeIndex));
    ++byType[solid.typeIndex];
    if (!magneticAnalysis) continue;
    const int p = solid.property;
    // This count asks for the conductive flag while the air count asks SolidIsConductor. These are
    // separate queries of the run, so the two counts need not complement each other.
    if (run->SolidConductiveFlag(p)) ++inConductors;
    const bool linear = run->SolidIsLinear(p);
    const bool isMagnetic = run->SolidIsMagnetic(p);
    if (!linear) ++nonLinear;
    // A non-linear material counts as magnetic whatever SolidIsMagnetic says, so the magnetic
    // count is at least as large as the non-linear one. The material counts overlap and do not add
    // up to the number of solids: a conducting magnetic solid can appear in two of them.
    if (!linear || isMagnetic) ++magnetic;
    if (!run->SolidIsConductor(p) && !isMagnetic) ++air;
    if ((solid.flags & VX_SolidElement::PotentialRegionMask) == 0) ++total;
  }
  const int reduced = solids->Count() - total;

  int edgeBn0 = 0, edgeFar = 0, edgePeriodic = 0, edgeInterface = 0, edgeSliding = 0;
  int edgeTree = 0, edgeInterMesh = 0, edgeInterMeshPeriodic = 0;
  for (int i = 0; i < edges->Count(); ++i) {
    const VX_EdgeElement& e = (*edges)[i];
    edgeBn0 += bit(e.flags, VX_EdgeElement::OnBn0Plane);
    edgeFar += bit(e.flags, VX_EdgeElement::OnFarBoundary);
    edgePeriodic += bit(e.flags, VX_EdgeElement::OnPeriodic);
    edgeInterface += bit(e.flags, VX_EdgeElement::InterfaceKindMask);
    edgeSliding += bit(e.state, VX_EdgeElement::SlidingMarksMask);
    edgeTree += bit(e.state, VX_EdgeElement::TreeEdge);
    edgeInterMesh += bit(e.flags, VX_EdgeElement::OnInterMeshBoundary);
    edgeInterMeshPeriodic += bit(e.flags, VX_EdgeElement::OnInterMeshPeriodic);
  }

  const bool hasInterfaces = potentialInterfaces && potentialInterfaces->Count() > 0;
  const int interfaceFacets = potential_interface_facets(*this);
  const bool sliding = type.displacement2 != 0;
  // A kind for which no array was made is reported as 0 facets.
  const auto facetCount = [this](FacetKind kind) {
    const VX_FacetElementArray* array = (*perKindFacets)[kind];
    return array ? array->Count() : 0;
  };

  std::fputs("\n\n\n\n", out);
  std::fprintf(
      out,
      "*************************************** %s ***************************************** \n\n",
      name);
  std::fputs("                      *****************  Summary of mesh  ***************** \n\n",
             out);
  count_line(out, "total number of nodes", nodes->Count());
  count_line(out, "total number of volume elements", solids->Count());
  if (hasInterfaces) {
    // This label has 44 characters, more than the 40 columns of count_line, so its equals sign
    // stands four columns further right than the others.
    std::fprintf(out,
                 "                         total number of potential interface elements= %6d\n",
                 interfaceFacets);
  }
  count_line(out, "total number of edges", edges->Count());
  // The total comes from the per-kind facet lists, not from the mesh's own facets array that was
  // used for the conductor marks.
  count_line(out, "total number of facets", perKindFacets->count);
  std::fputs("\n\n", out);

  std::fputs("                      **********************  Nodes  ********************** \n\n",
             out);
  count_line(out, "on Bn = 0 planes", nodeBn0);
  count_line(out, "on Ht = 0 planes", nodeHt0);
  count_line(out, "on far boundaries", nodeFar);
  count_line(out, "on periodic boundaries", nodePeriodic);
  count_line(out, "on counductors", nodeConductor);
  // Sliding lines are shown only when the run has a second displacement. The counts themselves are
  // gathered in either case.
  if (sliding) count_line(out, "on sliding_face", nodeSliding);
  count_line(out, "on inter mesh boundary", nodeInterMesh);
  count_line(out, "on inter mesh periodic boundary", nodeInterMeshPeriodic);
  std::fputs("\n\n", out);

  std::fputs("                      *****************  Volume elements  ***************** \n\n",
             out);
  for (int t = 0; t < VX_ElementTypeTable::solidCapacity; ++t) {
    // Only types that occur get a line. A type without a registered name still gets one, with an
    // empty label.
    if (byType[t] == 0) continue;
    const char* typeName = element_type_table.Solid(t).name;
    count_line(out, typeName ? typeName : "", byType[t]);
  }
  count_line(out, "in conductors", inConductors);
  count_line(out, "in magnetic regions", magnetic);
  count_line(out, "in non_linear magnetic regions", nonLinear);
  count_line(out, "in air regions", air);
  count_line(out, "in total potential regions", total);
  count_line(out, "in reduced potential regions", reduced);
  std::fputs("\n\n", out);

  // Interfaces can exist without any faces. The totals above then show a line with 0, and this
  // section is left out.
  if (hasInterfaces && interfaceFacets != 0) {
    std::fputs(
        "                      *****************  Potential interface surface elements "
        "***************** \n\n",
        out);
    // The returned array is owned here and freed at the end of the block. The capacity passed in
    // is also the bound of the loop below, so the two must stay the same.
    const std::unique_ptr<int[]> byFacetType =
        potentialInterfaces->CountByFacetType(VX_ElementTypeTable::facetCapacity);
    for (int t = 0; t < VX_ElementTypeTable::facetCapacity; ++t) {
      if (byFacetType[t] == 0) continue;
      const char* typeName = element_type_table.Facet(t).name;
      count_line(out, typeName ? typeName : "", byFacetType[t]);
    }
  }
  std::fputs("\n\n", out);

  std::fputs("                      **********************  Edges  ********************** \n\n",
             out);
  count_line(out, "on Bn = 0 planes", edgeBn0);
  count_line(out, "on far boundaries", edgeFar);
  count_line(out, "on periodic boundaries", edgePeriodic);
  count_line(out, "on counductors", edgeConductor);
  count_line(out, "on interface of potential regions", edgeInterface);
  if (sliding) count_line(out, "on sliding_face", edgeSliding);
  count_line(out, "number of tree edges", edgeTree);
  count_line(out, "on inter mesh boundary", edgeInterMesh);
  count_line(out, "on inter mesh periodic boundary", edgeInterMeshPeriodic);
  std::fputs("\n\n", out);

  std::fputs("                      **********************  Facets  ********************** \n\n",
             out);
  count_line(out, "on Bn = 0 planes", facetCount(FacetKind::Bn0));
  count_line(out, "on Ht = 0 planes", facetCount(FacetKind::Ht0));
  count_line(out, "on far boundaries", facetCount(FacetKind::Far));
  count_line(out, "on periodic boundaries", facetCount(FacetKind::Periodic));
  count_line(out, "on interface of potential regions", interfaceFacets);
  if (sliding) count_line(out, "on sliding_face", facetCount(FacetKind::Sliding));
  count_line(out, "on inter mesh boundary", facetCount(FacetKind::InterMesh));
  count_line(out, "on inter mesh periodic boundary", facetCount(FacetKind::InterMeshPeriodic));
  std::fputs("\n\n", out);
  std::fflush(out);
}

// Prints one row per edge in array order. Start and end nodes are stored as positions, so their
// ids are looked up in the node array.
void VX_Mesh::PrintEdgeTable(FILE* out) const {
  print_box(out,
            "*                              Edges        no_edges = %5d                            "
            "     *\n",
            edges->Count());
  std::fputs(
      "                       Start        End      on      on      on      on     on     on "
      "      on    on   on\n",
      out);
  std::fputs(
      "      No.      node         nod      cnd     Bn0     bnd     pot    slide  total    tree "
      " int  rel\n",
      out);
  for (int i = 0; i < edges->Count(); ++i) {
    const VX_EdgeElement& e = (*edges)[i];
    std::fprintf(out, "   %6d:", e.number);
    std::fprintf(out, "     %6d     %6d", (*nodes)[e.startNode].id, (*nodes)[e.endNode].id);
    std::fprintf(out, "    %d", bit(e.flags, VX_EdgeElement::OnBn0Plane));
    std::fprintf(out, "    %d", bit(e.flags, VX_EdgeElement::OnFarBoundary));
    // The interface kind starts at bit 2 of the flags and the sliding marks at bit 7 of the state,
    // so a masked 4 and a masked 128 both print as 1. The shifts have to follow the masks if those
    // move.
    std::fprintf(out, "    %d", (e.flags & VX_EdgeElement::InterfaceKindMask) >> 2);
    std::fprintf(out, "    %d", (e.state & VX_EdgeElement::SlidingMarksMask) >> 7);
    std::fprintf(out, "    %d", bit(e.flags, VX_EdgeElement::TotalPotential));
    std::fprintf(out, "    %d", bit(e.state, VX_EdgeElement::TreeEdge));
    std::fprintf(out, "    %d", bit(e.flags, VX_EdgeElement::OnInterMeshBoundary));
    std::fprintf(out, "   < %d", bit(e.flags, VX_EdgeElement::OnPeriodic));
    std::fprintf(out, "    %d >", bit(e.flags, VX_EdgeElement::OnInterMeshPeriodic));
    print_relation(out, (e.flags & VX_EdgeElement::OnPeriodic) != 0,
                   (e.flags & VX_EdgeElement::OnInterMeshPeriodic) != 0,
                   e.relatedEdge ? e.relatedEdge->number : 0, e.relatedEdge != nullptr,
                   e.relationSign, e.state & VX_EdgeElement::PeriodicSignMask);
    std::fputs("\n", out);
  }
  std::fputs("\n", out);
  std::fputs("\n\n", out);
  std::fflush(out);
}

// The material table needs only the run, so it is printed even when this process has no own mesh.
// The summary follows, and the tables come only when printMesh is not 0. They read node and edge
// lists as positions, so the mesh must be fully numbered by then.
void VX_MeshSet::PrintReport(FILE* out) const {
  VX_CHECK(out != nullptr);
  if (RunServices()) RunServices()->PrintMaterialTable(out);
  const VX_Mesh* own = OwnMesh();
  if (!own) return;
  own->PrintSummary(out);
  if (Settings().printMesh == 0) return;
  print_node_table(*own, out);
  print_volume_element_table(*own, out);
  print_node_connections(*own, out);
  print_edge_connections(*own, out);
  std::fputs("\n\n", out);
  std::fflush(out);
  own->PrintEdgeTable(out);
  // Interfaces without faces are skipped, as in the summary.
  if (own->potentialInterfaces && potential_interface_facets(*own) != 0) {
    own->potentialInterfaces->Print(out);
  }
  std::fflush(out);
}
