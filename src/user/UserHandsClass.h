// The trainee's pointing hand: picks the object under the pointer (scene and HUD), keeps its
// name and hit point, turns presses, drags, releases and use clicks into the script's
// "<name>_PUSH" / "_DRAG" / "_RELEASE" / "_USE" events, draws the cursor (3D marker, 2D arrow,
// text label) and keeps the "HUD3D" group in front of the eye.
#pragma once

#include <osg/Camera>
#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ref_ptr>
#include <osgText/Text>
#include <osgViewer/Viewer>
#include <string>

#include "host/UserLuaEvent.h"
#include "user/MouseEventHandler.h"
#include "user/UserInputClass.h"

class UserHandsClass {
 public:
  UserHandsClass(osg::ref_ptr<osg::Group> root, osg::ref_ptr<osgViewer::Viewer> viewer, bool oculusMode);

  // The tracked controllers' hands (in UserHandModels.cpp).
  void UpdateHandModels(const VRPoses& poses, float x, float y, float z);
  void RotateFingerBone(const std::string& bone, float angle);
  osg::Vec2 GetVRPointer() const { return vrPointer_; }
  int GetVRButton() const { return vrButton_; }
  bool VRActive() const { return vrActive_; }
  osg::MatrixTransform* Hand(int k) const { return k == 1 ? hand1_.get() : hand2_.get(); }
  void Interact(MouseEventBatch list);
  void Pick(float x, float y);
  void QueueEvent(const std::string& name, float a, float b, float c, float d);
  UserLuaEventList GetEvents();

  const std::string& GetCurrentObjectName() const { return currentName_; }
  const std::string& GetParentName() const { return parentName_; }
  osg::Vec3 GetLocalHitPoint() const { return localHit_; }
  osg::Vec3 GetWorldHitPoint() const { return worldHit_; }
  bool OverHUD() const { return overHUD_; }
  void SetHUD3DMatrix(const osg::Matrixd& m);

  void SetCursorText(const std::string& text);
  void SetCursorTextColor(float r, float g, float b, float a);
  void SetCursorTextFont(const std::string& font);
  void SetCursorTextSize(float size);

  osg::ref_ptr<osg::Geode> CreateCursorGeometry();
  osg::ref_ptr<osg::Camera> CreateCursorCamera(double left, double right, double bottom, double top);

  osg::MatrixTransform* HudArrow() const { return hudArrow_.get(); }
  osg::MatrixTransform* CursorTextTransform() const { return cursorTextTransform_.get(); }
  osg::MatrixTransform* Cursor3D() const { return cursor3D_.get(); }
  osgText::Text* CursorText() const { return cursorText_.get(); }

 private:
  void Construct(bool oculusMode);
  void CreateHUDCursor();
  void LoadHandModels();
  void RefreshWindowSize();
  osg::MatrixTransform* FindRequired(const std::string& name, const char* description, unsigned line);

  osg::Vec2 vrPointer_;
  int vrButton_ = -1;
  int vrTriggerState_ = -1;
  bool vrActive_ = false;
  osg::ref_ptr<osg::MatrixTransform> hand1_, hand2_;
  osg::ref_ptr<osg::Node> fingerTip_;
  osg::ref_ptr<osg::Group> root_;
  UserLuaEventList events_;
  osg::ref_ptr<osgViewer::Viewer> viewer_;
  std::string currentName_ = "not using hands";
  std::string parentName_ = "not using hands";
  std::string heldName_;
  osg::Vec3 localHit_, worldHit_, worldNormal_;
  osg::Vec3 markerHit_;  // the last accepted scene hit, where the 3D marker goes
  osg::ref_ptr<osg::MatrixTransform> cursor3D_;
  osg::ref_ptr<osg::MatrixTransform> hudArrow_;
  osg::ref_ptr<osgText::Text> cursorText_;
  osg::ref_ptr<osg::MatrixTransform> cursorTextTransform_;
  bool overHUD_ = false;
  float width_ = 0, height_ = 0;            // current window size (last non-zero)
  float startWidth_ = 0, startHeight_ = 0;  // at construction
  bool sideBySide_ = false;
  osg::ref_ptr<osg::Camera> oculusCamera_;
  osg::ref_ptr<osg::MatrixTransform> hud3D_;
  float lastX_ = 0, lastY_ = 0;  // the last press or drag point
};
