// A named text object: a transform node holding one osgText::Text drawable, so the graphic
// scene moves, turns, hides and re-parents it like any model node.
#pragma once

#include <osg/MatrixTransform>
#include <osg/ref_ptr>
#include <osgText/Text>
#include <string>

class BaseTextObject : public osg::MatrixTransform {
 public:
  BaseTextObject(const std::string& name, const std::string& text);

  // With utf8 the text is decoded as UTF-8; otherwise every byte is one character.
  bool SetText(const std::string& text, bool utf8);
  // 0 left, 1 right, 2 centre base line; other kinds change nothing.
  bool SetAlignment(int kind);
  // 0 left to right, 1 vertical, 2 right to left (right base line); other kinds change nothing.
  bool SetLayout(int kind);
  // 0 XY, 1 XZ, 2 YZ plane, 3 screen, 4 user-defined rotation; other kinds change nothing.
  bool SetAxisAlignment(int kind);
  bool SetColor(float r, float g, float b, float a);
  bool SetSize(float size);
  // Keeps the current font (and prints "Font not found: ") when the file gives none, or only a
  // substitute font of another name.
  bool SetFont(const std::string& file);

  osgText::Text* Drawable() const { return text_.get(); }

 protected:
  ~BaseTextObject() override;

 private:
  osg::ref_ptr<osgText::Text> text_;
};
