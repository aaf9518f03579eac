"""xAPI statements in the real player: written to files and posted to record stores on 127.0.0.1."""
import base64
import http.client
import http.server
import json
import os
import select
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse

import harness

USER = "trainer"
PASSWORD = "s3cret-Pa55"

RECORDS = """
  TinCanAddRecord("actor:::name:::Trainee", "string")
  TinCanAddRecord("actor:::objectType:::Agent", "string")
  TinCanAddRecord("result:::score:::scaled:::0.85", "number")
  TinCanAddRecord("result:::success:::true", "bool")
"""

STATEMENT = ('{\n\t"actor":\t{\n\t\t"name":\t"Trainee",\n\t\t"objectType":\t"Agent"\n\t},\n'
             '\t"result":\t{\n\t\t"score":\t{\n\t\t\t"scaled":\t0.850000\n\t\t},\n'
             '\t\t"success":\ttrue\n\t}\n}')


def post_script(url, records=RECORDS, user=USER, password=PASSWORD):
    return """
UserData = {}
function LocalInits()
%s
  print("result", TinCanPostToLRS(%s, %s, %s))
  Exit(true)
end
""" % (records, json.dumps(url), json.dumps(user), json.dumps(password))


class Recorder(http.server.BaseHTTPRequestHandler):
    """Keeps every request it gets and answers with a small JSON body."""

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.server.requests.append((self.command, self.path, dict(self.headers.items()), body))
        reply = b'["statement-1"]'
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


class Server:
    def __init__(self, tls_context=None, handler=Recorder):
        self.httpd = http.server.HTTPServer(("127.0.0.1", 0), handler)
        self.httpd.requests = []
        self.httpd.timeout = 10
        if tls_context:
            self.httpd.socket = tls_context.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True)
        self.thread.start()

    @property
    def requests(self):
        return self.httpd.requests

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(10)


class Forwarder(http.server.BaseHTTPRequestHandler):
    """A forwarding HTTP proxy that asks for credentials and keeps the headers it was sent; with
    server.credentials set ("user:password"), it forwards only requests that bring them."""

    def refused(self):
        wanted = getattr(self.server, "credentials", None)
        if wanted is None or self.headers.get("Proxy-Authorization") == \
                "Basic " + base64.b64encode(wanted.encode()).decode():
            return False
        self.send_response(407)
        self.send_header("Proxy-Authenticate", 'Basic realm="proxy"')
        self.send_header("Content-Length", "0")
        self.end_headers()
        return True

    def do_POST(self):
        self.server.requests.append(dict(self.headers.items()))
        if self.refused():
            return
        target = urllib.parse.urlsplit(self.path)
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        headers = {k: v for k, v in self.headers.items() if not k.lower().startswith("proxy-")}
        conn = http.client.HTTPConnection(target.hostname, target.port, timeout=10)
        try:
            conn.request("POST", target.path, body, headers)
            answer = conn.getresponse()
            reply = answer.read()
            self.send_response(answer.status)
        finally:
            conn.close()
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def do_CONNECT(self):
        """A tunnel to the store, for posts over https."""
        self.server.requests.append(dict(self.headers.items()))
        host, port = self.path.rsplit(":", 1)
        upstream = socket.create_connection((host, int(port)), timeout=10)
        self.send_response(200, "Connection established")
        self.end_headers()
        self.close_connection = True
        try:
            ends = [self.connection, upstream]
            while True:
                ready, _, _ = select.select(ends, [], [], 10)
                if not ready:
                    return
                for end in ready:
                    data = end.recv(65536)
                    if not data:
                        return
                    (upstream if end is self.connection else self.connection).sendall(data)
        except ConnectionError:
            pass  # the client gave up on the store's certificate
        finally:
            upstream.close()

    def log_message(self, *args):
        pass


def self_signed_context(folder):
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-nodes", "-newkey", "rsa:2048", "-days", "1",
                    "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, capture_output=True, timeout=60)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def proxy_passwords():
    """Together: every printable ASCII character, then a blank, a raw "@" and UTF-8."""
    printable = "".join(chr(c) for c in range(0x21, 0x7f))
    return (["Pw" + printable[i:i + 8] for i in range(0, len(printable), 8)] +
            ["it's-Pr0xy", 'say-"Pr0xy"', "two words", "at@sign@twice", "пароль-密码"])


class CurlLoadedAtFirstPostTest(unittest.TestCase):
    """libcurl and what it links are loaded by the first post to a store, not at start-up."""

    SCRIPT = "UserData = {}\n" + harness.LUA_MAPPED + r"""
function LocalInits()
  print("before post: " .. mapped("libcurl"))
  TinCanAddRecord("actor:::name:::Trainee", "string")
  print("result", TinCanPostToLRS(%s, "u", "p"))
  print("after post: " .. mapped("libcurl"))
  print("second", TinCanPostToLRS(%s, "u", "p"))
  Exit(true)
end
"""

    def test_player_links_no_curl(self):
        out = subprocess.run(["ldd", harness.PLAYER], capture_output=True, text=True, timeout=60).stdout
        self.assertNotIn("libcurl", out)
        self.assertNotIn("libssl", out)

    def test_loaded_by_the_first_post(self):
        server = Server()
        url = json.dumps("http://127.0.0.1:%d/xapi/statements" % server.port)
        try:
            r = harness.run_player(self.SCRIPT % (url, url), timeout=60)
        finally:
            server.close()
        self.assertEqual(r.rc, 0, r.stdout + r.stderr)
        self.assertIn("before post: false", r.lines, r.stdout)
        self.assertIn("after post: true", r.lines, r.stdout)
        self.assertEqual(len(server.requests), 2)
        self.assertEqual(r.stdout.count('["statement-1"]'), 2, r.stdout)


class TinCanLrsTest(unittest.TestCase):
    def assertHidden(self, secrets, r):
        for line in (r.stdout + r.stderr).splitlines():
            for secret in secrets:
                self.assertNotIn(secret, line)
    def test_post_over_http(self):
        server = Server()
        try:
            r = harness.run_player(post_script("http://127.0.0.1:%d/xapi/statements" % server.port), timeout=60)
        finally:
            server.close()
        self.assertEqual(r.rc, 0, r.stdout + r.stderr)
        self.assertEqual(len(server.requests), 1)
        method, path, headers, body = server.requests[0]
        self.assertEqual((method, path), ("POST", "/xapi/statements"))
        self.assertEqual(body.decode(), STATEMENT)
        self.assertEqual(headers["Accept"], "application/json")
        self.assertEqual(headers["Content-Type"], "application/json")
        self.assertEqual(headers["X-Experience-API-Version"], "1.0.0")
        self.assertEqual(headers["charsets"], "utf-8")
        token = base64.b64encode(("%s:%s" % (USER, PASSWORD)).encode()).decode()
        self.assertEqual(headers["Authorization"], "Basic " + token)

        # The statement, then the server's answer between the two "..." lines.
        self.assertIn(STATEMENT + "\n...\n" + '["statement-1"]' + "\n...\nresult\t333.0\n", r.stdout)
        self.assertNotIn("error:", r.stdout)
        # The trace is there, with the credentials hidden.
        self.assertIn("> POST /xapi/statements HTTP/1.1", r.stderr)
        self.assertIn("Authorization: [redacted]", r.stderr)
        self.assertIn("< HTTP/1.0 200 OK", r.stderr)
        self.assertHidden((token, PASSWORD, USER), r)

    def test_proxy_credentials_stay_out_of_the_trace(self):
        store, proxy = Server(), Server(handler=Forwarder)
        env = {"http_proxy": "http://proxyman:Pr0xy-Secret@127.0.0.1:%d" % proxy.port, "no_proxy": None,
               "NO_PROXY": None, "HTTP_PROXY": None, "all_proxy": None, "ALL_PROXY": None}
        try:
            r = harness.run_player(post_script("http://127.0.0.1:%d/xapi/statements" % store.port), env=env,
                                   timeout=60)
        finally:
            store.close()
            proxy.close()
        self.assertEqual(r.rc, 0, r.stdout + r.stderr)
        self.assertEqual([b.decode() for _, _, _, b in store.requests], [STATEMENT])
        proxy_token = base64.b64encode(b"proxyman:Pr0xy-Secret").decode()
        self.assertEqual([h["Proxy-Authorization"] for h in proxy.requests], ["Basic " + proxy_token])
        self.assertIn("> POST http://127.0.0.1:%d/xapi/statements HTTP/1.1" % store.port, r.stderr)
        self.assertIn("Proxy-Authorization: [redacted]", r.stderr)
        token = base64.b64encode(("%s:%s" % (USER, PASSWORD)).encode()).decode()
        self.assertHidden((token, PASSWORD, USER, proxy_token, "proxyman", "Pr0xy-Secret"), r)

    def test_no_trace_line_holds_a_proxy_password(self):
        # One post over http (http_proxy, forwarded) and one over https (https_proxy or
        # HTTPS_PROXY, tunnelled; the store's certificate is not trusted, the trace is what counts).
        with tempfile.TemporaryDirectory() as d:
            context = self_signed_context(d)
        store, tls_store, proxy = Server(), Server(context), Server(handler=Forwarder)
        script = post_script("http://127.0.0.1:%d/xapi/statements" % store.port).replace(
            "  Exit(true)", '  print("tls", TinCanPostToLRS("https://127.0.0.1:%d/s", "u", "p"))\n  Exit(true)'
            % tls_store.port)
        names = ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                 "NO_PROXY")
        try:
            for i, password in enumerate(proxy_passwords()):
                setting = "http://puser:%s@127.0.0.1:%d" % (password, proxy.port)
                env = dict.fromkeys(names)
                env.update({"http_proxy": setting, "HTTP_PROXY": setting, ("https_proxy", "HTTPS_PROXY")[i % 2]: setting})
                before = len(proxy.requests)
                r = harness.run_player(script, env=env, timeout=60)
                with self.subTest(password=password):
                    self.assertEqual(r.rc, 0, r.stdout + r.stderr)
                    self.assertIn("tls\t333.0", r.lines)
                    self.assertTrue("Uses proxy env variable " in r.stderr or "proxy syntax" in r.stderr, r.stderr)
                    # Nor a piece of it (the tail after a raw "@").
                    pieces = {password[i:i + 6] for i in range(len(password) - 5)}
                    for line in (r.stdout + r.stderr).splitlines():
                        for piece in pieces:
                            self.assertNotIn(piece, line)
                    # libcurl took the password: the proxy saw it.
                    if password in ("it's-Pr0xy", 'say-"Pr0xy"'):
                        token = base64.b64encode(("puser:" + password).encode()).decode()
                        seen = [h.get("Proxy-Authorization") for h in proxy.requests[before:]]
                        self.assertIn("Basic " + token, seen)
        finally:
            store.close()
            tls_store.close()
            proxy.close()

    def test_long_proxy_password_in_lines_cut_short(self):
        # libcurl cuts its information lines at 2,048 bytes; 2,100 characters run past the cut.
        password = "".join(chr(ord("a") + (i * 7 + i // 26) % 26) for i in range(2100))
        store, proxy = Server(), Server(handler=Forwarder)
        proxy.httpd.credentials = "puser:" + password
        names = ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                 "NO_PROXY")
        try:
            for scheme in ("http://", ""):
                with self.subTest(scheme=scheme):
                    env = dict.fromkeys(names)
                    env["http_proxy"] = "%spuser:%s@127.0.0.1:%d" % (scheme, password, proxy.port)
                    before = len(store.requests)
                    r = harness.run_player(post_script("http://127.0.0.1:%d/xapi/statements" % store.port),
                                           env=env, timeout=60)
                    self.assertEqual(r.rc, 0, r.stdout + r.stderr[:3000])
                    # The proxy took the credentials and passed the statement on.
                    self.assertEqual([b.decode() for _, _, _, b in store.requests[before:]], [STATEMENT])
                    self.assertIn("Uses proxy env variable http_proxy == '", r.stderr)
                    pieces = {password[i:i + 6] for i in range(len(password) - 5)}
                    for line in (r.stdout + r.stderr).splitlines():
                        for piece in pieces:
                            self.assertNotIn(piece, line, line[:200])
        finally:
            store.close()
            proxy.close()

    def test_short_credentials_leave_the_trace_readable(self):
        store, proxy = Server(), Server(handler=Forwarder)
        proxy.httpd.credentials = "p:0.1"
        env = dict.fromkeys(("HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                             "NO_PROXY"))
        env["http_proxy"] = "http://p:0.1@127.0.0.1:%d" % proxy.port
        url = "http://127.0.0.1:%d/xapi/statements" % store.port
        try:
            for user, password in (("", ""), ("u", "0.1")):
                with self.subTest(user=user, password=password):
                    r = harness.run_player(post_script(url, user=user, password=password), env=env, timeout=60)
                    self.assertEqual(r.rc, 0, r.stdout + r.stderr)
                    self.assertEqual(r.stdout.count('["statement-1"]'), 1, r.stdout + r.stderr)
                    self.assertIn("Connected to 127.0.0.1 (127.0.0.1) port %d" % proxy.port, r.stderr)
                    self.assertIn("> POST %s HTTP/1.1" % url, r.stderr)
                    self.assertIn("Host: 127.0.0.1:%d" % store.port, r.stderr)
                    self.assertIn("Proxy-Authorization: [redacted]", r.stderr)
                    self.assertIn("Authorization: [redacted]", r.stderr.replace("Proxy-Authorization", ""))
                    # Only the places where credentials stand are hidden.
                    for line in r.stderr.splitlines():
                        if "[redacted]" in line:
                            self.assertRegex(line, r"(?i)authorization: \[redacted\]|with user '\[redacted\]'|"
                                                   r"://\[redacted\]@127\.0\.0\.1:%d" % proxy.port)
        finally:
            store.close()
            proxy.close()

    def test_next_statement_starts_empty(self):
        server = Server()
        try:
            url = "http://127.0.0.1:%d/s" % server.port
            script = post_script(url).replace('  print("result"', '  TinCanPostToLRS(%s, "u", "p")\n  print("result"'
                                                % json.dumps(url))
            r = harness.run_player(script, timeout=60)
        finally:
            server.close()
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertEqual([b.decode() for _, _, _, b in server.requests], [STATEMENT, "{\n}"])

    def failing_post(self, url):
        r = harness.run_player(post_script(url), timeout=60)
        self.assertEqual(r.rc, 0, r.stdout + r.stderr)
        self.assertIn(STATEMENT + "\n...\n\n...\nerror:\n\nresult\t333.0\n", r.stdout)
        self.assertHidden((PASSWORD, USER), r)
        return r

    def test_refused_connection(self):
        r = self.failing_post("http://127.0.0.1:%d/x" % harness.free_port())
        self.assertIn("curl_easy_perform() failed: Couldn't connect to server\n", r.stderr)

    def test_certificate_that_does_not_verify(self):
        with tempfile.TemporaryDirectory() as d:
            server = Server(self_signed_context(d))
        try:
            r = self.failing_post("https://127.0.0.1:%d/x" % server.port)
        finally:
            server.close()
        self.assertIn("curl_easy_perform() failed: SSL peer certificate or SSH remote key was not OK\n", r.stderr)
        self.assertEqual(server.requests, [])

    def test_only_http_and_https(self):
        r = self.failing_post("file:///etc/passwd")
        self.assertIn("curl_easy_perform() failed: Unsupported protocol\n", r.stderr)
        self.assertNotIn("root:x:0:0", r.stdout)

    def test_time_limits(self):
        # A store that never accepts (its queue is full) meets the connect limit; one that
        # accepts and never answers meets the limit of the whole transfer.
        for listen_queue, limit in ((0, 10), (8, 30)):
            listener = socket.socket()
            listener.bind(("127.0.0.1", 0))
            listener.listen(listen_queue)
            fillers = []
            if listen_queue == 0:
                for _ in range(2):
                    filler = socket.socket()
                    filler.setblocking(False)
                    filler.connect_ex(listener.getsockname())
                    fillers.append(filler)
                time.sleep(0.2)
            script = """
UserData = {}
function LocalInits()
  local t = os_clock()
  TinCanPostToLRS("http://127.0.0.1:%d/x", "u", "p")
  print("took", os_clock() - t)
  Exit(true)
end
""" % listener.getsockname()[1]
            try:
                r = harness.run_player(script, timeout=limit + 40)
            finally:
                for f in fillers:
                    f.close()
                listener.close()
            with self.subTest(limit=limit):
                self.assertEqual(r.rc, 0, r.stdout + r.stderr)
                self.assertEqual(r.stderr.count("curl_easy_perform() failed: Timeout was reached\n"), 1, r.stderr)
                self.assertIn("...\n\n...\nerror:\n", r.stdout)
                took = [float(l.split("\t")[1]) for l in r.lines if l.startswith("took\t")]
                self.assertEqual(len(took), 1, r.stdout)
                self.assertGreater(took[0], limit - 0.5)
                self.assertLess(took[0], limit + 5)

    def test_server_answering_garbage(self):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        listener.settimeout(30)

        def answer():
            try:
                conn, _ = listener.accept()
                conn.settimeout(10)
                conn.recv(65536)
                conn.sendall(b"\x00\x01garbage\r\n\r\n")
                conn.close()
            except OSError:
                pass

        t = threading.Thread(target=answer, daemon=True)
        t.start()
        try:
            r = self.failing_post("http://127.0.0.1:%d/x" % listener.getsockname()[1])
        finally:
            t.join(30)
            listener.close()
        self.assertIn("curl_easy_perform() failed: ", r.stderr)


class TinCanFileTest(unittest.TestCase):
    def test_post_to_file(self):
        r = harness.run_player("""
UserData = {}
function LocalInits()
%s
  print(TinCanPostToFile("statement.json"))
  TinCanAddRecord("lost:::a:::b", "string")
  TinCanPostToFile("no-such-folder/lost.json")
  TinCanPostToFile("Out\\\\empty.json")
  Exit(true)
end
""" % RECORDS, files={"out/.keep": ""})
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertIn("333.0", r.lines)
        self.assertEqual(r.file("statement.json").decode(), STATEMENT)
        self.assertEqual(r.file("out/empty.json"), b"{\n}")
        self.assertFalse(os.path.exists(os.path.join(r.folder, "no-such-folder")))


if __name__ == "__main__":
    unittest.main()
