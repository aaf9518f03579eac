// A real OpenAL context on the null backend, ALUT set up as the audio output does, and a fresh
// folder for sound files.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Scene/Audio/SoundRecords.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "SoundFiles.h"

// Test fixture that gives each test a current OpenAL context on the null driver, ALUT initialized
// against that context, and a scratch folder of its own; TearDown undoes these steps in reverse
// order.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The null driver needs no sound hardware, and the overwrite flag 1 replaces any driver list
    // already set in the environment.
    setenv("ALSOFT_DRIVERS", "null", 1);
    device_ = alcOpenDevice(nullptr);
    ASSERT_NE(device_, nullptr);
    context_ = alcCreateContext(device_, nullptr);
    ASSERT_NE(context_, nullptr);
    alcMakeContextCurrent(context_);
    // ALUT creates no context of its own here, so the context made current above is the one it
    // uses.
    alutInitWithoutContext(nullptr, nullptr);
    // The process id and the test name keep folders apart, both across parallel test processes and
    // across tests.
    dir_ = std::filesystem::temp_directory_path() / ("dravik_audio_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    FindNamedNodeVisitor::ClearCache();
    // Both caches are static, so they are cleared on each side of a test so that nothing leaks
    // into the next one.
    ReleasedSourceQueue::Names().clear();
  }
  void TearDown() override {
    FindNamedNodeVisitor::ClearCache();
    alutExit();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
    // Setting KEEP in the environment leaves the folder in place for inspection.
    if (!getenv("KEEP")) std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  std::filesystem::path dir_;
};
