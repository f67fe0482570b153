/*
 * Selects the outer faces of a domain mesh, marks their nodes and edges, and depending on the kind
 * keeps them, fixes the unknowns on them or registers them with a potential interface.
 * TakeBoundaryFacets drives the selection: the virtual IsBoundaryFacet does the marking and its
 * return value decides whether the facet leaves the surface list. The kept records in facets are
 * what FixPotentials later walks, and what Write and Read exchange with a binary file.
 * FacetGeometry evaluates shape functions into shared buffers that both tangent methods then read,
 * so it has to run before them.
 */
#include "boundary/infinite/VX_FarBoundary.h"

#include <cmath>
#include <cstdio>

#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "boundary/cards/VX_BoundaryFacets.h"
#include "element/VX_SolidMetric.h"
#include "element/type/VX_ElementSettings.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "potential/VX_MeshPotentials.h"

namespace {

// Shape-function values of the face point that FacetGeometry evaluates; the derivatives
// go to facet_shape_derivatives, which the face's TangentVectors reads.
double facet_shape_values[kMaxFacetNodes];

[[noreturn]] void bad_far_boundary_record(const VX_BinaryFile* file, const char* what) {
  stop_runf(1, StopLog::errors, "*** Bad far-boundary record in file %s: %s ***\n",
            file->Name().c_str(), what);
}

// Registers the face with potential interface k when its solid lies in potential region
// k, and marks the face's nodes and edges with k in their potential-interface bits.
bool add_potential_interface_face(VX_Mesh* mesh, const VX_SolidFacetRef& face, int facet, int k) {
  const int region = (face.Element().flags & VX_SolidElement::PotentialRegionMask) >> 1;
  // A k equal to Count() is accepted, so interfaces are counted from 1. A mesh without interfaces,
  // or with too few, refuses the face before anything is marked.
  if (region != k || !mesh->potentialInterfaces || mesh->potentialInterfaces->Count() < k) {
    return false;
  }
  VX_InterfaceFace& record = mesh->potentialInterfaces->Interface(k).faces.AppendNew();
  record.solid = face.index;
  record.facet = facet;
  record.faceNumber = face.face;
  VX_NodeArray& nodes = *mesh->nodes;
  const int nodeCount = face.Type()->NumNodes();
  for (int n = 0; n < nodeCount; ++n) {
    // Clears the old interface number before setting k, so a node shared with a face of another
    // interface ends with the last k instead of a mix of both. For k = 1 the bits added are 1 << 5
    // = 32; the other flags stay.
    uint8_t& bits = nodes[face.NodeIndex(n)].boundaryFlags;
    bits = static_cast<uint8_t>((bits & ~VX_Node::InterfaceKindMask) | (k << 5));
  }
  VX_EdgeElementArray& edges = *mesh->edges;
  const int edgeCount = face.Type()->NumEdges();
  for (int i = 0; i < edgeCount; ++i) {
    uint8_t& bits = edges[face_edge(mesh, face, i)].flags;
    bits = static_cast<uint8_t>((bits & ~VX_EdgeElement::InterfaceKindMask) | (k << 2));
  }
  return true;
}

}  // namespace

void VX_FarBoundary::TakeBoundaryFacets() {
  VX_FacetElementArray& surface = *mesh->surfaceFacets;
  // Taken facets are dropped only after the loop, because i has to keep naming the same entry
  // while the list is walked.
  for (int i = 0; i < surface.Count(); ++i) {
    const VX_IncidentFacetElement& f = surface[i];
    if (IsBoundaryFacet(surface_facet_face(mesh, f), f.facet)) mesh->AddFarBoundaryFacet(i);
  }
  mesh->DropTakenSurfaceFacets();
}

bool VX_FarBoundary::IsBoundaryFacet(const VX_SolidFacetRef& face, int) {
  mark_face_nodes(mesh, face, VX_Node::OnFarBoundary);
  mark_face_edges(mesh, face, VX_EdgeElement::OnFarBoundary);
  return true;
}

void VX_FarBoundary::FixPotentials(VX_MeshPotentials*) {}

void VX_FarBoundary::Keep(const VX_SolidFacetRef& face, int facet) {
  VX_SolidFacet& record = facets.AppendNew();
  record.solid = face.index;
  record.facet = facet;
  record.face = face.face;
}

void VX_FarBoundary::FacetGeometry(const VX_SolidFacetRef& face, double xi, double eta,
                                   VX_3dVector* t1, VX_3dVector* t2, VX_3dPoint* point) {
  const VX_FacetElementType* type = face.Type();
  // Both buffers are filled before the branch. The tangent methods do not evaluate anything
  // themselves, so a direct call to one of them would use the point of the last FacetGeometry
  // call.
  type->ShapeFunctions(xi, eta, facet_shape_values);
  type->ShapeDerivatives(xi, eta, facet_shape_derivatives);
  if (element.modified_metric == 1) {
    CylindricalTangents(face, t1, t2, point);
  } else {
    CartesianTangents(face, t1, t2, point);
  }
}

void VX_FarBoundary::CartesianTangents(const VX_SolidFacetRef& face, VX_3dVector* t1,
                                       VX_3dVector* t2, VX_3dPoint* point) {
  face.TangentVectors(t1, t2);
  const int count = face.Type()->NumNodes();
  VX_3dPoint p = {0.0, 0.0, 0.0};
  for (int k = 0; k < count; ++k) {
    const VX_Node* node = face.Node(k);
    const double n = facet_shape_values[k];
    p.x += n * node->x;
    p.y += n * node->y;
    p.z += n * node->z;
  }
  *point = p;
}

void VX_FarBoundary::CylindricalTangents(const VX_SolidFacetRef& face, VX_3dVector* t1,
                                         VX_3dVector* t2, VX_3dPoint* point) {
  const int count = face.Type()->NumNodes();
  const VX_Node* nodes[kMaxFacetNodes];
  VX_3dPoint points[kMaxFacetNodes];
  for (int k = 0; k < count; ++k) {
    nodes[k] = face.Node(k);
    points[k] = {nodes[k]->x, nodes[k]->y, nodes[k]->z};
  }
  if (!cylindrical_map_suits(points, count, geometry)) {
    // The buffers still hold this point's values, so the fallback needs no new evaluation.
    CartesianTangents(face, t1, t2, point);
    return;
  }
  cylindrical_face_geometry(nodes, count, facet_shape_values, facet_shape_derivatives, t1, t2,
                            point);
}

VX_3dVector VX_FarBoundary::Kernel(const VX_3dVector&, const VX_3dVector&, const VX_3dVector&) {
  VX_UNSUPPORTED();
}

void VX_FarBoundary::Write(VX_BinaryFile* file) const {
  const int32_t count = facets.Count() > 0 ? facets.Count() : 0;
  file->WriteInt(count);
  if (count > 0) {
    // The records go out as raw 12-byte blocks, padding included, so Read depends on the same
    // layout and byte order.
    std::fwrite(facets.Array(), sizeof(VX_SolidFacet), static_cast<size_t>(count), file->Stream());
  }
}

void VX_FarBoundary::Read(VX_BinaryFile* file) {
  int32_t count = 0;
  if (std::fread(&count, sizeof(count), 1, file->Stream()) != 1) {
    bad_far_boundary_record(file, "the facet count is missing");
  }
  if (count <= 0) {
    facets.SetCapacity(0);
    return;
  }
  // The size is checked before the array is set to count, so a damaged count stops the job instead
  // of asking for a huge array. The product is formed in 64 bits: 200,000,000 facets need
  // 2,400,000,000 bytes, more than a 32-bit int holds. A negative value of left skips this test
  // and leaves a short file to the fread below.
  const int64_t left = file->BytesLeft();
  if (left >= 0 &&
      left < static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(VX_SolidFacet))) {
    bad_far_boundary_record(file, "the file is shorter than the facets");
  }
  facets.SetCapacity(0);
  facets.SetCount(count);
  if (std::fread(facets.Array(), sizeof(VX_SolidFacet), static_cast<size_t>(count),
                 file->Stream()) != static_cast<size_t>(count)) {
    bad_far_boundary_record(file, "the facets are cut short");
  }
  // Every facet names a face of a solid of the mesh read before it (a boundary read
  // without its mesh has nothing to check against).
  if (!mesh) return;
  const int solids = mesh->solids->Count();
  const int faces = mesh->facets->Count();
  for (int i = 0; i < count; ++i) {
    const VX_SolidFacet& f = facets[i];
    // The order of the tests matters: the solid index is checked before it is used to look up a
    // type, and HasSolid before Solid is asked for the face count. A facet of -1 passes, and a
    // type with 0 faces accepts any face number.
    const bool inside =
        f.solid >= 0 && f.solid < solids && f.facet >= -1 && f.facet < faces &&
        element_type_table.HasSolid((*mesh->solids)[f.solid].typeIndex) &&
        (element_type_table.Solid((*mesh->solids)[f.solid].typeIndex).faces == 0 ||
         f.face < element_type_table.Solid((*mesh->solids)[f.solid].typeIndex).faces);
    if (!inside) bad_far_boundary_record(file, "a facet names no face of the mesh");
  }
}

bool VX_Bn0FarBoundary::IsBoundaryFacet(const VX_SolidFacetRef& face, int facet) {
  VX_FarBoundary::IsBoundaryFacet(face, facet);
  Keep(face, facet);
  return true;
}

void VX_Bn0FarBoundary::FixPotentials(VX_MeshPotentials* potentials) {
  // Nodes and edges shared by several kept faces are fixed once per face, so FixNode and FixEdge
  // get repeated calls for the same item.
  for (int i = 0; i < facets.Count(); ++i) {
    const VX_SolidFacetRef face(facets[i].solid, facets[i].face, mesh);
    const int nodeCount = face.Type()->NumNodes();
    for (int k = 0; k < nodeCount; ++k) potentials->FixNode(face.NodeIndex(k));
    const int edgeCount = face.Type()->NumEdges();
    for (int e = 0; e < edgeCount; ++e) potentials->FixEdge(face_edge(mesh, face, e));
  }
}

// For v = (1, 0, 0), n = (0, 1, 0) and d = (2, 0, 0), w is (0, 0, 1), w x d is (0, 2, 0), and
// division by 8 gives (0, 0.25, 0). d must not be zero.
VX_3dVector VX_Bn0FarBoundary::Kernel(const VX_3dVector& v, const VX_3dVector& n,
                                      const VX_3dVector& d) {
  VX_3dVector w, result;
  vector_cross(&v, &n, &w);
  vector_cross(&w, &d, &result);
  const double length = vector_length(&d);
  return (1.0 / (length * length * length)) * result;
}

bool VX_HtFarBoundary::IsBoundaryFacet(const VX_SolidFacetRef& face, int facet) {
  const bool registered = add_potential_interface_face(mesh, face, facet, 1);
  // The marks are set whether or not the face was registered; only the returned value decides if
  // TakeBoundaryFacets moves the facet.
  VX_FarBoundary::IsBoundaryFacet(face, facet);
  return registered;
}

bool VX_Ht0FarBoundary::IsBoundaryFacet(const VX_SolidFacetRef& face, int facet) {
  // Calls the base class directly and so passes over the VX_HtFarBoundary version: no potential
  // interface is touched here.
  VX_FarBoundary::IsBoundaryFacet(face, facet);
  Keep(face, facet);
  return true;
}

VX_3dVector VX_Ht0FarBoundary::Kernel(const VX_3dVector& v, const VX_3dVector& n,
                                      const VX_3dVector& d) {
  // For n = (0, 0, 1), v = (0, 0, 3) and d = (0, 0, 2) the factor is -3 / 8 and the result (0, 0,
  // -0.75). d must not be zero.
  const double length = vector_length(&d);
  return (-vector_dot(&n, &v) / (length * length * length)) * d;
}

VX_FarBoundary* VX_FarBoundaries::FarBoundary(int i) const {
  if (!farBoundaries || i < 0 || i >= farBoundaryCount) return nullptr;
  return farBoundaries[static_cast<size_t>(i)].get();
}
