/* xgrab: holds the pointer as another program's menu or screen grabber does (an active pointer
 * grab on the root window), so that no other window sees the pointer meanwhile. Usage: xgrab.
 * Prints "grabbed" once the grab holds, keeps it until a line (or the end) comes on standard
 * input, then lets the pointer go, prints "released" and ends. Exit code 1 when the grab is
 * refused, 2 without a display. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <time.h>

static const int kTries = 100;                       /* another grab may still be letting go */
static const struct timespec kRetry = {0, 20000000}; /* 20 ms */

int main(void) {
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xgrab: cannot open display\n");
    return 2;
  }
  const unsigned mask = PointerMotionMask | ButtonPressMask | ButtonReleaseMask;
  int status = GrabNotViewable;
  for (int i = 0; i < kTries && status != GrabSuccess; ++i) {
    status = XGrabPointer(d, DefaultRootWindow(d), False, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (status != GrabSuccess) nanosleep(&kRetry, NULL);
  }
  if (status != GrabSuccess) {
    fprintf(stderr, "xgrab: the grab was refused (%d)\n", status);
    XCloseDisplay(d);
    return 1;
  }
  XSync(d, False);
  printf("grabbed\n");
  fflush(stdout);
  char line[64];
  if (!fgets(line, sizeof line, stdin)) line[0] = 0;
  XUngrabPointer(d, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  printf("released\n");
  fflush(stdout);
  return 0;
}
