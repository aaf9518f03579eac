/*
 * Reads and changes the X desktop through Xlib and the XRandR extension: the scaling DPI, the work
 * area, and the primary output's mode. Each public call opens its own connection through Display_,
 * which closes it when the call returns. ChangeMode records the first original CRTC mode and
 * screen size in gSaved, and RestoreMode replays that record once and then clears it. Both go
 * through SetCrtcMode, which switches the CRTC under a server grab. The icon and window-origin
 * calls instead use the connection of the scene graph's X11 window.
 */
#include "os/DesktopDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <osgViewer/api/X11/GraphicsWindowX11>
#include <string>

namespace DesktopDisplay {
namespace {

const int kUnscaledDpi = 96;
// Zero or below means no override, so Dpi falls back to kUnscaledDpi.
int gDpiOverride = 0;

// Filled by the first ChangeMode that finds or creates a mode; valid lets RestoreMode act at most
// once per record.
struct Saved {
  bool valid = false;
  RRCrtc crtc = 0;
  RRMode mode = 0;
  int screenWidth = 0, screenHeight = 0, mmWidth = 0, mmHeight = 0;
};
Saved gSaved;

// Owns a connection to the default display; get() is null when none could be opened, and every
// caller checks that.
class Display_ {
 public:
  Display_() : d_(XOpenDisplay(nullptr)) {}
  ~Display_() {
    if (d_) XCloseDisplay(d_);
  }
  ::Display* get() const { return d_; }

 private:
  ::Display* d_;
};

// Refresh in Hz is the pixel clock over the pixels per frame, e.g. 148500000 / (2200 * 1125) = 60.
// Zero when either total is zero, so there is no division by zero.
double Refresh(const XRRModeInfo& m) {
  if (!m.hTotal || !m.vTotal) return 0;
  return static_cast<double>(m.dotClock) / (static_cast<double>(m.hTotal) * m.vTotal);
}

// The CRTC driving the primary output (or the first output with one).
RRCrtc PrimaryCrtc(::Display* d, XRRScreenResources* res) {
  const Window root = DefaultRootWindow(d);
  RROutput primary = XRRGetOutputPrimary(d, root);
  for (int i = 0; i < res->noutput; ++i) {
    XRROutputInfo* info = XRRGetOutputInfo(d, res, res->outputs[i]);
    if (!info) continue;
    const RRCrtc crtc = info->crtc;
    // When no primary output is set, any output with a CRTC qualifies, so the first such output
    // wins.
    const bool wanted = primary == 0 || res->outputs[i] == primary;
    XRRFreeOutputInfo(info);
    if (crtc && wanted) return crtc;
  }
  // With no active output, this falls back to the first CRTC even if it is unused, or 0 when the
  // server has none.
  return res->ncrtc > 0 ? res->crtcs[0] : 0;
}

// The pointer points into res and is valid only until res is freed.
const XRRModeInfo* FindMode(XRRScreenResources* res, RRMode id) {
  for (int i = 0; i < res->nmode; ++i)
    if (res->modes[i].id == id) return &res->modes[i];
  return nullptr;
}

bool SetCrtcMode(::Display* d, XRRScreenResources* res, RRCrtc crtc, RRMode mode, int width, int height) {
  // The rotation and outputs are read before the CRTC is disabled, so the reconfiguration below
  // restores them.
  XRRCrtcInfo* ci = XRRGetCrtcInfo(d, res, crtc);
  if (!ci) return false;
  const Window root = DefaultRootWindow(d);
  const int screen = DefaultScreen(d);
  // The grab keeps other clients from seeing the screen while the CRTC is disabled.
  XGrabServer(d);
  // Disable first so the screen can shrink below the CRTC's current size.
  XRRSetCrtcConfig(d, res, crtc, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
  // Pixels per millimetre of the current screen, so the new screen keeps the same physical
  // density. The constant is used when the server reports 0 mm.
  const double dpiW =
      DisplayWidthMM(d, screen) > 0 ? DisplayWidth(d, screen) / (double)DisplayWidthMM(d, screen) : 3.78;
  const double dpiH =
      DisplayHeightMM(d, screen) > 0 ? DisplayHeight(d, screen) / (double)DisplayHeightMM(d, screen) : 3.78;
  // Millimetres = pixels / pixels-per-mm, e.g. 1024 / 3.78 gives 270 after truncation.
  XRRSetScreenSize(d, root, width, height, static_cast<int>(width / dpiW), static_cast<int>(height / dpiH));
  const Status s = XRRSetCrtcConfig(d, res, crtc, CurrentTime, 0, 0, mode, ci->rotation, ci->outputs, ci->noutput);
  XUngrabServer(d);
  // XSync waits until the server has processed the requests before the result is reported.
  XSync(d, False);
  XRRFreeCrtcInfo(ci);
  return s == RRSetConfigSuccess;
}

}  // namespace

// Returns the override when one is set, else the constant. The desktop itself is never asked.
int Dpi() { return gDpiOverride > 0 ? gDpiOverride : kUnscaledDpi; }
void SetDpiOverride(int dpi) { gDpiOverride = dpi; }

bool WorkArea(int& x, int& y, int& width, int& height) {
  // The output fields are set to the whole screen before the property is read, so every true
  // return leaves usable values.
  Display_ display;
  ::Display* d = display.get();
  if (!d) return false;
  const int screen = DefaultScreen(d);
  x = y = 0;
  width = DisplayWidth(d, screen);
  height = DisplayHeight(d, screen);
  // only_if_exists is True, so a desktop without this atom gets none created and the whole screen
  // stands.
  const Atom atom = XInternAtom(d, "_NET_WORKAREA", True);
  if (atom == None) return true;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Only the first four values are read: x, y, width and height of the first desktop. With format
  // 32, Xlib returns them as longs.
  if (XGetWindowProperty(d, RootWindow(d, screen), atom, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 32 && count >= 4) {
    const long* v = reinterpret_cast<const long*>(data);
    // A published area with no positive size is ignored, and the whole screen stays.
    if (v[2] > 0 && v[3] > 0) {
      x = static_cast<int>(v[0]);
      y = static_cast<int>(v[1]);
      width = static_cast<int>(v[2]);
      height = static_cast<int>(v[3]);
    }
  }
  // Freed whether or not the data was used.
  if (data) XFree(data);
  return true;
}

bool CurrentMode(Mode& mode) {
  Display_ display;
  ::Display* d = display.get();
  int event = 0, error = 0;
  if (!d || !XRRQueryExtension(d, &event, &error)) return false;
  // The current resources are read without making the server probe outputs again.
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
  if (!res) return false;
  bool ok = false;
  if (const RRCrtc crtc = PrimaryCrtc(d, res)) {
    if (XRRCrtcInfo* ci = XRRGetCrtcInfo(d, res, crtc)) {
      mode.width = static_cast<int>(ci->width);
      mode.height = static_cast<int>(ci->height);
      const XRRModeInfo* info = FindMode(res, ci->mode);
      mode.refresh = info ? static_cast<int>(std::lround(Refresh(*info))) : 0;
      // A disabled CRTC has mode None and returns false, even though width and height were already
      // written.
      ok = ci->mode != None;
      XRRFreeCrtcInfo(ci);
    }
  }
  XRRFreeScreenResources(res);
  return ok;
}

bool ChangeMode(const Mode& want) {
  Display_ display;
  ::Display* d = display.get();
  int event = 0, error = 0;
  if (!d || !XRRQueryExtension(d, &event, &error)) return false;
  const Window root = DefaultRootWindow(d);
  int minW = 0, minH = 0, maxW = 0, maxH = 0;
  XRRGetScreenSizeRange(d, root, &minW, &minH, &maxW, &maxH);
  // Sizes outside the server's screen size range are refused before anything changes.
  if (want.width > maxW || want.height > maxH || want.width < minW || want.height < minH) return false;
  XRRScreenResources* res = XRRGetScreenResources(d, root);
  if (!res) return false;
  bool ok = false;
  const RRCrtc crtc = PrimaryCrtc(d, res);
  XRRCrtcInfo* ci = crtc ? XRRGetCrtcInfo(d, res, crtc) : nullptr;
  // A CRTC with at least one output is required, because a created mode is attached to its first
  // output.
  if (ci && ci->noutput > 0) {
    RRMode mode = None;
    // The first mode of that exact size is taken. Refresh is compared after rounding, and a
    // refresh of 0 or less accepts any rate.
    for (int i = 0; i < res->nmode && mode == None; ++i) {
      const XRRModeInfo& m = res->modes[i];
      if (static_cast<int>(m.width) == want.width && static_cast<int>(m.height) == want.height &&
          (want.refresh <= 0 || std::lround(Refresh(m)) == want.refresh))
        mode = m.id;
    }
    // Built without blanking: hTotal and vTotal equal the visible size, and dotClock = width *
    // height * refresh, so Refresh returns the requested rate. For example, 800x600 at 60 gives a
    // dotClock of 28800000 and the name "800x600".
    if (mode == None) {
      const int refresh = want.refresh > 0 ? want.refresh : 60;
      XRRModeInfo info;
      std::memset(&info, 0, sizeof info);
      const std::string name = std::to_string(want.width) + "x" + std::to_string(want.height);
      info.width = want.width;
      info.height = want.height;
      info.hTotal = want.width;
      info.vTotal = want.height;
      info.dotClock = static_cast<unsigned long>(want.width) * want.height * refresh;
      // The name string must outlive the XRRCreateMode call, which it does within this block.
      info.name = const_cast<char*>(name.c_str());
      info.nameLength = static_cast<unsigned>(name.size());
      mode = XRRCreateMode(d, root, &info);
      if (mode != None) XRRAddOutputMode(d, ci->outputs[0], mode);
    }
    if (mode != None) {
      // Only the first switch records the original state. It is recorded before SetCrtcMode runs,
      // so it stands even if the switch fails.
      if (!gSaved.valid) {
        const int screen = DefaultScreen(d);
        gSaved.valid = true;
        gSaved.crtc = crtc;
        gSaved.mode = ci->mode;
        gSaved.screenWidth = DisplayWidth(d, screen);
        gSaved.screenHeight = DisplayHeight(d, screen);
        gSaved.mmWidth = DisplayWidthMM(d, screen);
        gSaved.mmHeight = DisplayHeightMM(d, screen);
      }
      ok = SetCrtcMode(d, res, crtc, mode, want.width, want.height);
    }
  }
  if (ci) XRRFreeCrtcInfo(ci);
  XRRFreeScreenResources(res);
  return ok;
}

void RestoreMode() {
  if (!gSaved.valid) return;
  // Cleared before anything else, so a failed restore is not retried and a later ChangeMode
  // records afresh.
  gSaved.valid = false;
  Display_ display;
  ::Display* d = display.get();
  if (!d) return;
  XRRScreenResources* res = XRRGetScreenResources(d, DefaultRootWindow(d));
  if (!res) return;
  // The saved pixel size is restored; SetCrtcMode derives the millimetres from the current density
  // again.
  SetCrtcMode(d, res, gSaved.crtc, gSaved.mode, gSaved.screenWidth, gSaved.screenHeight);
  XRRFreeScreenResources(res);
}

// argb must hold size * size values. It is copied behind a two-value header into a buffer of
// longs.
bool SetWindowIcon(void* xDisplay, unsigned long window, int size, const unsigned long* argb) {
  ::Display* d = static_cast<::Display*>(xDisplay);
  if (!d || !window || size <= 0) return false;
  const Atom icon = XInternAtom(d, "_NET_WM_ICON", False);
  // The property is width, height, then the pixels, each a CARDINAL (a long on the client side).
  const size_t count = 2 + static_cast<size_t>(size) * size;
  unsigned long* data = new unsigned long[count];
  data[0] = data[1] = static_cast<unsigned long>(size);
  for (size_t i = 2; i < count; ++i) data[i] = argb[i - 2];
  // The count passed is in 32-bit items, not bytes.
  XChangeProperty(d, window, icon, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(data),
                  static_cast<int>(count));
  // XFlush sends the request without waiting for the server.
  XFlush(d);
  delete[] data;
  return true;
}

bool SetWindowIcon(osg::GraphicsContext* context, int size, const unsigned long* argb) {
  auto* window = dynamic_cast<osgViewer::GraphicsWindowX11*>(context);
  // False when the context is not an X11 window or when the icon call fails.
  return window && SetWindowIcon(window->getDisplayToUse(), window->getWindow(), size, argb);
}

bool WindowOrigin(const osg::GraphicsContext* context, int& x, int& y) {
  auto* window = dynamic_cast<osgViewer::GraphicsWindowX11*>(const_cast<osg::GraphicsContext*>(context));
  if (!window || !window->valid() || !window->getDisplayToUse() || !window->getTraits()) return false;
  ::Display* d = window->getDisplayToUse();
  const int screen = window->getTraits()->screenNum;
  // The screen number comes from the window's traits and is checked against the display before it
  // is used.
  if (screen < 0 || screen >= ScreenCount(d)) return false;
  Window child = 0;
  // Translates the window's (0,0) into root coordinates. XTranslateCoordinates returns False when
  // the window is not on that root's screen.
  return XTranslateCoordinates(d, window->getWindow(), RootWindow(d, screen), 0, 0, &x, &y, &child) == True;
}

}  // namespace DesktopDisplay
