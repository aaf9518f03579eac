/*
 * Works out what one drawing pass wrote and folds it into a whole-frame picture. OfCamera reads a
 * camera's viewport, colour mask and active stencil test, and OfEye rebuilds the layout that
 * one-camera stereo gives an eye. Passes repeats the GL stencil comparison for one pixel. FoldPass
 * copies the written pixels and channels from a picture taken after the pass into the frame.
 */
#include "user/output/FramePass.h"

#include <algorithm>
#include <osg/ColorMask>
#include <osg/Stencil>

FramePass FramePass::OfCamera(const osg::Camera& camera) {
  FramePass pass;
  // With no viewport the pass keeps a zero size, and FoldPass then copies nothing.
  if (const osg::Viewport* vp = camera.getViewport()) {
    pass.x = static_cast<int>(vp->x());
    pass.y = static_cast<int>(vp->y());
    pass.width = static_cast<int>(vp->width());
    pass.height = static_cast<int>(vp->height());
  }
  const osg::StateSet* ss = camera.getStateSet();
  if (!ss) return pass;
  if (auto* mask = dynamic_cast<const osg::ColorMask*>(ss->getAttribute(osg::StateAttribute::COLORMASK))) {
    pass.red = mask->getRedMask();
    pass.green = mask->getGreenMask();
    pass.blue = mask->getBlueMask();
  }
  auto* stencil = dynamic_cast<const osg::Stencil*>(ss->getAttribute(osg::StateAttribute::STENCIL));
  // The stencil counts only when its attribute is present and the stencil test mode is on;
  // otherwise every pixel passes.
  if (stencil && (ss->getMode(GL_STENCIL_TEST) & osg::StateAttribute::ON)) {
    pass.stencilTest = true;
    pass.stencilFunc = static_cast<GLenum>(stencil->getFunction());
    pass.stencilRef = stencil->getFunctionRef();
    pass.stencilMask = stencil->getFunctionMask();
  }
  return pass;
}

// The layout the scene graph's one-camera stereo draws: the left eye in red and the right in
// green and blue; the split halves after the separation and eye mapping of the display
// settings; the interlaced eyes on the stencil buffer's zero and non-zero pixels.
FramePass FramePass::OfEye(const osg::DisplaySettings& ds, int eye, int width, int height) {
  FramePass pass;
  pass.width = width;
  pass.height = height;
  const bool left = eye == 0;
  switch (ds.getStereoMode()) {
    case osg::DisplaySettings::ANAGLYPHIC:
      pass.red = left;
      pass.green = pass.blue = !left;
      break;
    case osg::DisplaySettings::HORIZONTAL_SPLIT: {
      const int separation = ds.getSplitStereoHorizontalSeparation();
      const bool first =
          left == (ds.getSplitStereoHorizontalEyeMapping() == osg::DisplaySettings::LEFT_EYE_LEFT_VIEWPORT);
      // For a window 1920 wide with a separation of 20, each half is 950 wide: the first starts at
      // x 0 and the second at x 970, ending at 1920.
      pass.width = (width - separation) / 2;
      pass.x = first ? 0 : (width + separation) / 2;
      break;
    }
    case osg::DisplaySettings::VERTICAL_SPLIT: {
      const int separation = ds.getSplitStereoVerticalSeparation();
      const bool top = left == (ds.getSplitStereoVerticalEyeMapping() == osg::DisplaySettings::LEFT_EYE_TOP_VIEWPORT);
      pass.height = (height - separation) / 2;
      // The vertical split mirrors this: the top eye's y is (height + separation) / 2, above the
      // bottom half and the gap.
      pass.y = top ? (height + separation) / 2 : 0;
      break;
    }
    case osg::DisplaySettings::HORIZONTAL_INTERLACE:
    case osg::DisplaySettings::VERTICAL_INTERLACE:
    case osg::DisplaySettings::CHECKERBOARD:
      pass.stencilTest = true;
      pass.stencilFunc = left ? GL_EQUAL : GL_NOTEQUAL;
      pass.stencilRef = 0;
      break;
    default:
      break;
  }
  return pass;
}

bool FramePass::Passes(unsigned char stencil) const {
  if (!stencilTest) return true;
  // Both sides are masked as GL masks them, and ref is compared against the stored value. GL_LESS
  // passes when ref < value, and ref 0 with GL_NOTEQUAL passes a stencil of 1 but fails 0.
  const unsigned ref = static_cast<unsigned>(stencilRef) & stencilMask, value = stencil & stencilMask;
  switch (stencilFunc) {
    case GL_NEVER:
      return false;
    case GL_LESS:
      return ref < value;
    case GL_LEQUAL:
      return ref <= value;
    case GL_GREATER:
      return ref > value;
    case GL_GEQUAL:
      return ref >= value;
    case GL_EQUAL:
      return ref == value;
    case GL_NOTEQUAL:
      return ref != value;
    default:
      // Functions not listed, GL_ALWAYS included, pass every pixel.
      return true;
  }
}

void FoldPass(osg::Image& frame, const osg::Image& picture, const FramePass& pass, const unsigned char* stencil) {
  // Clipped to the smaller of the two images and to the pass's viewport; a negative viewport
  // origin starts at 0.
  const int width = std::min(frame.s(), picture.s()), height = std::min(frame.t(), picture.t());
  const int x0 = std::max(0, pass.x), y0 = std::max(0, pass.y);
  const int x1 = std::min(width, pass.x + pass.width), y1 = std::min(height, pass.y + pass.height);
  const bool channels[3] = {pass.red, pass.green, pass.blue};
  for (int y = y0; y < y1; ++y) {
    unsigned char* to = frame.data(0, y);
    const unsigned char* from = picture.data(0, y);
    for (int x = x0; x < x1; ++x) {
      if (stencil && !pass.Passes(stencil[y * width + x])) continue;
      for (int c = 0; c < 3; ++c)
        if (channels[c]) to[x * 3 + c] = from[x * 3 + c];
    }
  }
}
