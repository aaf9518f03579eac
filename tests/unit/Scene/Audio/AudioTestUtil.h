// A real OpenAL context on the null backend, ALUT set up as the audio output does, and a fresh
// folder for sound files.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "Scene/Audio/SoundRecords.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "SoundFiles.h"
#include "TempFolder.h"

// Each test gets an OpenAL device and context on the null driver, ALUT started without a context
// of its own, and a temporary folder named after the test. SetUp builds these in order and
// TearDown undoes them in reverse.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable has to be set before the device opens; it makes OpenAL Soft choose its null
    // backend, so no sound hardware is needed.
    setenv("ALSOFT_DRIVERS", "null", 1);
    device_ = alcOpenDevice(nullptr);
    ASSERT_NE(device_, nullptr);
    context_ = alcCreateContext(device_, nullptr);
    ASSERT_NE(context_, nullptr);
    alcMakeContextCurrent(context_);
    alutInitWithoutContext(nullptr, nullptr);
    temp_.emplace(std::string("audio-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    dir_ = temp_->path();
    // Both the name cache and the released-source queue are reached through static calls, so they
    // would carry over from one test into the next if not cleared.
    FindNamedNodeVisitor::ClearCache();
    ReleasedSourceQueue::Names().clear();
  }
  void TearDown() override {
    FindNamedNodeVisitor::ClearCache();
    alutExit();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
    temp_.reset();
  }
  // Joins name onto this test's folder.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  std::optional<testsupport::TempFolder> temp_;
  std::filesystem::path dir_;
};
