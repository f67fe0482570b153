#pragma once

// The one process-wide object of a class T, created on the first call of Instance and
// never destroyed (nothing of it is released at program exit). T befriends
// VX_Singleton<T> so that only Instance constructs it. T::kRegistryIndex is the type's
// fixed entry in its registry, the type index that element records and the binary
// files keep: it does not depend on which types a process creates, or in which order.
// A negative index keeps a type without nodes outside the registry.
// Once constructed, the type enters its registry and records its sizes for the mesh
// code.
template <class T>
class VX_Singleton {
 public:
  static const T* Instance() {
    static const T* const instance = Recorded(new T, T::kRegistryIndex);
    return instance;
  }

  static const T* Recorded(T* type, int registryIndex) {
    type->Register(registryIndex);
    type->RecordSizes();
    return type;
  }

 protected:
  VX_Singleton() = default;
  ~VX_Singleton() = default;
};
