// One drawing pass of a window's frame (an eye of a stereo frame, or the whole mono frame): the
// part of the window it wrote, as the GL state of the pass limited it, and how a picture of the
// window taken right after the pass is folded into a picture of the whole frame.
#pragma once

#include <osg/Camera>
#include <osg/DisplaySettings>
#include <osg/GL>
#include <osg/Image>

struct FramePass {
  int x = 0, y = 0, width = 0, height = 0;  // the pass's viewport in window pixels
  bool red = true, green = true, blue = true;
  bool stencilTest = false;
  GLenum stencilFunc = GL_ALWAYS;
  int stencilRef = 0;
  unsigned stencilMask = ~0u;

  // A camera that draws one eye (or the mono frame) by itself: its viewport, and the colour
  // mask and stencil test of its state.
  static FramePass OfCamera(const osg::Camera& camera);
  // An eye (0 left, 1 right) that a window's one camera draws in its stereo frame, as the scene
  // graph lays the eyes out in a width x height viewport.
  static FramePass OfEye(const osg::DisplaySettings& ds, int eye, int width, int height);
  // True when the pass wrote a pixel whose stencil value is given.
  bool Passes(unsigned char stencil) const;
};

// Copies into frame (RGB, the window's size) the pixels and channels of picture (RGB, the same
// size, taken after the pass) that the pass wrote; stencil is the window's stencil buffer (one
// byte a pixel) or null when the pass tests none.
void FoldPass(osg::Image& frame, const osg::Image& picture, const FramePass& pass, const unsigned char* stencil);
