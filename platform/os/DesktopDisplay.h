// The desktop's display facts and mode switch, as the video output needs them: the scaling
// DPI, the work area (the desktop without panels) and the primary output's mode.
#pragma once

namespace osg {
class GraphicsContext;
}

namespace DesktopDisplay {

// The desktop's scaling in dots per inch: 96 means no scaling.
int Dpi();
// Tests stand in another scaling; 0 returns to the desktop's own.
void SetDpiOverride(int dpi);

// The work area of the default screen: _NET_WORKAREA when the desktop publishes it, else
// the whole screen. False without a display.
bool WorkArea(int& x, int& y, int& width, int& height);

struct Mode {
  int width = 0;
  int height = 0;
  int refresh = 0;  // Hz
};
// The primary output's current mode. False without a display or mode switching.
bool CurrentMode(Mode& mode);
// Switches the primary output to width x height (at refresh Hz when refresh > 0), creating the
// mode when the server has none of that size; the first switch remembers the original mode.
bool ChangeMode(const Mode& mode);
// Returns the display to the mode it had before the first switch; safe to call at any time.
void RestoreMode();

// Gives a window of this process its icon (_NET_WM_ICON): size x size pixels, 0xAARRGGBB each.
bool SetWindowIcon(void* xDisplay, unsigned long window, int size, const unsigned long* argb);
// The same for the window of an OpenSceneGraph context; false when it is not an X11 window.
bool SetWindowIcon(osg::GraphicsContext* context, int size, const unsigned long* argb);

// Where the window of an OpenSceneGraph context has its top left pixel on its screen (whatever
// frames a window manager puts around it); false when it is no X11 window. One round trip.
bool WindowOrigin(const osg::GraphicsContext* context, int& x, int& y);

}  // namespace DesktopDisplay
