/*
 * Drives the trainee's pointer in the scene and over the HUD. Construction builds a window-aligned
 * camera with a cursor arrow and a text label, adds it to the root, and finds HUD3D, the 3D marker
 * and the hand models, throwing if required nodes are absent. Each pass Interact takes a batch of
 * pointer events, appends one from the VR trigger when UpdateHandModels has marked the hands
 * active, and for each event calls Pick, which casts a window ray into the scene and then a ray
 * through the HUD layer. Pick leaves its result in currentName_ and the hit points. Interact turns
 * presses, drags, releases and uses into named events that GetEvents hands over, then places the
 * marker, arrow and label.
 */
#include "user/UserHandsClass.h"

#include <iostream>
#include <osg/DisplaySettings>
#include <osg/Geometry>
#include <osg/Timer>
#include <osgUtil/LineSegmentIntersector>

#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Graphic/OneColourGeometry.h"
#include "base/ErrorClass.h"
#include "base/Fatal.h"
#include "os/Os.h"
#include "user/TraineeRayVisitor.h"
#include "user/UserFootClass.h"
#include "user/output/OutputVideoClass.h"

namespace {
// Passed as the source name in every ErrorClass thrown here.
const char* const kFile = "src\\user\\UserHands";
const char* const kCursorFont = "fonts/verdana.ttf";
const char* const kNotUsingHands = "not using hands";
const char* const kHudArrowName = "__CURSORFORHUD__AIR";
// The loaded cursor model, the marker "Sphere01" inside it: no ray picks any part of it, or the
// marker, drawn where the pointer is, would hide what lies under the pointer.
const char* const kCursorModelName = "__CURSOR__";
const unsigned kShown = 0xFFFFFF;
// The arrow's depth, -89000, lies outside the span the HUD ray covers, -90000 to -110000.
const float kArrowDepth = -89000.0f;
const double kHudNear = -90000.0, kHudFar = -110000.0;

// Names that a pick skips so the search goes on to the next hit.
bool Unpickable(const std::string& name) { return name == "hand_right" || name == "Sphere01" || IsAirName(name); }

void LightsAndDepthOff(osg::Node* node, osg::StateAttribute::GLModeValue value) {
  osg::StateSet* ss = node->getOrCreateStateSet();
  ss->setMode(GL_LIGHTING, value);
  ss->setMode(GL_DEPTH_TEST, value);
}
}  // namespace

// In this mode picking uses a private camera over the same root, kept in step with the main camera
// by Interact. root_ and viewer_ are stored before Construct because Construct traverses the root
// and reads the window.
UserHandsClass::UserHandsClass(osg::ref_ptr<osg::Group> root, osg::ref_ptr<osgViewer::Viewer> viewer, bool oculusMode) {
  if (oculusMode) {
    oculusCamera_ = new osg::Camera;
    oculusCamera_->addChild(root.get());
    oculusCamera_->setReferenceFrame(osg::Transform::RELATIVE_RF);
  }
  std::cout << "UserHandsClass constructor ... " << std::endl;
  root_ = root;
  viewer_ = viewer;
  overHUD_ = false;
  ReportOnError([&] { Construct(oculusMode); });
}

// CreateHUDCursor runs first; it adds the cursor camera to the root before anything is looked up.
void UserHandsClass::Construct(bool) {
  CreateHUDCursor();
  const osg::DisplaySettings* ds = osg::DisplaySettings::instance().get();
  // In horizontal-split stereo the pointer's x is later remapped from the left half to the full
  // width.
  sideBySide_ = ds->getStereo() && ds->getStereoMode() == osg::DisplaySettings::HORIZONTAL_SPLIT;
  LoadHandModels();
  hud3D_ = FindRequired("HUD3D", "HUD3D not find in root !!!", 415);
  std::cout << "HUD3D found... ok" << std::endl;
  osg::StateSet* ss = hud3D_->getOrCreateStateSet();
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
  ss->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
  // OVERRIDE forces lighting off, depth test off and render bin 100 on the whole HUD3D subtree, so
  // HUD content draws on top of the scene.
  ss->setRenderBinDetails(100, "RenderBin", osg::StateSet::OVERRIDE_RENDERBIN_DETAILS);
  cursor3D_ = FindRequired("Sphere01", "Cursor not find in root !!!", 435);
  int x = 0, y = 0, w = 0, h = 0;
  OutputVideoClass::FirstWindowRect(viewer_.get(), x, y, w, h);
  // The starting window size fixes the cursor camera's pixel frame; Interact and Pick rescale
  // later pointer positions into it.
  startWidth_ = static_cast<float>(w);
  startHeight_ = static_cast<float>(h);
}

// The first node with that name must be a MatrixTransform; a null root, no match or a different
// type all throw, with the given line number.
osg::MatrixTransform* UserHandsClass::FindRequired(const std::string& name, const char* description, unsigned line) {
  FindNamedNodeVisitor v(name);
  if (root_) root_->accept(v);
  auto* node = v.Found().empty() ? nullptr : dynamic_cast<osg::MatrixTransform*>(v.Found().front().get());
  if (!node) throw ErrorClass(kFile, line, "UserHandsClass::UserHandsClass()", description, 6);
  return node;
}

// If the first hand is missing, an empty, unattached transform stands in, and hand2_ and
// fingerTip_ stay unset. If it is found, the fingertip and second hand are required.
void UserHandsClass::LoadHandModels() {
  FindNamedNodeVisitor first("__Hand1__AIR_");
  if (root_) root_->accept(first);
  if (first.Found().empty()) {
    std::cout << "__Hand1__AIR_ not find in HandCursor.fbx !!!" << std::endl;
    hand1_ = new osg::MatrixTransform;
    return;
  }
  hand1_ = dynamic_cast<osg::MatrixTransform*>(first.Found().front().get());
  FindNamedNodeVisitor tip("PALEZ_AIR");
  root_->accept(tip);
  if (tip.Found().empty())
    throw ErrorClass(kFile, 65, "InputHydraClass::InputHydraClass()", "PALEZ_AIR not find in HandCursor.fbx !!!", 6);
  fingerTip_ = tip.Found().front();
  FindNamedNodeVisitor second("__Hand2__AIR_");
  root_->accept(second);
  if (second.Found().empty())
    throw ErrorClass(kFile, 76, "InputHydraClass::InputHydraClass()", "__Hand2__AIR_ not find in HandCursor.fbx !!!",
                     6);
  hand2_ = dynamic_cast<osg::MatrixTransform*>(second.Found().front().get());
}

// Until Interact shows them, the arrow starts hidden at the window centre and the label starts
// empty, red and half transparent. The text size scales with window height: 24 at 1200 pixels,
// 21.6 at 1080.
void UserHandsClass::CreateHUDCursor() {
  osg::ref_ptr<osg::Geode> arrow = CreateCursorGeometry();
  arrow->setName(kHudArrowName);
  LightsAndDepthOff(arrow.get(), osg::StateAttribute::OFF);
  hudArrow_ = new osg::MatrixTransform;
  hudArrow_->setName(kHudArrowName);
  hudArrow_->addChild(arrow.get());
  hudArrow_->setNodeMask(0);
  RefreshWindowSize();
  osg::ref_ptr<osg::Camera> camera = CreateCursorCamera(0, width_, 0, height_);
  camera->setName("__CURSOR_CAMERA__");
  cursorText_ = new osgText::Text;
  cursorText_->setDataVariance(osg::Object::DYNAMIC);
  osg::ref_ptr<osg::Geode> label = new osg::Geode;
  label->setName("CURSOR_AIR");
  LightsAndDepthOff(label.get(), osg::StateAttribute::OFF);
  label->addDrawable(cursorText_.get());
  cursorTextTransform_ = new osg::MatrixTransform;
  cursorTextTransform_->addChild(label.get());
  camera->addChild(cursorTextTransform_.get());
  cursorText_->setFont(Platform::ResolveContentPath(kCursorFont));
  cursorText_->setCharacterSize(height_ * 24.0f / 1200.0f);
  cursorText_->setColor(osg::Vec4(1, 0, 0, 0.5f));
  cursorText_->setText("");
  camera->addChild(hudArrow_.get());
  if (root_) root_->addChild(camera.get());
  hudArrow_->setMatrix(osg::Matrixd::translate(width_ * 0.5, height_ * 0.5, kArrowDepth));
}

// Both drawables share the same vertices: a white fill and a black outline.
osg::ref_ptr<osg::Geode> UserHandsClass::CreateCursorGeometry() {
  osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
  const float points[8][2] = {{0, 0}, {20, -10}, {16, -12}, {20, -16}, {18, -18}, {16, -20}, {12, -16}, {10, -20}};
  for (const auto& p : points) vertices->push_back(osg::Vec3(p[0], p[1], 0));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(OneColourGeometry(vertices.get(), GL_POLYGON, osg::Vec4(1, 1, 1, 1)).get());
  geode->addDrawable(OneColourGeometry(vertices.get(), GL_LINE_LOOP, osg::Vec4(0, 0, 0, 1)).get());
  return geode;
}

// The projection spans window pixels. Only depth is cleared and the camera renders after the main
// one, so its content overlays the scene without erasing it. It never takes event focus.
osg::ref_ptr<osg::Camera> UserHandsClass::CreateCursorCamera(double left, double right, double bottom, double top) {
  osg::ref_ptr<osg::Camera> camera = new osg::Camera;
  camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
  camera->setClearMask(GL_DEPTH_BUFFER_BIT);
  camera->setRenderOrder(osg::Camera::POST_RENDER, 0);
  camera->setAllowEventFocus(false);
  camera->setProjectionMatrix(osg::Matrixd::ortho2D(left, right, bottom, top));
  camera->setNodeMask(2);
  return camera;
}

// A zero or negative size, as from a minimised window, keeps the previous values.
void UserHandsClass::RefreshWindowSize() {
  int x = 0, y = 0, w = 0, h = 0;
  OutputVideoClass::FirstWindowRect(viewer_.get(), x, y, w, h);
  // Every division below uses the last usable size.
  if (w > 0 && h > 0) {
    width_ = static_cast<float>(w);
    height_ = static_cast<float>(h);
  }
}

void UserHandsClass::Interact(MouseEventBatch list) {
  osg::Camera* main = viewer_ ? viewer_->getCamera() : nullptr;
  // Copied each pass so picking through the private camera matches what the main camera shows.
  if (oculusCamera_ && main) {
    oculusCamera_->setProjectionMatrix(main->getProjectionMatrix());
    oculusCamera_->setViewMatrix(main->getViewMatrix());
    oculusCamera_->dirtyBound();
    oculusCamera_->setViewport(main->getViewport());
  }
  if (vrActive_) {
    list.active = 1;
    MouseEvent e;
    // vrButton_ 0, 1 and 2 become push, drag and release (kinds 1, 2, 3); anything else is kind 0,
    // which the switch ignores.
    e.kind = vrButton_ == 0 ? 1 : vrButton_ == 1 ? 2 : vrButton_ == 2 ? 3 : 0;
    e.x = vrPointer_.x();
    e.y = vrPointer_.y();
    e.time = osg::Timer::instance()->time_s();
    list.events.push_back(e);
  }
  RefreshWindowSize();
  // Both guards keep the divisions below from hitting zero.
  const float W = width_ > 0 ? width_ : 1, H = height_ > 0 ? height_ : 1;
  const float startW = startWidth_ > 0 ? startWidth_ : W, startH = startHeight_ > 0 ? startHeight_ : H;
  // An inactive batch hides every cursor part and releases any held object, so a press is never
  // left hanging. The names become "not using hands" and the hit points reset.
  if (list.active == 0) {
    cursor3D_->setNodeMask(0);
    hudArrow_->setNodeMask(0);
    cursorTextTransform_->setNodeMask(0);
    if (!heldName_.empty()) {
      QueueEvent(heldName_ + "_RELEASE", 0, 0, 0, 0);
      QueueEvent("_RELEASE", 0, 0, 0, 0);
      heldName_.clear();
    }
    currentName_ = parentName_ = kNotUsingHands;
    localHit_ = worldHit_ = markerHit_ = osg::Vec3();
    return;
  }
  if (list.active == 1) {
    for (const MouseEvent& r : list.events) {
      // Each event picks again at its own position, so every event goes to what lies under its
      // point.
      Pick(r.x, r.y);
      switch (r.kind) {
        case 1:
          heldName_ = currentName_;
          QueueEvent(currentName_ + "_PUSH", 0, 0, 0, 0);
          QueueEvent("_PUSH", 0, 0, 0, 0);
          lastX_ = r.x;
          lastY_ = r.y;
          break;
        case 3:
          QueueEvent(heldName_ + "_RELEASE", 0, 0, 0, 0);
          QueueEvent("_RELEASE", 0, 0, 0, 0);
          heldName_.clear();
          break;
        case 4:
          QueueEvent(currentName_ + "_USE", 0, 0, 0, 0);
          QueueEvent("_USE", 0, 0, 0, 0);
          break;
        // A drag always reports to the object that was pushed, even once the pointer has left it.
        // Positions are normalised to -1..1: with W = 1920, x = 1440 gives 0.5.
        case 2: {
          currentName_ = heldName_;
          const float a = 2 * r.x / W - 1, b = 2 * r.y / H - 1, c = 2 * lastX_ / W - 1, d = 2 * lastY_ / H - 1;
          QueueEvent(currentName_ + "_DRAG", a, b, c, d);
          QueueEvent("_DRAG", a, b, c, d);
          lastX_ = r.x;
          lastY_ = r.y;
          break;
        }
        default:
          break;
      }
    }
  }
  // The last event's position places the cursor; an empty batch uses (0, 0).
  const float x = list.events.empty() ? 0 : list.events.back().x;
  const float y = list.events.empty() ? 0 : list.events.back().y;
  if (!overHUD_) {
    const osg::Vec3d eye = main ? osg::Matrixd::inverse(main->getViewMatrix()).getTrans() : osg::Vec3d();
    // The marker marks scene hits only: at a HUD hit (in window pixels, far below the scene)
    // it would stand thousands of units away, grown to match.
    const double dist = (osg::Vec3d(markerHit_) - eye).length();
    // Beyond 40 units the marker grows in proportion to distance to keep its apparent size: at 200
    // units it is scaled 5 times.
    const double s = dist > 40 ? dist / 40 : 1;
    cursor3D_->setNodeMask(kShown);
    cursorTextTransform_->setNodeMask(kShown);
    cursor3D_->setMatrix(osg::Matrixd::scale(s, s, s) * osg::Matrixd::translate(markerHit_));
  } else {
    cursor3D_->setNodeMask(0);
  }
  // Converts current pixels into the starting window's frame: with a start width of 1920 and a
  // current width of 960, x = 480 becomes 960. In side-by-side mode x is then taken from the left
  // half: 480 becomes (480 - 480) * 2 = 0.
  float px = x * startW / W, py = y * startH / H;
  if (sideBySide_ && !vrActive_) px = (px - 0.25f * startW) * 2;
  hudArrow_->setMatrix(osg::Matrixd::scale(H / 768, H / 768, 1) * osg::Matrixd::translate(px, py, 0));
  const float r = cursorText_->getBound().radius();
  const float off = H * 20 / 1024;
  // The label sits to the right of the pointer by H*20/1024 pixels, unless its bounding radius
  // would run past the start width; then it moves to the left.
  if (r + px + off <= startW)
    cursorTextTransform_->setMatrix(osg::Matrixd::translate(px + off, py, 0));
  else
    cursorTextTransform_->setMatrix(osg::Matrixd::translate(px - (1.3f * r + 60) * H / 1024, py, 0));
}

void UserHandsClass::Pick(float x, float y) {
  // The private camera takes precedence when it exists.
  osg::Camera* camera = oculusCamera_ ? oculusCamera_.get() : (viewer_ ? viewer_->getCamera() : nullptr);
  if (camera) {
    osg::ref_ptr<osgUtil::LineSegmentIntersector> ray =
        new osgUtil::LineSegmentIntersector(osgUtil::Intersector::WINDOW, x, y);
    TraineeRayVisitor visitor(ray.get(), {kCursorModelName}, false);
    camera->accept(visitor);
    // If no hit is acceptable, currentName_ ends empty. The hit points are changed only by an
    // accepted hit, so otherwise they keep their previous values.
    if (!ray->containsIntersections()) currentName_.clear();
    for (const auto& hit : ray->getIntersections()) {
      currentName_.clear();
      parentName_.clear();
      if (!hit.nodePath.empty() && !hit.nodePath.back()->getName().empty()) {
        currentName_ = hit.nodePath.back()->getName();
      } else if (hit.drawable.valid()) {
        // With an unnamed last node, the nearest named ancestor is used, searching back from the
        // end and never reaching index 0. It also becomes parentName_.
        for (size_t i = hit.nodePath.size(); i-- > 1;) {
          if (!hit.nodePath[i]->getName().empty()) {
            currentName_ = parentName_ = hit.nodePath[i]->getName();
            break;
          }
        }
      }
      if (Unpickable(currentName_)) {
        currentName_.clear();
        continue;
      }
      localHit_ = hit.getLocalIntersectPoint();
      worldHit_ = markerHit_ = hit.getWorldIntersectPoint();
      worldNormal_ = hit.getWorldIntersectNormal();
      break;
    }
  }
  // The HUD ray uses the same start-frame and side-by-side remapping as the arrow in Interact, so
  // it passes under the arrow.
  const float W = width_ > 0 ? width_ : 1, H = height_ > 0 ? height_ : 1;
  const float startW = startWidth_ > 0 ? startWidth_ : W, startH = startHeight_ > 0 ? startHeight_ : H;
  float hx = x * startW / W;
  const float hy = y * startH / H;
  if (sideBySide_ && !vrActive_) hx = (hx - 0.25f * startW) * 2;
  osg::ref_ptr<osgUtil::LineSegmentIntersector> hud = new osgUtil::LineSegmentIntersector(
      osgUtil::Intersector::MODEL, osg::Vec3d(hx, hy, kHudNear), osg::Vec3d(hx, hy, kHudFar));
  TraineeRayVisitor hudVisitor(hud.get(), {kCursorModelName}, false);
  if (root_) root_->accept(hudVisitor);
  // No HUD hit leaves the scene pick's result in place and clears the HUD state.
  if (!hud->containsIntersections()) {
    if (overHUD_) {
      overHUD_ = false;
      hudArrow_->setNodeMask(0);
    }
    return;
  }
  // The first usable HUD hit overrides the scene pick but not markerHit_.
  for (const auto& hit : hud->getIntersections()) {
    const std::string name = HitObjectName(hit);
    if (name.empty() || Unpickable(name)) continue;
    currentName_ = name;
    localHit_ = hit.getLocalIntersectPoint();
    worldHit_ = hit.getWorldIntersectPoint();
    worldNormal_ = hit.getWorldIntersectNormal();
    overHUD_ = true;
    hudArrow_->setNodeMask(kShown);
    cursorTextTransform_->setNodeMask(kShown);
    return;
  }
}

void UserHandsClass::QueueEvent(const std::string& name, float a, float b, float c, float d) {
  UserLuaEvent e;
  e.function = name;
  // Only drag events carry the four numbers; all others have none.
  if (name.find("_DRAG") != std::string::npos) e.numbers = {a, b, c, d};
  e.time = osg::Timer::instance()->time_s();
  events_.push_back(e);
}

UserLuaEventList UserHandsClass::GetEvents() {
  UserLuaEventList out;
  // Swapping empties the queue, so each event is delivered once.
  out.swap(events_);
  return out;
}

void UserHandsClass::SetHUD3DMatrix(const osg::Matrixd& m) {
  // Does nothing when HUD3D has not been found.
  if (hud3D_) hud3D_->setMatrix(m);
}

void UserHandsClass::SetCursorText(const std::string& text) { cursorText_->setText(text); }

void UserHandsClass::SetCursorTextColor(float r, float g, float b, float a) {
  // Each channel is clamped to 0..1, so 1.5 becomes 1 and -0.2 becomes 0.
  auto clamp = [](float v) { return v < 0 ? 0.0f : (v > 1 ? 1.0f : v); };
  cursorText_->setColor(osg::Vec4(clamp(r), clamp(g), clamp(b), clamp(a)));
}

void UserHandsClass::SetCursorTextFont(const std::string& font) {
  cursorText_->setFont(Platform::ResolveContentPath(font));
}

void UserHandsClass::SetCursorTextSize(float size) { cursorText_->setCharacterSize(size); }
