#include "mesh/VX_NodeArray.h"

// The search tree only exists while the refinement runs, which releases it before the
// node array can go.
VX_NodeArray::~VX_NodeArray() { VX_CHECK(searchTree == nullptr); }
