#!/usr/bin/env python3
"""The tree's layer rules, checked over every C and C++ file in the tree (tracked or not).

Each #include is resolved the way the compiler resolves it (beside the including file first, then
the project's include folders), so a relative include counts like any other. The folder of the
included file must be the including file's own folder or one that its layer may use.

    tools/check/layers.py [ROOT]      exit 0 when every rule holds, 1 with one line per breach
"""
import os
import re
import subprocess
import sys

# folder -> folders (or single files) it may include besides itself. The longest folder that
# holds a file is that file's layer. "*" may include anything in the tree.
RULES = {
    "platform/os": [],
    "platform/rti": [],
    "platform/vr": [],
    "platform/video": [],
    "platform/fbx": [],
    "src/base": ["platform/os"],
    "src/host": ["src/base", "platform/os"],
    "src/Scene": ["src/base", "platform/os"],
    "src/user": ["src/Scene", "src/base", "platform/os", "platform/vr",
                 # the event record is handed to the rig; nothing else of the host is
                 "src/host/UserLuaEvent.h"],
    "src/RTI": ["platform/rti", "src/Scene", "src/base", "platform/os"],
    "src/Net": ["platform/rti", "src/host", "src/base", "platform/os"],
    "src/lua": ["*"],
    # the launcher shares only the guard of the standard descriptors with the player
    "launcher": ["platform/os/StandardStreams.h"],
    "tools": ["platform/os", "platform/rti"],
    "tests": ["*"],
    "bench": ["*"],
    "examples": [],
}

# The folders the build hands to the compiler with -I, in the build's order.
INCLUDE_ROOTS = ["src", "platform", "platform/rti", "platform/fbx", "platform/video", "launcher",
                 "tests/support", "bench"]

# Operating-system headers: below src/ they are reached through platform/os only.
OS_HEADER = re.compile(r"^(unistd\.h|sys/.*|X11/.*|dlfcn\.h|termios\.h|fcntl\.h|pwd\.h|signal\.h|poll\.h|"
                       r"netinet/.*|arpa/.*|netdb\.h|pthread\.h)$")
OS_HEADER_FREE = ["src"]

SOURCE = re.compile(r"\.(c|cc|cpp|cxx|h|hh|hpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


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
    if layer is None:
        return True
    if layer_of(target) == layer:
        return True
    for use in RULES[layer]:
        if use == "*" or target == use or target.startswith(use + "/"):
            return True
    return False


def breaches(root):
    found = []
    for rel in source_files(root):
        layer = layer_of(rel)
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                quoted, name = m.group(1) == '"', m.group(2)
                target = resolve(root, rel, name, quoted)
                closing = '"' if quoted else ">"
                where = f"{rel}:{number}: #include {m.group(1)}{name}{closing}"
                if target is None:
                    if OS_HEADER.match(name) and any(rel.startswith(d + "/") for d in OS_HEADER_FREE):
                        found.append(f"{where}: operating-system header below src/ (it belongs in platform/os)")
                    continue
                if not allowed(layer, target):
                    found.append(f"{where}: {layer} may not include {target} ({layer_of(target) or 'outside'})")
    return found


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    found = breaches(root)
    for line in found:
        print(line)
    if found:
        print(f"layer rules: {len(found)} include(s) break the rules (tools/check/layers.py holds the table)",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
