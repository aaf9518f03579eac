"""The second federate layer in the real player: net_create with an object model file, the
net_ functions, their fatal errors, and two players sharing objects through a real rtig."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "rti"))

import harness  # noqa: E402
import rtihelp  # noqa: E402

NET_FIXTURES = os.path.join(harness.FIXTURES, "net")


def model_files(*names):
    files = {}
    for name in ("Training.fed",) + names:
        with open(os.path.join(NET_FIXTURES, name)) as f:
            files[name] = f.read()
    return files


# Runs step(frame) every pass; the player gives up by itself after a minute of run time (a
# number of passes would be gone in a second on a fast machine).
def script(body):
    return ("UserData = {}\nfunction LocalInits() end\nframes = 0\n" + body +
            "\nfunction MainTimer()\n  frames = frames + 1\n  step(frames)\n"
            "  if os.clock() > 60 then print('gave up') Exit(true) end\nend\n")


SINGLE = script(r"""
function step(frame)
  if frame == 1 then
    print("create", net_create("P1", "training.xml"))
    print("again", net_create("P2", "nothing.xml"))
    net_create_object("car1", "Car")
    net_set("car1", "Speed", 2.5)
    net_set("car1", 7, "red")   -- names and texts may be numbers
    net_set("car1", "Lights", true)
    net_set("car1", "Note", "ignored")
    print("get", net_get("car1", "Speed"), net_get("car1", 7), net_get("car1", "Lights"))
    include("part.lua")
    include("missing.lua")
    print("after include")
  elseif frame == 3 then
    net_get("nosuch", "Speed")
    print("not reached")
  end
end
""")

FIXTURE_CAR7 = "<attribute name=\"7\" type=\"string\" publish=\"1\"/>"


class SinglePlayerTest(unittest.TestCase):
    def test_functions_and_the_error_that_ends_the_player(self):
        files = model_files()
        with open(os.path.join(NET_FIXTURES, "training.xml")) as f:
            files["training.xml"] = f.read().replace("<class name=\"Car\">", "<class name=\"Car\">" + FIXTURE_CAR7)
        files["Training.fed"] = files["Training.fed"].replace("(attribute Note", "(attribute 7 reliable receive) "
                                                              "(attribute Note")
        files["part.lua"] = 'print("included", net_get("car1", "Lights"))\n'
        with rtihelp.Gateway() as gw:
            r = harness.run_player(script=SINGLE, files=files, env=gw.player_env())
            self.assertTrue(gw.alive())
        self.assertEqual(r.rc, 1, r.stdout)
        expected = ["create\ttrue", "again\tfalse", "get\t2.5\tred\ttrue", "included\ttrue",
                    "lua: cannot open missing.lua", "after include", "NetFederateErrorFindObject: nosuch"]
        self.assertIsNone(harness.missing_from(r.lines, expected), r.stdout)
        self.assertNotIn("not reached", r.stdout)
        self.assertEqual(r.lines[-1], "NetFederateErrorFindObject: nosuch")

    def test_creation_errors_end_the_player_with_their_message(self):
        port = harness.free_port()
        create = script('function step(f) if f == 1 then net_create("P1", "%s") print("joined") end end')
        cases = [
            ("no gateway", "training.xml", False, "NetFederateErrorCreate: run rtig"),
            ("class missing from the FED file", "truck.xml", True, "NetFederateErrorFindObjectClass: Truck"),
            ("no model file", "absent.xml", True, "NetFederateErrorCreate: could not open fed-file: "),
        ]
        for label, model, with_gateway, message in cases:
            with self.subTest(label), rtihelp.Gateway() as gw:
                env = gw.player_env() if with_gateway else {"DRAVIK_RTI_PORT": str(port)}
                r = harness.run_player(script=create % model, files=model_files("training.xml", "truck.xml"),
                                       env=env)
                self.assertEqual(r.rc, 1, r.stdout)
                self.assertEqual(r.lines[-1], message, r.stdout)
                self.assertNotIn("joined", r.stdout)


# The model and the FED file as written on Windows: other case, backslash as separator.
LEVEL1 = script(r"""
function step(frame)
  if frame == 1 then
    print("create", net_create("P1", "models\\TRAINING.xml"))
    net_create_object("car1", "Car")
    net_set("car1", "Speed", 5)
    NextLevel("./level2.lua")
  end
end
""")

LEVEL2 = script(r"""
function step(frame)
  if frame == 1 then
    print("level 2", net_create("P2", "training.xml"), net_get("car1", "Speed"))
    net_set("car1", "Speed", 6)
    include("part.lua")
  elseif frame == 3 then
    print("speed", net_get("car1", "Speed"))
    Exit(true)
  end
end
""")


class LevelSwitchTest(unittest.TestCase):
    def test_the_functions_work_in_the_next_levels_script(self):
        files = model_files("training.xml")
        files["Models/Training.xml"] = files.pop("training.xml")
        files["TRAINING.FED"] = files.pop("Training.fed")
        files["level2.lua"] = LEVEL2
        files["part.lua"] = 'print("part", net_get("car1", "Speed"))\n'
        with rtihelp.Gateway() as gw:
            r = harness.run_player(script=LEVEL1, files=files, env=gw.player_env())
        self.assertEqual(r.rc, 0, r.stdout)
        expected = ["create\ttrue", "Reload script...ok", "level 2\tfalse\t5.0", "part\t6.0", "speed\t6.0"]
        self.assertIsNone(harness.missing_from(r.lines, expected), r.stdout)


# Joins as ME and makes the car "car" .. ME, named ME.
JOIN_WITH_OWN_CAR = r"""
function join_with_own_car()
  print("create", net_create(ME, "training.xml"))
  net_create_object("car" .. ME, "Car")
  net_set("car" .. ME, "Name", ME)
end
"""

# Each player makes its own car and names it; once it has seen the other car it writes that
# car's Speed every frame (a write waits for the attribute's ownership). It marks a file when
# its own car's Speed has come back written, and ends when both players have marked theirs.
PLAYER = script(JOIN_WITH_OWN_CAR + r"""
ME, OTHER, DIR = "%s", "%s", "%s"
seen_name, seen_speed, marked = false, false, false
function exists(path) local f = io.open(path, "r") if f then f:close() end return f ~= nil end
function net_add(name, class) print("net_add", name, class) end
function net_remove(name)
  print("net_remove", name)
  if name == "car" .. OTHER then other_gone = true end
end
function net_change(name, t)
  for i = 1, #t, 2 do
    if name == "car" .. OTHER and t[i] == "Name" and t[i + 1] == OTHER and not seen_name then
      print("other named", t[i + 1])
      seen_name = true
    end
    if name == "car" .. ME and t[i] == "Speed" and t[i + 1] == 40 and not seen_speed then
      print("own speed", t[i + 1])
      seen_speed = true
    end
  end
end
function step(frame)
  if frame == 1 then
    join_with_own_car()
    return
  end
  -- The other player may end first and take its car along.
  if seen_name and not other_gone then net_set("car" .. OTHER, "Speed", 40) end
  if seen_speed and not marked then
    io.open(DIR .. "/" .. ME, "w"):close()
    marked = true
  end
  if marked and exists(DIR .. "/" .. OTHER) then
    finish = finish or frame
    if frame > finish + 10 then print("done") Exit(true) end
  end
end
""")


WATCHER = script(r"""
function net_remove(name) print("net_remove", name) if name == "carB" then Exit(true) end end
function step(frame)
  if frame == 1 then
    print("create", net_create("A", "training.xml"))
    net_create_object("carA", "Car")
    net_set("carA", "Name", "A")
  end
end
""")

# Fails inside its first net_change: the error ends the player from within the federate's tick.
FAILER = script(r"""
function net_change(name, t) net_get("ghost", "Name") end
function step(frame)
  if frame == 1 then
    print("create", net_create("B", "training.xml"))
    net_create_object("carB", "Car")
  end
end
""")


class TwoPlayersTest(unittest.TestCase):
    def test_objects_values_and_ownership_between_two_players(self):
        marks = tempfile.mkdtemp(prefix="dravik-net-")
        with rtihelp.Gateway() as gw:
            p1 = harness.LivePlayer(PLAYER % ("A", "B", marks), files=model_files("training.xml"),
                                    env=gw.player_env())
            p2 = None
            try:
                self.assertTrue(p1.wait_for("create\ttrue", 30), p1.stdout())
                p2 = harness.LivePlayer(PLAYER % ("B", "A", marks), files=model_files("training.xml"),
                                        env=gw.player_env())
                rc1, rc2 = p1.wait(90), p2.wait(90)
                out1, out2 = p1.stdout(), p2.stdout()
            finally:
                p1.close()
                if p2:
                    p2.close()
        for rc, out, other in ((rc1, out1, "B"), (rc2, out2, "A")):
            self.assertEqual(rc, 0, out)
            lines = out.splitlines()
            expected = ["create\ttrue", "net_add\tcar%s\tCar" % other, "other named\t%s" % other, "own speed\t40.0",
                        "done"]
            self.assertIsNone(harness.missing_from(lines, expected), out)
            self.assertIn("Object not owned attribute: car%s.Speed 40" % other, out)


class EndingsTest(unittest.TestCase):
    def test_an_error_inside_a_callback_still_resigns_the_federate(self):
        with rtihelp.Gateway() as gw:
            with harness.LivePlayer(WATCHER, files=model_files("training.xml"), env=gw.player_env()) as watcher:
                self.assertTrue(watcher.wait_for("create\ttrue", 30), watcher.stdout())
                failed = harness.run_player(script=FAILER, files=model_files("training.xml"), env=gw.player_env())
                self.assertEqual(failed.rc, 1, failed.stdout)
                self.assertIn("NetFederateErrorFindObject: ghost", failed.lines, failed.stdout)
                # Its objects were deleted on the way out, so the other player sees them go.
                self.assertEqual(watcher.wait(60), 0, watcher.stdout())
                self.assertIn("net_remove\tcarB", watcher.stdout().splitlines())
            self.assertTrue(gw.alive())

    def test_a_lost_gateway_ends_the_player_with_the_rti_error(self):
        with rtihelp.Gateway() as gw:
            with harness.LivePlayer(WATCHER, files=model_files("training.xml"), env=gw.player_env()) as player:
                self.assertTrue(player.wait_for("create\ttrue", 30), player.stdout())
                gw.kill()
                self.assertEqual(player.wait(60), 1, player.stdout())
                self.assertIn("RTIinternalError: ", player.stdout())


if __name__ == "__main__":
    unittest.main()
