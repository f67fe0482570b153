#pragma once

#include "basic/VX_Check.h"
#include "matrix/vector/VX_DenseVector.h"

// Element vectors: dense vectors over the unknowns of one bound element (load vectors
// of sources). A vector is built once per element loop for the largest unknown count of
// the loop; binding an element sets its dimension within that storage, so the loop
// allocates nothing per element. An element with more unknowns than the storage holds
// fails a consistency check.
template <class T, class Ref>
class VX_ElementVector : public VX_DenseVector<T> {
 public:
  // maxUnknowns zero values.
  explicit VX_ElementVector(int maxUnknowns) : VX_DenseVector<T>(maxUnknowns) {}

  // Stores the reference; the kinds below also set the dimension.
  virtual void SetElement(const Ref& element) { ref = &element; }

  const Ref* ref = nullptr;

 protected:
  void Bind(const Ref& element, int unknowns) {
    VX_CHECK(unknowns <= this->capacity);
    ref = &element;
    this->SetDimension(unknowns);
  }
};

// Over the edges of the bound element's type.
template <class T, class Ref>
class VX_EdgeElementVector : public VX_ElementVector<T, Ref> {
 public:
  using VX_ElementVector<T, Ref>::VX_ElementVector;
  void SetElement(const Ref& element) override { this->Bind(element, element.Type()->num_edges); }
};

// Over the nodes of the bound element's type.
template <class T, class Ref>
class VX_NodeElementVector : public VX_ElementVector<T, Ref> {
 public:
  using VX_ElementVector<T, Ref>::VX_ElementVector;
  void SetElement(const Ref& element) override { this->Bind(element, element.Type()->num_nodes); }
};
