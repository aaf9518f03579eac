// Attribute values of one object: when a set counts as a change, the bytes on the wire and
// how reflected bytes are stored. No federation is needed for any of this.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Net/Errors.h"
#include "Net/Object.h"
#include "rti/InProcess.h"

using Net::Value;

namespace {

// Builds a string-typed Value with only text set, so its number and flag members keep the defaults
// of a fresh Value; a later test relies on this when a value is compared by another attribute's
// type.
Value Text(const std::string& s) {
  Value v;
  v.type = Net::kTypeString;
  v.text = s;
  return v;
}
Value Number(float f) {
  Value v;
  v.type = Net::kTypeFloat;
  v.number = f;
  return v;
}
Value Flag(bool b) {
  Value v;
  v.type = Net::kTypeBool;
  v.flag = b;
  return v;
}

// Builds one attribute definition whose change threshold follows its accuracy through
// EpsilonForAccuracy. Subscribe is always on, and the defaults give a published, non-eventable
// attribute of accuracy 5.
Net::AttributeDefinition Attribute(const std::string& name, int32_t type, uint32_t handle, bool publish = true,
                                   int32_t accuracy = 5, bool eventable = false) {
  Net::AttributeDefinition a;
  a.name = name;
  a.type = type;
  a.handle = handle;
  a.publish = publish;
  a.subscribe = true;
  a.accuracy = accuracy;
  a.epsilon = Net::EpsilonForAccuracy(accuracy);
  a.eventable = eventable;
  return a;
}

// Every test here works on one object "car1" with handle 7. Its class "Car" covers each value
// type, an eventable flag, an unknown type, accuracy 0, and two unpublished attributes that both
// have handle 0.
class ObjectTest : public ::testing::Test {
 protected:
  ObjectTest() {
    cls.name = "Car";
    // Speed has accuracy 2 and Whole has accuracy 0, so they show two different thresholds. Horn
    // is the only eventable attribute. Local and Other are unpublished and share handle 0.
    for (const auto& a :
         {Attribute("Name", Net::kTypeString, 1), Attribute("Speed", Net::kTypeFloat, 2, true, 2),
          Attribute("Lights", Net::kTypeBool, 3), Attribute("Horn", Net::kTypeBool, 4, true, 5, true),
          Attribute("Note", Net::kTypeUnknown, 5), Attribute("Whole", Net::kTypeFloat, 6, true, 0),
          Attribute("Local", Net::kTypeFloat, 0, false), Attribute("Other", Net::kTypeString, 0, false)})
      cls.add_attribute(a);
    object.reset(new Net::Object(rti, "car1", 7, cls, true));
  }

  // Declared first, so it is constructed before, and destroyed after, the ambassador and the
  // object that uses it.
  RTIgate::ScopedInProcessGateway gateway;
  RTI::RTIambassador rti;
  Net::ClassDefinition cls;
  std::unique_ptr<Net::Object> object;
};

}  // namespace

// The steps run in order on one object, so each expected result depends on what earlier steps
// stored. Speed treats 1.005 as too close to 1.0 but takes 1.02. Whole refuses 1.0 and takes 1.5.
// A repeated text or false-to-false is no change, while eventable Horn changes on every set. Note,
// of unknown type, never changes, and an unknown name returns false rather than throwing.
TEST_F(ObjectTest, ChangeRulesByType) {
  const struct {
    const char* attribute;
    Value value;
    bool changed;
  } steps[] = {
      {"Speed", Number(1.0f), true},    {"Speed", Number(1.005f), false}, {"Speed", Number(1.02f), true},
      {"Speed", Number(1.02f), false},  {"Whole", Number(1.0f), false},   {"Whole", Number(1.5f), true},
      {"Name", Text("a"), true},        {"Name", Text("a"), false},       {"Name", Text(""), true},
      {"Lights", Flag(false), false},   {"Lights", Flag(true), true},     {"Horn", Flag(false), true},
      {"Horn", Flag(false), true},      {"Note", Text("x"), false},       {"Local", Number(3.0f), true},
      {"Missing", Number(1.0f), false},
  };
  // Output the sets may print is captured and dropped so it does not mix with the test report.
  testing::internal::CaptureStdout();
  // The attribute name is streamed into the message so a failing step can be told apart from
  // others on the same attribute.
  for (const auto& s : steps) EXPECT_EQ(object->set_value(s.attribute, s.value), s.changed) << s.attribute;
  testing::internal::GetCapturedStdout();
  EXPECT_FLOAT_EQ(object->value("Speed").number, 1.02f);
  EXPECT_FLOAT_EQ(object->value("Whole").number, 1.5f);  // a difference equal to epsilon is no change
  EXPECT_EQ(object->value("Name").text, "");
  EXPECT_TRUE(object->value("Lights").flag);
  EXPECT_FLOAT_EQ(object->value("Local").number, 3.0f);  // stored, but never sent
  // Speed, Whole, Name, Lights and Horn are dirty once each, however often they changed.
  EXPECT_EQ(object->dirty_count(), 5u);
  // Local took its new value and counted as changed, but it is unpublished, so it is never marked
  // dirty and is not among the five.
  EXPECT_FALSE(object->entry("Local")->dirty);
}

TEST_F(ObjectTest, AValueOfAnotherTypeWarnsAndIsComparedByTheAttributesType) {
  // Speed is set to 4.0 first, so the text value below, whose number is 0, differs from it by
  // number.
  object->set_value("Speed", Number(4.0f));
  Value text = Text("9");  // its number member is 0
  testing::internal::CaptureStdout();
  EXPECT_TRUE(object->set_value("Speed", text));
  EXPECT_FALSE(object->set_value("Name", Number(2.0f)));  // compared by text: "" and ""
  // Each mismatch prints one line, the given type and then the expected one, in call order.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "'string', but expected 'float'\n'float', but expected 'string'\n");
  // The stored value keeps the attribute's float type and takes the number member of the text
  // value.
  EXPECT_EQ(object->value("Speed").type, Net::kTypeFloat);
  EXPECT_FLOAT_EQ(object->value("Speed").number, 0.0f);
  // An eventable attribute takes the whole value but keeps its own type.
  testing::internal::CaptureStdout();
  // Being eventable, Horn counts this as a change even though the value's type is not bool.
  EXPECT_TRUE(object->set_value("Horn", Text("yes")));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(object->value("Horn").type, Net::kTypeBool);
  EXPECT_EQ(object->value("Horn").text, "yes");
}

// value() on an unknown name throws, and the message joins the object name and the attribute with
// a dot.
TEST_F(ObjectTest, UnknownAttributeIsAnError) {
  try {
    object->value("Wings");
    // Reached only if no exception was thrown.
    FAIL();
  } catch (const Net::NetFederateErrorFindAttribute& e) {
    EXPECT_STREQ(e.what(), "NetFederateErrorFindAttribute: car1.Wings");
  }
  // An empty name is unknown too and throws the same error.
  EXPECT_THROW(object->find_definition(""), Net::NetFederateErrorFindAttribute);
  EXPECT_EQ(object->find_definition("Speed").accuracy, 2);
}

// Each case checks the encoding, then decodes those bytes into a fresh Value and encodes it again,
// expecting the same bytes. An empty text is sent as a single NUL, a bool as one byte, a float as
// its four raw bytes, and an unknown type as nothing.
TEST(WireTest, EncodingsByType) {
  // A named local so its four bytes can be taken by address, in host byte order.
  float f = 1.5f;
  const struct {
    int32_t type;
    Value value;
    std::string bytes;
  } cases[] = {
      {Net::kTypeString, Text("ab"), "ab"},
      {Net::kTypeString, Text(""), std::string(1, '\0')},
      {Net::kTypeFloat, Number(1.5f), std::string(reinterpret_cast<const char*>(&f), 4)},
      {Net::kTypeBool, Flag(true), "\x01"},
      {Net::kTypeBool, Flag(false), std::string(1, '\0')},
      {Net::kTypeUnknown, Text("ab"), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Net::EncodeValue(c.type, c.value), c.bytes) << c.type;
    Value back;
    // The type is set before decoding so the re-encode below uses the case's type.
    back.type = c.type;
    Net::DecodeValue(c.type, c.bytes.data(), c.bytes.size(), back);
    EXPECT_EQ(Net::EncodeValue(c.type, back), c.bytes) << c.type;
  }
  EXPECT_EQ(std::string("\x00\x00\xc0\x3f", 4), Net::EncodeValue(Net::kTypeFloat, Number(1.5f)));  // little-endian
}

TEST_F(ObjectTest, ReflectedBytesAreStoredByTypeAndListedInArrivalOrder) {
  // Lights is set by the script first, so it is the one dirty attribute. The two-byte bool below
  // must leave this value in place.
  object->set_value("Lights", Flag(true));
  const float speed = 12.5f;
  std::unique_ptr<RTI::AttributeHandleValuePairSet> set(RTI::AttributeSetFactory::create(5));
  // Lights is rejected for its size and reported, but it is still listed in changed(). Handle 99
  // matches nothing and is skipped without a word. Name keeps its bytes exactly as sent, NUL
  // included. Note is listed but stores nothing.
  set->add(3, "\x00\x01", 2);                             // Lights: a bool of two bytes
  set->add(99, "zz", 2);                                  // no such attribute
  set->add(1, "\0", 1);                                   // Name: an empty text as sent
  set->add(2, reinterpret_cast<const char*>(&speed), 4);  // Speed
  set->add(4, "\x07", 1);                                 // Horn: any non-zero byte is true
  set->add(5, "abc", 3);                                  // Note: unknown type, stored nowhere
  testing::internal::CaptureStdout();
  object->set_reflect_value(*set);
  // Only the bad bool is reported; the unknown handle and the unknown type are silent.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Object::set_reflect_value... expected bool type value: car1.Lights\n");
  std::vector<std::string> changed;
  // Each changed() entry's first member points to the attribute definition. The order follows the
  // arrival order of the set, not the order of the class.
  for (const auto& c : object->changed()) changed.push_back(c.first->name);
  EXPECT_EQ(changed, (std::vector<std::string>{"Lights", "Name", "Speed", "Horn", "Note"}));
  EXPECT_TRUE(object->value("Lights").flag);  // kept
  EXPECT_EQ(object->value("Name").text, std::string(1, '\0'));
  EXPECT_FLOAT_EQ(object->value("Speed").number, 12.5f);
  EXPECT_TRUE(object->value("Horn").flag);
  EXPECT_EQ(object->value("Note").text, "");
  // Reflections never make anything dirty beyond what the script set.
  EXPECT_EQ(object->dirty_count(), 1u);

  // Three bytes cannot be a float. It is reported, Speed keeps 12.5, and changed() now holds only
  // this reflection's one entry, not the five from before.
  std::unique_ptr<RTI::AttributeHandleValuePairSet> shortFloat(RTI::AttributeSetFactory::create(1));
  shortFloat->add(2, "abc", 3);
  testing::internal::CaptureStdout();
  object->set_reflect_value(*shortFloat);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Object::set_reflect_value... expected float type value: car1.Speed\n");
  EXPECT_FLOAT_EQ(object->value("Speed").number, 12.5f);
  EXPECT_EQ(object->changed().size(), 1u);
}

TEST_F(ObjectTest, UnhandledAttributesShareSlotZero) {
  // Local and Other have no handle: slot 0 belongs to the last of them.
  std::unique_ptr<RTI::AttributeHandleValuePairSet> set(RTI::AttributeSetFactory::create(1));
  // Handle 0 resolves to Other, the later of the two unhandled attributes added. Local is neither
  // updated nor listed.
  set->add(0, "zero", 4);
  object->set_reflect_value(*set);
  EXPECT_EQ(object->value("Other").text, "zero");
  ASSERT_EQ(object->changed().size(), 1u);
  EXPECT_EQ(object->changed()[0].first->name, "Other");
}
