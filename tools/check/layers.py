#!/usr/bin/env python3
"""The tree's layer rules, checked over every C and C++ file in the tree (tracked or not).

Each #include is resolved the way the compiler resolves it (beside the including file first, then
the project's include folders), so a relative include counts like any other. The folder of the
included file must be the including file's own folder or one that its layer may use; an include
from outside the tree must be a C or C++ standard header or belong to a dependency the layer may
use. Every C and C++ file below one of the layered folders must have a row of its own.

    tools/check/layers.py [ROOT]          exit 0 when every rule holds, 1 with one line per breach
    tools/check/layers.py --files [ROOT]  the C and C++ files the checks cover, one a line
    tools/check/layers.py --map [ROOT]    the layer table as docs/ARCHITECTURE.md shows it
    tools/check/layers.py --write-map     writes that table into docs/ARCHITECTURE.md
"""
import os
import re
import subprocess
import sys

# folder -> (folders or single files it may include besides itself, dependencies it may use).
# The longest folder that holds a file is that file's layer. "*" allows everything.
RULES = {
    "platform/os": ([], ["system", "OpenSceneGraph (the window-icon hand-off)"]),
    "platform/rti": ([], ["system"]),
    "platform/vr": ([], ["system", "OpenGL"]),
    "platform/video": ([], ["OpenSceneGraph", "FFmpeg"]),
    "platform/fbx": ([], ["OpenSceneGraph", "Assimp", "zlib", "libdeflate"]),
    "src/base": (["platform/os"], []),
    "src/host": (["src/base", "platform/os"], ["Lua"]),
    "src/Scene": (["src/base", "platform/os"], ["OpenSceneGraph", "OpenAL", "Vorbis"]),
    "src/user": (["src/Scene", "src/base", "platform/os", "platform/vr",
                  # the event record is handed to the rig; nothing else of the host is
                  "src/host/UserLuaEvent.h"], ["OpenSceneGraph", "OpenAL", "SDL2"]),
    "src/RTI": (["platform/rti", "src/Scene", "src/base", "platform/os"], []),
    "src/Net": (["platform/rti", "src/host", "src/base", "platform/os"], ["Lua", "pugixml"]),
    "src/lua": (["*"], ["OpenSceneGraph", "OpenGL", "GLUT", "Lua", "libcurl", "cJSON"]),
    # the launcher shares only the guard of the standard descriptors with the player
    "launcher": (["platform/os/StandardStreams.h"], ["system", "Qt 5", "libzip"]),
    "tools": (["platform/os", "platform/rti"], ["system"]),
    "tests": (["*"], ["*"]),
    "bench": (["*"], ["*"]),
    "examples": ([], []),
}

# Below these folders every C or C++ file needs a row: a new folder is a decision to write down.
LAYERED = ["src", "platform", "launcher", "tools", "bench"]

# The dependencies by the headers that name them (a pattern over the name between < and >).
# "system" is the operating system and the X server: below src/ only platform/ may use it.
DEPENDENCIES = {
    "system": r"unistd\.h|sys/.*|X11/.*|GL/glx\.h|dlfcn\.h|termios\.h|fcntl\.h|pwd\.h|grp\.h|"
              r"signal\.h|poll\.h|netinet/.*|arpa/.*|netdb\.h|net/.*|pthread\.h|sched\.h|spawn\.h|"
              r"dirent\.h|linux/.*|asm/.*|strings\.h|cpuid\.h|malloc\.h|syslog\.h|semaphore\.h|"
              r"glob\.h|fnmatch\.h|libgen\.h|ifaddrs\.h|elf\.h|link\.h|execinfo\.h|sysexits\.h",
    "OpenSceneGraph": r"osg[A-Za-z]*/.*|OpenThreads/.*",
    "OpenGL": r"GL/gl\.h|GL/glext\.h|GL/glu\.h",
    "GLUT": r"GL/freeglut\.h|GL/glut\.h|GL/freeglut_std\.h|GL/freeglut_ext\.h",
    "Lua": r"lua\.hpp|lua\.h|lualib\.h|lauxlib\.h|luaconf\.h|lua5\.3/.*",
    "OpenAL": r"AL/.*",
    "Vorbis": r"vorbis/.*|ogg/.*",
    "SDL2": r"SDL\.h|SDL_\w+\.h|SDL2/.*",
    "libcurl": r"curl/.*",
    "cJSON": r"cjson/.*",
    "pugixml": r"pugixml\.hpp|pugiconfig\.hpp",
    "Qt 5": r"Q[A-Z]\w*|Qt\w+/.*",
    "zlib": r"zlib\.h|zconf\.h",
    "libdeflate": r"libdeflate\.h",
    "libzip": r"zip\.h|zipconf\.h",
    "FFmpeg": r"libav\w+/.*|libsw\w+/.*",
    "Assimp": r"assimp/.*",
    "GoogleTest": r"gtest/.*|gmock/.*",
    "Google Benchmark": r"benchmark/.*",
}

# The C++17 and C11 standard headers (the C ones also in their <cname> form).
C_HEADERS = ("assert complex ctype errno fenv float inttypes iso646 limits locale math setjmp stdalign "
             "stdarg stdatomic stdbool stddef stdint stdio stdlib stdnoreturn string tgmath threads time "
             "uchar wchar wctype").split()
CPP_HEADERS = ("algorithm any array atomic bitset charconv chrono codecvt complex condition_variable "
               "deque exception execution filesystem forward_list fstream functional future "
               "initializer_list iomanip ios iosfwd iostream istream iterator limits list locale map "
               "memory memory_resource mutex new numeric optional ostream queue random ratio regex "
               "scoped_allocator set shared_mutex sstream stack stdexcept streambuf string string_view "
               "system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set "
               "utility valarray variant vector cstdbool ctgmath ccomplex ciso646 cstdalign").split()
STANDARD = set(CPP_HEADERS) | {"c" + h for h in C_HEADERS if h != "signal"} | {"csignal"} | \
    {h + ".h" for h in C_HEADERS}

# The folders the build hands to the compiler with -I, in the build's order.
INCLUDE_ROOTS = ["src", "platform", "platform/rti", "platform/fbx", "platform/video", "launcher",
                 "tests/support", "bench"]

# The one list of C and C++ file kinds: the format check and the layer check both take it.
KINDS = ["c", "cc", "cpp", "cxx", "h", "hh", "hpp"]
SOURCE = re.compile(r"\.(%s)$" % "|".join(KINDS))
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

MAP = "docs/ARCHITECTURE.md"
MAP_BEGIN = "<!-- the layer table: written by tools/check/layers.py --write-map -->"
MAP_END = "<!-- end of the layer table -->"


def source_files(root):
    """Every C and C++ file git sees, tracked or not (ignored build folders left out)."""
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
                             check=True, capture_output=True, text=True).stdout.split("\n")
    except (OSError, subprocess.CalledProcessError):
        out = []
        for d, dirs, files in os.walk(root):
            dirs[:] = [x for x in dirs if not x.startswith((".", "build"))]
            out += [os.path.relpath(os.path.join(d, f), root) for f in files]
    return sorted(f for f in out if SOURCE.search(f) and os.path.isfile(os.path.join(root, f)))


def layer_of(rel):
    best = None
    for folder in RULES:
        if (rel == folder or rel.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def resolve(root, including, name, quoted):
    """The included file as a path relative to root, or None when it is not in the tree."""
    candidates = [os.path.dirname(including)] if quoted else []
    candidates += INCLUDE_ROOTS
    for base in candidates:
        path = os.path.normpath(os.path.join(base, name))
        if path.startswith(".."):
            continue
        if os.path.isfile(os.path.join(root, path)):
            return path.replace(os.sep, "/")
    return None


def allowed(layer, target):
    if layer_of(target) == layer:
        return True
    for use in RULES[layer][0]:
        if use == "*" or target == use or target.startswith(use + "/"):
            return True
    return False


def dependency_of(name):
    """The dependency an outside header belongs to, "standard", or None when it is unknown."""
    if name in STANDARD:
        return "standard"
    for dependency, pattern in DEPENDENCIES.items():
        if re.fullmatch(pattern, name):
            return dependency
    return None


def may_use(layer, dependency):
    return dependency == "standard" or any(d.split(" (")[0] == dependency for d in RULES[layer][1])


def outside_breach(layer, name):
    """Why an angle include from outside the tree breaks the layer's rules, or None."""
    dependency = dependency_of(name)
    if "*" in RULES[layer][1] or (dependency is not None and may_use(layer, dependency)):
        return None
    if dependency == "system" and layer.startswith("src/"):
        return "operating-system header below src/ (it belongs in platform/os)"
    if dependency is None:
        return f"neither a standard header nor one of a dependency {layer} may use"
    return f"{layer} may not use {dependency}"


def unlayered(rel):
    """The folder that needs a row when rel lies below a layered folder and no row holds it."""
    if layer_of(rel) is not None:
        return None
    for top in LAYERED:
        if rel.startswith(top + "/"):
            return os.path.dirname(rel) or top
    return None


def include_breaches(root, rel, layer):
    found = []
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            quoted, name = m.group(1) == '"', m.group(2)
            target = resolve(root, rel, name, quoted)
            closing = '"' if quoted else ">"
            where = f"{rel}:{number}: #include {m.group(1)}{name}{closing}"
            if target is not None:
                if not allowed(layer, target):
                    found.append(f"{where}: {layer} may not include {target} ({layer_of(target) or 'outside'})")
            elif not quoted:
                why = outside_breach(layer, name)
                if why:
                    found.append(f"{where}: {why}")
    return found


def breaches(root):
    found = []
    for rel in source_files(root):
        folder = unlayered(rel)
        if folder is not None:
            found.append(f"{rel}: {folder} has no row in tools/check/layers.py (add the folder's layer there)")
            continue
        layer = layer_of(rel)
        if layer is not None:
            found += include_breaches(root, rel, layer)
    return found


def layer_table():
    """The rules as the developer map shows them."""
    def uses(items):
        return ", ".join("anything" if i == "*" else i for i in items) or "nothing"

    lines = ["| folder | may include (besides itself) | may use (besides the C and C++ standard headers) |",
             "|---|---|---|"]
    lines += [f"| {folder} | {uses(inc)} | {uses(deps)} |" for folder, (inc, deps) in RULES.items()]
    return "\n".join(lines) + "\n"


def map_section(text):
    """The map's copy of the table, or None when the markers are missing."""
    begin, end = text.find(MAP_BEGIN), text.find(MAP_END)
    if begin < 0 or end < begin:
        return None
    return text[begin + len(MAP_BEGIN):end].strip("\n") + "\n"


def map_breaches(root):
    path = os.path.join(root, MAP)
    if not os.path.isfile(path):
        return []
    with open(path, encoding="utf-8") as f:
        shown = map_section(f.read())
    if shown != layer_table():
        return [f"{MAP}: its layer table is not the one in tools/check/layers.py (run tools/check/layers.py --write-map)"]
    return []


def write_map(root):
    path = os.path.join(root, MAP)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    begin, end = text.index(MAP_BEGIN) + len(MAP_BEGIN), text.index(MAP_END)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text[:begin] + "\n" + layer_table() + text[end:])


def main(args):
    mode = args[0] if args and args[0].startswith("--") else None
    rest = args[1:] if mode else args
    root = os.path.abspath(rest[0] if rest else os.path.join(os.path.dirname(__file__), "..", ".."))
    if mode == "--files":
        print("\n".join(source_files(root)))
        return 0
    if mode == "--map":
        print(layer_table(), end="")
        return 0
    if mode == "--write-map":
        write_map(root)
        return 0
    found = breaches(root) + map_breaches(root)
    for line in found:
        print(line)
    if found:
        print(f"layer rules: {len(found)} breach(es) (tools/check/layers.py holds the table)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
