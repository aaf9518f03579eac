// FBX 6.1 files against their FBX 7 twins: each read through the scene graph's reader plugin,
// which lays a 6.x file out as FBX 7 before reading it. The twins: the public files of
// ../shared/fixtures/fbx (the same scene saved by the same program; Blender's rig is no exact
// twin: its 6.1 file has one take and eight cameras more), and a 100,000-triangle grid written as
// FBX 6.1 binary by the tests' writer and as FBX 7 by Assimp's exporter (python3 and the assimp
// command line make them).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <osgDB/FileNameUtils>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <string>
#include <vector>

#include "RatioReporter.h"

namespace {

const std::string kFixtures = DRAVIK_SOURCE_DIR "/../shared/fixtures/fbx/";

constexpr int kTriangles = 100000;
// The machine is shared: each figure is the median of several runs.
constexpr int kRepetitions = 5;

double Median(const std::map<std::string, double>& times, const std::string& name) {
  for (const auto& [key, time] : times)
    if (key.rfind(name + "/", 0) == 0 && key.size() > 7 && key.compare(key.size() - 7, 7, "_median") == 0) return time;
  return 0;
}

struct Twins {
  std::string six, seven;
};

void Read(benchmark::State& state, const std::string& file) {
  for (auto _ : state) {
    osg::ref_ptr<osg::Node> node = osgDB::readRefNodeFile(file);
    if (!node) {
      state.SkipWithError("the plugin did not read the model");
      return;
    }
    benchmark::DoNotOptimize(node.get());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  osgDB::Registry::instance()->getLibraryFilePathList().push_front(DRAVIK_PLUGIN_PARENT);
  std::vector<Twins> twins;
  for (const char* pair :
       {"maya_cube_6100_binary.fbx maya_cube_7500_binary.fbx", "maya_cube_6100_ascii.fbx maya_cube_7500_ascii.fbx",
        "blender_279_sausage_6100_ascii.fbx blender_279_sausage_7400_binary.fbx"}) {
    const std::string p(pair);
    twins.push_back({kFixtures + p.substr(0, p.find(' ')), kFixtures + p.substr(p.find(' ') + 1)});
  }
  const std::string make = "PYTHONPATH=" DRAVIK_SOURCE_DIR
                           "/tests/e2e python3 -c \"import fbx6fixtures, fbxfixtures; "
                           "fbx6fixtures.make_grid('.', " +
                           std::to_string(kTriangles) + ", 'grid61.fbx'); fbxfixtures.make_grid('.', " +
                           std::to_string(kTriangles) + ", 'grid7.fbx')\"";
  if (std::system("which assimp > /dev/null 2>&1") == 0 && std::system(make.c_str()) == 0)
    twins.push_back({"grid61.fbx", "grid7.fbx"});
  else
    std::printf("bench_fbx_six: the assimp command line (assimp-utils) or python3 is missing; no grid\n");
  for (const Twins& t : twins)
    for (const std::string& file : {t.six, t.seven})
      benchmark::RegisterBenchmark(osgDB::getSimpleFileName(file).c_str(),
                                   [file](benchmark::State& s) { Read(s, file); })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.5)
          ->Repetitions(kRepetitions)
          ->ReportAggregatesOnly(true);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const Twins& t : twins) {
    const std::string six = osgDB::getSimpleFileName(t.six), seven = osgDB::getSimpleFileName(t.seven);
    const double a = Median(reporter.times, six), b = Median(reporter.times, seven);
    if (b > 0) std::printf("ratio %s / %s = %.2f (medians; target at most 1.0)\n", six.c_str(), seven.c_str(), a / b);
  }
  std::remove("grid61.fbx");
  std::remove("grid7.fbx");
  std::remove("tex.png");
  return 0;
}
