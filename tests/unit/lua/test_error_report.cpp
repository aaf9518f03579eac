/*
 * Tests the ways a failure ends the process: ErrorClass's report and exit code, the Net
 * exceptions' messages and EndWithNetError, and a table that throws five exception kinds through
 * four helpers. Each ending runs in a child process via RunInChild, so the test compares the
 * printed text and the exit status without stopping itself. The atexit line in the first tests
 * shows that ending still runs the normal exit handlers.
 */
#include <gtest/gtest.h>

#include <RTI.hh>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "Child.h"
#include "Net/Errors.h"
#include "Net/Guard.h"
#include "base/ErrorClass.h"
#include "base/Fatal.h"
#include "host/LuaBind.h"
#include "lua/ManagerClass.h"

using testsupport::ChildResult;
using testsupport::RunInChild;

TEST(ErrorClass, ReportAndExitCode) {
  ChildResult r = RunInChild([] {
    std::atexit([] { std::cout << "exit handlers ran" << std::endl; });
    // PrintReport prints the framed block and ends the process with the code it was given, 3 here.
    ErrorClass("src/lua/Interpritator", 530, "LUAinit2", "Error run start script", 3).PrintReport();
  });
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.output,
            "----------------error detected------------------------\n"
            "description: Error run start script\n"
            "function: LUAinit2\n"
            "file: src/lua/Interpritator\n"
            "line: 530\n"
            "return code: 3\n"
            "----------------error end report----------------------\n"
            "exit handlers ran\n");
}

TEST(NetException, MessageAndEnding) {
  // what() is the class name, ": " and the argument; an empty argument leaves the trailing ": ".
  EXPECT_STREQ(Net::NetFederateErrorFindObject("car1").what(), "NetFederateErrorFindObject: car1");
  EXPECT_STREQ(Net::NetClassAlreadyCreated("").what(), "NetClassAlreadyCreated: ");
  ChildResult r = RunInChild([] {
    std::atexit([] { std::cout << "exit handlers ran" << std::endl; });
    Base::EndWithNetError(Net::NetFederateErrorCreate("no gateway"));
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "NetFederateErrorCreate: no gateway\nexit handlers ran\n");
}

// Every way out of a failure, one row per thrown kind and helper: what the process prints and
// the code it ends with. ReportOnError ends on a fatal error only and passes anything else on.
namespace {

// kKinds is the count of kinds and sizes kGuarded.
enum Kind { kFatal, kNetLayer, kRti, kStd, kNonStd, kKinds };

// [[noreturn]] lets ThrowingBinding end without a return statement.
[[noreturn]] void Throw(int kind) {
  switch (kind) {
    case kFatal:
      throw ErrorClass("src/Scene/Thrower", 42, "Thrower::Run()", "it broke", 4);
    case kNetLayer:
      throw Net::NetFederateErrorCreate("no gateway");
    case kRti:
      throw RTI::RTIinternalError("link lost");
    case kStd:
      throw std::runtime_error("out of range");
    default:
      // An int, to exercise handlers for something that is not a std::exception.
      throw 7;
  }
}

// One instantiation per kind, because Guarded takes the binding as a template argument and needs a
// separate function for each.
template <int K>
int ThrowingBinding(lua_State*) {
  Throw(K);
}

const lua_CFunction kGuarded[kKinds] = {
    LuaBind::Guarded<ThrowingBinding<kFatal>>,  LuaBind::Guarded<ThrowingBinding<kNetLayer>>,
    LuaBind::Guarded<ThrowingBinding<kRti>>,    LuaBind::Guarded<ThrowingBinding<kStd>>,
    LuaBind::Guarded<ThrowingBinding<kNonStd>>,
};

enum Helper { kMain, kNet, kBinding, kReport };

void RunThrough(Helper helper, int kind) {
  switch (helper) {
    case kMain:
      EndOnError([&] { Throw(kind); }, ManagerClass::EndUnexpected);
      break;
    case kNet:
      Net::EndOnError([&] { Throw(kind); });
      break;
    case kBinding:
      // The throwing binding never uses its state, so null is enough.
      kGuarded[kind](nullptr);
      break;
    case kReport:
      try {
        ReportOnError([&] { Throw(kind); });
      } catch (...) {
        std::cout << "passed on" << std::endl;
        std::exit(9);
      }
      break;
  }
  // No case expects this line, so every helper ends the process for every kind.
  std::cout << "returned" << std::endl;
}

// Builds the text ErrorClass itself prints, so the expected outputs follow its real format.
std::string Report(const char* description, const char* function, const char* file, int line, int code) {
  return ErrorClass(file, line, function, description, code).ReportText();
}

}  // namespace

TEST(ErrorPaths, EachThrownKindThroughEachHelper) {
  const std::string fatal = Report("it broke", "Thrower::Run()", "src/Scene/Thrower", 42, 4);
  const std::string script = "src/lua/Interpritator";
  const struct {
    Helper helper;
    int kind;
    std::string output;
    int status;
  } cases[] = {
      {kMain, kFatal, fatal, 4},
      {kMain, kNetLayer, "NetFederateErrorCreate: no gateway\n", 1},
      {kMain, kRti, "Unexpected error: unknown error\n", 1},
      {kMain, kStd, "Unexpected error: out of range\n", 1},
      {kMain, kNonStd, "Unexpected error: unknown error\n", 1},
      {kNet, kFatal, fatal, 4},
      {kNet, kNetLayer, "NetFederateErrorCreate: no gateway\n", 1},
      {kNet, kRti, "RTIinternalError: link lost\n", 1},
      {kNet, kStd, "out of range\n", 1},
      {kNet, kNonStd, "unknown error in the second federate layer\n", 1},
      {kBinding, kFatal, fatal, 4},
      {kBinding, kNetLayer, "NetFederateErrorCreate: no gateway\n", 1},
      {kBinding, kRti, Report("unknown error", "script function", script.c_str(), 0, 3), 3},
      {kBinding, kStd, Report("out of range", "script function", script.c_str(), 0, 3), 3},
      {kBinding, kNonStd, Report("unknown error", "script function", script.c_str(), 0, 3), 3},
      {kReport, kFatal, fatal, 4},
      {kReport, kNetLayer, "passed on\n", 9},
      {kReport, kRti, "passed on\n", 9},
      {kReport, kStd, "passed on\n", 9},
      {kReport, kNonStd, "passed on\n", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("helper " + std::to_string(c.helper) + ", kind " + std::to_string(c.kind));
    ChildResult r = RunInChild([&] { RunThrough(c.helper, c.kind); });
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.status, c.status);
  }
}

TEST(ErrorPaths, NothingThrownReturnsTheCallsValue) {
  // With no exception, both helpers return the callable's value unchanged.
  EXPECT_EQ(ReportOnError([] { return 5; }), 5);
  EXPECT_EQ(EndOnError([] { return 6; }, ManagerClass::EndUnexpected), 6);
}

TEST(Warn, OneLineOfTheParts) {
  ChildResult r = RunInChild([] {
    // The parts are streamed together after "Warning: " and end with a newline: 2.5 prints as
    // "2.5" and 800u as "800".
    Warn("window size ", -3, " x ", 2.5, " is empty, using ", 800u, " x ", std::string("600"));
    Warn("could not open files.");
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "Warning: window size -3 x 2.5 is empty, using 800 x 600\nWarning: could not open files.\n");
}
