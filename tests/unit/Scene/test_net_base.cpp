// The observer template and the second federate layer's error classes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Net/Errors.h"
#include "SceneTestUtil.h"
#include "base/Observer.h"

namespace {

// The observer interface Subject holds; Hear is the one call Subject makes on it.
class Listener : public Base::Observer {
 public:
  virtual void Hear() = 0;
};

class Counter : public Listener {
 public:
  void Hear() override { ++heard; }
  int heard = 0;
};

// Tell uses the single observer_ pointer that HasObserver keeps, and does nothing while it is
// null.
class Subject : public Base::HasObserver<Listener> {
 public:
  void Tell() {
    if (observer_) observer_->Hear();
  }
};

TEST(NetBase, MessageIsClassNameColonDetail) {
  EXPECT_STREQ(Net::NetFederateErrorFindObject("car1").what(), "NetFederateErrorFindObject: car1");
  EXPECT_STREQ(Net::NetClassAlreadyCreated("").what(), "NetClassAlreadyCreated: ");
  try {
    throw Net::NetFederateErrorCreate("no gateway");
  } catch (const Base::Exception& e) {
    EXPECT_STREQ(e.what(), "NetFederateErrorCreate: no gateway");
  }
}

// set_observer replaces rather than adds, and null silences the subject. The subject does not own
// the observer: second stays usable after the subject is destroyed.
TEST(NetBase, OnlyTheLastObserverIsToldAndSurvivesItsSubject) {
  Counter first, second;
  auto subject = std::make_unique<Subject>();
  subject->set_observer(&first);
  subject->set_observer(&second);
  subject->Tell();
  EXPECT_EQ(first.heard, 0);
  EXPECT_EQ(second.heard, 1);
  subject->set_observer(nullptr);
  subject->Tell();
  subject.reset();
  second.Hear();
  EXPECT_EQ(second.heard, 2);
}

// EndWithNetError prints the error's what() text and exits with status 1 through normal exit, so
// atexit handlers still run and print after the message.
TEST(NetBase, EndingPrintsTheMessageAndRunsExitHandlers) {
  const testsupport::ChildResult r = testsupport::RunInChild([] {
    std::atexit([] { std::fputs("exit handler ran\n", stdout); });
    Base::EndWithNetError(Net::NetFederateErrorFindAttribute("speed"));
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "NetFederateErrorFindAttribute: speed\nexit handler ran\n");
}

}  // namespace
