"""Federated player runs under valgrind: a normal one and one that ends fatally inside an RTI
callback keep their exit codes, and valgrind reports no error of ours (teardown at exit included)."""
import shutil
import threading
import unittest

import harness
import rtihelp

SCRIPT = r"""
UserData = {}
frames = 0
function LocalInits()
  RTI_CreateFederate("player", "car.fed", "X")
  RTI_Subscribe("Car", "Speed")
  RTI_RegisterSynchronizationPoint()
  RTI_RunFederate()
end
function RTI_Change(name, values, tag)
  print("change", name, values.Speed)
  if FATAL then RTI_RemoveObject("ghost") else Exit(true) end
end
function MainTimer()
  frames = frames + 1
  if frames > 20000 then print("gave up") Exit(true) end
end
"""


@unittest.skipUnless(shutil.which("valgrind"), "valgrind not installed")
class ValgrindTest(unittest.TestCase):
    def test_normal_and_fatal_inside_a_callback(self):
        for label, fatal, rc in [("normal", "false", 0), ("fatal", "true", 1)]:
            with self.subTest(label), rtihelp.Gateway() as gw, rtihelp.Peer(gw) as peer:
                self.assertEqual(peer.call("create X car.fed"), "ok create")
                peer.call("join peer X")
                peer.call("publish Car Speed")
                peer.call("sync_register ReadyToRun")
                peer.call("register Car car")
                stop = threading.Event()

                def feed():  # keeps updating until the slow player has subscribed and reacted
                    while not stop.is_set() and peer.proc.poll() is None:
                        peer.call("update car ro Speed 5\\0")
                        peer.call("tick 0.5")

                t = threading.Thread(target=feed, daemon=True)
                t.start()
                try:
                    r = harness.run_player(script="FATAL = %s\n" % fatal + SCRIPT, config=harness.VALGRIND_WINDOW,
                                           env=dict(gw.player_env(), **harness.VALGRIND_ENV),
                                           wrapper=harness.VALGRIND, timeout=harness.VALGRIND_TIMEOUT)
                finally:
                    stop.set()
                    t.join(10)
                problem = harness.valgrind_cannot_run(r)
                if problem:
                    self.fail(problem)
                self.assertEqual(r.rc, rc, r.stdout[-3000:] + r.stderr[-4000:])
                self.assertIn("change\tcar\t5", r.stdout)
                self.assertIn("Resigned from Federation", r.stdout)


if __name__ == "__main__":
    unittest.main()
