"""The HLA starter: it brings up a gateway when none listens, runs the player beside it in the
current folder, stops the gateway it started and hands back the player's exit code."""
import os
import shutil
import socket
import subprocess
import tempfile
import unittest

import harness
from launcher_env import BUILD, write

STARTER = os.path.join(BUILD, "starter")
REAL_RTIG = os.path.join(BUILD, "rtig")

# A gateway stand-in: accepts connections on the RTI host and port and drops them.
FAKE_GATEWAY = """#!/usr/bin/env python3
import os, signal, socket, sys
if os.environ.get("GATEWAY_FAILS"):
    sys.exit(2)
signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind((os.environ.get("DRAVIK_RTI_HOST", "127.0.0.1"), int(os.environ.get("DRAVIK_RTI_PORT", "60400"))))
s.listen(8)
while True:
    c, _ = s.accept()
    c.close()
"""

# A player stand-in: records its folder and whether the gateway listened while it ran.
FAKE_PLAYER = """#!/bin/bash
if (exec 3<>/dev/tcp/127.0.0.1/$DRAVIK_RTI_PORT) 2>/dev/null; then up=open; else up=closed; fi
echo "$(pwd -P)|$up" >> "$MARK"
[ -n "$FAKE_SEGV" ] && kill -SEGV $$
exit ${FAKE_RC:-0}
"""


def listening(port):
    with socket.socket() as s:
        s.settimeout(1)
        return s.connect_ex(("127.0.0.1", port)) == 0


class StarterCases:
    """What the starter does with any gateway; each subclass puts one in the folder."""

    def setUp(self):
        self.folder = os.path.realpath(tempfile.mkdtemp(prefix="starter-"))
        shutil.copy2(STARTER, os.path.join(self.folder, "starter"))
        write(os.path.join(self.folder, "Dravikrun"), FAKE_PLAYER, 0o755)
        self.install_gateway()
        self.port = harness.free_port()
        self.mark = os.path.join(self.folder, "mark.txt")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def run_starter(self, **env):
        full = dict(os.environ, DRAVIK_RTI_HOST="127.0.0.1", DRAVIK_RTI_PORT=str(self.port),
                    MARK=self.mark)
        full.update({k: str(v) for k, v in env.items()})
        return subprocess.run([os.path.join(self.folder, "starter")], cwd=self.folder, env=full,
                              capture_output=True, timeout=30)

    def marks(self):
        if not os.path.exists(self.mark):
            return []
        with open(self.mark) as f:
            return [l.rstrip("\n") for l in f]

    def test_starts_and_stops_its_own_gateway(self):
        for env, code in (({}, 0), ({"FAKE_RC": 5}, 5), ({"FAKE_SEGV": 1}, 139)):
            r = self.run_starter(**env)
            self.assertEqual(r.returncode, code, (env, r.stderr))
            self.assertEqual(self.marks()[-1], self.folder + "|open", env)
            self.assertFalse(listening(self.port), env)
        self.assertEqual(len(self.marks()), 3)

    def test_uses_a_running_gateway_and_leaves_it_running(self):
        with socket.socket() as other:
            other.bind(("127.0.0.1", self.port))
            other.listen(8)
            os.remove(os.path.join(self.folder, "rtig"))  # proves nothing new is started
            r = self.run_starter()
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(self.marks(), [self.folder + "|open"])
            self.assertTrue(listening(self.port))

    def test_no_gateway_means_no_player(self):
        os.remove(os.path.join(self.folder, "rtig"))
        r = self.run_starter()
        self.assertNotEqual(r.returncode, 0)
        self.assertIn(b"rtig", r.stderr)
        self.assertEqual(self.marks(), [])

    def test_missing_player_is_an_error_and_the_gateway_stops(self):
        os.remove(os.path.join(self.folder, "Dravikrun"))
        r = self.run_starter()
        self.assertNotEqual(r.returncode, 0)
        self.assertFalse(listening(self.port))


class StarterTest(StarterCases, unittest.TestCase):
    def install_gateway(self):
        write(os.path.join(self.folder, "rtig"), FAKE_GATEWAY, 0o755)

    def test_gateway_that_never_listens_means_no_player(self):
        r = self.run_starter(GATEWAY_FAILS=1)
        self.assertNotEqual(r.returncode, 0)
        self.assertEqual(self.marks(), [])


class StarterWithRealGatewayTest(StarterCases, unittest.TestCase):
    def install_gateway(self):
        shutil.copy2(REAL_RTIG, os.path.join(self.folder, "rtig"))


if __name__ == "__main__":
    unittest.main()
