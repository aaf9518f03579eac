// The scene's component for text objects in the scene and on the HUD: creates them under the
// root group and changes them by name (found through the shared name search).
#pragma once

#include <osg/Group>
#include <osg/ref_ptr>
#include <string>

class BaseTextObject;

class InterfaceForText {
 public:
  explicit InterfaceForText(osg::ref_ptr<osg::Group> root);
  ~InterfaceForText();

  // Text objects live in the scene graph; the scene reset removes them with the root's children.
  bool Reset() { return true; }

  bool AddTextObject(const std::string& name, const std::string& text);
  bool SetText(const std::string& name, const std::string& text, bool utf8);
  bool SetTextColor(const std::string& name, float r, float g, float b, float a);
  bool SetTextSize(const std::string& name, float size);
  bool SetTextFont(const std::string& name, const std::string& file);
  bool SetTextAlignment(const std::string& name, int kind);
  bool SetTextLayout(const std::string& name, int kind);
  bool SetTextAxisAlignment(const std::string& name, int kind);

  // Makes the object under the root; a name already used by any transform node is fatal.
  bool CreateText(const std::string& name, const std::string& text);
  // The text object of that name; a missing name or another kind of node is fatal.
  osg::ref_ptr<BaseTextObject> FindTextObject(const std::string& name);

 private:
  osg::ref_ptr<osg::Group> root_;
};
