// The two hot paths of the application core, each against the plainest thing doing the same
// work: (a) a script API call against a bare Lua-to-C call of an empty function; (b) one pass
// of the frame loop (empty scene, the three timers defined) against a bare viewer frame.
// Run under a display (the frame benchmark opens two windows); prints one ratio per pair.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <osgViewer/Viewer>

#include "RatioReporter.h"
#include "Scene/SceneClass.h"
#include "base/ConfigureClass.h"
#include "host/Interpritator.h"
#include "lua/ManagerClass.h"
#include "lua/ScriptApi.h"

namespace {

int EmptyFunction(lua_State*) { return 0; }

constexpr int kCallsPerChunk = 1000;

void RunCalls(benchmark::State& state, const char* call) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  RegisterLuaFunctions(L);
  lua_register(L, "EmptyFunction", EmptyFunction);
  const std::string chunk = "for i = 1, " + std::to_string(kCallsPerChunk) + " do " + call + " end";
  luaL_loadstring(L, chunk.c_str());
  const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    lua_pcall(L, 0, 0, 0);
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerChunk);
  lua_close(L);
}

void BM_BareLuaCall(benchmark::State& state) { RunCalls(state, "EmptyFunction('a', 1, 2, 3)"); }
void BM_ScriptApiCall(benchmark::State& state) { RunCalls(state, "SetCharacterPosition('a', 1, 2, 3)"); }

const char* const kFolder = "bench-sim";
const char* const kConfig = "#windowed 1 #window.left 0 #window.top 0 #window.width 320 #window.height 240\n";

void BM_BareViewerFrame(benchmark::State& state) {
  osgViewer::Viewer viewer;
  viewer.setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
  viewer.setUpViewInWindow(0, 0, 320, 240);
  viewer.setSceneData(new osg::Group);
  viewer.realize();
  // The player's window waits for the vertical blank; so does this one.
  osgViewer::ViewerBase::Windows windows;
  viewer.getWindows(windows);
  for (osgViewer::GraphicsWindow* w : windows) w->setSyncToVBlank(true);
  for (auto _ : state) viewer.frame();
}

void BM_FrameLoopPass(benchmark::State& state) {
  for (auto _ : state) ManagerClass::Frame();
}

}  // namespace

BENCHMARK(BM_BareLuaCall);
BENCHMARK(BM_ScriptApiCall);
BENCHMARK(BM_BareViewerFrame)->MinTime(1.0);
BENCHMARK(BM_FrameLoopPass)->MinTime(1.0);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  fs::create_directories(kFolder);
  std::ofstream(std::string(kFolder) + "/configure.cfg") << kConfig;
  // The scene's system models; without the cursor the hands end the player.
  fs::create_directories(std::string(kFolder) + "/ppu");
  std::ofstream(std::string(kFolder) + "/ppu/dummy.osg")
      << "MatrixTransform { name \"Placeholder\" Matrix { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } num_children 0 }\n";
  std::ofstream(std::string(kFolder) + "/Cursor.osg")
      << "MatrixTransform { name \"CursorModel\" Matrix { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } num_children 1\n"
         "  MatrixTransform { name \"Sphere01\" Matrix { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } num_children 0 } }\n";
  std::ofstream(std::string(kFolder) + "/start.lua")
      << "UserData = {} n = 0 function LocalInits() end function LocalTimers() n = n + 1 end "
         "function MainTimer() end function STDLib_Timer() end\n";
  if (chdir(kFolder) != 0) return 1;
  std::cout.setstate(std::ios::failbit);  // the player's own messages are not the point here
  ManagerClass::configure = new ConfigureClass();
  ManagerClass::Init();
  std::cout.clear();

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* ours, const char* plain) {
    std::cout << ours << " / " << plain << " = " << reporter.times[ours] / reporter.times[plain] << std::endl;
  };
  ratio("BM_ScriptApiCall", "BM_BareLuaCall");
  ratio("BM_FrameLoopPass", "BM_BareViewerFrame");
  return 0;
}
