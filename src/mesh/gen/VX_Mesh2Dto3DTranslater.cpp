/*
 * Sweeps a two-dimensional mesh into a three-dimensional mesh file, by translation or by rotation
 * about the z axis. The section is read first, then the layer counts and the node id step are
 * fixed, and the nodes are written layer by layer with ids shifted by a multiple of that step. The
 * section's own facets and lines follow under their own ids, and after them the solids, faces and
 * lines swept from it, numbered on from the largest id. Nodes on the rotation axis exist once, in
 * layer 0, which gives elements touching the axis special shapes. The result goes to a pending
 * file that replaces the target once complete.
 */
#include "mesh/gen/VX_Mesh2Dto3DTranslater.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "basic/VX_Check.h"
#include "basic/VX_Coordinate.h"
#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_PendingFile.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/gen/VX_Geometry.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// Called before an increment that would pass INT_MAX, so the signed overflow itself never happens.
[[noreturn]] void element_ids_exceeded() {
  stop_runf(1, StopLog::errors_and_check,
            "*** Element ids of the three-dimensional mesh exceed %d. ***\nJob is stopped. \n",
            INT_MAX);
}

// The largest node id the eight-column node layouts of WIDE 0 and 1 can hold.
constexpr int64_t kNarrowNodeIdMax = 99999999;

// The element-type entry of a facet code.
const VX_NoryxElementType& facet_entry(int code) {
  // The default branch stands for code 208; callers pass a code from FacetCode, which returns no
  // others.
  const VX_NoryxElementTypes& t = noryx_element_types;
  switch (code) {
    case 203:
      return t.triangle;
    case 204:
      return t.quadrilateral;
    case 206:
      return t.triangle6;
    default:
      return t.quadrilateral8;
  }
}

}  // namespace

VX_Mesh2Dto3DTranslater::VX_Mesh2Dto3DTranslater(VX_TextFile* input, VX_TextFile* output,
                                                 VX_Geometry& geometry, int meshUnit,
                                                 const VX_GeometrySettings& tolerance, int wide,
                                                 const VX_ConvertedMeshOrigin* origin)
    : VX_NoryxNodeWriter(output, wide, false),
      mesh2d(std::make_unique<VX_Mesh>(-1)),
      reader(std::make_unique<Noryx2DMeshReader>(input, meshUnit, origin)),
      geometry(geometry),
      tolerance(tolerance) {}

// The reader closes the input before the writer part closes the output.
VX_Mesh2Dto3DTranslater::~VX_Mesh2Dto3DTranslater() {
  reader.reset();
  mesh2d.reset();
}

// A line number of 0 or below counts as unknown, and the message then names the file alone.
std::string VX_Mesh2Dto3DTranslater::Place(int32_t line) const {
  const std::string file = "mesh file " + reader->ShownName();
  return line > 0 ? "line " + std::to_string(line) + " of " + file : file;
}

// Ends the run, so the callers carry on below the call without a return of their own.
void VX_Mesh2Dto3DTranslater::CannotSweep(const VX_MeshFilePlaces::Entry& element, int code,
                                          const char* why) const {
  stop_runf(1, StopLog::errors_and_check,
            "Error in %s: element %d (code %d) cannot be swept: %s.\n Job stops.\n",
            Place(element.line).c_str(), element.id, code, why);
}

// A negative property number belongs to no material: the elements of the array that
// carry one would be left out of the three-dimensional model. A facet of property 0 is
// refused too: its solids would be left out, a hole in the model. lines: one per element.
template <class T>
void VX_Mesh2Dto3DTranslater::CheckProperties(const VX_ElementArray<T>& array,
                                              const std::vector<int32_t>& lines,
                                              int lowest) const {
  // lines runs parallel to the array, element e having its file line at index e. ReadSection
  // passes 1 as the lowest number for facets but 0 for lines and points, whose property 0 just
  // leaves them unswept.
  for (int e = 0; e < array.Count(); ++e) {
    if (array[e].property >= lowest) continue;
    stop_runf(1, StopLog::errors_and_check,
              "Error in %s: element %d has the %sproperty number %d, which no material has; "
              "its elements of the three-dimensional mesh would be left out%s. Allowed: a "
              "property number of %d or more.\n Job stops.\n",
              Place(lines[static_cast<size_t>(e)]).c_str(), array[e].id,
              array[e].property < 0 ? "negative " : "", array[e].property,
              lowest > 0 ? ", a hole in the model" : "", lowest);
  }
}

// Loads the section into mesh2d and prepares what later steps look up by index: the largest
// element id, the file place of each facet and the axis flag of each node. Both Translate and
// TranslateNodes must call it before SetUpLayers, which needs the largest node id.
void VX_Mesh2Dto3DTranslater::ReadSection() {
  VX_Mesh& mesh = *mesh2d;
  reader->ReadCards(&mesh, 1, false, true, true, true);
  mesh.ShrinkToFit();
  mesh.ResolveRead(*reader);
  mesh.JoinElementIdRanges();
  // New element ids continue from here; an empty mesh starts them at 1.
  largestElementId = mesh.elementIdRange.IsEmpty() ? 0 : mesh.elementIdRange.max;
  const VX_NoryxMeshReader::EntryLines& lines = reader->entryLines;
  const VX_FaceElementArray& facets = *mesh.facets;
  // facetPlaces stays parallel to the facet array. SplitAxisQuad appends to both, so that messages
  // can still name the element as it stands in the file.
  facetPlaces.resize(static_cast<size_t>(facets.Count()));
  for (int f = 0; f < facets.Count(); ++f) {
    facetPlaces[static_cast<size_t>(f)] = {facets[f].id, lines.facets[static_cast<size_t>(f)]};
  }
  CheckProperties(facets, lines.facets, 1);
  CheckProperties(*mesh.lines, lines.lines, 0);
  CheckProperties(*mesh.points, lines.points, 0);

  const int count = mesh.nodes->Count();
  // Marks nodes by their index, not their id. The section of a rotation lies in the x-z plane, so
  // |x| is the distance from the axis, and a node closer than the tolerance counts as lying on it.
  onAxis.assign(static_cast<size_t>(count), 0);
  for (int k = 0; k < count; ++k) {
    onAxis[static_cast<size_t>(k)] = std::fabs((*mesh.nodes)[k].x) < tolerance.distanceJudge;
  }
}

// Node and element layers of the kind, and the id offset, checked so that every
// translated node id fits in an int.
void VX_Mesh2Dto3DTranslater::SetUpLayers() {
  // Turns the geometry kind into layer counts and the kind of motion. It must run before the
  // output is opened and any node is written, since it also chooses the node layout.
  switch (geometry.kind) {
    case 1:
    case 2:
      rotational = geometry.kind == 2;
      nodeLayers = 2;
      elementLayers = 1;
      break;
    case 3: {
      VX_CHECK(geometry.extrusion != nullptr);
      rotational = true;
      // The 0.1 keeps the truncation from losing a sector to rounding: for 30 degrees a quotient
      // of 11.9999999 still gives 12.
      const int sectors = static_cast<int>(2.0 * pi / geometry.extrusion->angle + 0.1);
      const int count = geometry.extrusion->numLayers;
      // A closed ring has as many node layers as element layers, because the last sector joins
      // back to layer 0. With 12 sectors in a turn, a count of 3 gives 4 node layers and 3 element
      // layers, while 0 or 12 gives 12 of both.
      closedRing = count == 0 || count == sectors;
      nodeLayers = closedRing ? sectors : count + 1;
      elementLayers = closedRing ? sectors : count;
      break;
    }
    case 4:
      // The table belongs to the geometry and must have been read, and not yet released, when the
      // translation runs.
      VX_CHECK(layers != nullptr && layers->z_coordinates != nullptr);
      rotational = layers->EX_DIREC == 1;
      nodeLayers = layers->NO_LAYERS + 1;
      elementLayers = layers->NO_LAYERS;
      break;
    default:
      VX_CHECK(false);
  }
  const VX_NodeArray& nodes = *mesh2d->nodes;
  // The step is the next multiple of 1000 above the largest id, so shifted ids of two layers
  // cannot meet. With a largest id of 1234 the step is 2000, and node 17 of layer 2 becomes 4017.
  // The arithmetic is in 64 bits so that the test against INT_MAX sees the true value; with three
  // layers the highest id is 2 * 2000 + 1234 = 5234.
  const int64_t largest = nodes.IsEmpty() ? 0 : nodes.max;
  const int64_t step = largest / 1000 * 1000 + 1000;
  const int64_t highest = (nodeLayers > 1 ? nodeLayers - 1 : 0) * step + largest;
  if (step > INT_MAX || highest > INT_MAX) {
    stop_runf(1, StopLog::errors_and_check,
              "*** Node ids of the three-dimensional mesh exceed %d: largest node id %d, "
              "%d node layers. ***\nJob is stopped. \n",
              INT_MAX, static_cast<int>(largest), nodeLayers);
  }
  offset = static_cast<int>(step);
  // Ids beyond the eight columns of WIDE 0 and 1 go into the wide node layout, which
  // the reader takes from the GRID line.
  if (highest > kNarrowNodeIdMax) gridFormat = &noryx_grid_formats[2];
}

// Writes one copy of the section's nodes per node layer. The position of the current layer is kept
// in the geometry object, so after the call it describes the last layer.
void VX_Mesh2Dto3DTranslater::WriteNodes() {
  const VX_NodeArray& nodes = *mesh2d->nodes;
  const VX_Coordinate* frame =
      geometry.kind == 4 && layers->coordinate ? layers->coordinate : nullptr;
  VX_NoryxNodeWriter::BeginNodes();
  for (int j = 0; j < nodeLayers; ++j) {
    // Kinds 1 and 2 place their two layers symmetrically about the section: a deltaZ of 0.2 gives
    // z offsets of -0.1 and 0.1. Kind 3 starts at angle 0, and kind 4 takes its boundaries from
    // the table, read as degrees when the extrusion is a rotation.
    switch (geometry.kind) {
      case 1:
        geometry.layerZ = (j - 0.5) * geometry.deltaZ;
        break;
      case 2:
        geometry.layerAngle = (j - 0.5) * geometry.angle;
        break;
      case 3:
        geometry.layerAngle = j * geometry.extrusion->angle;
        break;
      default:
        if (rotational) {
          geometry.layerAngle = layers->z_coordinates[j] * pi / 180.0;
        } else {
          geometry.layerZ = layers->z_coordinates[j];
        }
    }
    if (rotational) {
      geometry.layerCos = std::cos(geometry.layerAngle);
      geometry.layerSin = std::sin(geometry.layerAngle);
    }
    const int shift = j * offset;
    for (int k = 0; k < nodes.Count(); ++k) {
      // A node on the axis does not move, so one copy is enough. Elements must then refer to it by
      // its unshifted id, as the shifted ones are never written.
      if (j != 0 && OnAxis(k)) continue;
      const VX_Node& node = nodes[k];
      VX_3dPoint p;
      // In a rotation the section's x is the radius and its y is not used; in a translation the
      // layer offset is added to the node's own z.
      if (rotational) {
        p = {node.x * geometry.layerCos, node.x * geometry.layerSin, node.z};
      } else {
        p = {node.x, node.y, node.z + geometry.layerZ};
      }
      // The layer is built in the local system first and then transformed as a whole, so the
      // extrusion runs along the local z axis or turns about it. The copy keeps the input apart
      // from the point being written.
      if (frame) {
        const VX_3dPoint local = p;
        frame->LocalToGlobalPoint(&p, &local);
      }
      VX_NoryxNodeWriter::WriteNode(shift + node.id, p.x, p.y, p.z);
    }
  }
  VX_NoryxNodeWriter::EndBlock();
  // Opens the element block, which Translate fills and ends.
  std::fputs("CONC    (12I12)\n", stream);
}

int VX_Mesh2Dto3DTranslater::NextElementId() {
  // elementCounter holds the last id given out. Translate must set it to the largest section id
  // before the first swept element is written.
  if (elementCounter == INT_MAX) element_ids_exceeded();
  return ++elementCounter;
}

// The native code of a facet type: 203, 204, 206 or 208.
int VX_Mesh2Dto3DTranslater::FacetCode(int typeIndex) const {
  // Elements store a registry index rather than the code of the file format, so the type is found
  // by comparing indices; an index that belongs to none of these facet types fails the check.
  const VX_NoryxElementTypes& t = noryx_element_types;
  const std::pair<const VX_NoryxElementType*, int> codes[] = {
      {&t.triangle, 203}, {&t.quadrilateral, 204}, {&t.triangle6, 206}, {&t.quadrilateral8, 208}};
  for (const auto& c : codes) {
    if (c.first->registryIndex == typeIndex) return c.second;
  }
  VX_CHECK(false);
  return 0;
}

// The material of a two-dimensional material in element layer `layer`: itself, or for
// kind 4 the layer table's entry (-1 when the material is no base material).
int VX_Mesh2Dto3DTranslater::Material(int material, int layer) const {
  if (geometry.kind != 4) return material;
  // With base materials 3 and 7 and a layer row of 5 and 0, material 3 becomes 5, 7 becomes 0 and
  // 9 gives -1. Callers write nothing for 0 or below. layer counts from 0, and the first match
  // decides if a base material is listed twice.
  for (int g = 0; g < layers->NO_BASE_MAT; ++g) {
    if (layers->base_material_IDs[g] == material) return layers->material_IDs[layer][g];
  }
  return -1;
}

int VX_Mesh2Dto3DTranslater::NodeId(int node) const { return (*mesh2d->nodes)[node].id; }

// Writes three fields and no line end: WriteIds has to follow and completes the line.
void VX_Mesh2Dto3DTranslater::WriteHead(int id, int code, int material) {
  std::fprintf(stream, "%12d%12d%12d", id, code, material);
}

void VX_Mesh2Dto3DTranslater::WriteIds(const int* ids, int count) {
  for (int k = 0; k < count; ++k) {
    std::fprintf(stream, "%12d", ids[k]);
    // The head already fills three of the line's eight fields, so the first break comes after five
    // ids and the next after eight more. An eight-node solid is written as 5 ids and then 3.
    if (k + 1 == 5 || k + 1 == 13 || k + 1 == count) std::fputc('\n', stream);
  }
}

// Draws a fresh id and writes a whole element. ids are final node ids, with the layer shift
// already added.
int VX_Mesh2Dto3DTranslater::WriteEntry(int code, int material, const int* ids, int count) {
  const int id = NextElementId();
  WriteHead(id, code, material);
  WriteIds(ids, count);
  return id;
}

void VX_Mesh2Dto3DTranslater::WriteSolid(int facet, int code, int material, const int* ids,
                                         int count) {
  const int id = WriteEntry(code, material, ids, count);
  // Records which facet of the file the solid came from. The id is taken from facetPlaces and not
  // from the facet array, so both halves of a split quadrilateral lead back to the element that
  // the file holds.
  places.NoteSweptSolid(id, facetPlaces[static_cast<size_t>(facet)].id, geometry.kind);
}

// Makes a linear facet turn counter-clockwise seen from +z (translational) or +y
// (rotational), so that the solids swept from it have positive volume.
void VX_Mesh2Dto3DTranslater::OrientFacet(int facet) {
  VX_FaceElementArray& facets = *mesh2d->facets;
  const int code = FacetCode(facets[facet].typeIndex);
  if (code != 203 && code != 204) return;
  const int n = code - 200;
  // Points into the mesh's own node list, so the swap is lasting: the section entry, the solids
  // and the surface facets all use the corrected order.
  int* list = facets.nodeList.Array() + facets[facet].nodeStart;
  const VX_Node& A = (*mesh2d->nodes)[list[0]];
  const VX_Node& B = (*mesh2d->nodes)[list[1]];
  const VX_Node& C = (*mesh2d->nodes)[list[n - 1]];
  // c is the cross product of the edges from the first corner to its two neighbours, with z and x
  // as the axes in the rotational case. For A (0,0), B (0,1) and C (1,0) in x-y it is 0*0 - 1*1 =
  // -1, a clockwise turn.
  const double c = rotational ? (B.z - A.z) * (C.x - A.x) - (B.x - A.x) * (C.z - A.z)
                              : (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x);
  // Exchanging the first corner's neighbours reverses the turn and keeps the starting corner: 0 1
  // 2 3 becomes 0 3 2 1, and 0 1 2 becomes 0 2 1.
  if (c < 0.0) std::swap(list[1], list[n - 1]);
}

// A quadrilateral that touches the axis at one corner only is replaced by two triangles
// along its shorter diagonal, which the sweep makes a pyramid and a prism.
void VX_Mesh2Dto3DTranslater::SplitAxisQuad(int facet) {
  VX_FaceElementArray& facets = *mesh2d->facets;
  if (FacetCode(facets[facet].typeIndex) != 204) return;
  const int* list = facets.nodeList.Array() + facets[facet].nodeStart;
  // The corners are copied because the Append calls below add to the same node list.
  int q[4];
  for (int k = 0; k < 4; ++k) q[k] = list[k];
  // i becomes the first corner on the axis. A quadrilateral with a neighbour of that corner on the
  // axis too has an edge there and is left whole for ExtrudeAxisFacet.
  int i = 0;
  while (i < 4 && !OnAxis(q[i])) ++i;
  if (i == 4 || OnAxis(q[(i + 1) % 4]) || OnAxis(q[(i + 3) % 4])) return;
  const auto distance = [&](int u, int v) {
    const VX_Node& a = (*mesh2d->nodes)[q[u % 4]];
    const VX_Node& b = (*mesh2d->nodes)[q[v % 4]];
    return std::hypot(a.x - b.x, a.z - b.z);
  };
  int first[3], second[3];
  // Corner numbers wrap modulo 4, and both cuts keep the turning direction. Cutting from the axis
  // corner leaves two triangles that each touch the axis; the other diagonal leaves one at the
  // axis corner and one formed by the remaining corners. For i = 2 the first cut gives corners 2 3
  // 0 and 2 0 1.
  if (distance(i + 3, i + 1) >= distance(i + 2, i)) {
    const int f[3] = {i, i + 1, i + 2}, s[3] = {i, i + 2, i + 3};
    for (int k = 0; k < 3; ++k) first[k] = q[f[k] % 4], second[k] = q[s[k] % 4];
  } else {
    const int f[3] = {i, i + 1, i + 3}, s[3] = {i + 1, i + 2, i + 3};
    for (int k = 0; k < 3; ++k) first[k] = q[f[k] % 4], second[k] = q[s[k] % 4];
  }
  // The first triangle keeps the facet's id and the second takes a new one above all section ids.
  // That raises largestElementId, so swept elements can be numbered only after all splits are
  // done.
  const int id = facets[facet].id;
  const int material = facets[facet].property;
  if (largestElementId == INT_MAX) element_ids_exceeded();
  const int secondId = ++largestElementId;
  const int triangle = noryx_element_types.triangle.registryIndex;
  int* slots = facets.Append(id, triangle, material, 3);
  // The slots are filled before the next Append, which may move the list they point into.
  for (int k = 0; k < 3; ++k) slots[k] = first[k];
  slots = facets.Append(secondId, triangle, material, 3);
  for (int k = 0; k < 3; ++k) slots[k] = second[k];
  // Taken by value, since push_back can move the storage of the entry that is being duplicated.
  const VX_MeshFilePlaces::Entry place = facetPlaces[static_cast<size_t>(facet)];
  facetPlaces.push_back(place);
  facetPlaces.push_back(place);
  // The old facet stays in the array so that indices do not shift; -1 marks it as replaced, and
  // the later loops pass over it.
  facets[facet].id = -1;
}

// a and b are the id shifts of the two node layers that bound this element layer. The material is
// looked up first, so a facet without one in this layer is skipped before its shape is examined.
void VX_Mesh2Dto3DTranslater::ExtrudeFacet(int facet, int layer, int a, int b) {
  const VX_FaceElementArray& facets = *mesh2d->facets;
  const int material = Material(facets[facet].property, layer);
  if (material <= 0) return;
  const int code = FacetCode(facets[facet].typeIndex);
  if (rotational && (code == 203 || code == 204) && ExtrudeAxisFacet(facet, code, material, a, b)) {
    return;
  }
  const int* list = facets.nodeList.Array() + facets[facet].nodeStart;
  if (code != 203 && code != 204) {
    CannotSweep(facetPlaces[static_cast<size_t>(facet)], code,
                "the sweep makes solids of three- and four-node facets only (with NODE_ORDER 1 "
                "a second-order facet is read as the facet of its corners)");
  }
  const int n = code - 200;
  int ids[8];
  // The facet's corners in the first layer come first, then the same corners in the second. Nodes
  // 1 2 3 with a = 0 and b = 1000 give 1 2 3 1001 1002 1003. A quadrilateral becomes the
  // eight-node solid 308, a triangle the six-node 306.
  for (int k = 0; k < n; ++k) {
    ids[k] = a + NodeId(list[k]);
    ids[n + k] = b + NodeId(list[k]);
  }
  WriteSolid(facet, code == 204 ? 308 : 306, material, ids, 2 * n);
}

// The solid of a facet that touches the axis: a wedge written as a collapsed prism, a
// tetrahedron, or a pyramid written as a collapsed prism. Returns false when no corner
// is on the axis.
bool VX_Mesh2Dto3DTranslater::ExtrudeAxisFacet(int facet, int code, int material, int a, int b) {
  const VX_FaceElementArray& facets = *mesh2d->facets;
  const int n = code - 200;
  const int* list = facets.nodeList.Array() + facets[facet].nodeStart;
  const VX_MeshFilePlaces::Entry& place = facetPlaces[static_cast<size_t>(facet)];
  // p and q become the first and second corner on the axis; q reaches n when there is just one.
  int p = 0;
  while (p < n && !OnAxis(list[p])) ++p;
  if (p == n) return false;
  int q = p + 1;
  while (q < n && !OnAxis(list[q])) ++q;
  const auto node = [&](int corner) { return NodeId(list[(corner + n) % n]); };
  if (q < n) {
    // Corners 0 and n - 1 are neighbours across the end of the list. Exchanging the roles makes q
    // follow p here as well: for a quadrilateral with corners 0 and 3 on the axis, p = 3 and q =
    // 0, so r is 2 and s is 1.
    if (p == 0 && q == n - 1) {
      p = n - 1;
      q = 0;
    } else if (q != p + 1) {
      CannotSweep(place, code,
                  "two of its corners lie on the rotation axis (x = 0) without an edge between "
                  "them");
    }
    // r comes before p and s after q. In a triangle both are the one corner off the axis, and this
    // is why its solid is a tetrahedron.
    const int r = (p + n - 1) % n, s = (q + 1) % n;
    if (OnAxis(list[r]) || OnAxis(list[s])) {
      CannotSweep(place, code,
                  "three of its corners lie on the rotation axis (x = 0), so the solid swept "
                  "from it has no volume");
    }
    if (n == 4) {
      // The end faces are the triangles that r and s sweep about p and q. Axis nodes carry no
      // shift, because they exist in layer 0 only.
      const int wedge[6] = {node(p), a + node(r), b + node(r), node(q), a + node(s), b + node(s)};
      WriteSolid(facet, 306, material, wedge, 6);
    } else {
      const int tetra[4] = {node(p), a + node(r), b + node(r), node(q)};
      WriteSolid(facet, 304, material, tetra, 4);
    }
    return true;
  }
  // Translate has SplitAxisQuad replace such quadrilaterals before the sweep, so below this line
  // the facet is a triangle.
  if (n == 4) CannotSweep(place, code, "it touches the rotation axis (x = 0) at one corner only");
  const int s = p + 1, r = p + n - 1;
  // The axis node stands in both triangles of the prism, which closes that edge to a point; the
  // quadrilateral swept by the opposite edge is the base of the pyramid.
  const int pyramid[6] = {node(p), a + node(s), a + node(r), node(p), b + node(s), b + node(r)};
  WriteSolid(facet, 306, material, pyramid, 6);
  return true;
}

// A line sweeps into a quadrilateral; in a rotational translation a line with one node
// on the axis sweeps into the triangle at that node, and one lying on the axis has
// nothing to sweep.
void VX_Mesh2Dto3DTranslater::ExtrudeLine(int line, int layer, int a, int b) {
  const VX_LineElementArray& lines = *mesh2d->lines;
  const VX_LineElement& element = lines[line];
  const int material = Material(element.property, layer);
  // Tested before the axis, so a line on the axis stops the run only if it has a material in this
  // layer.
  if (material <= 0) return;
  const int* list = lines.nodeList.Array() + element.nodeStart;
  const int i1 = NodeId(list[0]), i2 = NodeId(list[1]);
  const bool axis1 = OnAxis(list[0]), axis2 = OnAxis(list[1]);
  if (axis1 && axis2) {
    CannotSweep({element.id, reader->entryLines.lines[static_cast<size_t>(line)]}, 102,
                "it lies on the rotation axis (x = 0), which the rotation does not move: it "
                "sweeps no face");
  }
  if (axis1) {
    const int ids[3] = {i1, a + i2, b + i2};
    WriteEntry(203, material, ids, 3);
  } else if (axis2) {
    const int ids[3] = {a + i1, i2, b + i1};
    WriteEntry(203, material, ids, 3);
  } else {
    // Runs along the line in the first layer and back in the second, so the sides do not cross:
    // nodes 1 and 2 with a = 0 and b = 1000 give 1 2 1002 1001. The triangles above follow from
    // the same round with the doubled axis node left out.
    const int ids[4] = {a + i1, a + i2, b + i2, b + i1};
    WriteEntry(204, material, ids, 4);
  }
}

// A point sweeps into a line; a point on the axis of a rotational translation does not
// move and cannot be swept.
void VX_Mesh2Dto3DTranslater::ExtrudePoint(int point, int layer, int a, int b) {
  const VX_PointElementArray& points = *mesh2d->points;
  const VX_PointElement& element = points[point];
  const int material = Material(element.property, layer);
  // As with lines, a point without a material in this layer is passed over before the axis test.
  if (material <= 0) return;
  const int node = points.nodeList[element.nodeStart];
  if (OnAxis(node)) {
    CannotSweep({element.id, reader->entryLines.points[static_cast<size_t>(point)]}, 101,
                "it lies on the rotation axis (x = 0), which the rotation does not move: it "
                "sweeps no line");
  }
  const int ids[2] = {a + NodeId(node), b + NodeId(node)};
  WriteEntry(102, material, ids, 2);
}

// The facets and lines of each surface definition on their layer boundary, reversed
// for a negative position. Axis nodes keep their layer-0 ids (lines as facets).
void VX_Mesh2Dto3DTranslater::WriteSurfaces() {
  const VX_FaceElementArray& facets = *mesh2d->facets;
  const VX_LineElementArray& lines = *mesh2d->lines;
  for (int d = 0; d < layers->NO_SURFS; ++d) {
    const int position = layers->surface_layer_mat_nos[d];
    const int base = layers->surface_base_mat_nos[d];
    const int material = layers->surface_mat_nos[d];
    // Boundary 1 is node layer 0, so position 3 or -3 gives a shift of two steps. The reader has
    // limited positions to NO_LAYERS + 1, the number of node layers.
    const int shift = (std::abs(position) - 1) * offset;
    const auto id = [&](int node) { return OnAxis(node) ? NodeId(node) : shift + NodeId(node); };
    for (int f = 0; f < facets.Count(); ++f) {
      // The base material is compared with the section's own property, not with the layer table.
      // Replaced quadrilaterals are skipped, as their triangles carry the same property and are
      // written instead.
      if (facets[f].id == 0 || facets[f].id == -1 || facets[f].property != base) continue;
      const int code = FacetCode(facets[f].typeIndex);
      if (code != 203 && code != 204) continue;
      const int n = code - 200;
      const int* list = facets.nodeList.Array() + facets[f].nodeStart;
      int ids[4];
      // A negative position reads the corners backwards, 1 2 3 becoming 3 2 1, which turns the
      // facet's normal round.
      for (int k = 0; k < n; ++k) ids[k] = id(list[position > 0 ? k : n - 1 - k]);
      WriteEntry(code, material, ids, n);
    }
    for (int l = 0; l < lines.Count(); ++l) {
      const VX_LineElement& line = lines[l];
      if (line.id == 0 || line.property != base || line.typeCode != 102) continue;
      const int* list = lines.nodeList.Array() + line.nodeStart;
      const int ids[2] = {id(list[0]), id(list[1])};
      WriteEntry(102, material, ids, 2);
    }
  }
}

// Runs the full translation. The steps depend on each other: the section gives the ids from which
// SetUpLayers derives the step and the layout, and the node layers must be set up before facets
// can be oriented or split, because both depend on the kind of motion.
void VX_Mesh2Dto3DTranslater::Translate() {
  ReadSection();
  if (mesh2d->facets->Count() == 0) {
    stop_runf(1, StopLog::errors_and_check,
              "Error in mesh file %s: no facets read: the run sweeps the facets (203, 204, "
              "206, 208) of the two-dimensional mesh into the solids of the model.\n Job "
              "stops.\n",
              reader->ShownName().c_str());
  }
  places.Set(mesh2d->places.file, mesh2d->places.facets, mesh2d->places.facets);
  SetUpLayers();
  OpenOutput();
  elementCounter = 0;
  WriteNodes();

  VX_FaceElementArray& facets = *mesh2d->facets;
  // The count is read anew in each pass, so triangles appended by a split are reached later in
  // this same loop. Orientation comes before the split, so that the halves inherit the right turn.
  for (int f = 0; f < facets.Count(); ++f) {
    if (facets[f].id == -1) continue;
    OrientFacet(f);
    if (rotational) SplitAxisQuad(f);
    if (facets[f].id == -1) continue;
    const int code = FacetCode(facets[f].typeIndex);
    const VX_NoryxElementType& entry = facet_entry(code);
    const int* list = facets.nodeList.Array() + facets[f].nodeStart;
    int ids[VX_NoryxElementType::kMaxIds];
    // order lists, from 1, which corner of the stored facet goes to each place in the file.
    // Section elements refer to the unshifted nodes of layer 0.
    for (int k = 0; k < entry.fileNodeCount; ++k) ids[k] = NodeId(list[entry.order[k] - 1]);
    WriteHead(facets[f].id, code, facets[f].property);
    WriteIds(ids, entry.fileNodeCount);
  }
  const VX_LineElementArray& lines = *mesh2d->lines;
  for (int l = 0; l < lines.Count(); ++l) {
    const int* list = lines.nodeList.Array() + lines[l].nodeStart;
    const int ids[2] = {NodeId(list[0]), NodeId(list[1])};
    WriteHead(lines[l].id, 102, lines[l].property);
    WriteIds(ids, 2);
  }

  // Must follow the facet loop, which may have raised the largest id by splitting.
  elementCounter = largestElementId;
  const VX_PointElementArray& points = *mesh2d->points;
  for (int j = 0; j < elementLayers; ++j) {
    const int a = j * offset;
    // The last sector of a closed ring ends on layer 0 again. With 12 sectors and a step of 2000,
    // layer 11 joins shift 22000 to shift 0.
    const int b = closedRing && j == elementLayers - 1 ? 0 : a + offset;
    for (int f = 0; f < facets.Count(); ++f) {
      if (facets[f].id != -1) ExtrudeFacet(f, j, a, b);
    }
    for (int l = 0; l < lines.Count(); ++l) ExtrudeLine(l, j, a, b);
    for (int p = 0; p < points.Count(); ++p) ExtrudePoint(p, j, a, b);
  }
  if (geometry.kind == 4) WriteSurfaces();
  VX_NoryxNodeWriter::EndBlock();
  std::fflush(stream);
}

// Writes the nodes without sweeping any elements. Ids follow the same step rule as in Translate,
// so they match those of a mesh whose largest node id is the same.
void VX_Mesh2Dto3DTranslater::TranslateNodes() {
  ReadSection();
  SetUpLayers();
  OpenOutput();
  WriteNodes();
  std::fflush(stream);
}

namespace {

// Reads the two-dimensional file in the mesh unit of settings, which then becomes 0: the
// file written is in metres, and the run reads every later mesh file unscaled. Returns
// the places of the elements written in the two-dimensional file.
VX_MeshFilePlaces translate_files(const char* twoDimensionalName, const char* threeDimensionalName,
                     bool nodesOnly, VX_MeshSettings& settings,
                     const VX_GeometrySettings& tolerance, int wide,
                     const VX_ConvertedMeshOrigin* origin) {
  VX_CHECK(model_geometry != nullptr);
  // The three-dimensional file may hold the user's own mesh under the name the run
  // would read it by: it is not touched unless the two-dimensional one can be read.
  const std::string problem = input_problem(twoDimensionalName);
  if (!problem.empty()) {
    stop_runf(1, StopLog::errors_and_check,
              "****  process %d (run directory %s): %s: with GEOMETRY %d the run reads the "
              "two-dimensional mesh from %s and writes the three-dimensional mesh made of it "
              "to %s **** \n",
              process_rank, run_directory.c_str(), problem.c_str(), model_geometry->kind,
              twoDimensionalName, threeDimensionalName);
  }
  // Nor is it replaced by part of a mesh: the translation is written to a file of its
  // own, put in its place once it is whole.
  VX_PendingFile translated(run_directory + threeDimensionalName);
  VX_TextFile input(twoDimensionalName);
  VX_TextFile output((threeDimensionalName + std::string(VX_PendingFile::suffix)).c_str());
  VX_MeshFilePlaces places;
  {
    VX_Mesh2Dto3DTranslater translater(&input, &output, *model_geometry, settings.meshUnit,
                                       tolerance, wide, origin);
    // Borrowed from the geometry, and null for every kind but 4.
    translater.layers = model_geometry->layers.get();
    // Reset only after the constructor has taken the unit by value; doing it earlier would read
    // the section unscaled.
    settings.meshUnit = 0;
    if (nodesOnly) {
      translater.TranslateNodes();
    } else {
      translater.Translate();
    }
    // Moved out because the translater is destroyed at the end of this block.
    places = std::move(translater.places);
  }
  output.Close();
  translated.PutInPlace();
  return places;
}

}  // namespace

VX_MeshFilePlaces translate_2d_mesh_file(const char* twoDimensionalName,
                                         const char* threeDimensionalName,
                                         VX_MeshSettings& settings,
                                         const VX_GeometrySettings& tolerance, int wide,
                                         const VX_ConvertedMeshOrigin* origin) {
  return translate_files(twoDimensionalName, threeDimensionalName, false, settings, tolerance,
                         wide, origin);
}

// Converts the deformed node positions under fixed file names. The returned places are dropped,
// since no elements are swept here, but the mesh unit of settings is set to 0 as in the full
// translation.
void translate_2d_deformed_nodes(VX_MeshSettings& settings, const VX_GeometrySettings& tolerance,
                                 int wide, const VX_ConvertedMeshOrigin* origin) {
  translate_files("deform_mesh2D", "deform_mesh", true, settings, tolerance, wide, origin);
}
