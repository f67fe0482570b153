#pragma once

// The solution of the post-processing benchmarks: the edge integrals of a uniform flux
// density on the own mesh's edge unknowns.

#include <memory>

#include "TetrahedronGrid.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "potential/VX_EdgePotentials.h"
#include "potential/VX_MeshPotentials.h"

namespace vxbench {

// Each edge unknown gets the line integral of A = 1/2 B0 x r along its edge (the
// midpoint rule is exact for this linear A); the vector is accumulated afterwards.
inline void fill_uniform_field(VX_MeshSetPotentials& potentials, const double* B0,
                               VX_DomainVectors<double>& solution) {
  VX_MeshPotentials& own = *potentials.OwnMeshPotentials();
  const VX_Mesh& mesh = *own.mesh;
  for (int e = 0; e < mesh.edges->Count(); ++e) {
    const VX_EdgeElement& edge = (*mesh.edges)[e];
    const VX_Node& p = (*mesh.nodes)[edge.startNode];
    const VX_Node& q = (*mesh.nodes)[edge.endNode];
    const double m[3] = {(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
    const double A[3] = {(B0[1] * m[2] - B0[2] * m[1]) / 2, (B0[2] * m[0] - B0[0] * m[2]) / 2,
                         (B0[0] * m[1] - B0[1] * m[0]) / 2};
    int count = 0;
    const VARIABLE* v = own.EdgePotential(e).Variables(count);
    if (count != 1) continue;
    solution.GetDomainVector(0)->At(v[0].position) =
        (A[0] * (q.x - p.x) + A[1] * (q.y - p.y) + A[2] * (q.z - p.z)) / v[0].coefficient;
  }
  solution.SetAccumulated(true);
}

// About 10^6 tetrahedra (fill_tetrahedron_grid of n cells per edge) as the one domain
// of a mesh set, with edge potentials and the solution of a uniform B0.
struct UniformFieldGrid {
  UniformFieldGrid(int n, const double* B0) : mesh(*meshSet.OwnMesh()) {
    fill_tetrahedron_grid(mesh, n);
    mesh.GetEdges();
    potentials = std::make_unique<VX_MeshSetPotentials>(&meshSet, &new_A_potentials);
    potentials->Create();
    meshSet.meshSetPotentials = potentials.get();
    solution = std::make_unique<VX_DomainVectors<double>>(potentials->DomainVectorProfile());
    fill_uniform_field(*potentials, B0, *solution);
  }
  UniformFieldGrid(const UniformFieldGrid&) = delete;
  UniformFieldGrid& operator=(const UniformFieldGrid&) = delete;
  ~UniformFieldGrid() { meshSet.meshSetPotentials = nullptr; }

  VX_MeshSet meshSet{1};
  VX_Mesh& mesh;
  std::unique_ptr<VX_MeshSetPotentials> potentials;
  std::unique_ptr<VX_DomainVectors<double>> solution;
};

}  // namespace vxbench
