#pragma once

#include "element/type/VX_Singleton.h"
#include "element/type/VX_TetrahedralElementType.h"

// The 10-node tetrahedron with the six lowest-order edge functions.
class TETRA_N10E6 : public TETRA_E6, public TETRA_N10, public VX_Singleton<TETRA_N10E6> {
 public:
  static constexpr int kRegistryIndex = 7;
  // A second process-wide object of the type, registered apart from Instance() with
  // its own registry index; the element-order selection of the second edge order
  // uses it. It behaves exactly like Instance().
  static const TETRA_N10E6* SecondInstance();
  static constexpr int kSecondRegistryIndex = 8;

 private:
  friend class VX_Singleton<TETRA_N10E6>;
  TETRA_N10E6();
};
