#include <gtest/gtest.h>

#include <cstdlib>

#include "Child.h"
#include "Net/Base/Exception.h"
#include "base/ErrorClass.h"

using testsupport::ChildResult;
using testsupport::RunInChild;

TEST(ErrorClass, ReportAndExitCode) {
  ChildResult r = RunInChild([] {
    std::atexit([] { std::cout << "exit handlers ran" << std::endl; });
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
  EXPECT_STREQ(Net::NetFederateErrorFindObject("car1").what(), "NetFederateErrorFindObject: car1");
  EXPECT_STREQ(Net::NetClassAlreadyCreated("").what(), "NetClassAlreadyCreated: ");
  ChildResult r = RunInChild([] {
    std::atexit([] { std::cout << "exit handlers ran" << std::endl; });
    Base::EndWithNetError(Net::NetFederateErrorCreate("no gateway"));
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "NetFederateErrorCreate: no gateway\nexit handlers ran\n");
}
