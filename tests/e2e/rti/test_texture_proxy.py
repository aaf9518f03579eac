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
function LocalInits()
  Add3DObject("panel.osg")
  RTI_CreateFederate("player", "car.fed", "X")
  RTI_Subscribe("Car", "Data")
  print("proxy", RTI_AddProxy("tex", "car", "Data", "texture", "png", "Panel"))
  RTI_RegisterSynchronizationPoint()
  RTI_RunFederate()
end
function RTI_ProxyObtained(name) print("obtained", name) obtained = (obtained or 0) + 1 end
function MainTimer()
  if obtained == EXPECTED then Exit(true) end
  if os.clock() > 60 then print("gave up") Exit(true) end
end
"""


class TextureProxyTest(unittest.TestCase):
    def run_with(self, payloads):
        files = {"panel.osg": open(os.path.join(SCENE, "panel.osg")).read(),
                 "car.fed": rtihelp.fixture("car.fed")}
        for name in os.listdir(os.path.join(SCENE, "textures")):
            files["Textures/" + name] = open(os.path.join(SCENE, "textures", name), "rb").read()
        with rtihelp.Gateway() as gw, rtihelp.Peer(gw) as peer:
            rtihelp.start_car_peer(peer)
            script = "EXPECTED = %d\n" % len(payloads) + PLAYER
            with harness.LivePlayer(script, files=files, env=gw.player_env()) as p:
                self.assertTrue(p.wait_for("Published and Subscribed", 30), p.stdout())
                peer.call("tick 0.3")
                for i, data in enumerate(payloads):
                    text = "Uuencode" + base64.b64encode(data).decode()
                    self.assertEqual(peer.call("update car %d Data %s" % (5 + i, text)), "ok update")
                    self.assertTrue(p.wait_for("obtained\ttex", 30), p.stdout()[-2000:])
                self.assertEqual(p.wait(30), 0, p.stdout()[-3000:])
                return p.stdout()

    def test_picture_reaches_the_object(self):
        out = self.run_with([png(4, 4, (0, 255, 0))])
        self.assertIn("proxy\ttrue", out)
        self.assertNotIn("SetTextureFromStream:", out)
        self.assertNotIn("Error to find 3d-object in root", out)

    def test_garbage_keeps_the_old_texture(self):
        out = self.run_with([b"this is no picture"])
        self.assertIn("SetTextureFromStream: no readable png image for Panel", out)


if __name__ == "__main__":
    unittest.main()
