// The scene groups' script functions over a real scene manager and a real Lua state: the
// fixture makes the manager's scene, then the state, and takes them down the other way.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Capture.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/SceneClass.h"
#include "ScriptState.h"
#include "lua/ManagerClass.h"

class SceneScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FindNamedNodeVisitor::ClearCache();
    testsupport::CaptureStdout([&] { ManagerClass::scene = new SceneClass(nullptr); });
    lua = std::make_unique<testsupport::ScriptState>();
  }
  void TearDown() override {
    lua.reset();
    testsupport::CaptureStdout([&] {
      delete ManagerClass::scene;
      ManagerClass::scene = nullptr;
    });
    FindNamedNodeVisitor::ClearCache();
  }
  std::string Run(const std::string& code) { return lua->Run(code); }

  std::unique_ptr<testsupport::ScriptState> lua;
};
