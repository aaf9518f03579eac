// Hot paths of the scene, each against the plainest code doing the same work, with the ratios
// printed at the end of the one run:
// - 1,000 named transforms moved with RSetPosition from Lua once per frame, against a C++ loop
//   that applies the same translations to the same nodes, found by name in a hash map or held
//   as pointers; split into Lua's share (the same calls to a function that does nothing) and
//   the scene's (the same calls made from C++);
// - a cached name search against an uncached one in a scene of 10,000 named transforms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <lua.hpp>
#include <map>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "RatioReporter.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Graphic/GraphicSceneClass.h"
#include "Scene/SceneClass.h"
#include "lua/ManagerClass.h"
#include "lua/ScriptApi.h"

namespace {

constexpr int kMoved = 1000;
constexpr int kModels = 100, kPartsPerModel = 100;  // 10,000 named transforms

// Reads a name and three numbers the way RSetPosition's binding does and answers 333.
int BareCall(lua_State* L) {
  size_t len = 0;
  benchmark::DoNotOptimize(lua_tolstring(L, 1, &len));
  for (int i = 2; i <= 4; ++i) benchmark::DoNotOptimize(lua_tonumberx(L, i, nullptr));
  lua_pushnumber(L, 333.0);
  return 1;
}

struct MoveScene {
  MoveScene() {
    ManagerClass::scene = new SceneClass(nullptr);
    for (int i = 0; i < kMoved; ++i) {
      osg::ref_ptr<osg::MatrixTransform> mt = new osg::MatrixTransform;
      mt->setName("Obj" + std::to_string(i));
      ManagerClass::scene->GetRootGroup()->addChild(mt.get());
      nodes.push_back(mt.get());
      byName[mt->getName()] = mt.get();
      names.push_back(mt->getName());
    }
    L = luaL_newstate();
    luaL_openlibs(L);
    RegisterLuaFunctions(L);
    lua_register(L, "BareCall", BareCall);
    // The list of names is a local of the frame, as the C++ loops hold theirs: fetching the
    // global table on every call would be loop overhead, not the call. The function itself is
    // looked up as scripts call it, by its global name.
    luaL_dostring(
        L,
        "names = {} for i = 1, 1000 do names[i] = 'Obj' .. (i - 1) end\n"
        "function frame() local names = names for i = 1, 1000 do RSetPosition(names[i], 0.001, 0, 0) end end\n"
        "function bareFrame() local names = names for i = 1, 1000 do BareCall(names[i], 0.001, 0, 0) end end\n"
        // the first frame searches the scene for every name; only cached calls are timed
        "frame()\n");
  }
  ~MoveScene() {
    lua_close(L);
    delete ManagerClass::scene;
    ManagerClass::scene = nullptr;
  }
  lua_State* L;
  std::vector<osg::MatrixTransform*> nodes;
  std::unordered_map<std::string, osg::MatrixTransform*> byName;
  std::vector<std::string> names;
};

MoveScene* gMove = nullptr;

// The matrix update RSetPosition makes: a translation on the right.
void MoveBy(osg::MatrixTransform* mt, double x, double y, double z) {
  osg::Matrixd m = mt->getMatrix();
  m.postMultTranslate(osg::Vec3d(x, y, z));
  mt->setMatrix(m);
}

void BM_LuaMoveFrame(benchmark::State& state) {
  for (auto _ : state) {
    lua_getglobal(gMove->L, "frame");
    lua_call(gMove->L, 0, 0);
  }
  state.SetItemsProcessed(state.iterations() * kMoved);
}
BENCHMARK(BM_LuaMoveFrame);

void BM_CppMoveFrame(benchmark::State& state) {
  for (auto _ : state) {
    for (osg::MatrixTransform* mt : gMove->nodes) MoveBy(mt, 0.001, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMoved);
}
BENCHMARK(BM_CppMoveFrame);

// What a script's name costs at best: one hash lookup per call, then the same update.
void BM_CppMapMoveFrame(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& name : gMove->names) {
      MoveBy(gMove->byName.find(name)->second, 0.001, 0, 0);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMoved);
}
BENCHMARK(BM_CppMapMoveFrame);

// The scene's share: the same calls by name made from C++, without Lua.
void BM_SceneMoveFrame(benchmark::State& state) {
  GraphicSceneClass* g = ManagerClass::scene->Graphic();
  for (auto _ : state) {
    for (const std::string& name : gMove->names) g->RSetPosition(name, 0.001f, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMoved);
}
BENCHMARK(BM_SceneMoveFrame);

// Lua's share: the same loop calling a function that reads the same arguments and answers the
// same way, but moves nothing. No binding can be cheaper than this with this interpreter.
void BM_LuaBareCallFrame(benchmark::State& state) {
  for (auto _ : state) {
    lua_getglobal(gMove->L, "bareFrame");
    lua_call(gMove->L, 0, 0);
  }
  state.SetItemsProcessed(state.iterations() * kMoved);
}
BENCHMARK(BM_LuaBareCallFrame);

struct SearchScene {
  SearchScene() {
    root = new osg::Group;
    for (int m = 0; m < kModels; ++m) {
      osg::ref_ptr<osg::MatrixTransform> model = new osg::MatrixTransform;
      model->setName("Model" + std::to_string(m));
      for (int p = 0; p < kPartsPerModel; ++p) {
        osg::ref_ptr<osg::MatrixTransform> part = new osg::MatrixTransform;
        part->setName("Part" + std::to_string(m * kPartsPerModel + p));
        model->addChild(part.get());
      }
      root->addChild(model.get());
    }
  }
  osg::ref_ptr<osg::Group> root;
};

SearchScene* gSearch = nullptr;
const std::string kSearched = "Part5050";

void BM_SearchCached(benchmark::State& state) {
  FindNamedNodeVisitor::ClearCache();
  FindNamedNodeVisitor::FindFirst(gSearch->root.get(), kSearched);
  for (auto _ : state) benchmark::DoNotOptimize(FindNamedNodeVisitor::FindFirst(gSearch->root.get(), kSearched));
}
BENCHMARK(BM_SearchCached);

void BM_SearchUncached(benchmark::State& state) {
  for (auto _ : state) {
    FindNamedNodeVisitor v(kSearched, true);
    gSearch->root->accept(v);
    benchmark::DoNotOptimize(v.Found().data());
  }
}
BENCHMARK(BM_SearchUncached);

}  // namespace

int main(int argc, char** argv) {
  // On a shared machine one run of each is mostly noise: unless told otherwise, each benchmark
  // runs several times, interleaved with the others, and the ratios are of the medians.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=7";
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  char minTime[] = "--benchmark_min_time=0.2";
  bool told = false;
  for (int i = 1; i < argc; ++i) told |= std::string(argv[i]).find("--benchmark_repetitions") == 0;
  if (!told) args.insert(args.begin() + 1, {repetitions, interleaving, aggregates, minTime});
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  {
    // The scene manager announces itself; keep its lines out of the report.
    std::cout.flush();
    const int saved = dup(1);
    FILE* devnull = std::fopen("/dev/null", "w");
    dup2(fileno(devnull), 1);
    gMove = new MoveScene;
    std::cout.flush();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::fclose(devnull);
  }
  gSearch = new SearchScene;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto time = [&](const std::string& name) {
    auto it = reporter.times.find(name + "_median");
    return it != reporter.times.end() ? it : reporter.times.find(name);
  };
  auto ratio = [&](const char* a, const char* b) {
    auto ia = time(a), ib = time(b);
    if (ia == reporter.times.end() || ib == reporter.times.end() || ib->second <= 0) return;
    std::printf("ratio %s / %s = %.2f\n", a, b, ia->second / ib->second);
  };
  ratio("BM_LuaMoveFrame", "BM_CppMoveFrame");
  ratio("BM_LuaMoveFrame", "BM_CppMapMoveFrame");
  ratio("BM_LuaBareCallFrame", "BM_CppMapMoveFrame");
  ratio("BM_SceneMoveFrame", "BM_CppMapMoveFrame");
  ratio("BM_SearchUncached", "BM_SearchCached");
  std::fflush(stdout);
  // The scene's teardown prints its reset; leave it out as well.
  std::fclose(stdout);
  delete gMove;
  delete gSearch;
  return 0;
}
