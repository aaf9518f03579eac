#include "user/output/InterlacedEyes.h"

#include <osg/GraphicsContext>
#include <osg/NodeCallback>
#include <osg/Stencil>

#include "os/DesktopDisplay.h"

namespace InterlacedEyes {
namespace {

bool Odd(long long n) { return (n & 1) != 0; }

bool Interlaced(osg::DisplaySettings::StereoMode mode) {
  return mode == osg::DisplaySettings::HORIZONTAL_INTERLACE || mode == osg::DisplaySettings::VERTICAL_INTERLACE ||
         mode == osg::DisplaySettings::CHECKERBOARD;
}

// Whether the window of gc must show its eyes swapped, asking the window system where it is.
bool WindowSwapped(const osg::GraphicsContext& gc) {
  const osg::GraphicsContext::Traits* traits = gc.getTraits();
  int left = traits->x, top = traits->y;
  DesktopDisplay::WindowOrigin(&gc, left, top);
  return Swapped(osg::DisplaySettings::instance()->getStereoMode(), left, top, traits->height);
}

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
    const bool swap = WindowSwapped(*gc);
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
  if (ds->getStereo() && Interlaced(ds->getStereoMode())) camera.addUpdateCallback(new EyeSwapCallback);
}

void Place(osg::Camera& eyeCamera) {
  const osg::DisplaySettings* ds = osg::DisplaySettings::instance().get();
  const osg::GraphicsContext* gc = eyeCamera.getGraphicsContext();
  osg::StateSet* ss = eyeCamera.getStateSet();
  if (!ds->getStereo() || !Interlaced(ds->getStereoMode()) || !gc || !gc->getTraits() || !ss) return;
  auto* stencil = dynamic_cast<osg::Stencil*>(ss->getAttribute(osg::StateAttribute::STENCIL));
  // The mask's own camera writes the stencil buffer (its test passes always) and stays.
  if (!stencil || !WindowSwapped(*gc)) return;
  if (stencil->getFunction() == osg::Stencil::EQUAL)
    stencil->setFunction(osg::Stencil::NOTEQUAL, stencil->getFunctionRef(), stencil->getFunctionMask());
  else if (stencil->getFunction() == osg::Stencil::NOTEQUAL)
    stencil->setFunction(osg::Stencil::EQUAL, stencil->getFunctionRef(), stencil->getFunctionMask());
}

}  // namespace InterlacedEyes
