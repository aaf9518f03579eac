// The pointer as the window system keeps it for one window, in that window's own whole pixels
// (origin top left): where it really is, moving it, and whether it left the window.
#pragma once

#include <memory>

namespace osg {
class GraphicsContext;
}

namespace Platform {

class PointerPort {
 public:
  virtual ~PointerPort() = default;
  // The pointer's position now (one round trip to the window system); false when unknown.
  virtual bool Position(int& x, int& y) = 0;
  // Moves the pointer to a pixel of the window.
  virtual void Warp(int x, int y) = 0;
  // True once for each time the pointer left the window since the last call, with where it
  // went; asks the window system nothing (reads what it has already sent), like the two below.
  virtual bool TakeLeave(int& x, int& y) = 0;
  // Whether another program holds the pointer (a menu, the window manager, a screen grabber):
  // the window sees none of its motion meanwhile.
  virtual bool HeldElsewhere() = 0;
  // True once each time the pointer came back to the window from such a hold.
  virtual bool TakeReturn() = 0;
};

// The pointer layer of a scene-graph window; null when it is no X11 window.
std::unique_ptr<PointerPort> PointerPortFor(const osg::GraphicsContext* context);

}  // namespace Platform
