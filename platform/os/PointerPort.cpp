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
    XSelectInput(display_, window_, LeaveWindowMask);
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
    bool left = false;
    // XPending reads what has arrived; with nothing to send it writes nothing.
    while (XPending(display_) > 0) {
      XEvent ev;
      XNextEvent(display_, &ev);
      // Grabs (menus, the window manager) move no pointer; a child window is still ours.
      if (ev.type != LeaveNotify || ev.xcrossing.mode != NotifyNormal || ev.xcrossing.detail == NotifyInferior)
        continue;
      left = true;
      x = ev.xcrossing.x;
      y = ev.xcrossing.y;
    }
    return left;
  }

 private:
  Display* display_;
  Window window_;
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
