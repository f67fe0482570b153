/*
 * Writes the post-processing geometry file through the run's VX_PostFileType: header, nodes,
 * elements, far boundaries and coil meshes. Code 6 takes a path of its own, with the nodes of all
 * domain meshes first and all elements after them; the other codes write the own mesh's nodes and
 * elements together. ElementBlock holds what the element writes share, including one id buffer
 * that each call overwrites. The potential-interface facets are a separate element block that a
 * caller can add to a stream.
 */
#include "postfile/mesh/VX_PostGeometry.h"

#include "basic/VX_Check.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_PostFileType.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "postfile/mesh/VX_PostMeshParts.h"
#include "source/coil/VX_COIL.h"

namespace {

constexpr int mirvo = 6;
// Interface faces are told from the mesh's own elements by their id offset and material.
constexpr int64_t interface_facet_id_offset = 1000000;
// Passed in the property position of WriteFacetElement, so these facets carry this number instead
// of a property from the mesh.
constexpr int interface_facet_material = 10000;

void write_node_block(FILE* stream, const VX_Mesh& mesh, VX_PostFileType* type) {
  type->BeginNodeBlock(stream);
  const VX_NodeArray& nodes = *mesh.nodes;
  for (int i = 0; i < nodes.Count(); ++i) {
    const double xyz[3] = {nodes[i].x, nodes[i].y, nodes[i].z};
    type->WriteNode(stream, nodes[i].id, xyz);
  }
  type->EndNodeBlock(stream);
}

// The writes of one element block, element by element.
struct ElementBlock {
  FILE* stream;
  const VX_Mesh& mesh;
  VX_PostFileType* type;
  const PostFileOut& out;
  int colour;
  int ids[VX_SolidTypeSizes::maxNodes];

  void Solid(int e) {
    const VX_SolidElementArray& solids = *mesh.solids;
    const VX_SolidElement& solid = solids[e];
    // Skips a solid when the masked bits, shifted down by four, equal 1; other values in those
    // bits are written.
    if (((solid.flags & VX_SolidElement::SurfaceExclusionMask) >> 4) == 1) return;
    const VX_SolidElementType* solidType = VX_SolidElementType::Registry(solid.typeIndex);
    element_node_ids(mesh, solids, solid.nodeStart, solidType->NumNodes(), ids);
    type->WriteSolidElement(stream, solid.id, solidType, ids, solid_material_id(solids, solid),
                            solid.volume, colour);
  }
  void Facet(int e) {
    const VX_FaceElementArray& facets = *mesh.facets;
    const VX_FacetElement& facet = facets[e];
    // A value of 1 in the low two bits leaves the facet out, whatever facet_is_written would say
    // about its material.
    if ((facet.flags & 3) == 1) return;
    int property = 0;
    if (!facet_is_written(facet_material(facets, facet, &property), out)) return;
    const VX_FacetElementType* facetType = VX_FacetElementType::Registry(facet.typeIndex);
    element_node_ids(mesh, facets, facet.nodeStart, facetType->NumNodes(), ids);
    type->WriteFacetElement(stream, facet.id, facetType, ids, property);
  }
  void Line(int e) {
    const VX_LineElementArray& lines = *mesh.lines;
    element_node_ids(mesh, lines, lines[e].nodeStart, 2, ids);
    type->WriteLineElement(stream, lines[e].id, ids, lines[e].property);
  }
};

}  // namespace

void output_post_geom_elements(FILE* stream, VX_Mesh* mesh, VX_PostFileType* type,
                               const PostFileOut& out) {
  const bool single = out.post_data_file == mirvo;
  // Code 6 gives every mesh colour 124; otherwise mesh 0 gets 7, mesh 1 gets 14 and so on.
  ElementBlock block{stream, *mesh, type, out, single ? 124 : 7 * (mesh->meshNumber + 1), {}};
  type->BeginElementBlock(stream);
  const int solids = mesh->solids->Count();
  const int facets = mesh->facets->Count();
  if (single) {
    int s = 0;
    int f = 0;
    // Merges the two arrays by id: solids 1 and 4 with facets 2 and 3 come out as 1, 2, 3, 4. The
    // result is ascending if each array is. Lines are not written on this path.
    while (s < solids || f < facets) {
      // With the facets used up, the loop condition guarantees a solid is left, so the ids are
      // compared while both indices are valid. On equal ids the facet goes first.
      if (f == facets || (s < solids && (*mesh->solids)[s].id < (*mesh->facets)[f].id)) {
        block.Solid(s++);
      } else {
        block.Facet(f++);
      }
    }
  } else {
    for (int e = 0; e < solids; ++e) block.Solid(e);
    for (int e = 0; e < facets; ++e) block.Facet(e);
    for (int e = 0; e < mesh->lines->Count(); ++e) block.Line(e);
  }
  // The same end call closes node blocks and element blocks.
  type->EndNodeBlock(stream);
}

void write_post_coil_meshes(FILE* stream, VX_PostFileType* type, int writeElements, int writeNodes,
                            VX_MeshSet* meshSet, const VX_FieldSources* sources) {
  // Null sources mean no coil meshes; the stream is flushed all the same.
  if (sources)
    write_coil_display_meshes(*sources, stream, type, writeElements, writeNodes, meshSet);
  std::fflush(stream);
}

void output_post_geom_file(VX_MeshSet* meshSet, VX_PostFileType* type, const PostFileOut& out,
                           const VX_FieldSources* sources) {
  // Checked before the file is opened, so a missing type does not first empty an existing file.
  VX_CHECK(type);
  FILE* stream = ffile_post_geom->Open("w");
  type->WriteHeader(stream);
  const bool coils = out.coil_option == 0;
  if (out.post_data_file == mirvo) {
    // Domain meshes this process does not hold come back null and are passed over, here and in the
    // element pass.
    for (int m = 0; m < meshSet->DomainCount(); ++m) {
      if (VX_Mesh* mesh = meshSet->Mesh(m)) write_node_block(stream, *mesh, type);
    }
    // The flags are elements, then nodes: this call writes the coil nodes, and the one after the
    // element pass writes the coil elements, keeping nodes ahead of elements across the file.
    if (coils) write_post_coil_meshes(stream, type, 0, 1, meshSet, sources);
    for (int m = 0; m < meshSet->DomainCount(); ++m) {
      if (VX_Mesh* mesh = meshSet->Mesh(m)) output_post_geom_elements(stream, mesh, type, out);
    }
    if (coils) write_post_coil_meshes(stream, type, 1, 0, meshSet, sources);
  } else {
    if (VX_Mesh* mesh = meshSet->OwnMesh()) {
      write_node_block(stream, *mesh, type);
      output_post_geom_elements(stream, mesh, type, out);
    }
    // Has to come before write_far_boundary_mesh, so that the boundaries have their output option
    // when they are written.
    set_far_boundary_output_option(run_boundaries.get(), far_boundary_output_option());
    write_far_boundary_mesh(run_boundaries.get(), stream, type);
    if (coils) write_post_coil_meshes(stream, type, 1, 1, meshSet, sources);
    // The type finishes its output while the file is still open; the file itself is closed after
    // both branches.
    type->Close(ffile_post_geom);
  }
  ffile_post_geom->Close();
}

void output_post_geom_file(VX_MeshSet* meshSet, const VX_FieldSources* sources,
                           const PostFileOut& out) {
  output_post_geom_file(meshSet, post_file_type.get(), out, sources);
}

void write_potential_interface_facets(FILE* stream, VX_MeshSet* meshSet, VX_PostFileType* type) {
  VX_CHECK(type);
  type->BeginElementBlock(stream);
  int nodes[VX_SolidTypeSizes::maxNodes];
  int ids[VX_SolidTypeSizes::maxNodes];
  // The interface number is the outer loop, so the facets of one interface stand together even
  // when several domain meshes contribute to it.
  for (int k = 1; k <= potential_interface_count; ++k) {
    for (int m = 0; m < meshSet->DomainCount(); ++m) {
      VX_Mesh* mesh = meshSet->Mesh(m);
      VX_PotentialInterfaces* interfaces = mesh ? mesh->potentialInterfaces.get() : nullptr;
      // The count is global, while a mesh may hold fewer interfaces or none; the test keeps
      // Interface(k) within its range.
      if (!interfaces || k > interfaces->Count()) continue;
      const VX_SimpleArray<VX_InterfaceFace>& faces = interfaces->Interface(k).faces;
      for (int f = 0; f < faces.Count(); ++f) {
        const VX_InterfaceFace& face = faces[f];
        const VX_FacetElementType* facetType =
            solid_face_nodes(*mesh, face.solid, face.faceNumber, nodes);
        // solid_face_nodes gives positions in the node array, which become node ids here.
        for (int i = 0; i < facetType->NumNodes(); ++i) ids[i] = (*mesh->nodes)[nodes[i]].id;
        // Widened: a solid id near the int limit plus the offset does not fit an int.
        const int64_t id = int64_t{(*mesh->solids)[face.solid].id} + interface_facet_id_offset;
        type->WriteFacetElement(stream, id, facetType, ids, interface_facet_material);
      }
    }
  }
  type->EndNodeBlock(stream);
}

void write_potential_interface_facets(FILE* stream, VX_MeshSet* meshSet) {
  write_potential_interface_facets(stream, meshSet, post_file_type.get());
}
