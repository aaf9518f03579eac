"""The video reader is a plugin of the scene graph: the player links no FFmpeg, loads the plugin
at its first video and not before, and finds it beside itself both in the build folder and in an
installed copy."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness

FFMPEG_LIBRARY = re.compile(r"lib(avcodec|avformat|avutil|swscale|swresample)\b")

# What the process has mapped, before and after its first video.
SCRIPT = "UserData = {}\n" + harness.LUA_MAPPED + r"""
function LocalInits()
  print("before video: " .. mapped("osgdb_ffmpeg.so") .. " " .. mapped("libavcodec"))
  CreateVideoPlane("Screen", "clip.mp4")
  print("after video: " .. mapped("osgdb_ffmpeg.so") .. " " .. mapped("libavcodec"))
  print("length", GetLengthVideo("Screen"))
  Exit(true)
end
"""


@unittest.skipUnless(shutil.which("ffmpeg"), "the ffmpeg command line is not installed")
class VideoPluginTest(unittest.TestCase):
    def check_run(self, player):
        r = harness.run_player(SCRIPT, files={"clip.mp4": harness.make_video()}, player=player)
        self.assertEqual(r.rc, 0, r.stdout[-2000:])
        self.assertIn("before video: false false", r.lines, r.stdout[-2000:])
        self.assertIn("after video: true true", r.lines, r.stdout[-2000:])
        self.assertIn("length\t1.0", r.lines)

    def test_player_links_no_ffmpeg(self):
        out = subprocess.run(["ldd", harness.PLAYER], capture_output=True, text=True, timeout=60).stdout
        self.assertIsNone(FFMPEG_LIBRARY.search(out), out)

    def test_plugin_loaded_at_the_first_video(self):
        self.check_run(harness.PLAYER)

    def test_installed_copy(self):
        prefix = tempfile.mkdtemp(prefix="dravik-install-")
        subprocess.run(["cmake", "--install", harness.BUILD, "--prefix", prefix], check=True,
                       capture_output=True, timeout=300)
        self.check_run(os.path.join(prefix, "bin", "Dravikrun"))
        shutil.rmtree(prefix)


if __name__ == "__main__":
    unittest.main()
