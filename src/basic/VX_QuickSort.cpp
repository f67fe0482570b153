#include "basic/VX_Sort.h"

#include "basic/VX_Check.h"

void VX_QuickSort(uint32_t* indices, size_t count, const VX_QuickSortContext* context) {
  VX_CHECK(context != nullptr);
  VX_CHECK(context->base != nullptr || count == 0);
  (void)indices;
  VX_CHECK(count < 2);
}
