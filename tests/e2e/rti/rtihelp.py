"""A real rtig on a free loopback port, and the scriptable test peer, for the HLA tests."""
import os
import queue
import socket
import struct
import subprocess
import threading
import time

import harness


def rtig():
    """An installed RTI's gateway when the player was built against one, else ours in the build."""
    return os.environ.get("DRAVIK_RTIG") or harness.built("rtig")


def peer():
    return harness.built("rti_peer")


# OpenRTI's server, when the player was built against OpenRTI (set by CI's OpenRTI block).
RTINODE = os.environ.get("DRAVIK_RTINODE")
FED_DIR = os.path.join(harness.FIXTURES, "rti")


def frame(kind, request_id, payload):
    """One message on the stream, as a member speaking the wire itself sends it."""
    body = bytes([kind]) + struct.pack("<I", request_id) + payload
    return struct.pack("<I", len(body)) + body


def text(t):
    b = t.encode()
    return struct.pack("<I", len(b)) + b


def fixture(name):
    return harness.fixture("rti", name).decode()


class Gateway:
    """rtig on its own port; stopped with SIGTERM (then SIGKILL) when the test ends."""

    def __init__(self, stderr=None, command=None):
        """stderr: an open file for rtig's log lines (default: discarded); command: another
        server's command line for a port (default: rtig, given the port in its environment)."""
        self.port = harness.free_port()
        self.env = dict(os.environ, DRAVIK_RTI_PORT=str(self.port), DRAVIK_RTI_HOST="127.0.0.1")
        self.proc = subprocess.Popen(command(self.port) if command else [rtig()], env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=stderr or subprocess.DEVNULL)
        deadline = time.time() + 10
        while time.time() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.5).close()
                return
            except OSError:
                if self.proc.poll() is not None:
                    break
                time.sleep(0.02)
        self.stop()
        raise RuntimeError("rtig did not start")

    def player_env(self):
        return {"DRAVIK_RTI_PORT": str(self.port), "DRAVIK_RTI_HOST": "127.0.0.1"}

    def peak_memory_mib(self):
        """rtig's peak resident memory so far."""
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
        return 0.0

    def alive(self):
        return self.proc.poll() is None

    def kill(self):
        self.proc.kill()
        self.proc.wait(10)

    def stop(self):
        return harness.stop_process(self.proc)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class RtiNode(Gateway):
    """OpenRTI's rtinode on its own port; federates reach it through a federation name of the
    form rti://127.0.0.1:PORT/Name (plain names would use a server inside each process)."""

    def __init__(self):
        super().__init__(command=lambda port: [RTINODE, "-i", "127.0.0.1:%d" % port])

    def federation(self, name):
        return "rti://127.0.0.1:%d/%s" % (self.port, name)

    def player_env(self):
        return {"LD_LIBRARY_PATH": os.path.join(os.path.dirname(os.path.dirname(RTINODE)), "lib")}


class Peer:
    """rti_peer fed with commands; every output line is kept and can be waited for."""

    def __init__(self, gateway, cwd=None, port=None):
        env = dict(os.environ, DRAVIK_RTI_PORT=str(port or gateway.port), DRAVIK_RTI_HOST="127.0.0.1")
        self.proc = subprocess.Popen([peer()], env=env, cwd=cwd or FED_DIR, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.lines = []
        self._q = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self._q.put(line.rstrip("\n"))
        self._q.put(None)

    def send(self, *commands):
        for c in commands:
            self.proc.stdin.write(c + "\n")
        self.proc.stdin.flush()

    def wait_for(self, text, timeout=15):
        """The first new line containing text, or None after the timeout."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                line = self._q.get(timeout=max(0.01, deadline - time.time()))
            except queue.Empty:
                break
            if line is None:
                break
            self.lines.append(line)
            if text in line:
                return line
        return None

    def call(self, command, timeout=15):
        """Sends one command and returns its 'ok'/'error'/... answer line."""
        self.send(command)
        verb = command.split()[0]
        deadline = time.time() + timeout
        while time.time() < deadline:
            line = self.wait_for("", timeout=deadline - time.time())
            if line is None:
                return None
            if line.startswith(("ok " + verb, "error", "joined", "registered", "raw", "timeout", "unknown")):
                return line
        return None

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write("quit\n")
                self.proc.stdin.flush()
                self.proc.wait(5)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()
        for f in (self.proc.stdin, self.proc.stdout):
            try:
                f.close()
            except OSError:
                pass
        return self.proc.returncode

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def start_car_peer(peer):
    """The test peer creates federation X from car.fed, joins it as a time-regulating member,
    publishes Car's Speed and Data, announces ReadyToRun and registers the object "car"."""
    assert peer.call("create X car.fed") == "ok create"
    assert peer.call("join peer X") == "joined 1"
    peer.call("publish Car Speed Data")
    peer.call("regulate 0 1")
    peer.call("sync_register ReadyToRun")
    peer.call("register Car car")
