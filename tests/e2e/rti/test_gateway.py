"""The real rtig with real client processes: malformed or truncated input, killed members,
a killed gateway, and its start-up rules."""
import os
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import unittest

import harness
import rtihelp
from rtihelp import frame, text


class RawMember:
    """A member speaking the wire directly, for requests no federate library would build."""

    def __init__(self, gateway):
        self.sock = socket.create_connection(("127.0.0.1", gateway.port), timeout=120)
        self.replies = []
        self.done = threading.Event()
        self.sent = threading.Event()

    def request_in_background(self, data, answers=1):
        """Sends data and collects that many answers (raw reply messages) on a thread."""
        def run():
            try:
                self.sock.sendall(data)
                self.sent.set()
                for _ in range(answers):
                    head = self._read(4)
                    self.replies.append(self._read(struct.unpack("<I", head)[0]))
            except OSError as e:
                self.replies.append(repr(e).encode())
            self.sent.set()
            self.done.set()
        self.done.clear()
        self.sent.clear()
        threading.Thread(target=run, daemon=True).start()

    def _read(self, n):
        out = b""
        while len(out) < n:
            got = self.sock.recv(n - len(out))
            if not got:
                raise OSError("closed")
            out += got
        return out

    def wait_until_read(self, timeout=60):
        """Waits until rtig has read all that was sent (both ends' TCP queues are empty), so
        a request sent next reaches it after this one."""
        def key(addr):  # as /proc/net/tcp writes an IPv4 address and port
            return "%08X:%04X" % (struct.unpack("<I", socket.inet_aton(addr[0]))[0], addr[1])
        here, there = key(self.sock.getsockname()), key(self.sock.getpeername())
        deadline = time.time() + timeout
        while time.time() < deadline:
            queued = 0
            with open("/proc/net/tcp") as f:
                for line in f.readlines()[1:]:
                    fields = line.split()
                    tx, rx = (int(q, 16) for q in fields[4].split(":"))
                    if (fields[1], fields[2]) == (here, there):
                        queued += tx
                    elif (fields[1], fields[2]) == (there, here):
                        queued += rx
            if queued == 0:
                return True
            time.sleep(0.005)
        return False

    def close(self):
        self.sock.close()


KIND_CREATE, KIND_JOIN, KIND_SUBSCRIBE, REPLY_OK, REPLY_ERROR = 1, 3, 12, 64, 65


def answer(reply):
    """A reply as text: "ok", "ok <handle>" for a join, or the exception's name."""
    if reply[0] == REPLY_OK:
        return "ok" if len(reply) == 5 else "ok %d" % struct.unpack("<I", reply[5:9])[0]
    if reply[0] == REPLY_ERROR:
        n = struct.unpack("<I", reply[5:9])[0]
        return reply[9:9 + n].decode()
    return repr(reply)


def big_fed(attributes, tail=""):
    """A FED of one class with that many attributes (37 bytes each), and tail inside it."""
    return "(FED (Federation Big) (FEDversion v1.3)\n (objects (class ObjectRoot\n%s%s)))\n" % (
        "".join("  (attribute a%d reliable receive)\n" % i for i in range(attributes)), tail)


def create(request_id, name, fed):
    return frame(KIND_CREATE, request_id, text(name) + b"\x01" + text(fed))


def join(request_id, federate, execution):
    return frame(KIND_JOIN, request_id, text(federate) + text(execution))


class TimedCalls:
    """A member calling the gateway over and over on a thread, timing each answer."""

    def __init__(self, member):
        self.slowest = 0.0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, args=(member,), daemon=True)
        self._thread.start()

    def _run(self, member):
        while not self._stop.is_set():
            start = time.time()
            if member.call("publish Car Speed", timeout=60) != "ok publish":
                self.slowest = float("inf")
                return
            self.slowest = max(self.slowest, time.time() - start)

    def stop(self):
        """The slowest answer so far."""
        self._stop.set()
        self._thread.join(70)
        return self.slowest


class GatewayTest(unittest.TestCase):
    def slowest_answer_while(self, member, raw):
        """Times the other member's calls until the raw member's request is answered."""
        slowest = 0.0
        deadline = time.time() + 120
        while not raw.done.is_set() and time.time() < deadline:
            start = time.time()
            self.assertEqual(member.call("publish Car Speed", timeout=60), "ok publish")
            slowest = max(slowest, time.time() - start)
        self.assertTrue(raw.done.wait(1), "the large request got no answer")
        return slowest

    def test_a_huge_request_delays_no_other_member(self):
        # 12 MB of FED text (320,000 attributes), then a 4 MB subscription (a million handles)
        # against a class of 320,000 attributes, while another member keeps calling.
        fed = "(FED (Federation Big) (FEDversion v1.3)\n (objects (class ObjectRoot\n%s)))\n" % "".join(
            "  (attribute a%d reliable receive)\n" % i for i in range(320000))
        self.assertGreater(len(fed), 12000000)
        with rtihelp.Gateway() as gw, rtihelp.Peer(gw) as other:
            self.assertEqual(other.call("create X car.fed"), "ok create")
            self.assertEqual(other.call("join other X"), "joined 1")
            raw = RawMember(gw)
            try:
                raw.request_in_background(frame(KIND_CREATE, 1, text("Big") + b"\x01" + text(fed)))
                # Parsed off the gateway's loop (it once held the others for over a minute).
                self.assertLess(self.slowest_answer_while(other, raw), 0.5)
                self.assertEqual(raw.replies[-1][0], REPLY_OK)
                raw.request_in_background(frame(KIND_JOIN, 2, text("raw") + text("Big")))
                self.assertTrue(raw.done.wait(10))
                self.assertEqual(raw.replies[-1][0], REPLY_OK)
                handles = struct.pack("<I", 1000000) + b"".join(
                    struct.pack("<I", 1 + i % 20000) for i in range(1000000))
                raw.request_in_background(frame(KIND_SUBSCRIBE, 3, struct.pack("<I", 1) + handles + b"\x01"))
                # Served on the loop, in hashed lookups (once 10 s).
                self.assertLess(self.slowest_answer_while(other, raw), 0.5)
                self.assertEqual(raw.replies[-1][0], REPLY_OK)
            finally:
                raw.close()

    def test_a_create_holds_only_its_own_execution(self):
        # The largest create the frame bound lets through (over a second of parsing here):
        # the member of another execution goes on being answered. Requests naming the new
        # execution wait for it and see it whole: the creator's join sent right behind its
        # create comes first, then another member's join, then another create of the name.
        fed = big_fed(1400000)
        self.assertGreater(len(fed), 50000000)
        # Made before the timed calls start: building it holds Python's other threads.
        request = create(1, "Big", fed) + join(2, "creator", "Big")
        with rtihelp.Gateway() as gw, rtihelp.Peer(gw) as other:
            self.assertEqual(other.call("create X car.fed"), "ok create")
            self.assertEqual(other.call("join other X"), "joined 1")
            creator, joiner, rival = RawMember(gw), RawMember(gw), RawMember(gw)
            calls = TimedCalls(other)
            started = time.time()
            try:
                creator.request_in_background(request, answers=2)
                self.assertTrue(creator.sent.wait(60) and creator.wait_until_read())
                joiner.request_in_background(join(1, "joiner", "Big"))
                self.assertTrue(joiner.sent.wait(10) and joiner.wait_until_read())
                rival.request_in_background(create(1, "Big", big_fed(1)))
                for member in (creator, joiner, rival):
                    self.assertTrue(member.done.wait(60))
                self.assertEqual([answer(r) for r in creator.replies], ["ok", "ok 1"])
                self.assertEqual(answer(joiner.replies[0]), "ok 2")
                self.assertEqual(answer(rival.replies[0]), "FederationExecutionAlreadyExists")
                # Parsed on the loop, the create would hold the other member about as long as it
                # took; off it, one pass of the loop at most. A loaded machine stretches both
                # (the parse from 1 s to 20 s, a pass to over a second), so the bound grows with it.
                took = time.time() - started
                self.assertLess(calls.stop(), max(0.5, took / 10))
            finally:
                calls.stop()
                for member in (creator, joiner, rival):
                    member.close()

    def test_the_members_waiting_for_a_create_see_how_it_ended(self):
        # (FED text, whether the creator's connection closes at once, the joiner's answer)
        rows = [
            (big_fed(320000, "  (attribute a0 reliable receive)\n"), False, "FederationExecutionDoesNotExist"),
            (big_fed(320000), True, "ok 1"),  # made, though its creator has gone
        ]
        with rtihelp.Gateway() as gw, rtihelp.Peer(gw) as other:
            self.assertEqual(other.call("create X car.fed"), "ok create")
            self.assertEqual(other.call("join other X"), "joined 1")
            for i, (fed, leaves, expected) in enumerate(rows):
                name = "Big%d" % i
                creator, joiner = RawMember(gw), RawMember(gw)
                try:
                    creator.request_in_background(create(1, name, fed))
                    self.assertTrue(creator.sent.wait(60) and creator.wait_until_read())
                    if leaves:
                        creator.close()
                    joiner.request_in_background(join(1, "joiner", name))
                    self.assertTrue(joiner.done.wait(60), name)
                    self.assertEqual(answer(joiner.replies[0]), expected, name)
                    if not leaves:
                        self.assertTrue(creator.done.wait(10))
                        self.assertEqual(answer(creator.replies[0]), "ErrorReadingFED")
                    self.assertEqual(other.call("publish Car Speed"), "ok publish")
                finally:
                    creator.close()
                    joiner.close()
            # The failed name is free again.
            with rtihelp.Peer(gw) as again:
                self.assertEqual(again.call("create Big0 car.fed"), "ok create")
            self.assertTrue(gw.alive())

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

    def test_announced_frames_cost_only_the_bytes_that_came(self):
        # Each connection announces the largest frame (64 MiB) in its header and sends no more.
        # Under a 1 GiB address-space limit 32 of them must leave rtig serving the others.
        limit = 1 << 30
        with rtihelp.Gateway(command=lambda port: ["prlimit", "--as=%d" % limit, rtihelp.rtig()]) as gw:
            header = struct.pack("<I", 64 * 1024 * 1024) + bytes([3]) + struct.pack("<I", 1)
            idle = []
            for _ in range(32):
                s = socket.create_connection(("127.0.0.1", gw.port), timeout=10)
                s.sendall(header + b"x" * 1000)
                idle.append(s)
            with rtihelp.Peer(gw) as a:
                self.assertEqual(a.call("create X car.fed", timeout=30), "ok create")
                self.assertEqual(a.call("join a X"), "joined 1")
            self.assertTrue(gw.alive())
            for s in idle:
                s.close()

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
        log = tempfile.TemporaryFile(mode="w+")
        with rtihelp.Gateway(stderr=log) as gw, rtihelp.Peer(gw) as slow, rtihelp.Peer(gw) as fast:
            slow.call("create X car.fed")
            slow.call("join slow X")
            slow.call("subscribe Car Data")
            fast.call("join fast X")
            fast.call("publish Car Data")
            fast.call("register Car car")
            # slow never ticks: its share piles up in the gateway until it goes over its cap
            # (64 MiB, one largest message), and no further: the gateway holds little else.
            for i in range(80):
                self.assertEqual(fast.call("update_big car 1 Data 1000000", timeout=60), "ok update_big", i)
            self.assertTrue(gw.alive())
            self.assertLess(gw.peak_memory_mib(), 64 + 16)
            self.assertEqual(fast.call("publish Car Data Speed"), "ok publish")
            line = slow.call("wait 10 never")
            self.assertEqual(line, "error RTIinternalError: connection to rtig lost")
        log.seek(0)
        self.assertIn("rtig: dropped federate 'slow' of 'X': ", log.read())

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
        env = dict(os.environ, DRAVIK_RTI_HOST="0.0.0.0", DRAVIK_RTI_PORT=str(harness.free_port()))
        r = subprocess.run([rtihelp.rtig()], env=env, capture_output=True, text=True, timeout=10)
        self.assertEqual(r.returncode, 2)
        self.assertIn("not a loopback address", r.stderr)
        # A client with nothing to talk to gets RTIinternalError from its constructor.
        with rtihelp.Peer(None, port=harness.free_port()) as p:
            line = p.call("create X car.fed")
            self.assertTrue(line.startswith("error RTIinternalError: cannot reach rtig at 127.0.0.1:"), line)


if __name__ == "__main__":
    unittest.main()
