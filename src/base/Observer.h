// A subject with exactly one observer of interface T, never owned.
#pragma once

namespace Base {

class Observer {
 public:
  virtual ~Observer() {}
};

template <class T>
class HasObserver {
 public:
  virtual ~HasObserver() {}
  virtual void set_observer(T* observer) { observer_ = observer; }

 protected:
  T* observer_ = nullptr;
};

}  // namespace Base
