#pragma once

#include <cstdint>
#include <memory>

#include "basic/VX_3dVector.h"
#include "basic/VX_Array.h"
#include "element/VX_ElementRef.h"

class VX_BinaryFile;
class VX_Mesh;
class VX_MeshPotentials;
class VX_TextFile;
struct VX_ElementSettings;

// The boundary settings of the run, filled once from the boundary cards. A plain
// record: a test resets it with one assignment.
struct VX_BoundarySettings {
  // The kind of the far-boundary condition (the FAR_BOUNDARY_CONDITION card): 0 normal
  // flux density zero, 1 tangential field zero, 2 infinite elements, 3 a given
  // tangential field.
  int far_boundary_condition = 0;
};

// One face of a solid that a far boundary keeps. The same 12 bytes in memory and in the
// binary mesh file.
struct VX_SolidFacet {
  int32_t solid = 0;   // index in the mesh's solid array
  int32_t facet = -1;  // index of the facet element on the face, -1 for none
  uint8_t face = 0;    // 0-based face number of the solid's element type
  uint8_t padding[3] = {};
};
static_assert(sizeof(VX_SolidFacet) == 12, "far-boundary facet record");

// The outer surface of one domain mesh: every surface facet that no other boundary has
// taken. Accepting a facet marks its nodes (boundary bit 2) and edges (flag bit 1) as
// far-boundary items; the kinds decide what else happens and whether the facets are
// kept, so that the field outside the mesh can be integrated over them.
class VX_FarBoundary {
 public:
  // element and geometry: the run's settings the face geometry reads (borrowed; they
  // outlive the boundary).
  VX_FarBoundary(VX_Mesh* mesh_, const VX_ElementSettings& element,
                 const VX_GeometrySettings& geometry)
      : mesh(mesh_), element(element), geometry(geometry) {}
  VX_FarBoundary(const VX_FarBoundary&) = delete;
  VX_FarBoundary& operator=(const VX_FarBoundary&) = delete;
  virtual ~VX_FarBoundary() = default;

  // Offers every surface facet of the mesh, in list order, to IsBoundaryFacet, moves the
  // accepted ones into the mesh's far-boundary facet array, then drops them from the
  // surface-facet list.
  void TakeBoundaryFacets();
  // Marks the face's nodes and edges as far-boundary items and accepts it. facet is the
  // facet element on the face, -1 for none.
  virtual bool IsBoundaryFacet(const VX_SolidFacetRef& face, int facet);
  // Fixes the unknowns on the boundary; nothing in the base.
  virtual void FixPotentials(VX_MeshPotentials* potentials);

  // The point and the two (unnormalised) tangents of the face at reference point
  // (xi, eta), through the face type's shape functions, which are evaluated into two
  // process-wide buffers (not re-entrant). Under the modified cylindrical metric of the
  // element settings the face is interpolated in cylindrical coordinates.
  virtual void FacetGeometry(const VX_SolidFacetRef& face, double xi, double eta, VX_3dVector* t1,
                             VX_3dVector* t2, VX_3dPoint* point);
  // Tangents and point summed from the buffers over the face's nodes in x, y, z.
  void CartesianTangents(const VX_SolidFacetRef& face, VX_3dVector* t1, VX_3dVector* t2,
                         VX_3dPoint* point);
  // Tangents and point summed in (u = (x^2 + y^2) / 2, theta, z) and mapped back to x, y,
  // z; a face that the map does not suit (a node at or near the z axis, relative to the
  // face's size: cylindrical_map_suits), where theta says nothing, takes the Cartesian
  // ones.
  virtual void CylindricalTangents(const VX_SolidFacetRef& face, VX_3dVector* t1, VX_3dVector* t2,
                                   VX_3dPoint* point);
  // The kernel of the boundary integral of the far field: the contribution of the field
  // value v on a facet point with area normal n, at distance vector d from it to the
  // evaluation point. No kernel in the base.
  virtual VX_3dVector Kernel(const VX_3dVector& v, const VX_3dVector& n, const VX_3dVector& d);

  // The facet count (0 when negative) and the facet records.
  void Write(VX_BinaryFile* file) const;
  // Reads what Write wrote, replacing the facets (none for a count below 1). A count
  // that the rest of the file cannot hold stops the job naming the file.
  void Read(VX_BinaryFile* file);

  VX_Mesh* mesh;  // the domain's mesh (not owned); null for other processes' domains
  VX_SimpleArray<VX_SolidFacet> facets;
  const VX_ElementSettings& element;
  const VX_GeometrySettings& geometry;

 protected:
  // Appends the face to the kept facets.
  void Keep(const VX_SolidFacetRef& face, int facet);
};

// Normal flux density zero: keeps its facets and fixes every node and edge unknown on
// them.
class VX_Bn0FarBoundary : public VX_FarBoundary {
 public:
  using VX_FarBoundary::VX_FarBoundary;
  bool IsBoundaryFacet(const VX_SolidFacetRef& face, int facet) override;
  void FixPotentials(VX_MeshPotentials* potentials) override;
  // (v x n) x d / |d|^3.
  VX_3dVector Kernel(const VX_3dVector& v, const VX_3dVector& n, const VX_3dVector& d) override;
};

// A given tangential field: the outer faces of solids in potential region 1 become
// faces of potential interface 1; the others stay in the surface-facet list (their
// nodes and edges still carry the far-boundary marks). Keeps no facets, fixes nothing.
class VX_HtFarBoundary : public VX_FarBoundary {
 public:
  using VX_FarBoundary::VX_FarBoundary;
  bool IsBoundaryFacet(const VX_SolidFacetRef& face, int facet) override;
};

// Tangential field zero, the natural condition: keeps its facets, fixes nothing.
class VX_Ht0FarBoundary : public VX_HtFarBoundary {
 public:
  using VX_HtFarBoundary::VX_HtFarBoundary;
  bool IsBoundaryFacet(const VX_SolidFacetRef& face, int facet) override;
  // -(n . v) d / |d|^3.
  VX_3dVector Kernel(const VX_3dVector& v, const VX_3dVector& n, const VX_3dVector& d) override;
};

// The run's far-boundary condition, which makes the far boundary of every domain.
class FarBoundaryCondition {
 public:
  virtual ~FarBoundaryCondition() = default;
  // The far boundary of the mesh, reading the run's settings element and geometry.
  virtual std::unique_ptr<VX_FarBoundary> NewFarBoundary(
      VX_Mesh* mesh, const VX_ElementSettings& element,
      const VX_GeometrySettings& geometry) const = 0;
  // Reads the condition's parameter cards; no kind has any.
  virtual void ReadParameters(VX_TextFile*) {}
};

class Bn0Condition : public FarBoundaryCondition {
 public:
  std::unique_ptr<VX_FarBoundary> NewFarBoundary(
      VX_Mesh* mesh, const VX_ElementSettings& element,
      const VX_GeometrySettings& geometry) const override {
    return std::make_unique<VX_Bn0FarBoundary>(mesh, element, geometry);
  }
};

class Ht0Condition : public FarBoundaryCondition {
 public:
  std::unique_ptr<VX_FarBoundary> NewFarBoundary(
      VX_Mesh* mesh, const VX_ElementSettings& element,
      const VX_GeometrySettings& geometry) const override {
    return std::make_unique<VX_Ht0FarBoundary>(mesh, element, geometry);
  }
};

class HtCondition : public FarBoundaryCondition {
 public:
  std::unique_ptr<VX_FarBoundary> NewFarBoundary(
      VX_Mesh* mesh, const VX_ElementSettings& element,
      const VX_GeometrySettings& geometry) const override {
    return std::make_unique<VX_HtFarBoundary>(mesh, element, geometry);
  }
};

// The far boundaries of the run: the condition of the cards and the far boundary it made
// for each domain. The run's boundaries own them and hand them to what asks the far
// boundaries for their unknowns (the inter-mesh boundary, the steps of the infinite
// elements).
class VX_FarBoundaries {
 public:
  VX_FarBoundaries() = default;
  VX_FarBoundaries(const VX_FarBoundaries&) = delete;
  VX_FarBoundaries& operator=(const VX_FarBoundaries&) = delete;
  virtual ~VX_FarBoundaries() = default;

  // The far boundary of domain i; null before the far boundaries are made.
  VX_FarBoundary* FarBoundary(int i) const;

  std::unique_ptr<FarBoundaryCondition> condition;
  std::unique_ptr<std::unique_ptr<VX_FarBoundary>[]> farBoundaries;
  int farBoundaryCount = 0;
};
