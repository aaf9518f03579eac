"""ScreenShot file names from the script go through the content-path resolver: Windows
separators, folders matched whatever their case, the file under its own name."""
import os
import unittest

import harness

# One name every other pass, then the end.
SCRIPT = r"""
UserData = {}
local names, n = {"shots\\c.png", "SHOTS\\Deep\\D.png", "plain.png"}, 0
function LocalInits() end
function MainTimer()
  n = n + 1
  local name = names[n // 2]
  if n % 2 == 0 and name then ScreenShot(name) elseif n > 2 * #names + 1 then Exit(true) end
end
"""


class ScreenShotNameTest(unittest.TestCase):
    def test_windows_separators_and_folder_case(self):
        r = harness.run_player(script=SCRIPT, files={"shots/deep/keep.txt": ""})
        self.assertEqual(r.rc, 0, r.stdout[-2000:])
        for rel in ("shots/c.png", "shots/deep/D.png", "plain.png"):
            self.assertTrue(os.path.isfile(os.path.join(r.folder, rel)), (rel, sorted(os.listdir(r.folder))))
        self.assertFalse([f for f in os.listdir(r.folder) if "\\" in f])
        self.assertIn("Saved screen image to `shots/c.png`", r.lines)


if __name__ == "__main__":
    unittest.main()
