"""A texture proxy puts a picture that arrives through the federation on a named object."""
import base64
import os
import struct
import unittest
import zlib

import harness
import rtihelp

SCENE = os.path.join(harness.FIXTURES, "scene")


def png(width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


PLAYER = r"""
UserData = {}
local frames, settled = 0, 0
""" + harness.LUA_EXISTS + r"""function LocalInits()
  Add3DObject("panel.osg")
  -- The quad spans -1..1 in x and z: stand it up in the HUD plane and fill the 640 x 480 window.
""" + harness.lua_fill_hud("Panel") + r"""  RTI_CreateFederate("player", "car.fed", "X")
  RTI_Subscribe("Car", "Data")
  print("proxy", RTI_AddProxy("tex", "car", "Data", "texture", "png", "Panel"))
  RTI_RegisterSynchronizationPoint()
  RTI_RunFederate()
end
function RTI_ProxyObtained(name)
  print("obtained", name)
  obtained = (obtained or 0) + 1
  settled = frames
end
function MainTimer()
  -- Five frames after the start and after each picture, the window shows it.
  frames = frames + 1
  if frames - settled == 5 then print("SHOWN " .. (obtained or 0)) end
  if exists("done") then Exit(true) end
  if os.clock() > 60 then print("gave up") Exit(true) end
end
"""

RED, GREEN = (255, 0, 0), (0, 255, 0)
# The centre and points near three corners of the window (the lower right one holds the
# statistics text).
POINTS = [(320, 240), (40, 40), (600, 40), (40, 440), (320, 440)]


class TextureProxyTest(unittest.TestCase):
    def colours(self, live, name):
        """The colours of the window at POINTS."""
        path = os.path.join(live.folder, name)
        r = live.x_run("import", "-window", "root", "-crop", "640x480+0+0", "-depth", "8", path)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(path, "rb") as f:
            w, h, pixel = harness.read_ppm(f.read())
        self.assertEqual((w, h), (640, 480))
        return [pixel(x, y) for x, y in POINTS]

    def run_with(self, payloads):
        """Sends each payload as the car's Data and returns the output and the window's
        colours before the first and after each picture."""
        files = {"panel.osg": open(os.path.join(SCENE, "panel.osg")).read(),
                 "car.fed": rtihelp.fixture("car.fed")}
        for name in os.listdir(os.path.join(SCENE, "textures")):
            files["Textures/" + name] = open(os.path.join(SCENE, "textures", name), "rb").read()
        with rtihelp.Gateway() as gw, rtihelp.Peer(gw) as peer:
            rtihelp.start_car_peer(peer)
            with harness.LivePlayer(PLAYER, files=files, env=gw.player_env()) as p:
                self.assertTrue(p.wait_for("Published and Subscribed", 30), p.stdout())
                self.assertTrue(p.wait_for("SHOWN 0", 30), p.stdout()[-2000:])
                shown = [self.colours(p, "shown0.ppm")]
                peer.call("tick 0.3")
                for i, data in enumerate(payloads):
                    text = "Uuencode" + base64.b64encode(data).decode()
                    self.assertEqual(peer.call("update car %d Data %s" % (5 + i, text)), "ok update")
                    self.assertTrue(p.wait_for("SHOWN %d" % (i + 1), 30), p.stdout()[-2000:])
                    shown.append(self.colours(p, "shown%d.ppm" % (i + 1)))
                harness.write(p.folder, "done", "")
                self.assertEqual(p.wait(30), 0, p.stdout()[-3000:])
                return p.stdout(), shown

    def test_picture_reaches_the_object(self):
        out, shown = self.run_with([png(4, 4, (0, 255, 0)), png(2, 2, (255, 0, 0))])
        self.assertIn("proxy\ttrue", out)
        self.assertNotIn("SetTextureFromStream:", out)
        self.assertNotIn("Error to find 3d-object in root", out)
        self.assertEqual(shown, [[RED] * len(POINTS), [GREEN] * len(POINTS), [RED] * len(POINTS)])

    def test_garbage_keeps_the_old_texture(self):
        out, shown = self.run_with([b"this is no picture"])
        self.assertIn("SetTextureFromStream: no readable png image for Panel", out)
        self.assertEqual(shown, [[RED] * len(POINTS)] * 2)


if __name__ == "__main__":
    unittest.main()
