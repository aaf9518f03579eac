// The operating-system calls the player makes, behind one small interface.
// This is the POSIX implementation of what the player calls through the Windows API on its
// home platform; nothing outside platform/ includes a system header for these.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

struct OsVersionInfo {
  unsigned major = 0;
  unsigned minor = 0;
};

// Kernel release as "major.minor".
OsVersionInfo OsVersion();
// "major.minor" read from a release text such as "6.1.0-18-amd64".
OsVersionInfo ParseOsRelease(const std::string& release);

// True only when a 32-bit program runs on a 64-bit Windows; looked up at run time like there.
bool IsWow64();

// The processor brand string from CPUID's three brand leaves, or "" when the highest extended
// leaf does not reach them.
std::string CpuBrand();
// The same rule over given CPUID answers: maxExtendedLeaf is EAX of leaf 0x80000000, leaves
// holds EAX, EBX, ECX, EDX of 0x80000002, 0x80000003 and 0x80000004.
std::string CpuBrandFromLeaves(uint32_t maxExtendedLeaf, const std::array<uint32_t, 12>& leaves);

unsigned LogicalCpuCount();
// The CPUs the calling thread may run on (its affinity mask), in ascending order; empty when
// the system does not tell.
std::vector<unsigned> ThreadCpuSet();
uint64_t TotalPhysicalMemory();

// Milliseconds of a monotonic clock, cut to 32 bits like GetTickCount.
uint32_t TickCountMs();

// Moves the pointer to a screen point; does nothing without a display.
void WarpPointerOnScreen(int x, int y);
// Must run before any other X call of the process (the probe window opens Xlib before the viewer).
void InitThreads();

// Environment with Windows names: exact spelling first, then the first case-insensitive match;
// unset names that have a POSIX counterpart get it (homedrive "", homepath and USERPROFILE $HOME,
// TEMP and TMP $TMPDIR or "/tmp"). nullopt when neither exists.
std::optional<std::string> GetEnv(const std::string& name);

// A path to content that may have been written on Windows: the exact path when it exists,
// otherwise "\" read as "/" and each component matched case-insensitively against what is on
// disk, relative to base when the path is relative. Returns the path unchanged when nothing
// matches, so messages can show it.
std::string ResolveContentPath(const std::string& path, const std::string& base = "");
// A file to be written: its folders found as a content path is, the file under its own name.
std::string ResolveOutputPath(const std::string& path, const std::string& base = "");
// The same, without the fallback: nullopt when nothing matches.
std::optional<std::string> FindContentPath(const std::string& path, const std::string& base = "");

// A dynamic library, loaded by its Windows name ("name.dll" -> "name.so", searched in the
// working folder, then beside the program) and freed when the object goes. The program's
// folder is tried only when the working folder has nothing of that name: a broken plug-in of
// the simulation is reported, never silently replaced. Error() holds the loader's message for
// each path tried, the working folder's first, separated by "; ".
class DynLib {
 public:
  explicit DynLib(const std::string& name);
  // A library of the system by its file name ("libcurl.so.4"), searched as the loader searches
  // for the libraries a program links.
  struct FromSystem {};
  DynLib(const std::string& file, FromSystem);
  ~DynLib();
  DynLib(const DynLib&) = delete;
  DynLib& operator=(const DynLib&) = delete;

  bool IsLoaded() const { return handle_ != nullptr; }
  void* Symbol(const std::string& name) const;
  const std::string& Error() const { return error_; }

  // The file names tried for a Windows library name, in order.
  static std::array<std::string, 2> Candidates(const std::string& name);

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// The folder of the running program.
std::string ProgramFolder();

}  // namespace Platform
