"""Damaged and unusual video streams in the real player: a stream whose decoder found no pixel
format is refused with "File not load: ..." (before, the scaler's assertion ended the player), so
is one of pictures larger than DCI 4K, and a stream whose picture size changes mid-way goes on playing, the new pictures filling the
plane (before, it froze or showed a strip, with a scaler error per frame)."""
import os
import shutil
import subprocess
import tempfile
import unittest

import harness
from test_textvideo import centre_pixel

HAVE_FFMPEG = shutil.which("ffmpeg") is not None
VOP_START = b"\0\0\1\xb6"


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True, timeout=60)


def no_pixel_format_video():
    """1,021 bytes of MPEG program stream: an MPEG-4 stream cut inside its first picture's header,
    so its size is known and its pixel format is not."""
    work = tempfile.mkdtemp(prefix="dravik-nopix-")
    raw, cut, muxed = (os.path.join(work, n) for n in ("full.m4v", "cut.m4v", "cut.mpg"))
    ffmpeg("-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1", "-c:v", "mpeg4", "-f", "m4v", raw)
    with open(raw, "rb") as f:
        data = f.read()
    with open(cut, "wb") as f:
        f.write(data[:data.index(VOP_START) + 6])
    ffmpeg("-f", "m4v", "-i", cut, "-c", "copy", "-f", "mpeg", muxed)
    with open(muxed, "rb") as f:
        out = f.read()[:1021]
    shutil.rmtree(work)
    return out


def huge_video():
    """One 4112 x 2176 frame: more pixels than DCI 4K."""
    work = tempfile.mkdtemp(prefix="dravik-huge-")
    out = os.path.join(work, "huge.mpg")
    ffmpeg("-f", "lavfi", "-i", "color=c=gray:s=4112x2176:r=25:d=0.04", "-c:v", "mpeg2video", "-f", "mpeg", out)
    with open(out, "rb") as f:
        data = f.read()
    shutil.rmtree(work)
    return data


# file name, contents, why the reader refuses it
REFUSED = [
    ("nopix.mpg", no_pixel_format_video, "no pixel format"),
    ("huge.mpg", huge_video, "picture larger than 4096 x 2160 pixels"),
]


def resized_video(second):
    """MPEG transport stream, 25 frames a second: 64 x 48 red for a second, then blue at the size
    second ("WxH") for a second, one stream with continuous times."""
    work = tempfile.mkdtemp(prefix="dravik-resize-")
    parts = []
    for colour, size in (("red", "64x48"), ("blue", second)):
        parts.append(os.path.join(work, colour + ".ts"))
        ffmpeg("-f", "lavfi", "-i", "color=c=%s:s=%s:r=25:d=1" % (colour, size), "-c:v", "mpeg2video", "-q:v", "2",
               "-f", "mpegts", parts[-1])
    listing = os.path.join(work, "list.txt")
    with open(listing, "w") as f:
        f.write("".join("file '%s'\n" % p for p in parts))
    out = os.path.join(work, "both.ts")
    ffmpeg("-f", "concat", "-safe", "0", "-i", listing, "-c", "copy", "-f", "mpegts", out)
    with open(out, "rb") as f:
        data = f.read()
    shutil.rmtree(work)
    return data


# A huge plane straight ahead fills the view; the picture is shot once the stream has played to
# its end (its last picture, after the change of size, stays).
SCREEN = r"""
UserData = {}
local passes, ended = 0, nil
function LocalInits()
  CreateVideoPlane("Screen", "resized.mpg")
  RSetRotate("Screen", 0, 0, math.pi / 2)
  RSetScale("Screen", 100, 100, 100)
  RSetPosition("Screen", 300, -3200, -2400)
  PlayVideo("Screen")
end
function LocalTimers()
  passes = passes + 1
  if not ended and GetTimeVideo("Screen") >= GetLengthVideo("Screen") then ended = passes end
  if ended and passes == ended + 5 then ScreenShot("after.ppm") end
  if ended and passes == ended + 10 or passes > 20000 then Exit(true) end
end
"""


@unittest.skipUnless(HAVE_FFMPEG, "the ffmpeg command line is not installed")
class VideoDamagedTest(unittest.TestCase):
    def test_streams_refused_with_the_fatal_report(self):
        for name, make, why in REFUSED:
            with self.subTest(name):
                script = 'UserData = {}\nfunction LocalInits() CreateVideoPlane("V", "%s") print("not reached") end\n'
                r = harness.run_player(script=script % name, files={name: make()})
                self.assertEqual(r.rc, 3, r.stdout[-1500:] + r.stderr[-1500:])
                self.assertIn("File not load: " + name, r.stdout)
                self.assertIn("Error reading file %s: read error (%s: %s)" % (name, why, name), r.stderr)
                self.assertNotIn("not reached", r.stdout)

    def test_picture_size_change_keeps_playing(self):
        for size in ("64x96", "32x24"):
            with self.subTest(size):
                r = harness.run_player(script=SCREEN, files={"resized.mpg": resized_video(size)})
                self.assertEqual(r.rc, 0, r.stdout[-2000:] + r.stderr[-2000:])
                self.assertNotIn("swscaler", r.stderr)
                pixel = centre_pixel(r.file("after.ppm"))
                self.assertTrue(pixel[2] > 180 and pixel[0] < 80, pixel)


if __name__ == "__main__":
    unittest.main()
