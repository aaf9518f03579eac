/*
 * Builds a named transform whose only child is a geode holding one text drawable, drawn in render
 * bin 150. Scripts can then change its text, colour, size, font and layout. The integer settings
 * pick entries from small tables by index and ignore numbers out of range. Every setter except
 * SetFont returns true.
 */
#include "Scene/Text/BaseTextObject.h"

#include <cstddef>
#include <iostream>
#include <osg/Geode>
#include <osgDB/FileNameUtils>
#include <osgText/Font>

BaseTextObject::BaseTextObject(const std::string& name, const std::string& text) {
  text_ = new osgText::Text;
  text_->setCharacterSize(20.0f);
  text_->setText(text);
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  // Set on the transform, so the bin override covers the geode and the text beneath it.
  getOrCreateStateSet()->setRenderBinDetails(150, "RenderBin", osg::StateSet::OVERRIDE_RENDERBIN_DETAILS);
  geode->addDrawable(text_.get());
  addChild(geode.get());
  setName(name);
  text_->setCharacterSize(20.0f);
  text_->setFont("fonts/arial.ttf");
  text_->setColor(osg::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
  // Glyphs are rasterised at 18 by 18 texels, whatever the character size.
  text_->setFontResolution(18, 18);
  // The constructor's text goes through SetText without UTF-8, so each byte becomes one character.
  SetText(text, false);
}

BaseTextObject::~BaseTextObject() {
  std::cout << "Destructor BaseTextObject: " << getName() << std::endl;
  text_ = nullptr;
}

bool BaseTextObject::SetText(const std::string& text, bool utf8) {
  if (utf8)
    text_->setText(text, osgText::String::ENCODING_UTF8);
  else
    text_->setText(text);
  return true;
}

namespace {

// The script's number for a text setting: its place in the table; any other number changes nothing.
template <typename T, std::size_t N>
const T* Kind(int kind, const T (&table)[N]) {
  // For example, kind 2 on the three alignments gives CENTER_BASE_LINE, while -1 or 3 give null
  // and the caller does nothing. The sign is tested before the cast to unsigned.
  return kind >= 0 && static_cast<std::size_t>(kind) < N ? &table[kind] : nullptr;
}

const osgText::TextBase::AlignmentType kAlignments[] = {
    osgText::TextBase::LEFT_BASE_LINE, osgText::TextBase::RIGHT_BASE_LINE, osgText::TextBase::CENTER_BASE_LINE};
const osgText::TextBase::Layout kLayouts[] = {osgText::TextBase::LEFT_TO_RIGHT, osgText::TextBase::VERTICAL,
                                              osgText::TextBase::RIGHT_TO_LEFT};
const osgText::TextBase::AxisAlignment kAxisAlignments[] = {osgText::TextBase::XY_PLANE, osgText::TextBase::XZ_PLANE,
                                                            osgText::TextBase::YZ_PLANE, osgText::TextBase::SCREEN,
                                                            osgText::TextBase::USER_DEFINED_ROTATION};

}  // namespace

bool BaseTextObject::SetAlignment(int kind) {
  if (const auto* alignment = Kind(kind, kAlignments)) text_->setAlignment(*alignment);
  return true;
}

bool BaseTextObject::SetLayout(int kind) {
  if (const auto* layout = Kind(kind, kLayouts)) {
    text_->setLayout(*layout);
    // Right to left text stands on its right end.
    if (*layout == osgText::TextBase::RIGHT_TO_LEFT) text_->setAlignment(osgText::TextBase::RIGHT_BASE_LINE);
  }
  return true;
}

bool BaseTextObject::SetAxisAlignment(int kind) {
  if (const auto* axis = Kind(kind, kAxisAlignments)) text_->setAxisAlignment(*axis);
  return true;
}

bool BaseTextObject::SetColor(float r, float g, float b, float a) {
  text_->setColor(osg::Vec4(r, g, b, a));
  return true;
}

bool BaseTextObject::SetSize(float size) {
  text_->setCharacterSize(size);
  return true;
}

bool BaseTextObject::SetFont(const std::string& file) {
  osg::ref_ptr<osgText::Font> font = osgText::readRefFontFile(file);
  // The font reader may hand back a substitute of another name for a file that is not there.
  const auto base = [](const std::string& f) { return osgDB::convertToLowerCase(osgDB::getSimpleFileName(f)); };
  // Only the lower-cased file names without folders are compared, so Fonts/Arial.TTF matches
  // arial.ttf.
  if (!font || base(font->getFileName()) != base(file)) {
    std::cout << "Font not found: " << file << std::endl;
    // On failure the text keeps its current font.
    return false;
  }
  text_->setFont(font.get());
  return true;
}
