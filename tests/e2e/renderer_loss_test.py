"""The room page comes back by itself when the process that renders it dies,
on real engine processes: the renderer is killed with SIGKILL while the client
runs, and a page that keeps losing its renderer is not loaded for ever: the
client's own stopped page takes its place until the user presses Reload. On
Chromium the browser itself is killed too: it starts again, a few times."""

import os
import signal
import unittest

from harness import (CHROMIUM, Client, FixtureServer, accessible_texts, alive, click, colour_box,
                     descendants, renderers, wait_until, window_title)

IDENTIFIER = "org.quillvane.desktop"
RECOVERING = "quillvane: the room page's renderer ended"
GIVEN_UP = "so the page is left as it is until it is reloaded"
LOADING_AGAIN = "; loading the page again"
BUTTON_COLOUR = "2f6fd6"  # the stopped page's Reload button, as the offline page's
# Chromium's app window takes the page's title; WebKitGTK's keeps the client's,
# and shows the page's text to the accessibility bus.
STOPPED_TITLE = "The room page stopped working" if CHROMIUM else "Quillvane"
STOPPED_TEXT = ("The room page stopped working and was restarted 5 times within 2 minutes, so "
                "Quillvane stopped restarting it. Reload to try again.")


class RendererLossTest(unittest.TestCase):
    def kill_renderers(self, client):
        victims = wait_until(lambda: renderers(client.process.pid), 30,
                             what="a renderer process")
        for pid in victims:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def loads(self, server):
        return [r for r in server.reports if r["kind"] == "loaded"]

    def test_the_room_page_comes_back_and_one_that_keeps_dying_waits_for_reload(self):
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
            # The sixth within two minutes: the stopped page takes the room page's
            # place, the client runs on and the room page does not come back.
            self.kill_renderers(client)
            wait_until(lambda: GIVEN_UP in client.stderr(), 60, what="the give-up line")
            window = client.window(title=STOPPED_TITLE, timeout=60)
            wait_until(lambda: self.button(window), 60, what="the stopped page's Reload button")
            wait_until(lambda: window_title(window) == STOPPED_TITLE, 60,
                       what="the stopped page's title")
            if not CHROMIUM:
                wait_until(lambda: STOPPED_TEXT in accessible_texts(client.process.pid), 60,
                           what="the stopped page's text")
            self.assertIsNone(client.process.poll())
            self.assertEqual(len(self.loads(server)), 6)
            self.assertEqual(client.stderr().count(LOADING_AGAIN), 5)
            # Its own renderer dies: it is shown again, still not the room page.
            stopped_renderers = renderers(client.process.pid)
            self.kill_renderers(client)
            wait_until(lambda: not set(stopped_renderers) & set(alive(stopped_renderers)), 30,
                       what="the stopped page's renderer gone")
            wait_until(lambda: set(renderers(client.process.pid)) - set(stopped_renderers), 60,
                       what="a renderer for the stopped page again")
            wait_until(lambda: self.button(window), 60, what="the stopped page's Reload button")
            self.assertEqual(len(self.loads(server)), 6)
            self.assertEqual(client.stderr().count(LOADING_AGAIN), 5)
            # Reload: the room page is back, with a call that the host answers.
            given_up = client.stderr().count(GIVEN_UP)
            self.press_reload(window, server, loads=7)
            self.assertEqual(self.loads(server)[6]["call"],
                             {"state": "resolved", "value": IDENTIFIER})
            if CHROMIUM:
                wait_until(lambda: window_title(window) == "Renderer", 60,
                           what="the room page's title")
            # And recovery is armed again with a fresh bound: the next loss, the
            # seventh within two minutes, loads the page again.
            self.kill_renderers(client)
            server.wait_reports(8, timeout=60)
            self.assertEqual(self.loads(server)[7]["call"],
                             {"state": "resolved", "value": IDENTIFIER})
            self.assertEqual(client.stderr().count(LOADING_AGAIN), 6)
            self.assertEqual(client.stderr().count(GIVEN_UP), given_up)

    def button(self, window):
        """The box of the Reload button once it is drawn whole, else None."""
        box = colour_box(window, BUTTON_COLOUR)
        return box if box and box[0] > 1500 else None

    def press_reload(self, window, server, loads):
        """Presses Reload until the room page has loaded `loads` times: a click
        that lands before the page takes input is lost."""
        def pressed():
            box = self.button(window)
            if box:
                _, x0, y0, x1, y1 = box
                click(window, (x0 + x1) // 2, (y0 + y1) // 2)
            try:
                server.wait_reports(loads, timeout=5)
                return True
            except AssertionError:
                return False
        wait_until(pressed, 90, what="the room page after Reload")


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
        """The client's browser: its child on the DevTools pipe (the client has
        other children at times, such as GIO's D-Bus helpers), no helper of the
        browser's and not yet ended."""
        def find():
            for pid in descendants(client.process.pid):
                try:
                    with open(f"/proc/{pid}/stat") as f:
                        state, parent = f.read().rsplit(")", 1)[1].split()[:2]
                        parent = int(parent)
                    with open(f"/proc/{pid}/cmdline", "rb") as f:
                        cmdline = f.read()
                except OSError:
                    continue
                if (parent == client.process.pid and state != "Z"
                        and b"--remote-debugging-pipe" in cmdline and b"--type=" not in cmdline):
                    return pid
            return None
        return wait_until(find, 60, what="the browser process")

if __name__ == "__main__":
    unittest.main()
