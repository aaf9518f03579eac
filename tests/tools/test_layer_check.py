"""The layer check itself: every rule of its table refuses a planted include, written as a path
from an include folder and as a path relative to the including file, in a tracked and in a new
(untracked) file; what the rules allow passes."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("DRAVIK_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tools", "check"))
import layers  # noqa: E402


def include_path(including, target):
    """How a file would name target from an include folder (the first that holds it)."""
    for base in layers.INCLUDE_ROOTS:
        if target.startswith(base + "/"):
            return target[len(base) + 1:]
    raise AssertionError(f"{target} is in no include folder")


def forbidden_target(layer):
    """A header in a folder the layer may not use, or None when it may use everything."""
    for other in layers.RULES:
        if other == layer or other in ("tests", "bench", "examples", "tools"):
            continue
        header = other + "/Planted.h"
        if not layers.allowed(layer, header) and any(header.startswith(b + "/") for b in layers.INCLUDE_ROOTS):
            return header
    return None


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="dravik-check-")
        self.addCleanup(shutil.rmtree, self.root, True)
        for layer in layers.RULES:
            self.write(layer + "/Planted.h", "#pragma once\n")
        subprocess.run(["git", "init", "-q", self.root], check=True)
        subprocess.run(["git", "-C", self.root, "add", "."], check=True)

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def test_a_clean_tree_passes(self):
        self.assertEqual(layers.breaches(self.root), [])

    def test_every_rule_refuses_a_planted_include(self):
        cases = [(layer, forbidden_target(layer)) for layer in layers.RULES]
        cases = [c for c in cases if c[1]]
        self.assertGreaterEqual(len(cases), 10)
        for layer, target in cases:
            including = layer + "/Planter.cpp"
            relative = os.path.relpath(target, os.path.dirname(including))
            for name in (include_path(including, target), relative):
                with self.subTest(layer=layer, include=name):
                    self.write(including, f'#include "{name}"\n')
                    found = layers.breaches(self.root)
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(f"{layer} may not include {target}", found[0])
                    os.remove(os.path.join(self.root, including))

    def test_allowed_includes_pass(self):
        self.write("src/user/Rig.cpp", '#include "Scene/Planted.h"\n#include "../host/UserLuaEvent.h"\n'
                   '#include "os/Planted.h"\n#include <vector>\n')
        self.write("src/host/UserLuaEvent.h", "#pragma once\n")
        self.write("src/lua/Core.cpp", '#include "user/Planted.h"\n#include "Net/Planted.h"\n')
        self.assertEqual(layers.breaches(self.root), [])

    def test_only_the_named_file_of_a_folder_is_allowed(self):
        self.write("src/host/Interpritator.h", "#pragma once\n")
        self.write("src/user/Rig.cpp", '#include "host/Interpritator.h"\n')
        self.assertIn("src/user may not include src/host/Interpritator.h", "".join(layers.breaches(self.root)))

    def test_operating_system_headers_stay_in_the_platform(self):
        for header in ("unistd.h", "sys/socket.h", "X11/Xlib.h", "dlfcn.h"):
            with self.subTest(header=header):
                self.write("src/Scene/Os.cpp", f"#include <{header}>\n")
                self.assertIn("operating-system header", "".join(layers.breaches(self.root)))
        self.write("src/Scene/Os.cpp", "#include <string>\n")
        self.write("platform/os/Os.cpp", "#include <unistd.h>\n")
        self.assertEqual(layers.breaches(self.root), [])

    def test_the_command_fails_with_the_breach(self):
        self.write("src/Scene/Bad.cpp", '#include "../lua/Planted.h"\n')
        run = subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "check", "layers.py"), self.root],
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 1)
        self.assertIn("src/Scene/Bad.cpp:1", run.stdout)

    def test_the_tree_itself_keeps_the_rules(self):
        self.assertEqual(layers.breaches(os.path.abspath(SOURCE)), [])


if __name__ == "__main__":
    unittest.main()
