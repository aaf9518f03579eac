// Work in a copy of the process: what it hands back, and how each way of going wrong there
// (failing, crashing, hanging, printing without end, taking memory without end) ends the copy
// and only the copy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/ChildWork.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

Platform::ChildLimits TestLimits() {
  Platform::ChildLimits limits;
  limits.seconds = 2.0;
  limits.memoryBytes = 256u << 20;
  limits.outputBytes = 64u << 10;
  limits.shownOutputBytes = 0;
  return limits;
}

}  // namespace

TEST(ChildWork, EachEndOfTheWorkIsTold) {
  struct Row {
    const char* name;
    std::function<bool(std::string&)> work;
    Platform::ChildEnd end;
    std::string bytes;
  };
  const std::string big(3u << 20, 'x');  // more than a pipe holds at once
  const std::vector<Row> rows = {
      {"done", [](std::string& b) { return b = "model", true; }, Platform::ChildEnd::Done, "model"},
      {"large", [&](std::string& b) { return b = big, true; }, Platform::ChildEnd::Done, big},
      {"refused", [](std::string& b) { return b = "ignored", false; }, Platform::ChildEnd::Refused, ""},
      {"throws", [](std::string&) -> bool { throw 1; }, Platform::ChildEnd::Refused, ""},
      {"crashes", [](std::string&) { return std::raise(SIGSEGV), true; }, Platform::ChildEnd::Crashed, ""},
      {"aborts", [](std::string&) -> bool { std::abort(); }, Platform::ChildEnd::Crashed, ""},
      {"exits", [](std::string&) -> bool { std::exit(0); }, Platform::ChildEnd::Crashed, ""},
      {"hangs",
       [](std::string&) {
         for (;;) {
         }
         return true;
       },
       Platform::ChildEnd::TimedOut, ""},
      {"floods",
       [](std::string&) {
         for (;;) std::fputs("InputIterator::checkStream() : _in->rdstate() 6, 4\n", stderr);
         return true;
       },
       Platform::ChildEnd::TooMuchOutput, ""},
      {"grows",
       [](std::string& b) {
         std::vector<std::string> hoard;
         for (;;) hoard.emplace_back(16u << 20, 'y');
         return b = "never", true;
       },
       Platform::ChildEnd::Refused, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto start = std::chrono::steady_clock::now();
    const Platform::ChildResult r = Platform::RunInChild(row.work, TestLimits());
    // Out of memory the work's allocation fails, or (under the sanitizers) their allocator
    // ends the copy; that allocator fills memory slowly enough that on a busy machine the
    // time limit may come first.
    if (row.end == Platform::ChildEnd::Refused && std::string(row.name) == "grows")
      EXPECT_TRUE(r.end == Platform::ChildEnd::Refused || r.end == Platform::ChildEnd::Crashed ||
                  (kSanitized && r.end == Platform::ChildEnd::TimedOut))
          << Platform::DescribeChildEnd(r, TestLimits());
    else
      EXPECT_EQ(r.end, row.end) << Platform::DescribeChildEnd(r, TestLimits());
    EXPECT_EQ(r.bytes, row.bytes);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

TEST(ChildWork, TheEndIsSaidInAFewWords) {
  Platform::ChildResult crashed;
  crashed.end = Platform::ChildEnd::Crashed;
  crashed.signal = 11;
  EXPECT_EQ(Platform::DescribeChildEnd(crashed, TestLimits()), "crashed (signal 11)");
  Platform::ChildResult slow;
  slow.end = Platform::ChildEnd::TimedOut;
  EXPECT_EQ(Platform::DescribeChildEnd(slow, TestLimits()), "took longer than 2 s");
  Platform::ChildResult loud;
  loud.end = Platform::ChildEnd::TooMuchOutput;
  EXPECT_EQ(Platform::DescribeChildEnd(loud, TestLimits()), "printed more than 64 KiB of messages");
}

TEST(ChildWork, AResidentCopyServesEveryRequestAndOutlivesItsCopies) {
  // The work takes its orders from the request; "server" ends the resident copy itself.
  Platform::ChildServer server(
      [](const std::string& request, std::string& bytes) {
        if (request == "crash") std::raise(SIGSEGV);
        if (request == "server") kill(getppid(), SIGKILL);
        bytes = "read " + request;
        return request != "refuse";
      },
      TestLimits());
  struct Row {
    const char* request;
    Platform::ChildEnd end;
    const char* bytes;
  } rows[] = {
      {"a.osg", Platform::ChildEnd::Done, "read a.osg"},
      {"crash", Platform::ChildEnd::Crashed, ""},
      {"b.osg", Platform::ChildEnd::Done, "read b.osg"},
      {"refuse", Platform::ChildEnd::Refused, ""},
      // Its resident copy gone, the server makes another and asks once more; gone again, the
      // request counts as crashed, and the next request gets a third resident copy.
      {"server", Platform::ChildEnd::Crashed, ""},
      {"c.osg", Platform::ChildEnd::Done, "read c.osg"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.request);
    const Platform::ChildResult r = server.Call(row.request);
    EXPECT_EQ(r.end, row.end);
    EXPECT_EQ(r.bytes, row.bytes);
  }
}
