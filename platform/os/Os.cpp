/*
 * Implements, with POSIX, Linux and X11 calls, operations the player names in Windows terms:
 * kernel version, CPU brand and affinity, memory, a tick counter, pointer warping, environment
 * lookup and dynamic libraries. Windows-style paths are resolved in one chain: ResolveContentPath
 * and ResolveOutputPath both go through FindContentPath. FindContentPath tries the exact path,
 * then matches each component case-insensitively in MatchComponents. DynLib builds its file names
 * with Candidates, which uses ResolveContentPath, then tries them in order, adding each loader
 * message to error_.
 */
#include "Os.h"

#include <X11/Xlib.h>
#include <cpuid.h>
#include <dlfcn.h>
#include <sched.h>
#include <strings.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

// The full environment array lets RawEnv find names that differ from the request only in case.
extern char** environ;

namespace Platform {
namespace fs = std::filesystem;

// strtoul stops at the first non-digit, so "6.1.0-18-amd64" gives major 6 and minor 1. A text
// without a dot right after the major number leaves minor at 0.
OsVersionInfo ParseOsRelease(const std::string& release) {
  OsVersionInfo v;
  const char* p = release.c_str();
  char* end = nullptr;
  v.major = static_cast<unsigned>(std::strtoul(p, &end, 10));
  if (end && *end == '.') v.minor = static_cast<unsigned>(std::strtoul(end + 1, nullptr, 10));
  return v;
}

OsVersionInfo OsVersion() {
  utsname u{};
  if (uname(&u) != 0) return {};
  return ParseOsRelease(u.release);
}

bool IsWow64() {
  // There is no kernel32 here, so the probe finds no IsWow64Process, as on a 32-bit Windows.
  DynLib kernel("kernel32");
  // The lookup goes through DynLib's search, so this is true only if a kernel32.so with that
  // symbol is found in the working or program folder.
  return kernel.IsLoaded() && kernel.Symbol("IsWow64Process") != nullptr;
}

std::string CpuBrandFromLeaves(uint32_t maxExtendedLeaf, const std::array<uint32_t, 12>& leaves) {
  if (maxExtendedLeaf < 0x80000004u) return "";
  char buf[49] = {};
  // The 48 bytes are 12 registers of 4 bytes each. The extra zero byte ends the string, and the
  // string stops at the first NUL in the data.
  std::memcpy(buf, leaves.data(), 48);
  return std::string(buf);
}

std::string CpuBrand() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // A false return means the extended leaf range cannot be queried, and the brand is "".
  if (!__get_cpuid(0x80000000u, &a, &b, &c, &d)) return "";
  const uint32_t maxLeaf = a;
  std::array<uint32_t, 12> leaves{};
  if (maxLeaf >= 0x80000004u) {
    for (unsigned i = 0; i < 3; ++i) {
      // Leaf 0x80000002 + i fills bytes i*16 to i*16+15, in the order EAX, EBX, ECX, EDX.
      __get_cpuid(0x80000002u + i, &a, &b, &c, &d);
      leaves[i * 4 + 0] = a;
      leaves[i * 4 + 1] = b;
      leaves[i * 4 + 2] = c;
      leaves[i * 4 + 3] = d;
    }
  }
  return CpuBrandFromLeaves(maxLeaf, leaves);
}

unsigned LogicalCpuCount() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  // Reports at least one CPU when sysconf fails.
  return n > 0 ? static_cast<unsigned>(n) : 1u;
}

std::vector<unsigned> ThreadCpuSet() {
  std::vector<unsigned> cpus;
  cpu_set_t mask;
  CPU_ZERO(&mask);
  // Pid 0 means the calling thread. When the query fails, the result is empty.
  if (sched_getaffinity(0, sizeof(mask), &mask) != 0) return cpus;
  for (unsigned cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &mask)) cpus.push_back(cpu);
  return cpus;
}

uint64_t TotalPhysicalMemory() {
  struct sysinfo si {};
  if (sysinfo(&si) != 0) return 0;
  // totalram counts units of mem_unit bytes. The product is formed in 64 bits.
  return static_cast<uint64_t>(si.totalram) * si.mem_unit;
}

uint32_t TickCountMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // The value wraps every 2^32 ms.
  return static_cast<uint32_t>(ms);
}

void WarpPointerOnScreen(int x, int y) {
  // Opens and closes a connection of its own on every call. The point is relative to the default
  // screen's root.
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return;
  XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, x, y);
  XFlush(dpy);
  XCloseDisplay(dpy);
}

void InitThreads() { XInitThreads(); }

// Tries getenv first, then the first entry in environ order whose name matches ignoring case, so
// "Path" finds "PATH=...". Entries without '=' are skipped.
static std::optional<std::string> RawEnv(const std::string& name) {
  if (const char* v = std::getenv(name.c_str())) return std::string(v);
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (!eq) continue;
    const size_t len = static_cast<size_t>(eq - *e);
    if (len == name.size() && strncasecmp(*e, name.c_str(), len) == 0) return std::string(eq + 1);
  }
  return std::nullopt;
}

std::optional<std::string> GetEnv(const std::string& name) {
  if (auto v = RawEnv(name)) return v;
  auto is = [&](const char* w) { return strcasecmp(name.c_str(), w) == 0; };
  // Empty, so HOMEDRIVE followed by HOMEPATH reads as $HOME.
  if (is("homedrive")) return std::string();
  if (is("homepath") || is("USERPROFILE")) {
    if (const char* h = std::getenv("HOME")) return std::string(h);
    return std::nullopt;
  }
  if (is("TEMP") || is("TMP")) {
    if (const char* t = std::getenv("TMPDIR")) return std::string(t);
    return std::string("/tmp");
  }
  return std::nullopt;
}

// Any error reads as "does not exist" instead of throwing.
static bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// Walks the components of rel below base, matching each one case-insensitively.
static std::optional<fs::path> MatchComponents(const fs::path& base, const fs::path& rel) {
  fs::path cur = base;
  for (const auto& comp : rel) {
    const std::string c = comp.string();
    // ".." is appended literally, not matched; empty and "." components change nothing.
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      cur /= "..";
      continue;
    }
    fs::path exact = cur / c;
    if (Exists(exact)) {
      cur = exact;
      continue;
    }
    std::error_code ec;
    // An empty path means the working folder. An unreadable folder yields no match, and the whole
    // lookup returns nullopt.
    fs::directory_iterator it(cur.empty() ? fs::path(".") : cur, ec), endIt;
    bool found = false;
    for (; !ec && it != endIt; it.increment(ec)) {
      const std::string n = it->path().filename().string();
      // The first case-insensitive match in the directory's iteration order wins.
      if (strcasecmp(n.c_str(), c.c_str()) == 0) {
        cur /= n;
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return cur;
}

std::optional<std::string> FindContentPath(const std::string& path, const std::string& base) {
  if (path.empty()) return std::nullopt;
  fs::path given(path);
  // The path is first tried exactly as written, with backslashes intact, joined to base only when
  // it is relative.
  fs::path full = (given.is_absolute() || base.empty()) ? given : fs::path(base) / given;
  if (Exists(full)) return full.string();

  std::string slashed = path;
  for (char& ch : slashed)
    if (ch == '\\') ch = '/';
  fs::path p(slashed);
  fs::path start;
  fs::path rel;
  // An absolute path is matched from the root. A relative one is matched from base, or from the
  // working folder when base is empty.
  if (p.is_absolute()) {
    start = "/";
    rel = p.relative_path();
  } else {
    start = base.empty() ? fs::path() : fs::path(base);
    rel = p;
  }
  auto m = MatchComponents(start, rel);
  if (!m) return std::nullopt;
  std::string out = m->string();
  // Keep a leading "./" when the script wrote one, so messages read the same.
  if (base.empty() && slashed.rfind("./", 0) == 0 && out.rfind("./", 0) != 0) out = "./" + out;
  return out;
}

std::string ResolveContentPath(const std::string& path, const std::string& base) {
  if (auto p = FindContentPath(path, base)) return *p;
  return path;
}

std::string ResolveOutputPath(const std::string& path, const std::string& base) {
  const size_t slash = path.find_last_of("/\\");
  // With no separator, or only a leading one, nothing is resolved.
  if (slash == std::string::npos || slash == 0) return path;
  std::string folder = path.substr(0, slash);
  if (auto found = FindContentPath(folder, base))
    folder = *found;
  else
    std::replace(folder.begin(), folder.end(), '\\', '/');  // no folder "a\b" made by mistake
  // Only the folder is resolved, and the file name is kept as written. For example, "Out\Log.txt"
  // with a folder "out" on disk gives "out/Log.txt".
  return folder + "/" + path.substr(slash + 1);
}

std::string ProgramFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // "." when the link cannot be read.
  if (ec) return ".";
  return exe.parent_path().string();
}

std::array<std::string, 2> DynLib::Candidates(const std::string& name) {
  std::string file = name;
  const std::string dll = ".dll";
  // A ".dll" suffix in any case is removed. ".so" is appended unless it already appears anywhere,
  // so "libx.so.1" stays as it is.
  if (file.size() >= dll.size() && strcasecmp(file.c_str() + file.size() - dll.size(), dll.c_str()) == 0)
    file.resize(file.size() - dll.size());
  if (file.find(".so") == std::string::npos) file += ".so";
  if (file.find('/') != std::string::npos || file.find('\\') != std::string::npos) {
    std::string local = ResolveContentPath(file);
    // A name containing a separator is one path, so both entries are equal and the constructor
    // tries it once.
    return {local, local};
  }
  // For example, "Plugin.DLL" gives the resolved "./Plugin.so", then ProgramFolder() +
  // "/Plugin.so".
  return {ResolveContentPath("./" + file), ProgramFolder() + "/" + file};
}

namespace {

// The loader's message for one path, naming that path (a missing dependency is reported under
// the dependency's name alone).
std::string LoadError(const std::string& path) {
  // Reading dlerror also clears the message.
  const char* e = dlerror();
  const std::string message = e ? e : "cannot load";
  // The message is prefixed with the path only when it does not already start with it.
  if (message.rfind(path + ":", 0) == 0) return message;
  return path + ": " + message;
}

// Something has this name, even a folder or a dangling link.
bool StandsThere(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as present.
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace

DynLib::DynLib(const std::string& name) {
  const std::array<std::string, 2> candidates = Candidates(name);
  for (size_t i = 0; i < candidates.size(); ++i) {
    // Equal candidates are not loaded twice.
    if (i > 0 && candidates[i] == candidates[0]) break;
    // RTLD_NOW makes unresolved symbols fail here, at load. RTLD_LOCAL keeps the library's symbols
    // out of later lookups by other libraries.
    handle_ = dlopen(candidates[i].c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_) return;
    error_ += (error_.empty() ? "" : "; ") + LoadError(candidates[i]);
    // The simulation's own file, even a broken one, is never replaced by the player's: this
    // order holds over the original loader's, which looks beside the program first.
    if (i == 0 && StandsThere(candidates[0])) break;
  }
}

DynLib::DynLib(const std::string& file, FromSystem) {
  // The file name is passed unchanged, so without a slash the loader's own search applies.
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_) return;
  const char* e = dlerror();
  error_ = e ? e : "cannot load " + file;
}

DynLib::~DynLib() {
  if (handle_) dlclose(handle_);
}

// Returns null when nothing is loaded or the symbol is absent.
void* DynLib::Symbol(const std::string& name) const { return handle_ ? dlsym(handle_, name.c_str()) : nullptr; }

}  // namespace Platform
