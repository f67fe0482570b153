#pragma once

#include "element/type/VX_HexahedralElementType.h"
#include "element/type/VX_Singleton.h"

// The 20-node hexahedron with 24 edge functions, two unknowns per edge: edges 1-8
// along xi, 9-16 along eta, 17-24 along zeta; edges 5-8, 13-16 and 21-24 join two
// mid-side nodes across a face.
class HEXA_N20E24 : public HEXA_N20, public VX_Singleton<HEXA_N20E24> {
 public:
  int FaceEdgeOutward(int face, int i) const override;
  int FaceEdgeInward(int face, int i) const override;

 private:
  friend class VX_Singleton<HEXA_N20E24>;
  HEXA_N20E24();
};
