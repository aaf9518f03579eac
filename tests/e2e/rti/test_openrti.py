"""Both federate layers on another HLA 1.3 RTI, OpenRTI, through its server rtinode: three
players each time, one of them killed with SIGKILL while the others go on. Runs when the
player was built against OpenRTI (DRAVIK_RTI=installed) and DRAVIK_RTINODE names its rtinode,
as CI's OpenRTI block does; ownership handover is left out (OpenRTI has no ownership services)."""
import os
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "net"))

import harness  # noqa: E402
import rtihelp  # noqa: E402
import test_net  # noqa: E402
import test_two_players as two  # noqa: E402

# A third member of the first layer's federation: it only watches, until it is killed.
WATCHER = two.COMMON + r"""
seen = false
function LocalInits()
  print("create", RTI_CreateFederate("Gamma", "car.fed", FEDERATION))
  RTI_Subscribe("Car", "Speed")
  RTI_Subscribe("Car", "Color")
  RTI_RegisterSynchronizationPoint()
  RTI_RunFederate(false, false, true)
end
function RTI_Discover(name, class) print("discover", name, class) end
function RTI_Change(name, values, tag)
  if not seen then print("change", name, dump(values), tag) seen = true end
end
function MainTimer() if os.clock() > 60 then print("gave up") Exit(true) end end
"""

# The second layer: each player makes its car, names it and gives it a speed, and prints what
# it learns of the others. A leaves when B's car is removed; B leaves once it has seen A's car
# and the file GO exists; C stays until it is killed.
NET_PLAYER = test_net.script(test_net.JOIN_WITH_OWN_CAR + r"""
ME, GO = "%s", "%s"
seen = {}
function exists(path) local f = io.open(path, "r") if f then f:close() end return f ~= nil end
function net_add(name, class) print("net_add", name, class) end
function net_remove(name)
  print("net_remove", name)
  if ME == "A" and name == "carB" then Exit(true) end
end
function net_change(name, t)
  for i = 1, #t, 2 do
    local key = name .. "." .. t[i]
    if not seen[key] then print("net_change", key, t[i + 1]) seen[key] = true end
  end
end
function step(frame)
  if frame == 1 then
    join_with_own_car()
    net_set("car" .. ME, "Speed", 2.5)
  elseif ME == "B" and seen["carA.Name"] and exists(GO) then
    print("done")
    Exit(true)
  elseif ME == "W" and seen["carA.Name"] then
    net_set("carA", "Speed", 40)  -- another player's attribute: needs its ownership
  end
end
""")


def model_files(node):
    """The second layer's model, its federation named by the server's address; the FED file is
    then Training.fed beside the model."""
    files = test_net.model_files("training.xml")
    files["training.xml"] = files["training.xml"].replace(
        "<federation>Training</federation>", "<federation>%s</federation>" % node.federation("Training"))
    return files


@unittest.skipUnless(rtihelp.RTINODE, "needs the player built against OpenRTI and DRAVIK_RTINODE")
class OpenRtiTest(unittest.TestCase):
    def test_first_layer_discovery_values_interaction_and_removal_past_a_killed_player(self):
        folder = tempfile.mkdtemp(prefix="dravik-openrti-")
        marker, go = os.path.join(folder, "joined"), os.path.join(folder, "go")
        with rtihelp.RtiNode() as node:
            env = node.player_env()
            # OpenRTI reads the FED file on every create: each member needs it.
            files = {"car.fed": rtihelp.fixture("car.fed")}
            pre = two.prefix(marker, node.federation("TwoPlayers"), "car.fed") + 'GO = "%s"\n' % go
            with harness.LivePlayer(pre + two.CREATOR, files=files, env=env) as a:
                self.assertTrue(a.wait_for("Joined federation as Alpha", 30), a.stdout())
                c = harness.LivePlayer(pre + WATCHER, files=files, env=env)
                b = None
                try:
                    self.assertTrue(c.wait_for("Synchronization point announced: ReadyToRun", 30), c.stdout())
                    b = harness.LivePlayer(pre + two.JOINER, files=files, env=env)
                    self.assertTrue(c.wait_for("change\tcarA\t", 60), c.stdout())
                    os.killpg(c.proc.pid, signal.SIGKILL)
                    c.wait(10)
                    open(go, "w").close()
                    self.assertEqual(b.wait(60), 0, b.stdout())
                    self.assertEqual(a.wait(60), 0, a.stdout())
                    out_a, out_b, out_c = a.stdout().splitlines(), b.stdout().splitlines(), c.stdout().splitlines()
                finally:
                    c.close()
                    if b:
                        b.close()
        self.assertIsNone(harness.missing_from(out_c, ["create\ttrue", "discover\tcarA\tCar"]), "\n".join(out_c))
        self.assertIsNone(harness.missing_from(out_a, two.CREATOR_SAYS), "\n".join(out_a))
        self.assertIsNone(harness.missing_from(out_b, two.JOINER_SAYS), "\n".join(out_b))
        self.assertNotIn("gave up", out_a + out_b)

    def test_second_layer_discovery_values_and_removal_past_a_killed_player(self):
        go = os.path.join(tempfile.mkdtemp(prefix="dravik-openrti-"), "go")
        with rtihelp.RtiNode() as node:
            files = model_files(node)
            env = node.player_env()
            with harness.LivePlayer(NET_PLAYER % ("A", go), files=files, env=env) as a:
                self.assertTrue(a.wait_for("create\ttrue", 30), a.stdout())
                with harness.LivePlayer(NET_PLAYER % ("C", go), files=files, env=env) as c:
                    self.assertTrue(a.wait_for("net_change\tcarC.Name\tC", 60), a.stdout())
                    with harness.LivePlayer(NET_PLAYER % ("B", go), files=files, env=env) as b:
                        self.assertTrue(b.wait_for("net_change\tcarC.Name\tC", 60), b.stdout())
                        os.killpg(c.proc.pid, signal.SIGKILL)
                        c.wait(10)
                        open(go, "w").close()
                        rc_b, rc_a = b.wait(60), a.wait(60)
                        out_a, out_b = a.stdout(), b.stdout()
        self.assertEqual(rc_b, 0, out_b)
        self.assertEqual(rc_a, 0, out_a)
        # Each in its order; what comes from different objects may interleave.
        for out, expected in ((out_a, [["create\ttrue", "net_add\tcarC\tCar", "net_add\tcarB\tCar", "net_remove\tcarB"],
                                       ["net_add\tcarB\tCar", "net_change\tcarB.Name\tB"],
                                       ["net_add\tcarB\tCar", "net_change\tcarB.Speed\t2.5"]]),
                              (out_b, [["create\ttrue", "net_add\tcarA\tCar", "net_change\tcarA.Name\tA", "done"],
                                       ["net_add\tcarA\tCar", "net_change\tcarA.Speed\t2.5"],
                                       ["net_add\tcarC\tCar", "net_change\tcarC.Name\tC"]])):
            for sequence in expected:
                self.assertIsNone(harness.missing_from(out.splitlines(), sequence), out)
        for out in (out_a, out_b):
            # A first update that comes in the discovery's own tick misses (the object is made
            # after the tick) and is asked for again; each reflection missing would be a line.
            self.assertLessEqual(out.count("error to find object by handle"), 2, out)
            self.assertNotIn("gave up", out)


    def test_writing_another_players_attribute_ends_naming_the_missing_ownership_service(self):
        with rtihelp.RtiNode() as node:
            files = model_files(node)
            env = node.player_env()
            with harness.LivePlayer(NET_PLAYER % ("A", ""), files=files, env=env) as a:
                self.assertTrue(a.wait_for("create\ttrue", 30), a.stdout())
                w = harness.run_player(script=NET_PLAYER % ("W", ""), files=files, env=env)
        self.assertEqual(w.rc, 1, w.stdout)
        self.assertIn("Object not owned attribute: carA.Speed 40", w.stdout)
        self.assertTrue(w.lines[-1].startswith(
            "NetFederateErrorOwnership: attributeOwnershipAcquisition for carA.Speed failed, writing another "
            "federate's attribute needs an RTI with ownership services: RTIinternalError: "), w.stdout)


if __name__ == "__main__":
    unittest.main()
