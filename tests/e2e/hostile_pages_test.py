"""What a hostile frame, worker or local process can do to the client on the
Chromium engine: huge bodies to the ipc scheme's address from a frame without the
key, requests to host schemes from every kind of worker, a window opened by a
click, and a URL handed to the client's browser from outside. The suite runs in a
network namespace of its own (CMake starts it so), where a listener on
127.0.0.1:80 stands for whatever a local process could put there: no request to a
host scheme may ever reach it."""

import http.server
import os
import subprocess
import threading
import unittest

from harness import CHROMIUM, Client, FixtureServer

IDENTIFIER = "org.quillvane.desktop"
RESOLVED = {"state": "resolved", "value": IDENTIFIER}
PORT_80_HITS = []


class Port80(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def _record(self):
        PORT_80_HITS.append((self.command, self.path, self.headers.get("Host")))
        self.send_response(200)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Content-Length", "0")
        self.end_headers()

    do_GET = do_POST = do_OPTIONS = _record


def setUpModule():
    if not CHROMIUM:
        raise unittest.SkipTest("the Chromium engine's suite")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 80), Port80)
    threading.Thread(target=server.serve_forever, daemon=True).start()


def tearDownModule():
    if PORT_80_HITS:
        raise AssertionError(f"requests reached 127.0.0.1:80: {PORT_80_HITS}")


def peak_memory(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmHWM for the client")


class HostilePagesTest(unittest.TestCase):
    def test_bodies_from_a_frame_without_the_key_never_reach_the_host(self):
        # 200 MiB once, then eight of 16 MiB at once, to the call scheme, then 200 MiB
        # to the application scheme, which serves no file in this program: Chromium
        # puts the whole body of a paused request into the event, so a request
        # paused for the host would end the browser or hold the client's main
        # thread for long.
        with FixtureServer("hostile", index="bodies.html") as server, \
                FixtureServer("hostile", port=47802), Client() as client:
            result = server.wait_report(lambda r: r["kind"] == "bodies", timeout=240)
            self.assertIsNone(client.process.poll(), client.stderr())
            peak = peak_memory(client.process.pid)
        self.assertEqual(result["sent"], ["failed"] * 10, result)
        self.assertEqual(result["failed"], 0, result)
        self.assertEqual(result["last"], RESOLVED)
        # The client itself never held a body: far below one of 16 MiB as the
        # protocol would carry it (about 120 MiB of text).
        self.assertLess(peak, 100 * 1024 * 1024, f"peak resident memory {peak} bytes")

    def test_requests_of_workers_to_host_schemes_fail_in_the_browser(self):
        with FixtureServer("hostile", index="workers.html") as server, Client():
            result = server.wait_report(lambda r: r["kind"] == "workers", timeout=120)
        with self.subTest("workers hold no mark: their requests go nowhere"):
            self.assertEqual([result[k] for k in ("dedicated", "shared", "service")],
                             ["failed"] * 3, result)
        with self.subTest("a pass-through service worker: the room's calls still answer"):
            self.assertEqual(result["viaServiceWorker"], RESOLVED, result)
            self.assertEqual(result["again"], RESOLVED, result)

    def test_posted_messages_the_browser_writes_badly_are_still_answered(self):
        with FixtureServer("hostile", index="posted.html") as server, \
                FixtureServer("hostile", port=47802), Client() as client:
            result = server.wait_report(lambda r: r["kind"] == "posted", timeout=180)
            stderr = client.stderr()
        with self.subTest("a lone surrogate reads as U+FFFD: the call runs"):
            self.assertEqual(result["lone"], RESOLVED)
        with self.subTest("too large for the pipe: the size error all the same"):
            self.assertEqual(result["oversize"], {
                "state": "rejected", "error": "posted message is larger than 16777216 bytes"})
        with self.subTest("the flood gives a few lines, not one each"):
            self.assertEqual(result["after"], RESOLVED)
            # The client's own lines (the browser's chatter aside).
            ours = [line for line in stderr.splitlines()
                    if line.startswith(("quillvane:", "DevTools pipe:"))]
            self.assertLess(len(ours), 20, ours[:40])

    def test_a_url_handed_to_the_browser_from_outside_loads_nothing(self):
        # Another process of the same user starts Chromium on the client's profile
        # with a URL: the running browser is handed the URL and opens a page for it.
        with FixtureServer("hostile", index="singleton.html") as server, \
                FixtureServer("hostile", port=47802) as other, Client() as client:
            server.wait_report(lambda r: r["kind"] == "beat", timeout=60)
            profile = os.path.join(client.home, "data", IDENTIFIER, "chromium")
            env = dict(os.environ, HOME=client.home)
            handing = subprocess.run(
                ["chromium", "--user-data-dir=" + profile, "--no-sandbox",
                 "http://localhost:47802/handed.html"],
                env=env, capture_output=True, timeout=120)
            # The room still answers, a few beats after the hand-over.
            beats = len([r for r in server.reports if r["kind"] == "beat"])
            last = server.wait_report(
                lambda r: r["kind"] == "beat" and r["n"] >= beats + 5, timeout=60)
            self.assertIsNone(client.process.poll(), client.stderr())
            stderr = client.stderr()
        # The handing process ends as after a hand-off the browser took.
        self.assertEqual(handing.returncode, 0, handing.stderr[-2000:])
        self.assertIn("another process handed the browser what to open; it was refused", stderr)
        self.assertEqual(last["outcome"], RESOLVED)
        self.assertNotIn(("GET", "/handed.html"), other.requests)


if __name__ == "__main__":
    unittest.main()
