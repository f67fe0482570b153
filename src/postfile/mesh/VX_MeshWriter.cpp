/*
 * Feeds the process's own mesh to a mesh writer, as a full mesh, as its boundary faces or as its
 * potential-interface faces. VX_MeshWriter decides what is written and in which order, while the
 * VX_WriteMeshType behind it decides the format. The two free functions at the end go through
 * write_auxiliary_file, which opens the run-file slot at first use, builds the writer for the
 * run's code, calls the walk passed as a member pointer and flushes. The mesh arrays refer to
 * nodes by index, so ids are looked up before they reach the writer.
 */
#include "postfile/mesh/VX_MeshWriter.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "basic/VX_Check.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "postfile/mesh/VX_FemapMeshWriter.h"
#include "postfile/mesh/VX_NoryxMeshWriter.h"
#include "postfile/mesh/VX_PostMeshParts.h"

namespace {

// The largest element id of a mesh over all its element arrays; 0 without elements.
int64_t largest_element_id(const VX_Mesh& mesh) {
  // A copy, so that joining the arrays does not change the range kept in the mesh.
  VX_IdRange range = mesh.elementIdRange;
  range.Join(*mesh.solids);
  range.Join(*mesh.facets);
  range.Join(*mesh.lines);
  range.Join(*mesh.points);
  return range.IsEmpty() ? 0 : range.max;
}

// Hands out the ids of the boundary-surface facets: on from the mesh's largest element id
// while the last stays within int, so that they clash neither with each other nor with
// the mesh's elements; otherwise (element ids up to the largest int) the smallest ids that
// no element of the mesh holds. Either way every id reads back as an int.
class FacetIds {
 public:
  FacetIds(const VX_Mesh& mesh, int64_t count) : next(largest_element_id(mesh) + 1) {
    // Decides once for the whole run of ids, which is why count has to cover every later call of
    // Next. With largest id 1000 and count 50 the ids are 1001 to 1050, and taken stays empty.
    if (next - 1 + count <= INT32_MAX) return;
    next = 1;
    collect(*mesh.solids);
    collect(*mesh.facets);
    collect(*mesh.lines);
    collect(*mesh.points);
    std::sort(taken.begin(), taken.end());
  }

  int Next() {
    // Walks the sorted ids alongside next, never backwards. With 1, 2 and 4 taken the first call
    // returns 3 and the second 5. Duplicates and ids below next are stepped over without moving
    // it.
    for (; at < taken.size() && taken[at] <= next; ++at) {
      if (taken[at] == next) ++next;
    }
    // Has to hold before the narrowing cast below.
    VX_CHECK(next <= INT32_MAX);
    return static_cast<int>(next++);
  }

 private:
  template <class Array>
  void collect(const Array& array) {
    for (int e = 0; e < array.Count(); ++e) taken.push_back(array[e].id);
  }

  int64_t next;
  std::vector<int64_t> taken;  // the element ids, ascending; empty when numbering on
  size_t at = 0;
};

// The writer of the POST_DATA_FILE code on file; null for codes without one.
std::unique_ptr<VX_WriteMeshType> make_mesh_writer(VX_File* file, const PostFileOut& out) {
  switch (out.post_data_file) {
    case 2:
    case 15:
      return std::make_unique<VX_NoryxMeshWriter>(file,
                                                  VX_NoryxLayout{out.wide, out.post_data_file});
    case 5:
      return std::make_unique<VX_FemapMeshWriter>(file, out.wide);
    default:
      return nullptr;
  }
}

// Must accept exactly the codes for which make_mesh_writer builds a writer, because
// write_auxiliary_file uses the result without a null test.
bool has_mesh_writer(const PostFileOut& out) {
  const int code = out.post_data_file;
  return code == 2 || code == 15 || code == 5;
}

// Writes one auxiliary file through the writer of the run's code.
void write_auxiliary_file(VX_TextFile*& slot, const char* name, VX_MeshSet* meshSet,
                          void (VX_MeshWriter::*write)(VX_MeshSet*), const PostFileOut& out) {
  // Tested before the slot is filled, so a code without a writer creates no file.
  if (!has_mesh_writer(out)) return;
  // The slot is a global that outlives this call; a second call finds it filled and writes to the
  // same file object.
  if (!slot) slot = new VX_TextFile(name);
  std::unique_ptr<VX_WriteMeshType> writer = make_mesh_writer(slot, out);
  VX_MeshWriter meshWriter(writer.get(), out);
  (meshWriter.*write)(meshSet);
  // The slot stays open, so the flush is what hands the buffered text on at this point.
  std::fflush(slot->Stream());
}

}  // namespace

void VX_MeshWriter::WriteMeshSet(VX_MeshSet* meshSet) {
  writer->WriteFileHeader();
  if (out.post_data_file == 6) writer->Reserved();
  if (VX_Mesh* mesh = meshSet->OwnMesh()) {
    WriteMesh(mesh);
    WriteElements(mesh);
  }
  // Done even when this process has no own mesh.
  set_far_boundary_output_option(run_boundaries.get(), far_boundary_output_option());
}

void VX_MeshWriter::WriteMesh(VX_Mesh* mesh) {
  writer->BeginNodes();
  const VX_NodeArray& nodes = *mesh->nodes;
  for (int i = 0; i < nodes.Count(); ++i)
    writer->WriteNode(nodes[i].id, nodes[i].x, nodes[i].y, nodes[i].z);
  writer->EndBlock();
}

void VX_MeshWriter::WriteElements(VX_Mesh* mesh) {
  // One buffer serves solids, facets and lines, so it is sized for the solid type with the most
  // nodes.
  int ids[VX_SolidTypeSizes::maxNodes];
  writer->BeginElements();
  const VX_SolidElementArray& solids = *mesh->solids;
  const int colour = 7 * (mesh->meshNumber + 1);
  for (int e = 0; e < solids.Count(); ++e) {
    const VX_SolidElement& solid = solids[e];
    const VX_SolidElementType* type = VX_SolidElementType::Registry(solid.typeIndex);
    element_node_ids(*mesh, solids, solid.nodeStart, type->NumNodes(), ids);
    writer->WriteSolid(solid.id, type, ids, solid_material_id(solids, solid), solid.volume, colour);
  }
  const VX_FaceElementArray& facets = *mesh->facets;
  for (int e = 0; e < facets.Count(); ++e) {
    const VX_FacetElement& facet = facets[e];
    int property = 0;
    // facet_material returns the material that the filter tests and fills property on the way, so
    // the call has to come before WriteFacet.
    if (!facet_is_written(facet_material(facets, facet, &property), out)) continue;
    const VX_FacetElementType* type = VX_FacetElementType::Registry(facet.typeIndex);
    element_node_ids(*mesh, facets, facet.nodeStart, type->NumNodes(), ids);
    writer->WriteFacet(facet.id, type, ids, property);
  }
  const VX_LineElementArray& lines = *mesh->lines;
  for (int e = 0; e < lines.Count(); ++e) {
    element_node_ids(*mesh, lines, lines[e].nodeStart, 2, ids);
    writer->WriteLine(lines[e].id, ids, lines[e].property);
  }
  writer->EndBlock();
}

void VX_MeshWriter::WriteBoundarySurface(VX_MeshSet* meshSet) {
  writer->WriteFileHeader();
  VX_Mesh* mesh = meshSet->OwnMesh();
  if (!mesh) return;
  const VX_NodeArray& nodes = *mesh->nodes;
  // Indexed by position in the node array, not by node id, and shared by all kinds: a facet may
  // refer to a node written in the block of an earlier kind.
  std::vector<uint8_t> written(static_cast<size_t>(nodes.Count()), 0);
  int64_t facetCount = 0;
  // Counts the same faces that the loop below writes, since FacetIds needs the total before it
  // hands out the first id.
  for (int kind = 0; mesh->perKindFacets && kind < facet_kind_count; ++kind) {
    if (const VX_FacetElementArray* faces = (*mesh->perKindFacets)[static_cast<FacetKind>(kind)])
      facetCount += faces->Count();
  }
  FacetIds facetIds(*mesh, facetCount);
  int faceNodes[VX_SolidTypeSizes::maxNodes];
  int ids[VX_SolidTypeSizes::maxNodes];
  // A kind without faces still gets its node block and its facet block, both empty, and so does
  // every kind when the mesh has no per-kind facets.
  for (int kind = 0; kind < facet_kind_count; ++kind) {
    const VX_FacetElementArray* faces =
        mesh->perKindFacets ? (*mesh->perKindFacets)[static_cast<FacetKind>(kind)] : nullptr;
    const int count = faces ? faces->Count() : 0;
    // The face of a boundary facet as its first solid sees it (the second when there is
    // no first).
    auto face_of = [&](int f, int* nodeIndices) {
      const VX_IncidentFacetElement& facet = (*faces)[f];
      // A negative lowerSolid means there is none. The upper solid is then used untested, so a
      // facet must have at least one of the two.
      const bool lower = facet.lowerSolid >= 0;
      return solid_face_nodes(*mesh, lower ? facet.lowerSolid : facet.upperSolid,
                              lower ? facet.lowerFace : facet.upperFace, nodeIndices);
    };
    writer->BeginNodes();
    for (int f = 0; f < count; ++f) {
      const VX_FacetElementType* type = face_of(f, faceNodes);
      for (int i = 0; i < type->NumNodes(); ++i) {
        const VX_Node& node = nodes[faceNodes[i]];
        if (written[faceNodes[i]]) continue;
        writer->WriteNode(node.id, node.x, node.y, node.z);
        written[faceNodes[i]] = 1;
      }
    }
    writer->EndBlock();
    writer->BeginElements();
    // Kind 2 of mesh 3 gives 3 + 30 = 33; the units digit tells the kind as long as kind + 1 stays
    // below 10.
    const int property = (kind + 1) + 10 * mesh->meshNumber;
    for (int f = 0; f < count; ++f) {
      // Fetched again because faceNodes holds just the last face of the node pass.
      const VX_FacetElementType* type = face_of(f, faceNodes);
      for (int i = 0; i < type->NumNodes(); ++i) ids[i] = nodes[faceNodes[i]].id;
      writer->WriteFacet(facetIds.Next(), type, ids, property);
    }
    writer->EndBlock();
  }
}

void VX_MeshWriter::WriteInterfaceMesh(VX_MeshSet* meshSet) {
  writer->WriteFileHeader();
  VX_Mesh* mesh = meshSet->OwnMesh();
  if (!mesh) return;
  const VX_NodeArray& nodes = *mesh->nodes;
  writer->BeginNodes();
  for (int i = 0; i < nodes.Count(); ++i) {
    // Nodes are picked by flag and faces by the interface lists, so the flag must be set on each
    // node of an interface face; otherwise a facet names a node that the block above lacks.
    if (nodes[i].boundaryFlags & VX_Node::InterfaceKindMask) {
      writer->WriteNode(nodes[i].id, nodes[i].x, nodes[i].y, nodes[i].z);
    }
  }
  writer->EndBlock();
  writer->BeginElements();
  int faceNodes[VX_SolidTypeSizes::maxNodes];
  int ids[VX_SolidTypeSizes::maxNodes];
  if (VX_PotentialInterfaces* interfaces = mesh->potentialInterfaces.get()) {
    // Interfaces are numbered from 1.
    for (int number = 1; number <= interfaces->Count(); ++number) {
      const VX_PotentialInterface& region = interfaces->Interface(number);
      for (int f = 0; f < region.faces.Count(); ++f) {
        const VX_InterfaceFace& face = region.faces[f];
        const VX_FacetElementType* type =
            solid_face_nodes(*mesh, face.solid, face.faceNumber, faceNodes);
        for (int i = 0; i < type->NumNodes(); ++i) ids[i] = nodes[faceNodes[i]].id;
        writer->WriteFacet((*mesh->solids)[face.solid].id, type, ids, region.number);
      }
    }
  }
  writer->EndBlock();
}

void write_boundary_surface(VX_MeshSet* meshSet, const PostFileOut& out) {
  write_auxiliary_file(ffile_boundary_surface, "boundary_surface", meshSet,
                       &VX_MeshWriter::WriteBoundarySurface, out);
}

void write_t_r_interface(VX_MeshSet* meshSet, const PostFileOut& out) {
  // Returns before the slot is touched, so a model without potential interfaces gets no file.
  if (potential_interface_count <= 0) return;
  write_auxiliary_file(ffile_t_r_interface, "t_r_interface", meshSet,
                       &VX_MeshWriter::WriteInterfaceMesh, out);
}
