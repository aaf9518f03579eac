"""The real rtig with real client processes: malformed or truncated input, killed members,
a killed gateway, and its start-up rules."""
import os
import signal
import subprocess
import unittest

import rtihelp


class GatewayTest(unittest.TestCase):
    def test_bad_messages_close_only_their_own_connection(self):
        with rtihelp.Gateway() as gw, rtihelp.Peer(gw) as a, rtihelp.Peer(gw) as b:
            self.assertEqual(a.call("create X car.fed"), "ok create")
            self.assertEqual(a.call("join a X"), "joined 1")
            self.assertEqual(a.call("publish Car Speed"), "ok publish")
            rows = [
                ("ffffffff00", "raw closed"),              # a length over the bound
                ("0500000063ff000000", "raw closed"),        # an unknown kind
                ("0900000003010000000a000000", "raw closed"),  # a name longer than its message
                ("0a000000", "raw open"),                  # truncated: the gateway waits for the rest
                ("0600000001010000003f", "raw closed"),      # a create that ends inside its name
            ]
            for data, expected in rows:
                self.assertEqual(b.call("raw " + data), expected, data)
            self.assertTrue(gw.alive())
            # The others are served as before.
            self.assertEqual(b.call("join b X"), "joined 2")
            self.assertEqual(b.call("subscribe Car Speed"), "ok subscribe")
            self.assertEqual(a.call("register Car car1"), "registered car1 1")
            self.assertEqual(b.call("wait 10 discover car1 class=3"), "ok wait")
            self.assertEqual(a.call("update car1 ro Speed 4\\0"), "ok update")
            self.assertEqual(b.call("wait 10 reflect car1 time=ro tag=peer 2=3400"), "ok wait")

    def test_a_killed_member_is_resigned_and_the_last_loss_ends_the_execution(self):
        with rtihelp.Gateway() as gw:
            a = rtihelp.Peer(gw)
            with rtihelp.Peer(gw) as b:
                self.assertEqual(a.call("create X car.fed"), "ok create")
                a.call("join a X")
                a.call("publish Car Speed")
                b.call("join b X")
                b.call("subscribe Car Speed")
                a.call("register Car car1")
                self.assertEqual(b.call("wait 10 discover car1"), "ok wait")
                a.proc.kill()
                a.proc.wait(10)
                self.assertEqual(b.call("wait 10 remove car1"), "ok wait")
                # An orderly resign leaves the execution for destroy; b is the last member.
            with rtihelp.Peer(gw) as c:
                # b's connection went with its process: nobody is left, so c creates anew.
                self.assertEqual(c.call("create X car.fed"), "ok create")

    def test_a_stalled_member_is_dropped_and_blocks_nobody(self):
        with rtihelp.Gateway() as gw, rtihelp.Peer(gw) as slow, rtihelp.Peer(gw) as fast:
            slow.call("create X car.fed")
            slow.call("join slow X")
            slow.call("subscribe Car Data")
            fast.call("join fast X")
            fast.call("publish Car Data")
            fast.call("register Car car")
            # slow never ticks: its share piles up in the gateway until it goes over the bound.
            for i in range(24):
                self.assertEqual(fast.call("update_big car 1 Data 8000000", timeout=60), "ok update_big", i)
            self.assertTrue(gw.alive())
            self.assertEqual(fast.call("publish Car Data Speed"), "ok publish")
            line = slow.call("wait 10 never")
            self.assertEqual(line, "error RTIinternalError: connection to rtig lost")

    def test_a_killed_gateway_leaves_its_clients_running(self):
        gw = rtihelp.Gateway()
        try:
            with rtihelp.Peer(gw) as a:
                a.call("create X car.fed")
                a.call("join a X")
                gw.kill()
                self.assertEqual(a.call("wait 1 never"), "error RTIinternalError: connection to rtig lost")
                self.assertEqual(a.call("publish Car Speed"), "error RTIinternalError: connection to rtig lost")
                self.assertEqual(a.close(), 0)
        finally:
            gw.stop()

    def test_start_and_stop(self):
        gw = rtihelp.Gateway()
        self.assertEqual(gw.stop(), 0)  # SIGTERM ends it cleanly
        env = dict(os.environ, DRAVIK_RTI_HOST="0.0.0.0", DRAVIK_RTI_PORT=str(rtihelp.free_port()))
        r = subprocess.run([rtihelp.RTIG], env=env, capture_output=True, text=True, timeout=10)
        self.assertEqual(r.returncode, 2)
        self.assertIn("not a loopback address", r.stderr)
        # A client with nothing to talk to gets RTIinternalError from its constructor.
        with rtihelp.Peer(None, port=rtihelp.free_port()) as p:
            line = p.call("create X car.fed")
            self.assertTrue(line.startswith("error RTIinternalError: cannot reach rtig at 127.0.0.1:"), line)


if __name__ == "__main__":
    unittest.main()
