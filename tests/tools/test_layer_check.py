"""The layer check itself: every rule of its table refuses a planted include, written as a path
from an include folder and as a path relative to the including file, in a tracked and in a new
(untracked) file; a file in a folder without a row, an outside header of a kind its layer may not
use and a map that differs from the table are refused; what the rules allow passes. `./run check`
names every mistake planted in a copy of its own files, format and layers alike."""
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

    def test_outside_headers_by_layer(self):
        # (including file, header, what the breach says, or None when the layer may use it)
        cases = [
            ("src/Scene/Os.cpp", "unistd.h", "operating-system header"),
            ("src/Scene/Os.cpp", "sys/socket.h", "operating-system header"),
            ("src/Scene/Os.cpp", "X11/Xlib.h", "operating-system header"),
            ("src/Scene/Os.cpp", "dirent.h", "operating-system header"),
            ("src/Scene/Os.cpp", "linux/joystick.h", "operating-system header"),
            ("src/user/Os.cpp", "sched.h", "operating-system header"),
            ("src/lua/Os.cpp", "spawn.h", "operating-system header"),
            ("src/user/Os.cpp", "GL/glx.h", "operating-system header"),
            ("src/Net/Os.cpp", "windows.h", "neither a standard header nor one of a dependency src/Net"),
            ("src/base/Vec.cpp", "osg/Vec3", "src/base may not use OpenSceneGraph"),
            ("src/Scene/Pad.cpp", "SDL2/SDL.h", "src/Scene may not use SDL2"),
            ("platform/vr/Node.cpp", "osg/Node", "platform/vr may not use OpenSceneGraph"),
            ("launcher/Scene.cpp", "osgDB/ReadFile", "launcher may not use OpenSceneGraph"),
            ("src/host/Curl.cpp", "curl/curl.h", "src/host may not use libcurl"),
            ("src/Scene/Ok.cpp", "osg/Node", None),
            ("src/Scene/Ok.cpp", "cmath", None),
            ("src/Scene/Ok.cpp", "stdio.h", None),
            ("src/user/Ok.cpp", "SDL.h", None),
            ("src/lua/Ok.cpp", "curl/curl.h", None),
            ("platform/os/Ok.cpp", "unistd.h", None),
            ("launcher/Ok.cpp", "QWidget", None),
            ("tests/unit/Ok.cpp", "windows.h", None),
        ]
        for including, header, expected in cases:
            with self.subTest(including=including, header=header):
                self.write(including, f"#include <{header}>\n")
                found = layers.breaches(self.root)
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(f"{including}:1: #include <{header}>: {expected}", found[0])
                os.remove(os.path.join(self.root, including))

    def test_a_file_in_a_folder_without_a_row_fails(self):
        for rel, folder in (("src/Physics/Body.cpp", "src/Physics"), ("src/Glue.cpp", "src"),
                            ("platform/input/Pad.cpp", "platform/input"), ("platform/input/Pad.hpp", "platform/input")):
            with self.subTest(rel=rel):
                self.write(rel, '#include "lua/Planted.h"\n')
                self.assertEqual(layers.breaches(self.root), [f"{rel}: {folder} has no row in tools/check/layers.py "
                                                              "(add the folder's layer there)"])
                os.remove(os.path.join(self.root, rel))
        self.write("tests/newfolder/Any.cpp", '#include "lua/Planted.h"\n')
        self.assertEqual(layers.breaches(self.root), [])

    def test_the_map_shows_the_table(self):
        self.write(layers.MAP, f"# map\n\n{layers.MAP_BEGIN}\n{layers.layer_table()}{layers.MAP_END}\n")
        self.assertEqual(layers.map_breaches(self.root), [])
        with open(os.path.join(self.root, layers.MAP)) as f:
            text = f.read()
        self.write(layers.MAP, text.replace("| src/RTI | platform/rti, src/Scene, src/base, platform/os |",
                                            "| src/RTI | platform/rti, src/Scene, src/base |"))
        self.assertIn("its layer table is not the one", "".join(layers.map_breaches(self.root)))
        layers.write_map(self.root)
        self.assertEqual(layers.map_breaches(self.root), [])

    def test_the_command_fails_with_the_breach(self):
        self.write("src/Scene/Bad.cpp", '#include "../lua/Planted.h"\n')
        run = subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "check", "layers.py"), self.root],
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 1)
        self.assertIn("src/Scene/Bad.cpp:1", run.stdout)

    def test_the_tree_itself_keeps_the_rules(self):
        self.assertEqual(layers.breaches(os.path.abspath(SOURCE)) + layers.map_breaches(os.path.abspath(SOURCE)), [])


class RunCheck(unittest.TestCase):
    """`./run check` on a copy of the files it reads, with mistakes planted as new files."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="dravik-run-check-")
        self.addCleanup(shutil.rmtree, self.root, True)
        for rel in ("run", ".clang-format", "tools/check/layers.py", layers.MAP):
            os.makedirs(os.path.dirname(os.path.join(self.root, rel)), exist_ok=True)
            shutil.copy2(os.path.join(SOURCE, rel), os.path.join(self.root, rel))
        self.plant("src/lua/Planted.h", "#pragma once\n")
        subprocess.run(["git", "init", "-q", self.root], check=True)
        subprocess.run(["git", "-C", self.root, "add", "."], check=True)

    def plant(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def check(self):
        run = subprocess.run(["bash", os.path.join(self.root, "run"), "check"], cwd=self.root,
                             capture_output=True, text=True, timeout=120)
        return run.returncode, run.stdout + run.stderr

    def test_a_clean_copy_passes(self):
        self.assertEqual(self.check(), (0, "check: format and layer rules hold\n"))

    def test_every_file_kind_is_formatted(self):
        for kind in layers.KINDS:
            self.plant(f"src/Scene/Slip.{kind}", "int  slip( ) ;\n")
        rc, out = self.check()
        self.assertEqual(rc, 1)
        for kind in layers.KINDS:
            self.assertIn(f"src/Scene/Slip.{kind}:", out)

    def test_a_format_slip_and_a_layer_break_are_both_named(self):
        self.plant("src/Scene/Slip.cpp", "int  slip( ) ;\n")
        self.plant("src/Scene/Break.cpp", '#include "lua/Planted.h"\n')
        self.plant("src/Physics/Body.cpp", "#include <vector>\n")
        self.plant("src/Scene/Os.hpp", "#include <dirent.h>\n")
        self.plant("src/Net/Win.cc", "#include <windows.h>\n")
        self.plant("src/base/Vec.cxx", "#include <osg/Vec3>\n")
        self.plant("platform/input/Pad.cpp", "#include <vector>\n")
        rc, out = self.check()
        self.assertEqual(rc, 1)
        for named in ("src/Scene/Slip.cpp:", "src/Scene/Break.cpp:1: #include \"lua/Planted.h\"",
                      "src/Physics/Body.cpp: src/Physics has no row", "platform/input/Pad.cpp: platform/input has no row",
                      "src/Scene/Os.hpp:1: #include <dirent.h>: operating-system header",
                      "src/Net/Win.cc:1: #include <windows.h>: neither a standard header",
                      "src/base/Vec.cxx:1: #include <osg/Vec3>: src/base may not use OpenSceneGraph",
                      "check: the format does not hold", "check: the layer rules do not hold"):
            self.assertIn(named, out)


if __name__ == "__main__":
    unittest.main()
