/*
 * Creates text objects directly under the root group and applies each script setting to the text
 * object found by name. Every lookup is a fresh name search from the root. An error is thrown for
 * a used name at creation, a missing name, or a node of another type. Calls from scripts run
 * inside ReportOnError, so the error becomes its report.
 */
#include "Scene/Text/InterfaceForText.h"

#include <iostream>

#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Text/BaseTextObject.h"
#include "base/ErrorClass.h"
#include "base/Fatal.h"

namespace {

// The source name put into every ErrorClass thrown here.
const char* const kSourceFile = "src\\Scene\\Text\\InterfaceForText";

// Runs op on the named text object; a fatal error ends the process with its report.
template <typename Op>
bool WithText(InterfaceForText& texts, const std::string& name, Op op) {
  // FindTextObject throws before op runs when the name is bad, so a setter only ever sees a real
  // text object; op's result is returned.
  return ReportOnError([&] { return op(*texts.FindTextObject(name)); });
}

}  // namespace

InterfaceForText::InterfaceForText(osg::ref_ptr<osg::Group> root) : root_(root) {}

InterfaceForText::~InterfaceForText() {
  std::cout << "Destructor InterfaceForText." << std::endl;
  root_ = nullptr;
}

bool InterfaceForText::CreateText(const std::string& name, const std::string& text) {
  FindNamedNodeVisitor search(name);
  search.SearchIn(root_.get());
  // Any match at all blocks creation, text object or not.
  if (!search.Found().empty())
    throw ErrorClass(kSourceFile, 55, "InterfaceForText::CreateText()", "Add new Text: Name already use: " + name, 3);
  osg::ref_ptr<BaseTextObject> object = new BaseTextObject(name, text);
  root_->addChild(object.get());
  return true;
}

osg::ref_ptr<BaseTextObject> InterfaceForText::FindTextObject(const std::string& name) {
  FindNamedNodeVisitor search(name);
  search.SearchIn(root_.get());
  if (search.Found().empty())
    throw ErrorClass(kSourceFile, 204, "InterfaceForText::FindTextObject()", "Find objects in Root - FALSE! " + name,
                     3);
  // With several matches only a warning is printed, and the first match is used.
  if (search.Found().size() > 1) Warn("Duplicate names - ", name);
  // The dynamic_cast gives null for any other node type, which turns a wrongly typed name into an
  // error below.
  osg::ref_ptr<BaseTextObject> text = dynamic_cast<BaseTextObject*>(search.Found().front().get());
  if (!text) throw ErrorClass(kSourceFile, 200, "InterfaceForText::FindTextObject()", "Object - NOT text! " + name, 3);
  return text;
}

bool InterfaceForText::AddTextObject(const std::string& name, const std::string& text) {
  // CreateText throws on a used name, and this wrapper sends that error through the same report.
  return ReportOnError([&] { return CreateText(name, text); });
}

bool InterfaceForText::SetText(const std::string& name, const std::string& text, bool utf8) {
  return WithText(*this, name, [&](BaseTextObject& t) { return t.SetText(text, utf8); });
}

bool InterfaceForText::SetTextColor(const std::string& name, float r, float g, float b, float a) {
  return WithText(*this, name, [&](BaseTextObject& t) { return t.SetColor(r, g, b, a); });
}

bool InterfaceForText::SetTextSize(const std::string& name, float size) {
  return WithText(*this, name, [&](BaseTextObject& t) { return t.SetSize(size); });
}

bool InterfaceForText::SetTextFont(const std::string& name, const std::string& file) {
  return WithText(*this, name, [&](BaseTextObject& t) { return t.SetFont(file); });
}

bool InterfaceForText::SetTextAlignment(const std::string& name, int kind) {
  return WithText(*this, name, [&](BaseTextObject& t) { return t.SetAlignment(kind); });
}

bool InterfaceForText::SetTextLayout(const std::string& name, int kind) {
  return WithText(*this, name, [&](BaseTextObject& t) { return t.SetLayout(kind); });
}

bool InterfaceForText::SetTextAxisAlignment(const std::string& name, int kind) {
  return WithText(*this, name, [&](BaseTextObject& t) { return t.SetAxisAlignment(kind); });
}
