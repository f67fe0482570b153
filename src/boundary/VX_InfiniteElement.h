#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "boundary/VX_FarBoundary.h"
#include "boundary/VX_InfiniteElementFill.h"

class VX_BinaryFile;
class VX_PostFileType;

// The facet integration of one infinite element: sums the seven facet matrices over the
// facet's integration points.
class VX_InfiniteFacetIntegrand {
 public:
  virtual ~VX_InfiniteFacetIntegrand() = default;
  // Adds the facet's contributions into matrices, which the caller has zeroed.
  virtual void Integrate(const VX_SolidFacetRef& face, VX_InfiniteFacetMatrices* matrices) = 0;
};

// The parameters of the infinite elements (FAR_BOUNDARY_CONDITION 2), read by no card:
// every run takes these defaults.
struct VX_InfiniteParameters {
  int order = 3;                        // radial functions per edge (and node), at most 10
  bool nodeUnknowns = true;             // the layers also carry node unknowns
  VX_3dPoint pole = {0.0, 0.0, 0.0};    // the point the elements extend away from
  bool outputLayers = false;            // write finite layers of the elements as a mesh
  int layers = 0;                       // number of output layers L
  double growth = 1.0;                  // ratio q of successive layer steps
  double firstStep = 0.0;               // radial step s of the first layer
};

// The outer facets of a domain, each extended radially from the pole to infinity. A
// point of the element on facet point p at the radial parameter t >= 1 is
// O + t (p - O). The element matrices come from the facet matrices and the radial
// tables (VX_InfiniteElementFill.h). The boundary can also describe L finite layers of
// its elements as a mesh of prisms and hexahedra for the post files.
class VX_InfiniteElementBase : public VX_FarBoundary {
 public:
  VX_InfiniteElementBase(VX_Mesh* mesh, const VX_InfiniteParameters& parameters)
      : VX_FarBoundary(mesh), parameters(parameters) {}

  // Marks the face's nodes and edges as far-boundary items and keeps the facet; fixes
  // nothing (the elements carry the unknowns of the outer facets).
  bool IsBoundaryFacet(const VX_SolidFacetRef& face, int facet) override;

  // O + t (p - O).
  VX_3dPoint RadialPoint(const VX_3dPoint& p, double t) const;
  // The facet point at (xi, eta), carried out to the radial parameter t.
  VX_3dPoint MapPoint(const VX_SolidFacetRef& face, double xi, double eta, double t);
  // Both facet tangents divided by t; the pole vector is kept.
  static void ScaleJacobian(double t, VX_3dVector* t1, VX_3dVector* t2);
  // The facet tangents at (xi, eta) scaled for t, and the pole vector p - O of the facet
  // point.
  void MappingJacobian(const VX_SolidFacetRef& face, double xi, double eta, double t,
                       VX_3dVector* t1, VX_3dVector* t2, VX_3dVector* poleVector);
  // The size m = n (e + k) of the element matrix of facet f (k = 0 without node
  // unknowns).
  int ElementSize(int f) const;

  // The element matrix records: per facet in order {facet number from 1, m (m + 1)/2,
  // the packed values of its element matrix filled from the integrand} as int32, int32
  // and doubles, then the int32 -1.
  void WriteElementMatrixRecords(VX_BinaryFile* file, VX_InfiniteFacetIntegrand& integrand) const;
  // Reads the records back up to the -1 and hands each facet index (from 0) with its
  // packed values to visit. A record whose number names no facet, whose count is not
  // m (m + 1)/2 of its facet, or that the file cuts short stops the job naming the file.
  void ReadElementMatrixRecords(VX_BinaryFile* file,
                                const std::function<void(int, const double*)>& visit) const;

  // The output layers. The property id of their elements.
  void SetOutputOption(int property) { outputProperty = property; }
  // With the output-layer flag set: numbers the N distinct facet nodes (c = 1 .. N in
  // facet order), gives them L layer nodes each from the largest node id + 1 and the L
  // elements of every facet ids from the largest element id + 1, and writes the layer
  // nodes and elements through the post-file type. Without the flag nothing happens.
  void NumberOutputNodes(FILE* stream, VX_PostFileType* type);
  // The values of the layer nodes through the type's WriteNodeValues. Layer node j (1 to
  // L) of facet node c reads index i = base + (c - 1) L + j - 1 of the caller's arrays:
  // the summed vector (x, y, z) over counts[i] samples. A node without samples is left
  // out; the others get the mean vector, its magnitude and, when flag is 0 in a
  // two-dimensional model, fifth[i] (five values, else four).
  void WriteOutputValues(FILE* stream, VX_PostFileType* type, int flag, const double* x,
                         const double* y, const double* z, const int* counts,
                         const double* fifth, int base) const;
  int NumOutputNodes() const { return outputNodes; }
  int NumOutputElements() const { return outputElements; }
  int FirstOutputNode() const { return firstOutputNode; }
  int FirstOutputElement() const { return firstOutputElement; }
  // The running number c of a mesh node (index) on the facets, 0 for none.
  int LayerIndex(int node) const {
    return node < static_cast<int>(layerIndex.size()) ? static_cast<int>(layerIndex[node]) : 0;
  }

  VX_InfiniteParameters parameters;

 private:
  void WriteOutputNodes(FILE* stream, VX_PostFileType* type) const;
  void WriteOutputElements(FILE* stream, VX_PostFileType* type) const;

  std::vector<uint32_t> layerIndex;
  int outputNodes = 0;
  int outputElements = 0;
  int firstOutputNode = 0;
  int firstOutputElement = 0;
  int outputProperty = 0;
};

// FAR_BOUNDARY_CONDITION 2: makes the infinite-element boundary of every domain with
// the condition's parameters.
class InfiniteCondition : public FarBoundaryCondition {
 public:
  std::unique_ptr<VX_FarBoundary> NewFarBoundary(VX_Mesh* mesh) const override;

  VX_InfiniteParameters parameters;
};
