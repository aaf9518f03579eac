#include "os/PointerPort.h"

#include <X11/Xlib.h>

#include <osgViewer/api/X11/GraphicsWindowX11>

namespace Platform {
namespace {

// A connection of its own: the scene graph's connection reads every event of its window and
// drops the crossing events, so the pointer leaving the window in one jump (no motion inside it)
// would go unseen there.
class X11PointerPort : public PointerPort {
 public:
  X11PointerPort(Display* display, Window window) : display_(display), window_(window) {
    XSelectInput(display_, window_, EnterWindowMask | LeaveWindowMask);
    XFlush(display_);
  }
  ~X11PointerPort() override { XCloseDisplay(display_); }

  bool Position(int& x, int& y) override {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0;
    unsigned mask = 0;
    // False when the pointer is on another screen.
    return XQueryPointer(display_, window_, &root, &child, &rootX, &rootY, &x, &y, &mask) == True;
  }

  void Warp(int x, int y) override {
    XWarpPointer(display_, None, window_, 0, 0, 0, 0, x, y);
    XFlush(display_);
  }

  bool TakeLeave(int& x, int& y) override {
    ReadCrossings();
    if (!left_) return false;
    left_ = false;
    x = leftX_;
    y = leftY_;
    return true;
  }

  bool HeldElsewhere() override {
    ReadCrossings();
    return held_;
  }

  bool TakeReturn() override {
    ReadCrossings();
    const bool returned = returned_;
    returned_ = false;
    return returned;
  }

 private:
  // XPending reads what has arrived; with nothing to send it writes nothing.
  void ReadCrossings() {
    while (XPending(display_) > 0) {
      XEvent ev;
      XNextEvent(display_, &ev);
      if (ev.type != LeaveNotify && ev.type != EnterNotify) continue;
      // A child window is still ours.
      if (ev.xcrossing.detail == NotifyInferior) continue;
      if (ev.type == LeaveNotify && ev.xcrossing.mode == NotifyGrab) {
        // Another client's grab takes the pointer away without moving it.
        held_ = true;
      } else if (ev.type == EnterNotify || ev.xcrossing.mode == NotifyUngrab) {
        // Back after the grab ends (or, when it ended elsewhere, when the pointer comes in).
        if (held_) returned_ = true;
        held_ = false;
      } else if (ev.xcrossing.mode == NotifyNormal) {
        left_ = true;
        leftX_ = ev.xcrossing.x;
        leftY_ = ev.xcrossing.y;
      }
    }
  }

  Display* display_;
  Window window_;
  bool left_ = false;
  int leftX_ = 0, leftY_ = 0;
  bool held_ = false;
  bool returned_ = false;
};

}  // namespace

std::unique_ptr<PointerPort> PointerPortFor(const osg::GraphicsContext* context) {
  auto* window = dynamic_cast<osgViewer::GraphicsWindowX11*>(const_cast<osg::GraphicsContext*>(context));
  if (!window || !window->valid() || !window->getDisplayToUse()) return nullptr;
  Display* own = XOpenDisplay(DisplayString(window->getDisplayToUse()));
  if (!own) return nullptr;
  return std::make_unique<X11PointerPort>(own, window->getWindow());
}

}  // namespace Platform
