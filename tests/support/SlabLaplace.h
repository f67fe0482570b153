#pragma once

#include <memory>
#include <vector>

#include "domain/VX_BlockPutGetProfiles.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/block/VX_VariableDependence.h"

namespace vxtest {

// The 7-point Laplacian of an n x n x n grid of nodes (diagonal 6, -1 between grid
// neighbours, i.e. Dirichlet values around the grid), cut along z into `domains` slabs
// for the distributed solver tests. The n - 1 layers between node planes are split as
// evenly as possible; slab p holds the node planes of its layers, so neighbouring slabs
// share one plane. Each domain's unknowns are its nodes, numbered x fastest, then y,
// then the planes upwards, in one block (block 0).
//
// The distributed matrix adds up to the global one: every edge between two planes
// belongs to one slab; the edges and the diagonal remainders (6 minus the number of
// grid neighbours) of a shared plane are split half and half between its two slabs.
//
// Built for the given domain (normally the process rank) without any mesh code: the
// block vector and matrix profiles, the vector put/get profile (lists towards the
// slabs below and above, the shared plane's nodes in the same x-y order on both sides,
// all positive) and the owner flags (a shared plane belongs to the lower slab).
// Needs n - 1 >= domains.
//
// With block 1 the nodes form block 1 after an empty block 0, as in a real system
// whose block 0 holds the interior unknowns that no other domain shares (and which
// the global sums therefore count without owner flags).
class SlabLaplace {
 public:
  SlabLaplace(int n, int domains, int domain, int block = 0);

  int n;
  int domains;
  int domain;
  // The node planes of this slab, firstPlane .. lastPlane.
  int firstPlane;
  int lastPlane;

  int NumLocal() const { return n * n * (lastPlane - firstPlane + 1); }
  int NumGlobal() const { return n * n * n; }
  // The local number of node (i, j, k) of a plane of this slab, and the global number
  // of a local node.
  int Local(int i, int j, int k) const { return i + n * (j + n * (k - firstPlane)); }
  int Global(int local) const { return local + n * n * firstPlane; }
  // The first plane of slab p (slab p ends at the first plane of slab p + 1).
  int PlaneOf(int p) const;

  // (A x)_g of the global matrix at global node g, for a global vector x.
  template <class T>
  T GlobalProduct(const std::vector<T>& x, int g) const;
  // This domain's part of the distributed matrix, on `matrixProfile`.
  template <class T>
  std::unique_ptr<VX_BlockSymmetricMatrix<T>> Matrix() const;
  // Adds this domain's part into a zero matrix laid out by `matrixProfile` (or by the
  // profile it was handed to).
  template <class T>
  void Fill(VX_BlockSymmetricMatrix<T>& matrix) const;

  std::unique_ptr<VX_BlockVectorProfile> vectorProfile;
  std::unique_ptr<VX_BlockSymmetricMatrixProfile> matrixProfile;
  std::unique_ptr<VX_BlockVectorPutGetProfile> putGet;
  std::unique_ptr<VX_VariableDependence> dependence;

 private:
  // The weight of this slab's share of plane k: 1/2 on a shared plane, else 1.
  double PlaneWeight(int k) const;
};

}  // namespace vxtest
