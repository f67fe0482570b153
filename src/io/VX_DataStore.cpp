#include "io/VX_DataStore.h"

#include "basic/VX_Check.h"

template class VX_DataStore<1>;
template class VX_DataStore<2>;
template class VX_DataStore<3>;
template class VX_DataStore<4>;
template class VX_DataStore<5>;
template class VX_DataStore<6>;

std::unique_ptr<VX_DataStoreBase> VX_DataStoreBase::Create(int components) {
  VX_CHECK(components >= 0 && components <= maxComponents);
  switch (components) {
    case 1:
      return std::make_unique<VX_DataStore<1>>();
    case 2:
      return std::make_unique<VX_DataStore<2>>();
    case 3:
      return std::make_unique<VX_DataStore<3>>();
    case 4:
      return std::make_unique<VX_DataStore<4>>();
    case 5:
      return std::make_unique<VX_DataStore<5>>();
    case 6:
      return std::make_unique<VX_DataStore<6>>();
    default:
      return nullptr;
  }
}
