"""Window events the Linux host reports to the page: theme changes, focus and
blur, and files dragged onto the view (WebKitGTK; on Chromium the browser keeps
drags to itself, docs/commands.md)."""

import os
import subprocess
import tempfile
import time
import unittest

from fake_portal import FakePortal
from harness import (CHROMIUM, Client, FixtureServer, client_windows, managed_windows,
                     WindowManagerTestCase, tool, wait_until, window_position)


def events(server, name):
    return [r["payload"] for r in server.reports if r["kind"] == "event" and r["name"] == name]


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


class WindowEventsTest(WindowManagerTestCase):
    def start(self, portal_scheme=1):
        portal = FakePortal(color_scheme=portal_scheme)
        portal.__enter__()
        self.addCleanup(portal.__exit__)
        server = FixtureServer("window_events")
        server.__enter__()
        self.addCleanup(server.__exit__)
        client = Client()
        self.addCleanup(client.close)
        listening = server.wait_report(lambda r: r["kind"] in ("listening", "failed"))
        self.assertEqual(listening["kind"], "listening", listening)
        window = client.window()
        return portal, server, client, window, listening

    def drag_source(self, *args):
        process = subprocess.Popen([tool("drag_source"), *args], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (process.kill(), process.wait(10)))
        source = wait_until(lambda: client_windows(process.pid, "drag source"), 15,
                            what="the drag source window")[0]
        xdotool("windowmove", "--sync", source, 0, 0)
        return process, source

    def drag(self, source, window):
        """Drags from the source window's middle to the client window's middle
        with the real pointer, in small steps as a hand would."""
        sx, sy = window_position(source)
        wx, wy = window_position(window)
        xdotool("mousemove", sx + 100, sy + 100)
        xdotool("mousedown", 1)
        x, y = sx + 100, sy + 100
        target = (wx + 400, wy + 300)
        for step in range(1, 21):
            xdotool("mousemove", x + (target[0] - x) * step // 20, y + (target[1] - y) * step // 20)
            time.sleep(0.05)
        for wiggle in range(5):
            xdotool("mousemove", target[0] + wiggle, target[1])
            time.sleep(0.05)
        xdotool("mouseup", 1)
        # Where the button went up, relative to the view (no scaling on Xvfb).
        return target[0] + 4 - wx, target[1] - wy

    def test_theme_changes_reach_listeners_and_the_page_scheme(self):
        portal, server, client, window, listening = self.start(portal_scheme=1)
        self.assertTrue(listening["dark"])
        portal.set_color_scheme(2)
        wait_until(lambda: events(server, "theme-changed") == ["light"], 15, what="light")
        portal.set_color_scheme(2)  # no change, no event
        portal.set_color_scheme(1)
        wait_until(lambda: events(server, "theme-changed") == ["light", "dark"], 15, what="dark")
        time.sleep(0.3)
        self.assertEqual(events(server, "theme-changed"), ["light", "dark"])

    def test_focus_and_blur_are_reported_once_per_change(self):
        portal, server, client, window, _ = self.start()
        xdotool("windowactivate", "--sync", window)
        time.sleep(0.5)
        before_focus, before_blur = len(events(server, "focus")), len(events(server, "blur"))
        _, source = self.drag_source("/tmp")
        xdotool("windowactivate", "--sync", source)
        wait_until(lambda: len(events(server, "blur")) == before_blur + 1, 10, what="blur")
        xdotool("windowactivate", "--sync", window)
        wait_until(lambda: len(events(server, "focus")) == before_focus + 1, 10, what="focus")
        time.sleep(0.5)
        self.assertEqual(len(events(server, "blur")), before_blur + 1)
        self.assertEqual(len(events(server, "focus")), before_focus + 1)

    def test_dropped_files_reach_the_page_in_order(self):
        folder = tempfile.mkdtemp(prefix="quillvane-drop-")
        paths = [os.path.join(folder, "slides é.pdf"), os.path.join(folder, "notes.txt")]
        for path in paths:
            with open(path, "w") as f:
                f.write("x")
        portal, server, client, window, _ = self.start()
        _, source = self.drag_source(*paths)
        x, y = self.drag(source, window)
        if CHROMIUM:
            # The browser handles the drag itself: the page gets its own DOM drag
            # events, no host event carries paths, and the page stays.
            wait_until(lambda: [r for r in server.reports if r["kind"] == "dom"], 15,
                       what="the page's own drag events")
            time.sleep(0.5)
            for name in ("drag-enter", "drag-over", "drag-drop", "drag-leave"):
                self.assertEqual(events(server, name), [], name)
            self.assertEqual([r for r in server.reports if r["kind"] == "unloading"], [])
            return
        drop = wait_until(lambda: events(server, "drag-drop"), 15, what="the drop")[0]
        self.assertEqual(drop["paths"], paths)
        self.assertEqual(drop["position"], {"x": x, "y": y})
        enter = events(server, "drag-enter")
        self.assertEqual(len(enter), 1)
        self.assertEqual(enter[0]["paths"], paths)
        self.assertEqual(set(enter[0]["position"]), {"x", "y"})
        self.assertTrue(events(server, "drag-over"))
        for over in events(server, "drag-over"):
            self.assertEqual(list(over), ["position"])
        # The drop ends the drag: no leave, and the page is still the same document.
        time.sleep(0.5)
        self.assertEqual(events(server, "drag-leave"), [])
        self.assertEqual([r for r in server.reports if r["kind"] == "unloading"], [])

    def test_text_dragged_from_another_program_has_no_effect(self):
        # The drop lands on an editable field that fills the page.
        portal, server, client, window, _ = self.start()
        _, source = self.drag_source("--text", "some words")
        self.drag(source, window)
        time.sleep(1.0)
        for name in ("drag-enter", "drag-over", "drag-drop", "drag-leave"):
            self.assertEqual(events(server, name), [], name)
        dom = [r for r in server.reports if r["kind"] == "dom"]
        if CHROMIUM:
            # The browser gives the drag to the page as it does for any page.
            self.assertTrue(dom, "the page saw none of its own drag events")
            return
        self.assertEqual(dom, [], "the page saw the drag or the text landed")


if __name__ == "__main__":
    unittest.main()
