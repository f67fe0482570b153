#pragma once

// The one process-wide object of a class T, created on the first call of Instance and
// never destroyed (nothing of it is released at program exit). T befriends
// VX_Singleton<T> so that only Instance constructs it.
template <class T>
class VX_Singleton {
 public:
  static const T* Instance() {
    static const T* const instance = new T;
    return instance;
  }

 protected:
  VX_Singleton() = default;
  ~VX_Singleton() = default;
};
