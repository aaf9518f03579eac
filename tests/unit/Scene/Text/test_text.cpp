// Text objects: their defaults, the kind tables, text decoding, fonts, and the lookups by name.
#include <gtest/gtest.h>

#include <osg/Geode>
#include <osgDB/FileUtils>

#include "../SceneTestUtil.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Text/BaseTextObject.h"
#include "Scene/Text/InterfaceForText.h"

using testsupport::CaptureStdout;
using testsupport::RunInChild;

// A new text object is a transform holding one geode whose only drawable is the object's own text.
// The character height is 20 while the font resolution is 18 by 18, so the two are set apart.
TEST(TextObject, NewObjectDefaults) {
  osg::ref_ptr<BaseTextObject> t = new BaseTextObject("Label", "hello");
  EXPECT_EQ(t->getName(), "Label");
  EXPECT_TRUE(t->getMatrix().isIdentity());
  ASSERT_EQ(t->getNumChildren(), 1u);
  osg::Geode* geode = t->getChild(0)->asGeode();
  ASSERT_NE(geode, nullptr);
  ASSERT_EQ(geode->getNumDrawables(), 1u);
  EXPECT_EQ(geode->getDrawable(0), t->Drawable());
  osgText::Text* text = t->Drawable();
  EXPECT_EQ(text->getCharacterHeight(), 20.0f);
  EXPECT_EQ(text->getColor(), osg::Vec4(0, 0, 0, 1));
  EXPECT_EQ(text->getAlignment(), osgText::TextBase::LEFT_BASE_LINE);
  EXPECT_EQ(text->getAxisAlignment(), osgText::TextBase::XY_PLANE);
  EXPECT_EQ(text->getLayout(), osgText::TextBase::LEFT_TO_RIGHT);
  EXPECT_EQ(text->getFontWidth(), 18u);
  EXPECT_EQ(text->getFontHeight(), 18u);
  EXPECT_EQ(text->getText().createUTF8EncodedString(), "hello");
  const osg::StateSet* ss = t->getStateSet();
  ASSERT_NE(ss, nullptr);
  // Bin 150 in the "RenderBin" with OVERRIDE_RENDERBIN_DETAILS puts the text in a bin sorted after
  // lower-numbered bins, whatever its children ask for.
  EXPECT_EQ(ss->getBinNumber(), 150);
  EXPECT_EQ(ss->getBinName(), "RenderBin");
  EXPECT_EQ(ss->getRenderBinMode(), osg::StateSet::OVERRIDE_RENDERBIN_DETAILS);
}

// One integer kind picks an entry from each of three separate tables: alignment, layout and axis.
// Kinds outside a table leave that property as it was.
TEST(TextObject, KindTables) {
  using TB = osgText::TextBase;
  struct Row {
    const char* what;
    int kind;
    TB::AlignmentType alignment;
    TB::Layout layout;
    TB::AxisAlignment axis;
  };
  // Each row starts from a fresh object, applies the kind through all three setters in the
  // order axis, alignment, layout, and reads back what changed.
  const Row rows[] = {
      {"0", 0, TB::LEFT_BASE_LINE, TB::LEFT_TO_RIGHT, TB::XY_PLANE},
      {"1", 1, TB::RIGHT_BASE_LINE, TB::VERTICAL, TB::XZ_PLANE},
      {"2 (layout sets right base line)", 2, TB::RIGHT_BASE_LINE, TB::RIGHT_TO_LEFT, TB::YZ_PLANE},
      {"3", 3, TB::LEFT_BASE_LINE, TB::LEFT_TO_RIGHT, TB::SCREEN},
      {"4", 4, TB::LEFT_BASE_LINE, TB::LEFT_TO_RIGHT, TB::USER_DEFINED_ROTATION},
      {"5 changes nothing", 5, TB::LEFT_BASE_LINE, TB::LEFT_TO_RIGHT, TB::XY_PLANE},
      {"-1 changes nothing", -1, TB::LEFT_BASE_LINE, TB::LEFT_TO_RIGHT, TB::XY_PLANE},
  };
  for (const Row& r : rows) {
    osg::ref_ptr<BaseTextObject> t = new BaseTextObject("K", "k");
    // Every setter reports true, even for kinds 5 and -1 that change nothing.
    EXPECT_TRUE(t->SetAxisAlignment(r.kind));
    EXPECT_TRUE(t->SetAlignment(r.kind));
    EXPECT_TRUE(t->SetLayout(r.kind));
    EXPECT_EQ(t->Drawable()->getAlignment(), r.alignment) << r.what;
    EXPECT_EQ(t->Drawable()->getLayout(), r.layout) << r.what;
    EXPECT_EQ(t->Drawable()->getAxisAlignment(), r.axis) << r.what;
  }
  // The same kind in the reverse order, layout first, shows that the last call decides the
  // alignment.
  osg::ref_ptr<BaseTextObject> t = new BaseTextObject("K", "k");
  t->SetLayout(2);
  t->SetAlignment(2);
  EXPECT_EQ(t->Drawable()->getAlignment(), TB::CENTER_BASE_LINE) << "a later alignment overrides the layout's";
  // Kind 3 has no alignment entry, so the centre alignment set just before stays.
  t->SetAlignment(3);
  EXPECT_EQ(t->Drawable()->getAlignment(), TB::CENTER_BASE_LINE);
}

// The flag alone decides whether the bytes are read as UTF-8. The test string is 6 bytes: 1 for h,
// 2 for e acute and 3 for the euro sign.
TEST(TextObject, Utf8OnlyWithTheFlag) {
  osg::ref_ptr<BaseTextObject> t = new BaseTextObject("U", "");
  const std::string text = "h\xC3\xA9\xE2\x82\xAC";  // h, e acute, euro sign
  t->SetText(text, true);
  // With the flag set, the 6 bytes become 3 characters, U+00E9 and U+20AC after the h.
  ASSERT_EQ(t->Drawable()->getText().size(), 3u);
  EXPECT_EQ(t->Drawable()->getText()[1], 0xE9u);
  EXPECT_EQ(t->Drawable()->getText()[2], 0x20ACu);
  t->SetText(text, false);
  ASSERT_EQ(t->Drawable()->getText().size(), 6u) << "one character per byte";
  EXPECT_EQ(t->Drawable()->getText()[1], 0xC3u);
}

TEST(TextObject, ColourAndSize) {
  osg::ref_ptr<BaseTextObject> t = new BaseTextObject("C", "c");
  EXPECT_TRUE(t->SetColor(1, 0.5f, 0.25f, 0.75f));
  EXPECT_EQ(t->Drawable()->getColor(), osg::Vec4(1, 0.5f, 0.25f, 0.75f));
  EXPECT_TRUE(t->SetSize(3.5f));
  EXPECT_EQ(t->Drawable()->getCharacterHeight(), 3.5f);
}

// A font that cannot be found is reported on standard output and returns false, and the drawable
// keeps the font it had.
TEST(TextObject, Fonts) {
  osg::ref_ptr<BaseTextObject> t = new BaseTextObject("F", "f");
  const osgText::Font* before = t->Drawable()->getFont();
  bool ok = true;
  const std::string out = CaptureStdout([&] { ok = t->SetFont("no-such-font.ttf"); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(out, "Font not found: no-such-font.ttf\n");
  EXPECT_EQ(t->Drawable()->getFont(), before) << "the current font is kept";

  // The system font is tried only where that file exists, so the test passes on machines without
  // it.
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (osgDB::fileExists(dejavu)) {
    EXPECT_TRUE(t->SetFont(dejavu));
    ASSERT_NE(t->Drawable()->getFont(), nullptr);
    EXPECT_EQ(t->Drawable()->getFont()->getFileName(), dejavu);
  }
}

TEST(TextInterface, CreateFindAndChangeByName) {
  // Name lookups go through a cache, so it is emptied before and after the test to keep nodes from
  // other tests out.
  FindNamedNodeVisitor::ClearCache();
  osg::ref_ptr<osg::Group> root = new osg::Group;
  InterfaceForText texts(root);
  EXPECT_TRUE(texts.AddTextObject("Score", "0"));
  ASSERT_EQ(root->getNumChildren(), 1u);
  osg::ref_ptr<BaseTextObject> t = texts.FindTextObject("Score");
  ASSERT_TRUE(t.valid());
  // The text object is added directly under the root that the interface was given.
  EXPECT_EQ(root->getChild(0), t.get());
  EXPECT_TRUE(texts.SetText("Score", "42", false));
  EXPECT_TRUE(texts.SetTextColor("Score", 1, 1, 1, 1));
  EXPECT_TRUE(texts.SetTextSize("Score", 7));
  EXPECT_TRUE(texts.SetTextAlignment("Score", 2));
  EXPECT_TRUE(texts.SetTextLayout("Score", 1));
  EXPECT_TRUE(texts.SetTextAxisAlignment("Score", 3));
  EXPECT_EQ(t->Drawable()->getText().createUTF8EncodedString(), "42");
  EXPECT_EQ(t->Drawable()->getCharacterHeight(), 7.0f);
  EXPECT_EQ(t->Drawable()->getAxisAlignment(), osgText::TextBase::SCREEN);
  FindNamedNodeVisitor::ClearCache();
}

// Each misuse ends the process with status 3. The output must hold the message, the source file
// written with backslash separators, and the line number given in the row.
TEST(TextInterface, FatalCases) {
  struct Row {
    const char* what;
    std::function<void(InterfaceForText&)> call;
    std::string description;
    std::string line;
  };
  const Row rows[] = {
      {"name of a model node", [](InterfaceForText& t) { t.AddTextObject("Model", "x"); },
       "Add new Text: Name already use: Model", "55"},
      {"name of another text", [](InterfaceForText& t) { t.AddTextObject("Text", "x"); },
       "Add new Text: Name already use: Text", "55"},
      {"set text on a model", [](InterfaceForText& t) { t.SetText("Model", "x", false); }, "Object - NOT text! Model",
       "200"},
      {"missing name", [](InterfaceForText& t) { t.SetTextSize("Nobody", 1); }, "Find objects in Root - FALSE! Nobody",
       "204"},
  };
  for (const Row& r : rows) {
    // The fatal call runs inside RunInChild, so the test itself survives it and reads the child's
    // status and output.
    const auto child = RunInChild([&] {
      FindNamedNodeVisitor::ClearCache();
      osg::ref_ptr<osg::Group> root = new osg::Group;
      root->addChild(scenetest::Mt("Model").get());
      InterfaceForText texts(root);
      // A text named "Text" and a model named "Model" exist first, so that adding either name
      // again clashes.
      texts.AddTextObject("Text", "t");
      r.call(texts);
    });
    EXPECT_EQ(child.status, 3) << r.what << "\n" << child.output;
    EXPECT_NE(child.output.find(r.description), std::string::npos) << r.what << "\n" << child.output;
    EXPECT_NE(child.output.find("src\\Scene\\Text\\InterfaceForText"), std::string::npos) << r.what;
    EXPECT_NE(child.output.find(r.line), std::string::npos) << r.what;
  }
}

// With two nodes of one name, the lookup prints a warning and acts on the first child added. The
// second keeps its text.
TEST(TextInterface, DuplicateNamesWarnAndUseTheFirst) {
  FindNamedNodeVisitor::ClearCache();
  osg::ref_ptr<osg::Group> root = new osg::Group;
  osg::ref_ptr<BaseTextObject> a = new BaseTextObject("Twin", "a");
  osg::ref_ptr<BaseTextObject> b = new BaseTextObject("Twin", "b");
  root->addChild(a.get());
  root->addChild(b.get());
  InterfaceForText texts(root);
  const std::string out = CaptureStdout([&] { texts.SetText("Twin", "first", false); });
  EXPECT_EQ(out, "Warning: Duplicate names - Twin\n");
  EXPECT_EQ(a->Drawable()->getText().createUTF8EncodedString(), "first");
  EXPECT_EQ(b->Drawable()->getText().createUTF8EncodedString(), "b");
  FindNamedNodeVisitor::ClearCache();
}
