#include "user/output/InterlacedEyes.h"

#include <osg/GraphicsContext>
#include <osg/NodeCallback>

#include "os/DesktopDisplay.h"

namespace InterlacedEyes {
namespace {

bool Odd(long long n) { return (n & 1) != 0; }

// The scene graph marks the right eye's pixels from the window's bottom row (row 0) and left
// column: the left eye has the odd rows counted from the bottom, the even columns, and the
// pixels whose bottom-up row and column add up to an even number.
class EyeSwapCallback : public osg::NodeCallback {
 public:
  void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
    if (osg::Camera* camera = node->asCamera()) Update(*camera);
    traverse(node, nv);
  }

 private:
  // The window system is asked where the window is only when its size or place has changed.
  void Update(osg::Camera& camera) {
    const osg::GraphicsContext* gc = camera.getGraphicsContext();
    const osg::GraphicsContext::Traits* traits = gc ? gc->getTraits() : nullptr;
    if (!traits) return;
    if (seen_ && traits->x == x_ && traits->y == y_ && traits->width == width_ && traits->height == height_) return;
    seen_ = true;
    x_ = traits->x, y_ = traits->y, width_ = traits->width, height_ = traits->height;
    int left = traits->x, top = traits->y;
    DesktopDisplay::WindowOrigin(gc, left, top);
    const osg::DisplaySettings* ds = osg::DisplaySettings::instance().get();
    const bool swap = Swapped(ds->getStereoMode(), left, top, traits->height);
    if (swap != swapped_) Swap(camera, swap);
  }

  // The stencil layout stays the scene graph's; the two eyes change places in it: each one is
  // drawn with the other's view (the eye separation's sign) and the other's cull mask.
  void Swap(osg::Camera& camera, bool swap) {
    swapped_ = swap;
    if (swap) {
      const osg::DisplaySettings* global = osg::DisplaySettings::instance().get();
      osg::ref_ptr<osg::DisplaySettings> ds = new osg::DisplaySettings(*global);
      ds->setEyeSeparation(-global->getEyeSeparation());
      camera.setDisplaySettings(ds.get());
    } else {
      camera.setDisplaySettings(nullptr);
    }
    const unsigned left = camera.getCullMaskLeft();
    camera.setCullMaskLeft(camera.getCullMaskRight());
    camera.setCullMaskRight(left);
  }

  bool seen_ = false, swapped_ = false;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
};

}  // namespace

bool Swapped(osg::DisplaySettings::StereoMode mode, int left, int top, int height) {
  // A screen row r of the window is its bottom-up row height - 1 - r: the parity of top +
  // height decides whether the scene graph's left rows fall on the screen's even rows.
  switch (mode) {
    case osg::DisplaySettings::HORIZONTAL_INTERLACE:
      return Odd(static_cast<long long>(top) + height);
    case osg::DisplaySettings::VERTICAL_INTERLACE:
      return Odd(left);
    case osg::DisplaySettings::CHECKERBOARD:
      return Odd(static_cast<long long>(left) + top + height);
    default:
      return false;
  }
}

void Follow(osg::Camera& camera) {
  const osg::DisplaySettings* ds = osg::DisplaySettings::instance().get();
  if (!ds->getStereo()) return;
  const osg::DisplaySettings::StereoMode mode = ds->getStereoMode();
  if (mode != osg::DisplaySettings::HORIZONTAL_INTERLACE && mode != osg::DisplaySettings::VERTICAL_INTERLACE &&
      mode != osg::DisplaySettings::CHECKERBOARD)
    return;
  camera.addUpdateCallback(new EyeSwapCallback);
}

}  // namespace InterlacedEyes
