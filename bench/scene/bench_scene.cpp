// Hot paths of the scene, each against the plainest code doing the same work, with the ratios
// printed at the end of the one run:
// - 1,000 named transforms moved with RSetPosition from Lua once per frame, against a C++ loop
//   that applies the same translations to the same nodes, found by name in a hash map or held
//   as pointers;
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

#include "RatioReporter.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/SceneClass.h"
#include "lua/ManagerClass.h"
#include "lua/ScriptApi.h"

namespace {

constexpr int kMoved = 1000;
constexpr int kModels = 100, kPartsPerModel = 100;  // 10,000 named transforms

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
    luaL_dostring(L,
                  "names = {} for i = 1, 1000 do names[i] = 'Obj' .. (i - 1) end\n"
                  "function frame() for i = 1, 1000 do RSetPosition(names[i], 0.001, 0, 0) end end\n");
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
  benchmark::Initialize(&argc, argv);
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
  auto ratio = [&](const char* a, const char* b) {
    auto ia = reporter.times.find(a), ib = reporter.times.find(b);
    if (ia == reporter.times.end() || ib == reporter.times.end() || ib->second <= 0) return;
    std::printf("ratio %s / %s = %.2f\n", a, b, ia->second / ib->second);
  };
  ratio("BM_LuaMoveFrame", "BM_CppMoveFrame");
  ratio("BM_LuaMoveFrame", "BM_CppMapMoveFrame");
  ratio("BM_SearchUncached", "BM_SearchCached");
  std::fflush(stdout);
  // The scene's teardown prints its reset; leave it out as well.
  std::fclose(stdout);
  delete gMove;
  delete gSearch;
  return 0;
}
