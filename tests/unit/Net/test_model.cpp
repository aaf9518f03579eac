// The object model file: what each element and XML attribute gives, and the model errors.
#include <gtest/gtest.h>

#include "Net/Classes.h"
#include "Net/Errors.h"
#include "Net/Value.h"
#include "NetTestSupport.h"

using Net::Classes;

namespace {

// Writes the XML into the program's "net" temporary folder as model.xml and loads it from there.
std::unique_ptr<Classes> LoadText(const std::string& xml) {
  return Classes::load(nettest::WriteTemp("model.xml", xml));
}

// A federation named Training and a single Car class that holds the given attribute elements, both
// at top level.
std::string Wrap(const std::string& attributes) {
  return "<federation>Training</federation><classes><class name=\"Car\">" + attributes + "</class></classes>";
}

}  // namespace

TEST(ModelTest, FixtureGivesFederationClassesAndAttributesInFileOrder) {
  auto model = Classes::load(nettest::FixturePath("training.xml"));
  EXPECT_EQ(model->federation_name, "Training");
  EXPECT_EQ(model->fed_file_name, "Training.fed");
  ASSERT_EQ(model->classes.size(), 1u);
  Net::ClassDefinition* car = model->find("Car");
  ASSERT_NE(car, nullptr);
  std::vector<std::string> names;
  for (const auto& a : car->attributes) names.push_back(a.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Speed", "Lights", "Horn", "Note", "Local"}));
  // index maps each attribute name to its position in file order: Name 0, Speed 1, Lights 2.
  EXPECT_EQ(car->index.at("Lights"), 2u);
  const auto& speed = car->attributes[1];
  EXPECT_EQ(speed.type, Net::kTypeFloat);
  EXPECT_TRUE(speed.publish && speed.subscribe && !speed.eventable && !speed.unreload);
  EXPECT_EQ(speed.accuracy, 2);
  // Epsilon is one tenth raised to the accuracy, so an accuracy of 2 gives 0.01.
  EXPECT_FLOAT_EQ(speed.epsilon, 0.01f);
  // No handle is assigned while only the model file has been read.
  EXPECT_EQ(speed.handle, 0u);
  EXPECT_EQ(car->attributes[4].type, Net::kTypeUnknown);  // no "type"
  // A missing accuracy defaults to 5, which gives an epsilon of 1e-5.
  EXPECT_EQ(car->attributes[5].accuracy, 5);              // no "accuracy"
  EXPECT_FLOAT_EQ(car->attributes[5].epsilon, 1e-5f);
  EXPECT_EQ(model->find("car"), nullptr);  // names are case-sensitive
}

TEST(ModelTest, AccuracyValues) {
  const struct {
    const char* text;
    int32_t accuracy;
  } cases[] = {{"0x10", 16},
               {"-2", -2},
               {"abc", 0},
               {"  7", 7},
               {"010", 10},
               {"-0X1f", -31},
               {"3.9", 3},
               {"", 0},
               {"+4", 4},
               {"0x", 0},
               {"99999999999", INT32_MAX}};
  // Parsing follows these cases. A sign and leading spaces are allowed, and a 0x or 0X prefix
  // means hex. "010" stays decimal, giving 10. Parsing stops at the first non-digit, so "3.9"
  // gives 3, and no digits gives 0. Values too large for the type clamp to INT32_MAX.
  for (const auto& c : cases) EXPECT_EQ(Net::ParseAccuracy(c.text), c.accuracy) << c.text;
}

TEST(ModelTest, EpsilonIsATenthRaisedToTheAccuracy) {
  EXPECT_FLOAT_EQ(Net::EpsilonForAccuracy(0), 1.0f);
  EXPECT_FLOAT_EQ(Net::EpsilonForAccuracy(1), 0.1f);
  // A negative accuracy gives an epsilon above 1; -2 gives 100.
  EXPECT_NEAR(Net::EpsilonForAccuracy(-2), 100.0f, 1e-3f);
  EXPECT_NEAR(Net::EpsilonForAccuracy(16), 1e-16f, 1e-20f);
  EXPECT_EQ(Net::EpsilonForAccuracy(INT32_MIN), Net::EpsilonForAccuracy(INT32_MIN));  // defined, not a crash
}

TEST(ModelTest, FlagsAndTypesCompareExactly) {
  // Only the exact text "1" sets a flag, so "true", "01" and "yes" all leave it false. Type names
  // are case-sensitive, so "Float" is unknown. The capitalised Attribute element, the loose text
  // and the comment are all skipped, which leaves 4 attributes.
  auto model = LoadText(
      Wrap("<attribute name=\"a\" publish=\"1\" subscribe=\"true\" eventable=\"01\" unreload=\"1\" type=\"float\"/>"
           "<attribute name=\"b\" publish=\"yes\" subscribe=\"1\" eventable=\"1\" type=\"Float\" accuracy=\"abc\"/>"
           "<attribute name=\"c\" type=\"string\"/><attribute name=\"d\" type=\"bool\"/>"
           "<Attribute name=\"skipped\"/>text<!-- comment -->"));
  const auto& attrs = model->find("Car")->attributes;
  ASSERT_EQ(attrs.size(), 4u);
  EXPECT_TRUE(attrs[0].publish);
  EXPECT_FALSE(attrs[0].subscribe);
  EXPECT_FALSE(attrs[0].eventable);
  EXPECT_TRUE(attrs[0].unreload);
  EXPECT_EQ(attrs[0].type, Net::kTypeFloat);
  EXPECT_FALSE(attrs[1].publish);
  EXPECT_TRUE(attrs[1].subscribe && attrs[1].eventable);
  EXPECT_EQ(attrs[1].type, Net::kTypeUnknown);
  EXPECT_EQ(attrs[1].accuracy, 0);
  // accuracy="abc" parses as 0, and 0.1 to the power 0 is 1.
  EXPECT_FLOAT_EQ(attrs[1].epsilon, 1.0f);
  EXPECT_EQ(attrs[2].type, Net::kTypeString);
  EXPECT_EQ(attrs[3].type, Net::kTypeBool);
}

TEST(ModelTest, OnlyTopLevelElementsCount) {
  const struct {
    const char* xml;
    const char* federation;
    size_t classes;
  } cases[] = {
      {"<root><federation>Inner</federation></root><classes><class name=\"A\"/></classes>", "", 1},
      {"<federation>First</federation><federation>Second</federation>", "First", 0},
      {"<federation><![CDATA[Data]]></federation>", "Data", 0},
      {"<federation/><classes><klass name=\"A\"/><class name=\"B\"/></classes><classes><class name=\"C\"/></classes>",
       "", 1},
  };
  // These cases show the rules. A federation nested in another element is ignored, and so is a
  // second one; the first wins. CDATA text is read. Only the first classes element counts, and
  // inside it only the class elements, so of A, B and C only B is loaded.
  for (const auto& c : cases) {
    auto model = LoadText(c.xml);
    EXPECT_EQ(model->federation_name, c.federation) << c.xml;
    // A readable file with no federation name still gets ".fed" as its FED file name.
    EXPECT_EQ(model->fed_file_name, std::string(c.federation) + ".fed") << c.xml;
    EXPECT_EQ(model->classes.size(), c.classes) << c.xml;
  }
}

TEST(ModelTest, FedFileNameOfAnAddressIsItsLastSegment) {
  const struct {
    const char* federation;
    const char* fed;
  } cases[] = {
      {"rti://127.0.0.1:14321/Haul", "Haul.fed"},
      {"rti://127.0.0.1:14321/group/Haul", "Haul.fed"},
      {"Haul", "Haul.fed"},
      {"models/Haul", "models/Haul.fed"},  // a plain name keeps its folders
  };
  for (const auto& c : cases) {
    auto model = LoadText(std::string("<federation>") + c.federation + "</federation>");
    EXPECT_EQ(model->fed_file_name, c.fed) << c.federation;
  }
}

TEST(ModelTest, UnreadableFileGivesAnEmptyModel) {
  // Neither a missing file nor malformed XML throws. Both give an empty model whose FED file name
  // is also empty, not ".fed".
  for (const std::string& path : {std::string("/nonexistent/model.xml"), nettest::WriteTemp("bad.xml", "<a><b></a>")}) {
    auto model = Classes::load(path);
    EXPECT_TRUE(model->classes.empty()) << path;
    EXPECT_EQ(model->federation_name, "") << path;
    EXPECT_EQ(model->fed_file_name, "") << path;
  }
}

TEST(ModelTest, DuplicateNamesAreModelErrors) {
  try {
    LoadText("<classes><class name=\"Car\"/><class name=\"Car\"/></classes>");
    FAIL() << "no error";
  } catch (const Net::NetClassAlreadyCreated& e) {
    EXPECT_STREQ(e.what(), "NetClassAlreadyCreated: Car");
  }
  try {
    LoadText(Wrap("<attribute name=\"Speed\"/><attribute name=\"Speed\" type=\"float\"/>"));
    FAIL() << "no error";
  } catch (const Net::NetClassAttributeAlreadyCreated& e) {
    EXPECT_STREQ(e.what(), "NetClassAttributeAlreadyCreated: Speed");
  }
  Classes model;
  // Even an empty class name is accepted once, and a second create with it throws.
  model.create("");
  EXPECT_THROW(model.create(""), Net::NetClassAlreadyCreated);
  Net::ClassDefinition cls;
  Net::AttributeDefinition a;
  a.name = "x";
  EXPECT_TRUE(cls.add_attribute(a));
  a.type = Net::kTypeBool;
  // add_attribute reports a duplicate name by returning false and keeps the first definition, so
  // the type stays unknown.
  EXPECT_FALSE(cls.add_attribute(a));
  EXPECT_EQ(cls.attributes.size(), 1u);
  EXPECT_EQ(cls.attributes[0].type, Net::kTypeUnknown);
}

TEST(ModelTest, TypeNames) {
  EXPECT_EQ(Classes::type_from_name("string"), Net::kTypeString);
  EXPECT_EQ(Classes::type_from_name("float"), Net::kTypeFloat);
  EXPECT_EQ(Classes::type_from_name("bool"), Net::kTypeBool);
  EXPECT_EQ(Classes::type_from_name("unknown"), Net::kTypeUnknown);
  EXPECT_EQ(Classes::type_from_name("BOOL"), Net::kTypeUnknown);
  EXPECT_EQ(Net::TypeName(Net::kTypeFloat), "float");
  // An unknown type code gets the name "unknown" instead of failing.
  EXPECT_EQ(Net::TypeName(42), "unknown");
}
