"""The bundled demo plays unattended to its end, finding its model and textures."""
import os
import shutil
import tempfile
import unittest

import harness


class Demo(unittest.TestCase):
    def test_plays_to_its_end(self):
        root = tempfile.mkdtemp(prefix="dravik-demo-")
        folder = os.path.join(root, "sim")
        home = os.path.join(root, "home")
        shutil.copytree(os.path.join(harness.SOURCE, "examples", "demo"), folder,
                        ignore=shutil.ignore_patterns("demo-shot.png"))
        os.makedirs(os.path.join(home, "Desktop"))
        r = harness.run_player(folder=folder, home=home, env={"DRAVIK_DEMO_SECONDS": "2"})
        self.assertEqual(r.rc, 0, r.stdout[-2000:])
        self.assertIsNone(harness.missing_from(r.lines, [
            "Demo: window 800.0 x 600.0", "Player: load 3d object ... models\\panel.osg", "Demo: "]))
        for bad in ("Find objects in Root - FALSE!", "NOT find", "No data loaded"):
            self.assertNotIn(bad, r.stdout)
        self.assertNotIn(".ppm", r.stderr)


if __name__ == "__main__":
    unittest.main()
