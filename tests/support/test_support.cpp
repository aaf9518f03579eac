// The shared test helpers themselves: what a child's end looks like, that a time-out ends a
// child that hangs, and that temporary folders go with their owner and only with it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "Capture.h"
#include "Child.h"
#include "Files.h"
#include "TempFolder.h"

namespace fs = std::filesystem;
using testsupport::RunInChild;

TEST(RunInChild, StatusAndOutputOfEachWayToEnd) {
  const struct {
    const char* label;
    void (*body)();
    int status;
    const char* output;
  } rows[] = {
      {"return", [] { std::cout << "returned"; }, 0, "returned"},
      {"exit",
       [] {
         std::printf("unflushed C stdio ");
         std::exit(3);
       },
       3, "unflushed C stdio "},
      {"_exit", [] { _exit(7); }, 7, ""},
      {"signal",
       [] {
         std::cout << "before" << std::flush;
         raise(SIGTERM);
       },
       128 + SIGTERM, "before"},
  };
  for (const auto& r : rows) {
    const testsupport::ChildResult c = RunInChild(r.body);
    EXPECT_EQ(c.status, r.status) << r.label;
    EXPECT_EQ(c.output, r.output) << r.label;
    EXPECT_FALSE(c.timedOut) << r.label;
  }
}

TEST(RunInChild, AHangingChildIsKilledAtTheTimeOut) {
  const testsupport::ChildResult c = RunInChild(
      [] {
        std::cout << "started" << std::endl;
        for (;;) pause();
      },
      1);
  EXPECT_TRUE(c.timedOut);
  EXPECT_EQ(c.status, 128 + SIGKILL);
  EXPECT_EQ(c.output, "started\n");
}

TEST(RunInChild, LargeOutputIsNotCutShort) {
  const testsupport::ChildResult c = RunInChild([] { std::cout << std::string(1 << 20, 'x'); });
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.output.size(), 1u << 20);
}

TEST(Capture, StreamsApartAndRestored) {
  const auto [out, err] = testsupport::CaptureOutput([] {
    std::cout << "to out";
    std::fprintf(stderr, "to err");
  });
  EXPECT_EQ(out, "to out");
  EXPECT_EQ(err, "to err");
  EXPECT_EQ(testsupport::CaptureStdout([] { std::printf("%s", "nested "); }), "nested ");
  // Nested captures: the inner one takes its own text only.
  std::string inner;
  const std::string outer = testsupport::CaptureStdout([&] {
    std::cout << "a";
    inner = testsupport::CaptureStdout([] { std::cout << "b"; });
    std::cout << "c";
  });
  EXPECT_EQ(inner, "b");
  EXPECT_EQ(outer, "ac");
}

TEST(TempFolder, RemovedWithItsOwnerAndNotByAChild) {
  fs::path kept;
  {
    const testsupport::TempFolder folder("support");
    kept = folder.path();
    EXPECT_EQ(testsupport::ReadFile(folder.Write("a/b.txt", "text")), "text");
    const fs::path forProgram = testsupport::TempFolder::ForProgram("support").path();
    // A child that ends with exit() runs the destructors of its copy of the program's objects:
    // the folders are still the parent's.
    const testsupport::ChildResult c = RunInChild([] { std::exit(0); });
    EXPECT_EQ(c.status, 0);
    EXPECT_TRUE(fs::is_directory(kept));
    EXPECT_TRUE(fs::is_directory(forProgram));
  }
  EXPECT_FALSE(fs::exists(kept));
}
