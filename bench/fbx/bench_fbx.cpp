// Loading FBX models through the scene graph's reader plugin (the file's records, Assimp's import
// of meshes, materials and skins, the conversion into a scene graph) against Assimp alone
// importing the same file as it reads FBX by default (nodes and takes included), with its own
// steps for what the plugin asks of the meshes: a 100,000-triangle grid (made with python3 and the
// assimp command line) and the largest public files of the shared fixtures and of Assimp's test
// models. Assimp leaves a picture embedded in the file compressed, as the file holds it, where
// the plugin must decode it to show the model: on Assimp's side each such picture is decoded by
// the plugin's own code for a material's texture, so that both sides do the same work for it.
// For each file it prints the ratio of the median CPU times of repeated loads (target at most
// 1.0), for a file with embedded pictures also the ratio against Assimp's import alone (no
// target), and what one load adds to the peak memory of a child process of its own (target: the
// plugin's at most Assimp's + 20 MiB) and the CPU time it takes there, fresh pages included (no
// target: a machine where a page fault costs tens of microseconds shows them most).
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "fbx/FbxImportFlags.h"
#include "fbx/FbxMaterialBuilder.h"

namespace {

constexpr int kTriangles = 100000;
constexpr double kMiB = 1024.0 * 1024.0;
const std::string gGrid = "bench_grid.fbx";
const char* const kFiles[] = {
    DRAVIK_SOURCE_DIR "/../shared/fixtures/fbx/maya_kenney_character_7700_binary.fbx",
    DRAVIK_SOURCE_DIR "/../shared/fixtures/fbx/maya_human_ik_7400_binary.fbx",
    DRAVIK_SOURCE_DIR "/../shared/fixtures/fbx/blender_279_sausage_7400_binary.fbx",
    "/usr/share/assimp/models/FBX/embedded_ascii/box_embedded_texture_fragmented.fbx",
    "/usr/share/assimp/models/FBX/animation_with_skeleton.fbx",
};

bool PluginRead(const std::string& file) { return osgDB::readRefNodeFile(file).valid(); }

// The pictures Assimp's import holds decoded as the plugin decodes a material's texture: the
// number decoded, -1 when one did not decode.
int DecodePictures(const aiScene& scene, const std::string& file) {
  const FbxMaterialBuilder builder(scene, {}, nullptr, file);
  for (unsigned i = 0; i < scene.mNumTextures; ++i)
    if (!builder.Decode(*scene.mTextures[i], scene.mTextures[i]->mFilename.C_Str())) return -1;
  return static_cast<int>(scene.mNumTextures);
}

// Assimp's own FBX import: what the plugin once left to it, takes included, its own steps giving
// the meshes the plugin builds (normals where missing, identical vertices joined), and its
// compressed pictures decoded unless told not to. The number of pictures decoded, -1 when the
// import or a picture failed.
int AssimpRead(const std::string& file, bool pictures = true) {
  Assimp::Importer importer;
  fbx::ConfigureImporter(importer);
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_ANIMATIONS, true);
  const aiScene* scene = importer.ReadFile(file, fbx::kAssimpAloneFlags);
  if (!scene) return -1;
  return pictures ? DecodePictures(*scene, file) : 0;
}

void BM_Plugin(benchmark::State& state, std::string file) {
  for (auto _ : state)
    if (!PluginRead(file)) {
      state.SkipWithError("the plugin did not read the model");
      return;
    }
}

void BM_Assimp(benchmark::State& state, std::string file, bool pictures) {
  for (auto _ : state)
    if (AssimpRead(file, pictures) < 0) {
      state.SkipWithError("Assimp did not read the model or one of its pictures");
      return;
    }
}

// What one load costs in a child process that has read no model yet: the peak resident memory it
// adds (MiB) and its CPU time (ms), fresh pages included, as a player loading the model once pays
// them. Both negative when the load failed.
struct FirstLoad {
  double peak = -1, cpu = -1;
};

double CpuMs(const rusage& u) {
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

FirstLoad Fresh(const std::function<bool()>& load) {
  int pipe[2];
  FirstLoad first;
  if (::pipe(pipe) != 0) return first;
  const pid_t child = fork();
  if (child == 0) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const bool ok = load();
    getrusage(RUSAGE_SELF, &after);
    if (ok) first = {(after.ru_maxrss - before.ru_maxrss) * 1024.0 / kMiB, CpuMs(after) - CpuMs(before)};
    if (write(pipe[1], &first, sizeof(first)) != sizeof(first)) _exit(1);
    _exit(0);
  }
  close(pipe[1]);
  if (read(pipe[0], &first, sizeof(first)) != sizeof(first)) first = FirstLoad();
  close(pipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return first;
}

std::string Label(const std::string& file) { return std::filesystem::path(file).filename().string(); }

// The median CPU time of a run's repetitions, by its name without what google-benchmark appends
// ("/min_time:1.000_median"): the machine is shared, and CPU time is what others take least.
double TimeOf(const RatioReporter& reporter, const std::string& name) {
  for (const auto& [key, time] : reporter.cpuTimes)
    if (key.rfind(name + "/", 0) == 0 && key.size() > 7 && key.compare(key.size() - 7, 7, "_median") == 0) return time;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // On a shared machine the load changes while one benchmark's repetitions run: unless told
  // otherwise, the repetitions of all of them run interleaved, so that each pair sees the same load.
  std::vector<char*> args(argv, argv + argc);
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  bool told = false;
  for (int i = 1; i < argc; ++i) told |= std::string(argv[i]).find("--benchmark_enable_random_interleaving") == 0;
  if (!told) args.insert(args.begin() + 1, interleaving);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  std::vector<std::string> files;
  const std::string make = "PYTHONPATH=" DRAVIK_SOURCE_DIR
                           "/tests/e2e python3 -c \"import fbxfixtures; "
                           "fbxfixtures.make_grid('.', " +
                           std::to_string(kTriangles) + ", '" + gGrid + "')\"";
  if (std::system("which assimp > /dev/null 2>&1") == 0 && std::system(make.c_str()) == 0)
    files.push_back(gGrid);
  else
    std::printf("bench_fbx: the assimp command line (assimp-utils) or python3 is missing: no grid\n");
  for (const char* f : kFiles)
    if (std::filesystem::exists(f)) files.push_back(f);
  // The plugin folder of the build; the plugin is loaded before anything is measured. Each peak is
  // measured first, in a child of a process that has read no model yet.
  osgDB::Registry* registry = osgDB::Registry::instance();
  registry->getLibraryFilePathList().push_front(DRAVIK_PLUGIN_PARENT);
  registry->loadLibrary(registry->createLibraryNameForExtension("fbx"));
  std::vector<std::pair<FirstLoad, FirstLoad>> firsts;
  for (const std::string& f : files)
    firsts.emplace_back(Fresh([&f] { return PluginRead(f); }), Fresh([&f] { return AssimpRead(f) >= 0; }));
  // The files with embedded pictures, and how many: these are also timed against Assimp's import
  // alone.
  std::vector<int> pictures;
  for (const std::string& f : files) pictures.push_back(AssimpRead(f));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& f = files[i];
    if (!PluginRead(f)) std::printf("bench_fbx: the plugin did not read %s\n", f.c_str());
    benchmark::RegisterBenchmark(("BM_Plugin/" + Label(f)).c_str(), BM_Plugin, f)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5)
        ->Repetitions(5);
    benchmark::RegisterBenchmark(("BM_Assimp/" + Label(f)).c_str(), BM_Assimp, f, true)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5)
        ->Repetitions(5);
    if (pictures[i] > 0)
      benchmark::RegisterBenchmark(("BM_AssimpImportOnly/" + Label(f)).c_str(), BM_Assimp, f, false)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.5)
          ->Repetitions(5);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& f = files[i];
    const std::string label = Label(f);
    const double a = TimeOf(reporter, "BM_Plugin/" + label), b = TimeOf(reporter, "BM_Assimp/" + label);
    const auto& [pa, pb] = firsts[i];
    if (b <= 0) continue;
    std::printf("%s: ratio BM_Plugin / BM_Assimp = %.2f (target at most 1.0)", label.c_str(), a / b);
    const double c = TimeOf(reporter, "BM_AssimpImportOnly/" + label);
    if (pictures[i] > 0 && c > 0)
      std::printf(
          ", Assimp decoding %d embedded picture%s in %.2f of its time; against its import alone "
          "(pictures left compressed) %.2f (no target)",
          pictures[i], pictures[i] == 1 ? "" : "s", (b - c) / b, a / c);
    std::printf(
        "; peak memory added: plugin %.1f MiB, Assimp %.1f MiB, difference %+.1f MiB (target at most +20); first "
        "load in a fresh process: plugin %.1f ms, Assimp %.1f ms (no target)\n",
        pa.peak, pb.peak, pa.peak - pb.peak, pa.cpu, pb.cpu);
  }
  std::remove(gGrid.c_str());
  return 0;
}
