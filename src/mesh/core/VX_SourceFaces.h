#pragma once

class VX_Mesh;

// What the mesh code asks of the field sources about a mesh's facets. The field-source
// container implements it above the mesh layer; code given none takes no facet for a
// source face or a cut face.
class VX_SourceFaces {
 public:
  virtual ~VX_SourceFaces() = default;
  // Whether facet `facet` of `mesh` is a source face of one of them. Source faces are
  // copied into every part of a division.
  virtual bool IsSourceFace(const VX_Mesh& mesh, int facet) const = 0;
  // Whether facet `facet` of `mesh` is a cut face: its nodes are doubled once the domain
  // mesh is set up (those of the conductors on either side even where a non-conducting
  // solid joins the sides around the cut's rim) and an unknown of the domain that holds
  // it lives on them, so every solid that holds one of its nodes must lie in one part.
  virtual bool IsCutFace(const VX_Mesh&, int) const { return false; }
};
