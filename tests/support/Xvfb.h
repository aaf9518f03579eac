// A private X server for a test program that needs a window: started before the first test
// when no display is set, stopped after the last. It picks a free display number itself
// (-displayfd), so test programs running side by side never race for one.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <utility>

namespace testsupport {

class PrivateXvfb : public ::testing::Environment {
 public:
  explicit PrivateXvfb(std::string screen = "1280x1024x24") : screen_(std::move(screen)) {}
  void SetUp() override;
  void TearDown() override;

 private:
  std::string screen_;
  pid_t pid_ = -1;
};

// Registers a PrivateXvfb for the whole test program; for a namespace-scope constant.
bool UsePrivateXvfb(const std::string& screen = "1280x1024x24");

}  // namespace testsupport
