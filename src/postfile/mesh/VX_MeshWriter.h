#pragma once

class VX_Mesh;
class VX_MeshSet;
class VX_WriteMeshType;
struct PostFileOut;

// Walks the own domain mesh of this process and feeds a mesh writer (not owned).
class VX_MeshWriter {
 public:
  // out: the post-file card (POST_DATA_FILE, SUF_OPTION), borrowed.
  VX_MeshWriter(VX_WriteMeshType* writer, const PostFileOut& out) : writer(writer), out(out) {}
  VX_MeshWriter(const VX_MeshWriter&) = delete;
  VX_MeshWriter& operator=(const VX_MeshWriter&) = delete;
  virtual ~VX_MeshWriter() = default;

  // The file header, then the own mesh's node and element blocks; then the far
  // boundaries take their output option.
  virtual void WriteMeshSet(VX_MeshSet* meshSet);
  // The node block of a mesh, nodes in array order.
  virtual void WriteMesh(VX_Mesh* mesh);
  // The element block of a mesh: solids (material id, volume, colour 7 x (mesh number
  // + 1)), the facets that facet_is_written accepts, lines.
  virtual void WriteElements(VX_Mesh* mesh);

  // The file header, then per boundary kind (Bn = 0, Ht = 0, far, periodic, sliding,
  // inter-mesh, inter-mesh periodic) a node block and a facet block of the own mesh's
  // boundary faces. A node is written once, in the block of the first kind that uses
  // it. The facets take ids numbered on from the mesh's largest element id, so they
  // clash neither with each other nor with the mesh's elements (when that would pass the
  // largest int, the smallest ids no element holds), and the property (kind + 1) + 10 x
  // mesh number.
  void WriteBoundarySurface(VX_MeshSet* meshSet);
  // The file header, then the own mesh's interface nodes (potential-interface bits of
  // their boundary flags) and, per potential interface, its faces as facets with the
  // id of their solid and the interface number as property.
  void WriteInterfaceMesh(VX_MeshSet* meshSet);

  VX_WriteMeshType* writer;
  const PostFileOut& out;
};

// Writes "boundary_surface" (run-file slot ffile_boundary_surface) with the mesh writer
// of POST_DATA_FILE: 2 and 15 Noryx, 5 FEMAP; other codes write no file.
void write_boundary_surface(VX_MeshSet* meshSet, const PostFileOut& out);
// Writes "t_r_interface" (ffile_t_r_interface) the same way when the model has
// potential interfaces.
void write_t_r_interface(VX_MeshSet* meshSet, const PostFileOut& out);
