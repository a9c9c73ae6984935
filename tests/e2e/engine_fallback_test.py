"""With QUILLVANE_ENGINE unset the client picks Chromium when it finds one; when
that browser does not come up, the client goes on with WebKitGTK and says why in
one line. Chosen outright, or failing after it came up, the browser still ends
the start. The browser here is tests/e2e/fake_browser.py, which fails on cue."""

import os
import re
import shutil
import signal
import tempfile
import unittest

from harness import Client, FixtureServer

FAKE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_browser.py")
FALLBACK = re.compile(
    r"quillvane: Chromium \((?P<browser>.+)\) did not start: the browser \(pid \d+\) "
    r"(?P<end>.+) while waiting for Target\.setDiscoverTargets "
    r"\(its output: \S+/org\.quillvane\.desktop/chromium\.log\); running on WebKitGTK, which "
    r"cannot hold calls \(QUILLVANE_ENGINE=chromium makes this an error\)")


class EngineFallbackTest(unittest.TestCase):
    def setUp(self):
        # A PATH whose `chromium` is the failing browser.
        self.bin = tempfile.mkdtemp(prefix="quillvane-fallback-")
        self.addCleanup(shutil.rmtree, self.bin, True)
        os.symlink(FAKE, os.path.join(self.bin, "chromium"))
        self.path = self.bin + os.pathsep + os.environ.get("PATH", "")

    def client(self, engine, named, failure):
        env = {"FAKE_BROWSER_FAILURE": failure, "PATH": self.path}
        unset = ["QUILLVANE_CHROMIUM", "QUILLVANE_ENGINE"]
        if engine:
            env["QUILLVANE_ENGINE"] = engine
        if named:
            env["QUILLVANE_CHROMIUM"] = FAKE
        return Client(env=env, unset=unset)

    @staticmethod
    def lines(client):
        return [line for line in client.stderr().splitlines()
                if not line.startswith("running as root")]

    def test_a_browser_chosen_by_the_client_that_does_not_start_leaves_it_on_webkitgtk(self):
        cases = [
            # (found how, failure, how the browser ended)
            ("on PATH", "exit", "exited with status 1"),
            ("named by QUILLVANE_CHROMIUM", "signal",
             r"was killed by signal 11 \(Segmentation fault\)"),
        ]
        for found, failure, end in cases:
            with self.subTest(found=found), FixtureServer("startup") as server, \
                    self.client(None, found.startswith("named"), failure) as client:
                # The page loads and reloads: only WebKitGTK can show it, the
                # browser never came up.
                reports = server.wait_reports(2, timeout=60)
                self.assertEqual([r["load"] for r in reports[:2]], [1, 2])
                lines = self.lines(client)
                self.assertEqual(len(lines), 1, client.stderr())
                match = FALLBACK.fullmatch(lines[0])
                self.assertIsNotNone(match, lines[0])
                expected = FAKE if found.startswith("named") else os.path.join(self.bin, "chromium")
                self.assertEqual(match["browser"], expected)
                self.assertRegex(match["end"], "^" + end + "$")
                client.process.send_signal(signal.SIGTERM)
                self.assertEqual(client.wait_exit(60), 0, client.stderr())

    def test_a_chosen_browser_or_one_that_fails_after_it_came_up_ends_the_start(self):
        prefix = ("Failed to setup app: error encountered during setup hook: "
                  "failed to start the browser: ")
        cases = [
            # (QUILLVANE_ENGINE, failure, the one line's end)
            ("chromium", "exit", r"the browser \(pid \d+\) exited with status 1 "
                                 r"while waiting for Target\.setDiscoverTargets"),
            (None, "exit-in-setup", r"the browser \(pid \d+\) exited with status 3 "
                                    r"while waiting for Fetch\.enable"),
        ]
        for engine, failure, reason in cases:
            with self.subTest(engine=engine, failure=failure), \
                    self.client(engine, False, failure) as client:
                self.assertEqual(client.wait_exit(60), 1, client.stderr())
                lines = self.lines(client)
                self.assertEqual(len(lines), 1, client.stderr())
                self.assertRegex(lines[0], "^" + re.escape(prefix) + reason + "$")


if __name__ == "__main__":
    unittest.main()
