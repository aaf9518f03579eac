// Interlaced and checkerboard stereo: which eye each row, column or pixel of the screen shows.
// The scene graph lays the eyes out from the window's bottom left pixel, so a window moved by
// one pixel, or one row higher, swapped them on the screen, and a polarised monitor showed the
// depth inverted. Here each eye keeps the screen's own rows, columns or pixels: the left eye the
// even rows, the even columns, and the pixels whose row and column add up to an odd number (a
// window at the screen's top left corner with an even height, as it has always had them).
#pragma once

#include <osg/Camera>
#include <osg/DisplaySettings>

namespace InterlacedEyes {

// True when a window with its top left pixel at (left, top) of the screen and height rows must
// show its eyes the other way round from the scene graph's layout, in the given stereo mode.
bool Swapped(osg::DisplaySettings::StereoMode mode, int left, int top, int height);

// Keeps the eyes of camera's window on the screen's rows (columns, pixels) from frame to frame,
// as the window moves or changes size: camera draws the two eyes of its stereo frame itself (a
// window on the main camera, a screen's camera). Nothing for the other stereo modes.
void Follow(osg::Camera& camera);

// The same, once, for an eye camera the viewer made for a single screen's full-screen window
// (it draws one eye where its stencil test passes): the two eye cameras exchange their tests
// when the window must show its eyes swapped. Nothing for any other camera.
void Place(osg::Camera& eyeCamera);

}  // namespace InterlacedEyes
