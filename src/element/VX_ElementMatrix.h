#pragma once

#include <complex>

#include "element/VX_ElementIntegrator.h"
#include "element/VX_ElementRef.h"
#include "matrix/dense/VX_DenseMatrix.h"
#include "matrix/vector/VX_DenseVector.h"

// Element matrices: small dense matrices over the unknowns of one bound element,
// reached by assembly through the matrix interface. A matrix is built once per element
// loop with storage for the largest unknown count of the loop; binding an element only
// rewrites the dimensions inside that storage, so a loop allocates nothing per element.
// Binding an element that needs more values than were allocated fails a consistency
// check and leaves the matrix bound to its previous element.

// The element-matrix interface: the bound element (not owned).
template <class T, class Ref>
class VX_ElementMatrix : public virtual VX_Matrix<T> {
 public:
  using Scalar = T;
  using Reference = Ref;

  // Here only stores the reference; the kinds below also size themselves.
  virtual void SetElement(const Ref& element) { ref = &element; }

  const Ref* ref = nullptr;
};

// A symmetric element matrix over NumUnknowns() unknowns, the lower triangle packed by
// rows: entry (i, j), i >= j, at i (i + 1) / 2 + j, and (j, i) is the same stored value.
// Address and Index give these packed positions (as for every packed dense matrix), so
// entries written through either triangle land in the one stored value.
template <class T, class Ref>
class VX_SymmetricElementMatrix : public VX_ElementMatrix<T, Ref>,
                                  public VX_DenseSymmetricMatrix<T> {
 public:
  // Storage for maxUnknowns unknowns, zero; bound to no element yet.
  explicit VX_SymmetricElementMatrix(int maxUnknowns);

  // Stores the reference and sizes the matrix to n = NumUnknowns() of the element:
  // rows = columns = n, n (n + 1) / 2 values in use. An element that needs more values
  // than were allocated fails the check "this->size<=this->allocateSize".
  void SetElement(const Ref& element) override;
  // The residual vector of the matrices that make one; the others fail the check
  // "false".
  virtual VX_DenseVector<T>* ResidualVector();
  // The unknown count of the bound element.
  virtual int NumUnknowns() const = 0;

  // Values the storage holds.
  int AllocatedSize() const { return this->allocated; }
};

// Over the edges of the bound element's type (for facet references, of the facet type).
template <class T, class Ref>
class VX_SymmetricEdgeElementMatrix : public VX_SymmetricElementMatrix<T, Ref> {
 public:
  using VX_SymmetricElementMatrix<T, Ref>::VX_SymmetricElementMatrix;
  int NumUnknowns() const override { return this->ref->Type()->num_edges; }
};

// Over the nodes of the bound element's type.
template <class T, class Ref>
class VX_SymmetricNodeElementMatrix : public VX_SymmetricElementMatrix<T, Ref> {
 public:
  using VX_SymmetricElementMatrix<T, Ref>::VX_SymmetricElementMatrix;
  int NumUnknowns() const override { return this->ref->Type()->num_nodes; }
};

// Over the edges, then the nodes of the bound element's type: unknown e < E is local
// edge e, unknown E + k is local node k.
template <class T, class Ref>
class VX_SymmetricEdgeNodeElementMatrix : public VX_SymmetricElementMatrix<T, Ref> {
 public:
  using VX_SymmetricElementMatrix<T, Ref>::VX_SymmetricElementMatrix;
  int NumUnknowns() const override {
    return this->ref->Type()->num_edges + this->ref->Type()->num_nodes;
  }
};

// A rows x columns element matrix, row-major. Binding only stores the reference.
template <class T, class Ref>
class VX_RectangularElementMatrix : public VX_ElementMatrix<T, Ref>, public VX_DenseMatrix<T> {
 public:
  // rows x columns zero values; the allocation is fixed here.
  VX_RectangularElementMatrix(int rows, int columns) : VX_DenseMatrix<T>(rows, columns) {}
};

// Over a face: rows are the edges, columns the nodes of the face's facet type. Binding a
// face that needs more values than were allocated fails the check "size<=allocateSize".
template <class T, class Ref>
class VX_EdgeByNodeMatrix : public VX_RectangularElementMatrix<T, Ref> {
 public:
  VX_EdgeByNodeMatrix(int maxEdges, int maxNodes)
      : VX_RectangularElementMatrix<T, Ref>(maxEdges, maxNodes) {}
  void SetElement(const Ref& element) override;
};

// A symmetric element matrix that integrates itself over its element with the current
// rule of the element's shape: Integrate(element) binds the element (sizes the matrix,
// takes the rule, calls PrepareElement), sets every value to 0, adds each rule point
// through AddPoint and finishes. Integrands write the lower triangle only.
template <class Matrix>
class VX_Integrated3dElementMatrix
    : public Matrix,
      public VX_3dElementIntegrator<typename Matrix::Reference> {
 public:
  using Ref = typename Matrix::Reference;
  using VX_3dElementIntegrator<Ref>::Integrate;

  explicit VX_Integrated3dElementMatrix(int maxUnknowns) : Matrix(maxUnknowns) {}

  // The one bind of both parts: sizes the matrix, binds the rule, then PrepareElement.
  void SetElement(const Ref& element) override {
    Matrix::SetElement(element);
    VX_3dElementIntegrator<Ref>::SetElement(element);
    PrepareElement();
  }
  // Every value in use to 0.
  void Clear() override { this->Zero(); }
  // Fetches what the integrand needs of the bound element (its material data).
  virtual void PrepareElement() {}

  const Ref& Bound() const { return *VX_ElementMatrix<typename Matrix::Scalar, Ref>::ref; }
};

extern template class VX_SymmetricElementMatrix<double, VX_MetricSolidRef>;
extern template class VX_SymmetricElementMatrix<std::complex<double>, VX_MetricSolidRef>;
extern template class VX_SymmetricElementMatrix<double, VX_SolidFacetRef>;
extern template class VX_SymmetricElementMatrix<double, VX_FaceRef>;
extern template class VX_SymmetricElementMatrix<std::complex<double>, VX_FaceRef>;
extern template class VX_SymmetricEdgeElementMatrix<double, VX_MetricSolidRef>;
extern template class VX_SymmetricEdgeElementMatrix<std::complex<double>, VX_MetricSolidRef>;
extern template class VX_SymmetricEdgeElementMatrix<double, VX_SolidFacetRef>;
extern template class VX_SymmetricEdgeElementMatrix<double, VX_FaceRef>;
extern template class VX_SymmetricEdgeElementMatrix<std::complex<double>, VX_FaceRef>;
extern template class VX_SymmetricNodeElementMatrix<double, VX_MetricSolidRef>;
extern template class VX_SymmetricNodeElementMatrix<double, VX_SolidFacetRef>;
extern template class VX_SymmetricEdgeNodeElementMatrix<double, VX_MetricSolidRef>;
extern template class VX_RectangularElementMatrix<double, VX_SolidFacetRef>;
extern template class VX_EdgeByNodeMatrix<double, VX_SolidFacetRef>;
