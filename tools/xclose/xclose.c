/* xclose: asks every top-level window of a program to close, as a window manager's close
 * button does (a WM_DELETE_WINDOW client message). Usage: xclose [pid]. Without a pid, every
 * window that speaks WM_DELETE_WINDOW is asked. Exit code 1 when no window was found. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

static long WindowPid(Display* d, Window w, Atom pidAtom) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  long pid = -1;
  if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data && count == 1)
    pid = *(long*)data;
  if (data) XFree(data);
  return pid;
}

static int SpeaksDelete(Display* d, Window w, Atom deleteAtom) {
  Atom* protocols = NULL;
  int n = 0, found = 0;
  if (XGetWMProtocols(d, w, &protocols, &n)) {
    for (int i = 0; i < n; ++i)
      if (protocols[i] == deleteAtom) found = 1;
    XFree(protocols);
  }
  return found;
}

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xclose: cannot open display\n");
    return 2;
  }
  const long wanted = argc > 1 ? atol(argv[1]) : -1;
  const Atom protocolsAtom = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom deleteAtom = XInternAtom(d, "WM_DELETE_WINDOW", False);
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  int sent = 0;
  for (int s = 0; s < ScreenCount(d); ++s) {
    Window root, parent, *children = NULL;
    unsigned int n = 0;
    if (!XQueryTree(d, RootWindow(d, s), &root, &parent, &children, &n)) continue;
    for (unsigned int i = 0; i < n; ++i) {
      const Window w = children[i];
      if (!SpeaksDelete(d, w, deleteAtom)) continue;
      if (wanted > 0 && WindowPid(d, w, pidAtom) != wanted) continue;
      XEvent e = {0};
      e.xclient.type = ClientMessage;
      e.xclient.window = w;
      e.xclient.message_type = protocolsAtom;
      e.xclient.format = 32;
      e.xclient.data.l[0] = (long)deleteAtom;
      e.xclient.data.l[1] = CurrentTime;
      XSendEvent(d, w, False, NoEventMask, &e);
      ++sent;
    }
    if (children) XFree(children);
  }
  XSync(d, False);
  XCloseDisplay(d);
  printf("xclose: %d window(s) asked to close\n", sent);
  return sent > 0 ? 0 : 1;
}
