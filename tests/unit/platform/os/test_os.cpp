/*
 * Tests the platform layer from os/Os.h on a POSIX host: decoding the CPU brand from cpuid leaves,
 * parsing the kernel release, thread affinity, environment lookups under Windows variable names,
 * case-blind content path lookup, library name candidates and the millisecond tick. EnvScope
 * records each variable before a test's first change to it and restores it when the scope ends, so
 * a test that rewrites the environment leaves later tests as it found them.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TempFolder.h"
#include "os/Os.h"

namespace fs = std::filesystem;

namespace {
// Packs up to 48 bytes of text into twelve 32-bit words and zero-fills the rest; strlen stops at
// the first NUL, so the array's own zeroing supplies the padding.
std::array<uint32_t, 12> Leaves(const char* text48) {
  std::array<uint32_t, 12> l{};
  std::memcpy(l.data(), text48, std::min<size_t>(48, std::strlen(text48)));
  return l;
}

// Sets or unsets environment values for one scope.
class EnvScope {
 public:
  // Remember runs before the change, so the value kept is the one from before this scope touched
  // the name.
  void Set(const char* name, const char* value) {
    Remember(name);
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // A name that was unset before the scope is unset again rather than set to an empty value.
  ~EnvScope() {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  // Only the first change to a name is recorded, so several Sets of one name still restore the
  // value from before the scope; getenv's text is copied because a later setenv may invalidate it.
  void Remember(const char* name) {
    for (auto& s : saved_)
      if (s.first == name) return;
    const char* v = getenv(name);
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  // Each changed name with its value from before the scope, or nullopt when it was unset then.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
}  // namespace

// The first argument is the highest extended leaf; 0x80000003 falls short of the last brand leaf
// 0x80000004 and gives an empty brand, while 0x80000004 or higher reads all three.
TEST(Platform, CpuBrandFromLeaves) {
  const char* brand = "  Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz\0\0\0\0";
  // Leading spaces are kept and the trailing NULs are dropped.
  EXPECT_EQ(Platform::CpuBrandFromLeaves(0x80000008u, Leaves(brand)), "  Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz");
  EXPECT_EQ(Platform::CpuBrandFromLeaves(0x80000003u, Leaves(brand)), "");
  // 48 bytes with no NUL still end at 48.
  const std::string full(48, 'x');
  EXPECT_EQ(Platform::CpuBrandFromLeaves(0x80000004u, Leaves(full.c_str())), full);
}

// Only the leading major.minor numbers count, so "-18-amd64" is ignored; text with no number gives
// 0.
TEST(Platform, OsRelease) {
  EXPECT_EQ(Platform::ParseOsRelease("6.1.0-18-amd64").major, 6u);
  EXPECT_EQ(Platform::ParseOsRelease("6.1.0-18-amd64").minor, 1u);
  EXPECT_EQ(Platform::ParseOsRelease("5.15").minor, 15u);
  EXPECT_EQ(Platform::ParseOsRelease("garbage").major, 0u);
  EXPECT_FALSE(Platform::IsWow64());
  EXPECT_GT(Platform::LogicalCpuCount(), 0u);
  EXPECT_GT(Platform::TotalPhysicalMemory(), 0u);
}

// On a thread of its own, so the test program's other threads keep their CPUs.
TEST(Platform, ThreadCpuSetIsTheThreadsAffinity) {
  // The main thread's set serves both as the source of the narrowed mask and as the check that
  // narrowing another thread left it alone.
  const std::vector<unsigned> all = Platform::ThreadCpuSet();
  ASSERT_FALSE(all.empty());
  std::vector<unsigned> narrowed, seen;
  std::thread([&] {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    CPU_SET(all.back(), &mask);
    // all[1] is added only when there are more than two CPUs, so it never coincides with
    // all.back().
    if (all.size() > 2) CPU_SET(all[1], &mask);
    // When the affinity can't be set, both vectors stay empty and the comparison below passes.
    if (sched_setaffinity(0, sizeof(mask), &mask) != 0) return;
    narrowed = all.size() > 2 ? std::vector<unsigned>{all[1], all.back()} : std::vector<unsigned>{all.back()};
    seen = Platform::ThreadCpuSet();
  }).join();
  EXPECT_EQ(seen, narrowed);
  EXPECT_EQ(Platform::ThreadCpuSet(), all);
}

// The lower-case names are cleared as well, because the lookup falls back to any case.
TEST(Platform, GetEnvWindowsNames) {
  EnvScope env;
  env.Set("homedrive", nullptr);
  env.Set("HOMEDRIVE", nullptr);
  env.Set("homepath", nullptr);
  env.Set("HOMEPATH", nullptr);
  env.Set("USERPROFILE", nullptr);
  env.Set("TEMP", nullptr);
  env.Set("TMP", nullptr);
  env.Set("HOME", "/home/trainee");
  env.Set("TMPDIR", nullptr);
  // With no HOMEDRIVE the drive is empty, so joining it to homepath still gives a usable path.
  EXPECT_EQ(Platform::GetEnv("homedrive").value(), "");
  EXPECT_EQ(Platform::GetEnv("homepath").value(), "/home/trainee");
  EXPECT_EQ(Platform::GetEnv("USERPROFILE").value(), "/home/trainee");
  // TEMP falls back to TMPDIR, and then to /tmp.
  EXPECT_EQ(Platform::GetEnv("TEMP").value(), "/tmp");
  env.Set("TMPDIR", "/var/tmp/x");
  EXPECT_EQ(Platform::GetEnv("TEMP").value(), "/var/tmp/x");
  env.Set("HOME", nullptr);
  EXPECT_FALSE(Platform::GetEnv("homepath").has_value());
  // Exact spelling first, then any case.
  env.Set("HOMEPATH", "/upper");
  EXPECT_EQ(Platform::GetEnv("homepath").value(), "/upper");
  env.Set("homepath", "/lower");
  EXPECT_EQ(Platform::GetEnv("homepath").value(), "/lower");
  EXPECT_FALSE(Platform::GetEnv("DRAVIK_SURELY_UNSET_NAME").has_value());
}

// Each path component is matched without regard to case, and backslashes count as separators.
TEST(Platform, ResolveContentPath) {
  const testsupport::TempFolder folder("path");
  const fs::path& root = folder.path();
  fs::create_directories(root / "Models" / "Sub");
  std::ofstream(root / "Models" / "Sub" / "Car.osg") << "x";
  const struct {
    const char* given;
    bool found;
  } rows[] = {
      {"Models/Sub/Car.osg", true},   {"models\\sub\\CAR.OSG", true}, {"MODELS/Sub/car.osg", true},
      {"Models/Sub/Car.osg2", false}, {"Models/Car.osg", false},
  };
  for (const auto& r : rows) {
    auto p = Platform::FindContentPath(r.given, root.string());
    EXPECT_EQ(p.has_value(), r.found) << r.given;
    // The found path may be spelled differently from the one on disk, so both are canonicalised
    // before the comparison.
    if (p) EXPECT_EQ(fs::canonical(*p), fs::canonical(root / "Models" / "Sub" / "Car.osg")) << r.given;
  }
  // Absolute Windows-written path and the unchanged fallback.
  const std::string abs = (root / "models" / "SUB" / "car.osg").string();
  EXPECT_TRUE(Platform::FindContentPath(abs).has_value());
  // When nothing matches, the text is returned exactly as given, backslashes included.
  EXPECT_EQ(Platform::ResolveContentPath("no\\such\\File.osg", root.string()), "no\\such\\File.osg");
}

// A .DLL name becomes .so; the second candidate sits in the program's own folder.
TEST(Platform, DynLibNames) {
  auto c = Platform::DynLib::Candidates("Plugin.DLL");
  EXPECT_EQ(fs::path(c[0]).filename(), "Plugin.so");
  EXPECT_EQ(fs::path(c[1]).filename(), "Plugin.so");
  EXPECT_EQ(fs::path(c[1]).parent_path(), fs::path(Platform::ProgramFolder()));
  Platform::DynLib missing("kernel32");
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_EQ(missing.Symbol("IsWow64Process"), nullptr);
}

// The unsigned subtraction keeps the difference right even if the 32-bit counter wraps between the
// two reads; the bounds allow a coarse tick and a slow machine.
TEST(Platform, TickCountMovesForward) {
  const uint32_t a = Platform::TickCountMs();
  usleep(20000);
  const uint32_t b = Platform::TickCountMs();
  EXPECT_GE(static_cast<uint32_t>(b - a), 15u);
  EXPECT_LT(static_cast<uint32_t>(b - a), 5000u);
}
