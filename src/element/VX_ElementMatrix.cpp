/*
 * Sizes element matrices to the element being bound, inside storage fixed at construction. Each
 * bind works out how many values the element needs, checks that against the allocation and then
 * sets the dimensions. No value is written by a bind here, so clearing is a separate step before
 * integration.
 */
#include "element/VX_ElementMatrix.h"

template <class T, class Ref>
VX_SymmetricElementMatrix<T, Ref>::VX_SymmetricElementMatrix(int maxUnknowns)
    : VX_DenseSymmetricMatrix<T>(maxUnknowns) {
  this->Zero();
}

template <class T, class Ref>
void VX_SymmetricElementMatrix<T, Ref>::SetElement(const Ref& element) {
  const Ref* previous = this->ref;
  // NumUnknowns reads the element type through ref, so the reference has to be stored before the
  // count is taken. Six unknowns, for example, need 6 * 7 / 2 = 21 packed values.
  this->ref = &element;
  const int n = NumUnknowns();
  const int size = n * (n + 1) / 2;
  // Checked before the dimensions change, so that a refused element leaves the matrix
  // describing its previous element.
  if (!(size <= this->allocated)) this->ref = previous;
  VX_CHECK_MSG(size <= this->allocated, "this->size<=this->allocateSize");
  this->rows = this->columns = n;
  this->size = size;
}

template <class T, class Ref>
VX_DenseVector<T>* VX_SymmetricElementMatrix<T, Ref>::ResidualVector() {
  VX_UNSUPPORTED();
}

template <class T, class Ref>
void VX_EdgeByNodeMatrix<T, Ref>::SetElement(const Ref& element) {
  const int edges = element.Type()->num_edges;
  const int nodes = element.Type()->num_nodes;
  const int size = edges * nodes;
  // The counts come from the argument, so this check runs before any member changes and nothing
  // has to be restored.
  VX_CHECK_MSG(size <= this->allocated, "size<=allocateSize");
  this->ref = &element;
  this->rows = edges;
  this->columns = nodes;
  this->size = size;
}

// The template bodies are visible only here, so a new scalar and reference pair needs a line here
// and its extern twin in the header.
template class VX_SymmetricElementMatrix<double, VX_MetricSolidRef>;
template class VX_SymmetricElementMatrix<std::complex<double>, VX_MetricSolidRef>;
template class VX_SymmetricElementMatrix<double, VX_SolidFacetRef>;
template class VX_SymmetricElementMatrix<double, VX_FaceRef>;
template class VX_SymmetricElementMatrix<std::complex<double>, VX_FaceRef>;
template class VX_SymmetricEdgeElementMatrix<double, VX_MetricSolidRef>;
template class VX_SymmetricEdgeElementMatrix<std::complex<double>, VX_MetricSolidRef>;
template class VX_SymmetricEdgeElementMatrix<double, VX_SolidFacetRef>;
template class VX_SymmetricEdgeElementMatrix<double, VX_FaceRef>;
template class VX_SymmetricEdgeElementMatrix<std::complex<double>, VX_FaceRef>;
template class VX_SymmetricNodeElementMatrix<double, VX_MetricSolidRef>;
template class VX_SymmetricNodeElementMatrix<double, VX_SolidFacetRef>;
template class VX_SymmetricEdgeNodeElementMatrix<double, VX_MetricSolidRef>;
template class VX_RectangularElementMatrix<double, VX_SolidFacetRef>;
template class VX_EdgeByNodeMatrix<double, VX_SolidFacetRef>;
