// Loading a 100,000-triangle FBX model: through the scene graph's reader plugin (Assimp's import
// and the conversion into a scene graph) against Assimp's own import of the same file with the
// same settings. Needs python3 and the assimp command line to make the model.
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <cstdio>
#include <cstdlib>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <string>

#include "RatioReporter.h"
#include "fbx/FbxImportFlags.h"

namespace {

constexpr int kTriangles = 100000;
const std::string gModel = "bench_grid.fbx";

void BM_PluginRead(benchmark::State& state) {
  for (auto _ : state) {
    osg::ref_ptr<osg::Node> node = osgDB::readRefNodeFile(gModel);
    if (!node) {
      state.SkipWithError("the plugin did not read the model");
      return;
    }
    benchmark::DoNotOptimize(node.get());
  }
}
BENCHMARK(BM_PluginRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_AssimpImport(benchmark::State& state) {
  for (auto _ : state) {
    Assimp::Importer importer;
    fbx::ConfigureImporter(importer);
    const aiScene* scene = importer.ReadFile(gModel, fbx::kImportFlags);
    if (!scene) {
      state.SkipWithError("Assimp did not read the model");
      return;
    }
    benchmark::DoNotOptimize(scene);
  }
}
BENCHMARK(BM_AssimpImport)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string make = "PYTHONPATH=" DRAVIK_SOURCE_DIR
                           "/tests/e2e python3 -c \"import fbxfixtures; "
                           "fbxfixtures.make_grid('.', " +
                           std::to_string(kTriangles) + ", '" + gModel + "')\"";
  if (std::system("which assimp > /dev/null 2>&1") != 0 || std::system(make.c_str()) != 0) {
    std::printf("bench_fbx: the assimp command line (assimp-utils) or python3 is missing; skipped\n");
    return 0;
  }
  // The plugin folder of the build; the plugin is loaded before the timing starts.
  osgDB::Registry::instance()->getLibraryFilePathList().push_front(DRAVIK_PLUGIN_PARENT);
  if (!osgDB::readRefNodeFile(gModel)) std::printf("bench_fbx: the plugin did not read the model\n");
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double a = reporter.times["BM_PluginRead"], b = reporter.times["BM_AssimpImport"];
  if (b > 0) std::printf("ratio BM_PluginRead / BM_AssimpImport = %.2f (target at most 1.5)\n", a / b);
  std::remove(gModel.c_str());
  return 0;
}
