// Which windows show the eyes of interlaced and checkerboard stereo the other way round from the
// scene graph's layout, so that each eye keeps the screen's own rows, columns or pixels.
#include <gtest/gtest.h>

#include "user/output/InterlacedEyes.h"

using DS = osg::DisplaySettings;

TEST(InterlacedEyes, TheScreensRowsColumnsAndPixelsDecide) {
  const struct {
    DS::StereoMode mode;
    int left, top, height;
    bool swapped;
  } cases[] = {
      // A window at the corner with an even height: the layout as it has always been.
      {DS::HORIZONTAL_INTERLACE, 0, 0, 480, false},
      {DS::VERTICAL_INTERLACE, 0, 0, 480, false},
      {DS::CHECKERBOARD, 0, 0, 480, false},
      // Rows follow top + height, columns the left edge, pixels all three.
      {DS::HORIZONTAL_INTERLACE, 1, 0, 480, false},
      {DS::HORIZONTAL_INTERLACE, 0, 1, 480, true},
      {DS::HORIZONTAL_INTERLACE, 0, 0, 997, true},
      {DS::HORIZONTAL_INTERLACE, 0, 27, 997, false},
      {DS::VERTICAL_INTERLACE, 1, 0, 480, true},
      {DS::VERTICAL_INTERLACE, 0, 1, 481, false},
      {DS::VERTICAL_INTERLACE, -3, 0, 480, true},
      {DS::CHECKERBOARD, 1, 0, 480, true},
      {DS::CHECKERBOARD, 1, 1, 480, false},
      {DS::CHECKERBOARD, 37, 20, 479, false},
      {DS::CHECKERBOARD, 0, -1, 480, true},
      // The other modes have no rows of their own.
      {DS::ANAGLYPHIC, 1, 1, 481, false},
      {DS::HORIZONTAL_SPLIT, 1, 1, 481, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InterlacedEyes::Swapped(c.mode, c.left, c.top, c.height), c.swapped)
        << c.mode << " at " << c.left << ", " << c.top << ", height " << c.height;
}
