"""Two real players join one federation through a real rtig and exchange objects, values and
interactions, synchronised at "ReadyToRun"."""
import os
import tempfile
import unittest

import harness
import rtihelp

# Shared by both scripts: bounded waits for a marker file, and printing of callbacks. A prefix
# sets MARKER, FEDERATION and JOINER_FED (the joiner's FED file: ours reads only the creator's).
COMMON = r"""
UserData = {}
function exists(path)
  local f = io.open(path, "r")
  if f then f:close() end
  return f ~= nil
end
function wait_file(path, seconds)
  local t0 = os.time()
  while os.time() - t0 < seconds do
    if exists(path) then return true end
  end
  return false
end
function touch(path) local f = io.open(path, "w") f:write("x") f:close() end
""" + harness.fixture("rti", "dump.lua").decode()

CREATOR = COMMON + r"""
frames = 0
got_horn = false
function LocalInits()
  print("create", RTI_CreateFederate("Alpha", "car.fed", FEDERATION))
  RTI_Publish("Car", "Speed")
  RTI_Publish("Car", "Color")
  RTI_PublishInteraction("Horn")
  RTI_SubscribeInteraction("Horn")
  RTI_AddParameter("Horn", "Volume")
  RTI_AddParameter("Horn", "Tone")
  RTI_RegisterSynchronizationPoint()
  -- every federate joins before the creator achieves the point
  print("joiner seen", wait_file(MARKER, 60))
  RTI_RunFederate(false, false, true)
  print("add", RTI_AddObject("Car", "carA"))
end
function RTI_Interaction(name, values, tag)
  print("interaction", name, dump(values), tag)
  got_horn = true
end
function MainTimer()
  frames = frames + 1
  if got_horn then
    if not removed then
      print("remove", RTI_RemoveObject("carA"))
      removed = frames
    elseif frames > removed + 5 then
      Exit(true)
    end
  else
    RTI_SetValue("carA", "Speed", "42")
    RTI_SetValue("carA", "Color", "")
  end
  if os.clock() > 60 then print("gave up") Exit(true) end
end
"""

JOINER = COMMON + r"""
frames = 0
sent = false
function LocalInits()
  print("create", RTI_CreateFederate("Beta", JOINER_FED, FEDERATION))
  RTI_Subscribe("Car", "Speed")
  RTI_Subscribe("Car", "Color")
  RTI_PublishInteraction("Horn")
  RTI_AddParameter("Horn", "Volume")
  RTI_AddParameter("Horn", "Tone")
  touch(MARKER)
  RTI_RegisterSynchronizationPoint()
  RTI_RunFederate(false, false, true)
end
function RTI_Discover(name, class) print("discover", name, class) end
function RTI_Change(name, values, tag)
  -- GO, when set, names a file the test makes when the joiner may answer.
  if not sent and (GO == nil or exists(GO)) then
    print("change", name, dump(values), tag)
    print("send", RTI_SendInteraction("Horn", 3, "x"))
    sent = true
  end
end
function RTI_Removed(name)
  print("removed", name)
  done = true
end
function MainTimer()
  frames = frames + 1
  if done then Exit(true) end
  if os.clock() > 60 then print("gave up") Exit(true) end
end
"""


CREATOR_SAYS = [
    "Created federation: car.fed", "Joined federation as Alpha", "create\ttrue", "Successfully registered sync point: ReadyToRun",
    "Synchronization point announced: ReadyToRun", "joiner seen\ttrue",
    "Achieved sync point: ReadyToRun, waiting for federation...", "Federation Synchronized: ReadyToRun",
    "Time Policy Enabled", "Published and Subscribed", "Add instance object: carA",
    "add\ttrue", "interaction\tHorn\tTone=x,Volume=3\thi!", "Remove instance object: carA", "remove\ttrue",
    "bye."]
JOINER_SAYS = [
    "Didn't create federation, it already existed", "Joined federation as Beta", "create\ttrue",
    "Synchronization point announced: ReadyToRun", "Achieved sync point: ReadyToRun",
    "Federation Synchronized: ReadyToRun", "Time Policy Enabled", "Published and Subscribed",
    "discover\tcarA\tCar", "change\tcarA\tColor=,Speed=42\tno_time_shtamp", "send\ttrue",
    "Reflect Object Removed: handle=", "removed\tcarA", "bye.", "Resigned from Federation"]


def prefix(marker, federation, joiner_fed):
    return 'MARKER, FEDERATION, JOINER_FED = "%s", "%s", "%s"\n' % (marker, federation, joiner_fed)


class TwoPlayersTest(unittest.TestCase):
    def test_objects_values_and_interactions(self):
        marker = os.path.join(tempfile.mkdtemp(prefix="dravik-rti-"), "joined")
        with rtihelp.Gateway() as gw:
            env = gw.player_env()
            files = {"car.fed": rtihelp.fixture("car.fed")}
            pre = prefix(marker, "TwoPlayers", "missing-is-fine.fed")
            with harness.LivePlayer(pre + CREATOR, files=files, env=env) as a:
                self.assertTrue(a.wait_for("Joined federation as Alpha", 30), a.stdout())
                with harness.LivePlayer(pre + JOINER, env=env) as b:
                    self.assertEqual(b.wait(60), 0, b.stdout())
                    self.assertEqual(a.wait(60), 0, a.stdout())
                    out_a, out_b = a.stdout().splitlines(), b.stdout().splitlines()
        self.assertIsNone(harness.missing_from(out_a, CREATOR_SAYS), "\n".join(out_a))
        self.assertIsNone(harness.missing_from(out_b, JOINER_SAYS), "\n".join(out_b))
        self.assertNotIn("gave up", out_a + out_b)
        # One of the two destroys the execution. The other either finds a federate still joined
        # or, when both resigned before either destroyed, finds the execution gone already.
        both = out_a + out_b
        self.assertEqual(both.count("Destroyed Federation"), 1, "\n".join(both))
        self.assertEqual(both.count("Didn't destroy federation, federates still joined") +
                         both.count("No need to destroy federation, it doesn't exist"), 1, "\n".join(both))


if __name__ == "__main__":
    unittest.main()
