"""Window events the Linux host reports to the page: theme changes, focus and
blur, and files dragged onto the view (WebKitGTK; on Chromium the browser keeps
drags to itself, docs/commands.md)."""

import os
import select
import subprocess
import tempfile
import time
import unittest

from fake_portal import FakePortal
from harness import (CHROMIUM, Client, FixtureServer, client_windows, managed_windows,
                     WindowManagerTestCase, tool, wait_until, window_position)


def events(server, name):
    return [r["payload"] for r in server.reports if r["kind"] == "event" and r["name"] == name]


def focus_changes(server):
    """The focus and blur events the page heard, in its order."""
    return [r["name"] for r in server.reports
            if r["kind"] == "event" and r["name"] in ("focus", "blur")]


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def wait_drag_end(process, timeout=60):
    """Waits for the drag source to say its drag is over: the target has taken
    the drop or refused it."""
    deadline = time.monotonic() + timeout
    while True:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([process.stdout], [], [], left)[0]:
            raise AssertionError(f"the drag did not end within {timeout}s")
        line = process.stdout.readline()
        if not line:
            raise AssertionError("the drag source ended before its drag")
        if line.strip() == "drag ended":
            return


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
        process = subprocess.Popen([tool("drag_source"), *args], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(lambda: (process.kill(), process.wait(10), process.stdout.close()))
        source = wait_until(lambda: client_windows(process.pid, "drag source"), 60,
                            what="the drag source window")[0]
        xdotool("windowmove", "--sync", source, 0, 0)
        return process, source

    def drag(self, process, source, window):
        """Drags from the source window's middle to the client window's middle
        with the real pointer, in small steps as a hand would, and waits for the
        drag to end."""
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
        wait_drag_end(process)
        # Where the button went up, relative to the view (no scaling on Xvfb).
        return target[0] + 4 - wx, target[1] - wy

    def test_theme_changes_reach_listeners_and_the_page_scheme(self):
        portal, server, client, window, listening = self.start(portal_scheme=1)
        self.assertTrue(listening["dark"])
        portal.set_color_scheme(2)
        wait_until(lambda: events(server, "theme-changed") == ["light"], 60, what="light")
        portal.set_color_scheme(2)  # no change, no event
        portal.set_color_scheme(1)
        wait_until(lambda: "dark" in events(server, "theme-changed"), 60, what="dark")
        # One more change: once its event is in, any event of the changes before
        # it is too.
        self.later_event(portal, server, 2)
        self.assertEqual(events(server, "theme-changed"), ["light", "dark", "light"])

    @staticmethod
    def later_event(portal, server, scheme):
        """Changes the portal's colour scheme to `scheme` (another than now) and
        waits for the page's report of it and for every report before it: the
        host's events before the change have all reached the page."""
        heard = len(events(server, "theme-changed"))
        portal.set_color_scheme(scheme)
        wait_until(lambda: len(events(server, "theme-changed")) > heard, 60,
                   what="the theme change")
        report = [r for r in server.reports
                  if r["kind"] == "event" and r["name"] == "theme-changed"][heard]
        server.wait_sent_before(report)

    def test_focus_and_blur_are_reported_once_per_change(self):
        portal, server, client, window, _ = self.start()
        xdotool("windowactivate", "--sync", window)
        _, source = self.drag_source("/tmp")
        # Each change is heard once: the page's events alternate. The last change
        # is the sign that the events of the ones before it are all in.
        steps = [(source, "blur"), (window, "focus"), (source, "blur"), (window, "focus")]
        for target, name in steps:
            xdotool("windowactivate", "--sync", target)
            wait_until(lambda name=name: focus_changes(server)[-1:] == [name], 60, what=name)
        last = [r for r in server.reports if r["kind"] == "event" and r["name"] == "focus"][-1]
        server.wait_sent_before(last)
        changes = focus_changes(server)
        self.assertEqual(changes[-len(steps):], [name for _, name in steps])
        changes = changes[changes.index("blur"):]  # from the first change the test made
        self.assertEqual([pair for pair in zip(changes, changes[1:]) if pair[0] == pair[1]], [],
                         changes)

    def test_dropped_files_reach_the_page_in_order(self):
        folder = tempfile.mkdtemp(prefix="quillvane-drop-")
        paths = [os.path.join(folder, "slides é.pdf"), os.path.join(folder, "notes.txt")]
        for path in paths:
            with open(path, "w") as f:
                f.write("x")
        portal, server, client, window, _ = self.start()
        process, source = self.drag_source(*paths)
        x, y = self.drag(process, source, window)
        if CHROMIUM:
            # The browser handles the drag itself: the page gets its own DOM drag
            # events, no host event carries paths, and the page stays.
            wait_until(lambda: [r for r in server.reports if r["kind"] == "dom"], 60,
                       what="the page's own drag events")
            self.later_event(portal, server, 2)
            for name in ("drag-enter", "drag-over", "drag-drop", "drag-leave"):
                self.assertEqual(events(server, name), [], name)
            self.assertEqual([r for r in server.reports if r["kind"] == "unloading"], [])
            return
        drop = wait_until(lambda: events(server, "drag-drop"), 60, what="the drop")[0]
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
        self.later_event(portal, server, 2)
        self.assertEqual(events(server, "drag-leave"), [])
        self.assertEqual([r for r in server.reports if r["kind"] == "unloading"], [])

    def test_text_dragged_from_another_program_has_no_effect(self):
        # The drop lands on an editable field that fills the page.
        portal, server, client, window, _ = self.start()
        process, source = self.drag_source("--text", "some words")
        self.drag(process, source, window)
        self.later_event(portal, server, 2)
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
