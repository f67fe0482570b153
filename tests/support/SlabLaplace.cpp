/*
 * Builds one slab's share of a 7-point Laplacian whose distributed products can be compared with a
 * directly computed global one. The constructor fixes the slab's plane range first, then derives
 * the profiles, exchange lists and owner flags from it. Fill assembles the values edge by edge on
 * that layout, while GlobalProduct applies the stencil to a whole-grid vector without using any
 * profile, which makes it an independent reference.
 */
#include "support/SlabLaplace.h"

#include <complex>

#include "basic/VX_Check.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "matrix/vector/VX_DomainIndex.h"

namespace vxtest {

SlabLaplace::SlabLaplace(int n, int domains, int domain, int block)
    : n(n), domains(domains), domain(domain) {
  // With at least one layer per slab, firstPlane is below lastPlane, so a slab's two shared planes
  // never coincide.
  VX_CHECK(domains >= 1 && n - 1 >= domains && domain >= 0 && domain < domains);
  VX_CHECK(block == 0 || block == 1);
  // NumLocal and Local read these two planes, so they are set before anything is sized or
  // numbered.
  firstPlane = PlaneOf(domain);
  lastPlane = PlaneOf(domain + 1);

  vectorProfile = std::make_unique<VX_BlockVectorProfile>();
  if (block == 1) vectorProfile->AppendBlock(0);
  vectorProfile->AppendBlock(NumLocal());
  matrixProfile = std::make_unique<VX_BlockSymmetricMatrixProfile>(*vectorProfile);
  VX_PotentialConnection connection(NumLocal());
  const int planes = lastPlane - firstPlane + 1;
  for (int k = 0; k < planes; ++k) {
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        const int u = i + n * (j + n * k);
        // The first argument counts from 0 and the second from 1, hence the + 1. Only
        // lower-numbered neighbours are entered, so each edge appears once.
        if (i > 0) connection.Add(u, u - 1 + 1);
        if (j > 0) connection.Add(u, u - n + 1);
        if (k > 0) connection.Add(u, u - n * n + 1);
      }
    }
  }
  matrixProfile->SetFromConnections(connection, 0);

  putGet = std::make_unique<VX_BlockVectorPutGetProfile>(domains, block);
  const auto addList = [&](int neighbour, int plane) {
    auto* list = new VX_PutGetVectorProfile();
    list->fromDomain = domain;
    list->toDomain = neighbour;
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) list->Append(signed_index(Local(i, j, plane), true));
    }
    putGet->GetLists(domain).Append(list);
  };
  if (domain > 0) addList(domain - 1, firstPlane);
  if (domain + 1 < domains) addList(domain + 1, lastPlane);

  dependence = std::make_unique<VX_VariableDependence>(block, domains);
  auto* flags = new VX_DomainIndex(domain, NumLocal());
  if (domain > 0) {
    // The plane at firstPlane has the local numbers 0 to n * n - 1, so this clears exactly the
    // plane shared with the slab below.
    for (int u = 0; u < n * n; ++u) flags->flags[u] = 0;
  }
  dependence->SetDomainIndex(domain, flags);
}

int SlabLaplace::PlaneOf(int p) const {
  // Rounds down: n = 6 with 2 domains gives planes 0, 2 and 5, so the slabs hold planes 0..2 and
  // 2..5. The product is formed in long long so that it cannot overflow int before the division.
  return static_cast<int>(static_cast<long long>(p) * (n - 1) / domains);
}

double SlabLaplace::PlaneWeight(int k) const {
  const bool shared = (k == firstPlane && domain > 0) || (k == lastPlane && domain + 1 < domains);
  return shared ? 0.5 : 1.0;
}

template <class T>
T SlabLaplace::GlobalProduct(const std::vector<T>& x, int g) const {
  const int i = g % n;
  const int j = (g / n) % n;
  const int k = g / (n * n);
  // A neighbour outside the grid is left out, which amounts to a boundary value of zero.
  T sum = T(6.0) * x[static_cast<size_t>(g)];
  if (i > 0) sum -= x[static_cast<size_t>(g - 1)];
  if (i + 1 < n) sum -= x[static_cast<size_t>(g + 1)];
  if (j > 0) sum -= x[static_cast<size_t>(g - n)];
  if (j + 1 < n) sum -= x[static_cast<size_t>(g + n)];
  if (k > 0) sum -= x[static_cast<size_t>(g - n * n)];
  if (k + 1 < n) sum -= x[static_cast<size_t>(g + n * n)];
  return sum;
}

template <class T>
std::unique_ptr<VX_BlockSymmetricMatrix<T>> SlabLaplace::Matrix() const {
  auto matrix = std::make_unique<VX_BlockSymmetricMatrix<T>>(matrixProfile.get());
  Fill(*matrix);
  return matrix;
}

template <class T>
void SlabLaplace::Fill(VX_BlockSymmetricMatrix<T>& matrix) const {
  for (int k = firstPlane; k <= lastPlane; ++k) {
    const double w = PlaneWeight(k);
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        const int u = Local(i, j, k);
        const int neighbours = (i > 0) + (i + 1 < n) + (j > 0) + (j + 1 < n) + (k > 0) + (k + 1 < n);
        // Neighbours are counted in the whole grid, not in the slab. An inner node of a shared
        // plane starts at 0, gains 4 * 0.5 from its in-plane edges and 1 from its single vertical
        // edge here; the 3 from each slab add up to 6.
        double diagonal = w * (6 - neighbours);
        // In-plane edges towards -x and -y, split on a shared plane.
        if (i > 0) {
          matrix.Add(u, Local(i - 1, j, k), T(-w));
          diagonal += w;
          // Each edge also adds its weight to the diagonal of its other end, which the loop has
          // already visited.
          matrix.Add(Local(i - 1, j, k), Local(i - 1, j, k), T(w));
        }
        if (j > 0) {
          matrix.Add(u, Local(i, j - 1, k), T(-w));
          diagonal += w;
          matrix.Add(Local(i, j - 1, k), Local(i, j - 1, k), T(w));
        }
        // The edge towards the plane below belongs to this slab alone.
        if (k > firstPlane) {
          matrix.Add(u, Local(i, j, k - 1), T(-1.0));
          diagonal += 1.0;
          matrix.Add(Local(i, j, k - 1), Local(i, j, k - 1), T(1.0));
        }
        matrix.Add(u, u, T(diagonal));
      }
    }
  }
}

// The template bodies are visible only here, so another scalar type needs its own instantiations.
template double SlabLaplace::GlobalProduct(const std::vector<double>&, int) const;
template std::complex<double> SlabLaplace::GlobalProduct(const std::vector<std::complex<double>>&,
                                                         int) const;
template std::unique_ptr<VX_BlockSymmetricMatrix<double>> SlabLaplace::Matrix() const;
template std::unique_ptr<VX_BlockSymmetricMatrix<std::complex<double>>> SlabLaplace::Matrix() const;
template void SlabLaplace::Fill(VX_BlockSymmetricMatrix<double>&) const;
template void SlabLaplace::Fill(VX_BlockSymmetricMatrix<std::complex<double>>&) const;

}  // namespace vxtest
