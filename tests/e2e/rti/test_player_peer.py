"""A real player against the test peer through rtig: proxies fed by time-stamped values,
fatal reports, and the resign at exit after a fatal report."""
import os
import unittest

import harness
import rtihelp

JOINER = r"""
UserData = {}
HOME = GetUserHomeDir()
frames = 0
function LocalInits()
  RTI_CreateFederate("player", "car.fed", "X")
  RTI_Subscribe("Car", "Speed")
  RTI_Subscribe("Car", "Data")
  print("proxy", RTI_AddProxy("pf", "car", "Data", "file", "recv.bin"))
  RTI_RegisterSynchronizationPoint()
  RTI_RunFederate()
end
function RTI_Discover(name, class) print("discover", name, class) end
function RTI_Change(name, values, tag)
  for k, v in pairs(values) do print("change", name, k, v, tag) end
  if values.Speed == "fail" then RTI_RemoveObject("ghost") end
end
function RTI_ProxyObtained(name)
  local f = io.open(HOME .. "/recv.bin", "rb")
  local data = f:read("a")
  f:close()
  if #data > 64 then data = "" end
  print("obtained", name, (data:gsub(".", function(c) return string.format("%02x", c:byte()) end)))
  Exit(true)
end
function MainTimer()
  frames = frames + 1
  if os.clock() > 60 then print("gave up") Exit(true) end
end
"""


class PlayerPeerTest(unittest.TestCase):
    def start(self, gw, peer):
        rtihelp.start_car_peer(peer)

    def live(self, gw, script):
        return harness.LivePlayer(script, env=gw.player_env())

    def test_time_stamped_values_feed_the_file_proxy(self):
        with rtihelp.Gateway() as gw, rtihelp.Peer(gw) as peer:
            self.start(gw, peer)
            with self.live(gw, JOINER) as p:
                self.assertTrue(p.wait_for("Published and Subscribed", 30), p.stdout())
                self.assertEqual(peer.call("tick 0.3"), "ok tick")
                # The proxied attribute is time-stamped; Speed rides along to RTI_Change.
                self.assertEqual(peer.call("update car 5 Speed 9\\0 Data UuencodeAP8NCg=="), "ok update")
                self.assertEqual(p.wait(30), 0, p.stdout())
                out = p.stdout()
                self.assertIsNone(harness.missing_from(out.splitlines(), [
                    "Didn't create federation, it already existed", "Joined federation as player", "Add proxy: pf",
                    "proxy\ttrue", "Synchronization point announced: ReadyToRun", "discover\tcar\tCar",
                    "change\tcar\tSpeed\t9\tpeer", "obtained\tpf\t00ff0d0a", "bye.", "Resigned from Federation"]),
                    out)
                with open(os.path.join(p.home, "recv.bin"), "rb") as f:
                    self.assertEqual(f.read(), b"\x00\xff\r\n")
            self.assertEqual(peer.call("wait 5 remove car"), "timeout remove car")  # players never delete it

    def test_a_large_payload_arrives_whole(self):
        with rtihelp.Gateway() as gw, rtihelp.Peer(gw) as peer:
            self.start(gw, peer)
            with self.live(gw, JOINER) as p:
                self.assertTrue(p.wait_for("Published and Subscribed", 30), p.stdout())
                peer.call("tick 0.3")
                self.assertEqual(peer.call("update_big car 5 Data 8000000", timeout=60), "ok update_big")
                self.assertTrue(p.wait_for("obtained\tpf", 60), p.stdout()[-2000:])
                self.assertEqual(p.wait(30), 0)
                self.assertEqual(os.path.getsize(os.path.join(p.home, "recv.bin")), 6000000)

    def test_fatal_reports_end_with_code_one_and_still_resign(self):
        rows = [
            # a proxied value without its title
            ("update car 5 Data YWJj",
             ["description: Proxy object with data encoded strings do not have a title 'UUencode': pf",
              "function: cRTIProxyManager::process_obtained_proxy", "file: src\\RTI\\proxy", "line: 278",
              "return code: 1"]),
            # a script function failing inside a callback
            ("update car ro Speed fail\\0",
             ["description: error find in hash-map", "function: cFederate::remove_instance_object",
              "file: src\\RTI\\federate", "line: 639", "return code: 1"]),
        ]
        for command, report in rows:
            with self.subTest(command=command), rtihelp.Gateway() as gw, rtihelp.Peer(gw) as peer:
                self.start(gw, peer)
                with self.live(gw, JOINER) as p:
                    self.assertTrue(p.wait_for("Published and Subscribed", 30), p.stdout())
                    peer.call("tick 0.3")
                    peer.call(command)
                    self.assertEqual(p.wait(30), 1, p.stdout())
                    lines = p.stdout().splitlines()
                    self.assertIsNone(harness.missing_from(lines, ["-------" + "---------error detected"] + report +
                                                           ["----------------error end report",
                                                            "Resigned from Federation"]), p.stdout())
                    self.assertNotIn("bye.", lines)
                self.assertEqual(peer.call("resign"), "ok resign")

    def test_a_gateway_that_dies_mid_run(self):
        script = """UserData = {}
frames = 0
function LocalInits()
  RTI_CreateFederate("p", "car.fed")
  RTI_Publish("Car", "Speed")
  RTI_RegisterSynchronizationPoint()
  RTI_RunFederate()
  RTI_AddObject("Car", "mine")
end
function MainTimer()
  frames = frames + 1
  RTI_SetValue("mine", "Speed", tostring(frames))
  if frames == 20 then print("still here") end
  if frames > 40 then Exit(true) end
end
"""
        gw = rtihelp.Gateway()
        try:
            with harness.LivePlayer(script, files={"car.fed": rtihelp.fixture("car.fed")},
                                    env=gw.player_env()) as p:
                self.assertTrue(p.wait_for("Add instance object: mine", 30), p.stdout())
                gw.kill()
                self.assertEqual(p.wait(60), 1, p.stdout())
                lines = p.stdout().splitlines()
        finally:
            gw.stop()
        # The next update finds the gateway gone: the player ends with its report, and the
        # teardown at exit reports each failed call instead of crashing.
        self.assertIsNone(harness.missing_from(lines, [
            "description: updateAttributeValues", "function: cFederate::update", "line: 425", "return code: 1",
            "----------------error end report", "deleteObjectInstance: RTIinternalError: connection to rtig lost",
            "Error to resigned from federation", "Internal error on destroy federation execution"]), "\n".join(lines))

    def test_without_a_gateway(self):
        r = harness.run_player(script="UserData = {}\nfunction LocalInits() RTI_CreateFederate('p', 'car.fed') end\n",
                               env={"DRAVIK_RTI_PORT": str(harness.free_port())}, timeout=60)
        self.assertEqual(r.rc, 1, r.stdout)
        self.assertIsNone(harness.missing_from(r.lines, [
            "----------------error detected", "description: Run RTIG.exe!!!", "function: cFederate::create",
            "file: src\\RTI\\federate", "line: 130", "return code: 1"]), r.stdout)

    def test_an_object_added_before_run(self):
        with rtihelp.Gateway() as gw:
            r = harness.run_player(script="""UserData = {}
function LocalInits()
  RTI_CreateFederate("p", "car.fed")
  RTI_Publish("Car", "Speed")
  RTI_AddObject("Car", "early")
end
""", files={"car.fed": rtihelp.fixture("car.fed")}, env=gw.player_env(), timeout=60)
        self.assertEqual(r.rc, 1, r.stdout)
        self.assertIsNone(harness.missing_from(r.lines, [
            "Created federation: car.fed", "description: registerObjectInstance",
            "function: cFederate::add_instance_object", "line: 608", "return code: 1",
            "----------------error end report", "unpublishObjectClass: ObjectClassNotPublished",
            "Resigned from Federation", "Destroyed Federation"]), r.stdout)


if __name__ == "__main__":
    unittest.main()
