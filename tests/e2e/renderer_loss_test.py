"""The room page comes back by itself when the process that renders it dies,
on real engine processes: the renderer is killed with SIGKILL while the client
runs, and a page that keeps losing its renderer is not loaded for ever. On
Chromium the browser itself is killed too: it starts again, a few times."""

import os
import signal
import unittest

from harness import CHROMIUM, Client, FixtureServer, descendants, wait_until

IDENTIFIER = "org.quillvane.desktop"
RECOVERING = "quillvane: the room page's renderer ended"
GIVEN_UP = "so the page is left as it is until it is reloaded"


def renderers(client):
    """The engine's processes that render pages, started by the client."""
    found = []
    for pid in descendants(client.process.pid):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmdline = f.read()
        except OSError:
            continue
        # Chromium rewrites its children's command lines into one string.
        if CHROMIUM and b"--type=renderer" in cmdline:
            found.append(pid)
        elif not CHROMIUM and cmdline.split(b"\0")[0].endswith(b"WebKitWebProcess"):
            found.append(pid)
    return found


class RendererLossTest(unittest.TestCase):
    def kill_renderers(self, client):
        victims = wait_until(lambda: renderers(client), 30, what="a renderer process")
        for pid in victims:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def loads(self, server):
        return [r for r in server.reports if r["kind"] == "loaded"]

    def test_the_room_page_comes_back_and_a_page_that_keeps_dying_is_left(self):
        with FixtureServer("renderer") as server, Client() as client:
            first = server.wait_report(lambda r: r["kind"] == "loaded", timeout=60)
            self.assertEqual(first["call"], {"state": "resolved", "value": IDENTIFIER})
            # Five losses in a row: the page comes back after each, calls answer.
            for loss in range(1, 6):
                with self.subTest(loss=loss):
                    self.kill_renderers(client)
                    server.wait_reports(loss + 1, timeout=60)
                    again = self.loads(server)[loss]
                    self.assertEqual(again["call"], {"state": "resolved", "value": IDENTIFIER})
            self.assertEqual(client.stderr().count(RECOVERING), 5, client.stderr()[-2000:])
            # The sixth within two minutes: the page is left, the client runs on.
            self.kill_renderers(client)
            wait_until(lambda: GIVEN_UP in client.stderr(), 60, what="the give-up line")
            self.assertIsNone(client.process.poll())
            self.assertEqual(len(self.loads(server)), 6)


    def test_a_killed_browser_starts_again_a_few_times(self):
        if not CHROMIUM:
            self.skipTest("WebKitGTK runs in the client's own process")
        with FixtureServer("renderer") as server, Client() as client:
            server.wait_report(lambda r: r["kind"] == "loaded", timeout=60)
            for restart in range(1, 4):
                with self.subTest(restart=restart):
                    browser = self.browser(client)
                    os.kill(browser, signal.SIGKILL)
                    server.wait_reports(restart + 1, timeout=90)
                    self.assertEqual(self.loads(server)[restart]["call"],
                                     {"state": "resolved", "value": IDENTIFIER})
                    self.assertNotEqual(self.browser(client), browser)
            self.assertEqual(client.stderr().count("; starting it again"), 3)
            # The fourth within two minutes ends the client as before.
            os.kill(self.browser(client), signal.SIGKILL)
            self.assertEqual(client.wait_exit(60), 1)
            self.assertIn("the browser ended while its window was open", client.stderr())

    def browser(self, client):
        """The client's browser: its child that is no helper of the browser's."""
        def find():
            for pid in descendants(client.process.pid):
                try:
                    with open(f"/proc/{pid}/stat") as f:
                        parent = int(f.read().rsplit(")", 1)[1].split()[1])
                    with open(f"/proc/{pid}/cmdline", "rb") as f:
                        cmdline = f.read()
                except OSError:
                    continue
                if parent == client.process.pid and b"--type=" not in cmdline:
                    return pid
            return None
        return wait_until(find, 60, what="the browser process")

if __name__ == "__main__":
    unittest.main()
