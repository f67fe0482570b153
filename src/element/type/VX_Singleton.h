#pragma once

// The one process-wide object of a class T, created on the first call of Instance and
// never destroyed (nothing of it is released at program exit). T befriends
// VX_Singleton<T> so that only Instance constructs it. Once constructed, the type
// records its sizes for the mesh code.
template <class T>
class VX_Singleton {
 public:
  static const T* Instance() {
    static const T* const instance = Recorded(new T);
    return instance;
  }

  static const T* Recorded(const T* type) {
    type->RecordSizes();
    return type;
  }

 protected:
  VX_Singleton() = default;
  ~VX_Singleton() = default;
};
