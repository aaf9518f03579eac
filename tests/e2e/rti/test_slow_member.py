"""A member that reads, but more slowly than another writes, is held to by rtig: the writer is
held back while the reader's backlog is over the bound, and the reader gets every update. (A
member that reads nothing is still dropped: test_gateway's stalled member.)"""
import socket
import struct
import tempfile
import time
import unittest

import rtihelp
from rtihelp import frame, text

KIND_JOIN, KIND_SUBSCRIBE, REPLY_OK, CB_REFLECT = 3, 12, 64, 105
CAR, DATA = 3, 3  # car.fed: class Car, attribute Data


class SlowReader:
    """A member speaking the wire itself, so that it can read at a rate of its choosing."""

    def __init__(self, gateway):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
        self.sock.connect(("127.0.0.1", gateway.port))
        self.sock.settimeout(60)
        self.buf = b""
        self.reflections = 0
        self.replies = []

    def call(self, kind, request_id, payload):
        self.sock.sendall(frame(kind, request_id, payload))
        while not self.replies:
            self.read(1 << 16)
        return self.replies.pop(0)

    def read(self, n):
        got = self.sock.recv(n)
        if not got:
            raise OSError("rtig closed the connection")
        self.buf += got
        while len(self.buf) >= 4:
            size = struct.unpack("<I", self.buf[:4])[0]
            if len(self.buf) < 4 + size:
                break
            kind = self.buf[4]
            if kind == CB_REFLECT:
                self.reflections += 1
            elif kind >= REPLY_OK and kind < 100:
                self.replies.append(self.buf[4:4 + size])
            self.buf = self.buf[4 + size:]
        return len(got)

    def read_at(self, bytes_per_second, until, timeout):
        """Reads at that rate until until() holds; False after the timeout."""
        start = time.time()
        taken = 0
        while not until():
            if time.time() - start > timeout:
                return False
            taken += self.read(1 << 16)
            ahead = taken / bytes_per_second - (time.time() - start)
            if ahead > 0:
                time.sleep(ahead)
        return True


class SlowMemberTest(unittest.TestCase):
    def writer_and_reader(self, gw, writer):
        """The writer publishes and registers a car; a slow reader of our own subscribes to it."""
        self.assertEqual(writer.call("create X car.fed"), "ok create")
        self.assertEqual(writer.call("join writer X"), "joined 1")
        writer.call("publish Car Data")
        writer.call("register Car car")
        reader = SlowReader(gw)
        self.assertEqual(reader.call(KIND_JOIN, 1, text("reader") + text("X"))[0], REPLY_OK)
        sub = struct.pack("<III", CAR, 1, DATA) + b"\x01"
        self.assertEqual(reader.call(KIND_SUBSCRIBE, 2, sub)[0], REPLY_OK)
        return reader

    def test_a_member_reading_at_a_tenth_of_the_rate_gets_every_update(self):
        updates, size = 120, 1000000  # 120 MB: well over the 64 MiB bound
        log = tempfile.TemporaryFile(mode="w+")
        with rtihelp.Gateway(stderr=log) as gw, rtihelp.Peer(gw) as writer:
            reader = self.writer_and_reader(gw, writer)
            writer.send(*["update_big car 1 Data %d" % size] * updates)
            # 8 MB/s: a tenth or less of what the writer sends on this machine.
            self.assertTrue(reader.read_at(8e6, lambda: reader.reflections >= updates, timeout=240),
                            "%d of %d updates arrived" % (reader.reflections, updates))
            self.assertEqual(writer.call("publish Car Data Speed"), "ok publish")
            self.assertEqual([l for l in writer.lines if l.startswith("error")], [])
            self.assertEqual(writer.lines.count("ok update_big"), updates)
            self.assertTrue(gw.alive())
            # Bounded: the bound, one message on top, and what is on its way.
            self.assertLess(gw.peak_memory_mib(), 64 * 2 + 16)
            reader.sock.close()
        log.seek(0)
        self.assertNotIn("dropped", log.read())

    def test_members_reading_at_any_rate_are_held_to(self):
        # Readers far slower than the writer, the slowest with a pause of 0.2 s between reads:
        # each is over the bound for seconds, never drops a byte's worth of reading for a
        # quarter of a second, and stays.
        for rate in (5e6, 5e5, 65536 / 0.2):
            with self.subTest(bytes_per_second=rate):
                log = tempfile.TemporaryFile(mode="w+")
                with rtihelp.Gateway(stderr=log) as gw, rtihelp.Peer(gw) as writer:
                    reader = self.writer_and_reader(gw, writer)
                    writer.send(*["update_big car 1 Data 1000000"] * 100)
                    end = time.time() + 6
                    reader.read_at(rate, lambda: time.time() > end, timeout=30)
                    self.assertGreater(reader.reflections, 0)
                    self.assertTrue(gw.alive())
                    reader.sock.close()
                log.seek(0)
                self.assertNotIn("dropped", log.read())


if __name__ == "__main__":
    unittest.main()
