// How a stereo frame's passes fold into one picture: each eye's viewport, colour channels and
// stencil pixels, as the one-camera stereo lays the eyes out.
#include <gtest/gtest.h>

#include <osg/DisplaySettings>
#include <vector>

#include "user/output/FramePass.h"

namespace {
// Rows are packed with alignment 1, so pixel i starts at byte i * 3 with no row padding.
osg::ref_ptr<osg::Image> Filled(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  osg::ref_ptr<osg::Image> image = new osg::Image;
  image->allocateImage(w, h, 1, GL_RGB, GL_UNSIGNED_BYTE, 1);
  for (int i = 0; i < w * h; ++i) {
    image->data()[i * 3] = r;
    image->data()[i * 3 + 1] = g;
    image->data()[i * 3 + 2] = b;
  }
  return image;
}

// Channels are stored as int so that a failed comparison prints numbers rather than characters.
struct Pixel {
  int r, g, b;
  bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};

// data(x, y) addresses row y counted from the bottom, so y = 0 is the lower row.
Pixel At(const osg::Image& image, int x, int y) {
  const unsigned char* p = image.data(x, y);
  return {p[0], p[1], p[2]};
}

// Both eyes of a 4 x 2 frame: the left eye all (200, 10, 20), the right all (30, 40, 250).
osg::ref_ptr<osg::Image> Fold(osg::DisplaySettings::StereoMode mode, const unsigned char* stencil = nullptr) {
  // Eye 0 is the left eye and eye 1 the right; both passes fold against the same stencil.
  osg::ref_ptr<osg::DisplaySettings> ds = new osg::DisplaySettings;
  ds->setStereoMode(mode);
  osg::ref_ptr<osg::Image> frame = Filled(4, 2, 0, 0, 0);
  FoldPass(*frame, *Filled(4, 2, 200, 10, 20), FramePass::OfEye(*ds, 0, 4, 2), stencil);
  FoldPass(*frame, *Filled(4, 2, 30, 40, 250), FramePass::OfEye(*ds, 1, 4, 2), stencil);
  return frame;
}
}  // namespace

// Anaglyph takes red from the left eye and green and blue from the right, giving (200, 40, 250)
// everywhere; the horizontal split gives columns 0 and 1 to the left eye and columns 2 and 3 to
// the right; interlace with the upper row marked puts the right eye there.
TEST(FramePass, EachModeTakesEachEyeWhereTheScreenShowsIt) {
  const Pixel left{200, 10, 20}, right{30, 40, 250};
  // Bytes 0 to 3 are row 0 of the 4 x 2 frame and bytes 4 to 7 are row 1.
  const unsigned char rows[8] = {0, 0, 0, 0, 1, 1, 1, 1};  // the stencil marks the upper row
  const struct {
    osg::DisplaySettings::StereoMode mode;
    const unsigned char* stencil;
    Pixel lowerLeft, lowerRight, upperLeft;
  } cases[] = {
      {osg::DisplaySettings::ANAGLYPHIC, nullptr, {200, 40, 250}, {200, 40, 250}, {200, 40, 250}},
      {osg::DisplaySettings::HORIZONTAL_SPLIT, nullptr, left, right, left},
      {osg::DisplaySettings::VERTICAL_SPLIT, nullptr, right, right, left},  // the left eye on top
      {osg::DisplaySettings::HORIZONTAL_INTERLACE, rows, left, left, right},
  };
  for (const auto& c : cases) {
    osg::ref_ptr<osg::Image> frame = Fold(c.mode, c.stencil);
    EXPECT_EQ(At(*frame, 0, 0), c.lowerLeft) << c.mode;
    EXPECT_EQ(At(*frame, 3, 0), c.lowerRight) << c.mode;
    EXPECT_EQ(At(*frame, 0, 1), c.upperLeft) << c.mode;
  }
}

// The reference 1 is compared against the stored value, so GL_LESS passes only at 2 because 1 < 2,
// and GL_GEQUAL passes at 0 and 1.
TEST(FramePass, TheStencilTestFollowsItsFunction) {
  FramePass pass;
  pass.stencilTest = true;
  pass.stencilRef = 1;
  const struct {
    GLenum func;
    bool at0, at1, at2;
  } cases[] = {{GL_EQUAL, false, true, false}, {GL_NOTEQUAL, true, false, true}, {GL_LESS, false, false, true},
               {GL_GEQUAL, true, true, false}, {GL_NEVER, false, false, false},  {GL_ALWAYS, true, true, true}};
  for (const auto& c : cases) {
    pass.stencilFunc = c.func;
    EXPECT_EQ(pass.Passes(0), c.at0) << c.func;
    EXPECT_EQ(pass.Passes(1), c.at1) << c.func;
    EXPECT_EQ(pass.Passes(2), c.at2) << c.func;
  }
}

// Columns -2 to 0 and rows 1 to 5 clip to column 0 of row 1, so only pixel (0, 1) takes the pass's
// colour.
TEST(FramePass, AViewportOutsideThePictureIsCut) {
  osg::ref_ptr<osg::Image> frame = Filled(4, 2, 0, 0, 0);
  FramePass pass;
  pass.x = -2;
  pass.y = 1;
  pass.width = 3;
  pass.height = 5;
  FoldPass(*frame, *Filled(4, 2, 9, 9, 9), pass, nullptr);
  EXPECT_EQ(At(*frame, 0, 1), (Pixel{9, 9, 9}));
  EXPECT_EQ(At(*frame, 1, 1), (Pixel{0, 0, 0}));
  EXPECT_EQ(At(*frame, 0, 0), (Pixel{0, 0, 0}));
}
