#pragma once

#include "element/VX_ElementMatrix.h"
#include "element/VX_MaterialTensor.h"
#include "element/VX_SolidMetric.h"

// The conductivity of a solid material (siemens per metre) as the eddy-current element
// matrices read it.
using VX_Conductivity = VX_MaterialTensor;

// The conductivities of the solid materials by solid property index (the resolved
// property field of a solid record); an entry is null for a material that does not
// conduct. Not owned.
struct VX_ConductivityTable {
  const VX_Conductivity* const* entries = nullptr;
  int count = 0;
};

// What both conductivity matrices share: the table, and the conductivity of the bound
// element taken from it when an element is bound.
class VX_ConductivityLookup {
 public:
  explicit VX_ConductivityLookup(const VX_ConductivityTable& table_) : table(table_) {}

  // The entry of the element's property; a property index outside the table fails a
  // consistency check.
  void Fetch(const VX_SolidElement& element);

  VX_ConductivityTable table;
  // The bound element's conductivity; null for an element that does not conduct, whose
  // integration then fails a consistency check.
  const VX_Conductivity* conductivity = nullptr;
};

// The conductivity matrix of the edge unknowns of one conducting solid element:
// C_ij = integral of (R sigma R^T N_i) . N_j over the element, N the edge functions
// (without the edge-direction signs, which assembly applies), R the rotation from the
// material's local axes to the global axes. Entries are in siemens times metres.
//
// Built once per loop for the largest edge count of the mesh. The caller binds the
// reference's metric (VX_MetricSolidRef::BindMetric) to the element before Integrate.
template <class Ref>
class VX_A_CurrentoElementMatrix
    : public VX_Integrated3dElementMatrix<VX_SymmetricEdgeElementMatrix<double, Ref>>,
      public VX_ConductivityLookup {
 public:
  VX_A_CurrentoElementMatrix(int maxEdges, const VX_ConductivityTable& table)
      : VX_Integrated3dElementMatrix<VX_SymmetricEdgeElementMatrix<double, Ref>>(maxEdges),
        VX_ConductivityLookup(table) {}

  void PrepareElement() override { Fetch(this->Bound().Element()); }
  void AddPoint(double xi, double eta, double zeta, double weight) override;
};

// The conductivity matrix of one conducting solid element over its edges (0 .. E-1)
// and then its nodes (E .. E+M-1):
// [[integral of t N_i . N_j, integral of t N_i . grad L_l],
//  [integral of t grad L_k . N_j, integral of t grad L_k . grad L_l]],
// t = R sigma R^T, L the nodal shape functions. The matrix holds the conductivity
// integrals only; the time discretisation belongs to assembly.
//
// Built once per loop for the largest edge and node counts of the mesh. The caller
// binds the reference's metric before Integrate.
template <class Ref>
class VX_A_Phi_CurrentoElementMatrix
    : public VX_Integrated3dElementMatrix<VX_SymmetricEdgeNodeElementMatrix<double, Ref>>,
      public VX_ConductivityLookup {
 public:
  VX_A_Phi_CurrentoElementMatrix(int maxEdges, int maxNodes, const VX_ConductivityTable& table)
      : VX_Integrated3dElementMatrix<VX_SymmetricEdgeNodeElementMatrix<double, Ref>>(
            maxEdges + maxNodes),
        VX_ConductivityLookup(table) {}

  void PrepareElement() override { Fetch(this->Bound().Element()); }
  void AddPoint(double xi, double eta, double zeta, double weight) override;
};

extern template class VX_A_CurrentoElementMatrix<VX_MetricSolidRef>;
extern template class VX_A_Phi_CurrentoElementMatrix<VX_MetricSolidRef>;
