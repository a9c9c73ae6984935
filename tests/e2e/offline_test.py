"""While the window's first page cannot be loaded, the client shows a page of its own
that says so, and the room page takes its place once the server answers: by itself,
or at once when the user presses "Try again"."""

import time
import unittest

from harness import (CHROMIUM, PAGE_ORIGIN, Client, ClosedPort, FixtureServer, click,
                     colour_box, wait_until, window_title)

BUTTON_COLOUR = "2f6fd6"  # the offline page's "Try again" button
ROOM_COLOUR = "c0ffee"    # the fixture room page's background
FAILURE_LINE = f"could not load {PAGE_ORIGIN}/: "
# The engine's own words for the refused connection: Chromium's net error name,
# WebKitGTK's message.
REFUSED = "net::ERR_CONNECTION_REFUSED" if CHROMIUM else "Connection refused"
# Chromium's app window takes the page's title: the offline page's, then the room's.
ROOM_TITLE = "Room" if CHROMIUM else "Quillvane"


class OfflinePageTest(unittest.TestCase):
    def start_offline(self):
        """Starts the client against the closed page port; returns the port, the
        client, its window and the box of the offline page's button."""
        port = ClosedPort()
        self.addCleanup(port.open)
        client = Client()
        self.addCleanup(client.close)
        try:
            window = client.window(timeout=60)
        except AssertionError as error:
            raise AssertionError(f"{error}; exit status {client.process.poll()}, standard "
                                 f"error:\n{client.stderr()}") from None
        # A real button, not a stray pixel: at least 60 x 25 pixels of its colour
        # (Chromium may show a first frame with part of the page painted).
        wait_until(lambda: self.button(window), 60, what="the offline page's Try again button")
        errors = client.stderr()
        self.assertIn(FAILURE_LINE, errors)
        self.assertIn(f"{REFUSED}; trying again in 2 s", errors)
        return port, client, window

    def button(self, window):
        """The box of the Try again button once it is drawn whole, else None."""
        box = colour_box(window, BUTTON_COLOUR)
        return box if box and box[0] > 1500 else None

    def failures(self, client):
        return client.stderr().count(FAILURE_LINE)

    def test_room_page_replaces_the_offline_page_without_a_click(self):
        port, client, window = self.start_offline()
        self.assertIsNone(colour_box(window, ROOM_COLOUR))
        self.assertEqual(window_title(window), "Quillvane")
        # Attempts keep coming on their own, with a growing pause.
        wait_until(lambda: self.failures(client) >= 2, 60, what="a second attempt")
        self.assertIn("trying again in 4 s", client.stderr())
        port.open()
        with FixtureServer("offline") as server:
            room = server.wait_report(lambda r: r["kind"] == "room", timeout=60)
            # The room page has the bridge as any first page has.
            self.assertEqual(room["call"], "ok", room)
            self.assertEqual(room["name"], "Quillvane")
            wait_until(lambda: colour_box(window, ROOM_COLOUR), 60, what="the room page shown")
            self.assertIsNone(colour_box(window, BUTTON_COLOUR))
            self.assertEqual(window_title(window), ROOM_TITLE)

    def test_try_again_loads_the_room_page_at_once(self):
        port, client, window = self.start_offline()
        # "Try again" while the server is still away: each press is one more
        # attempt, and so one more failure with a longer pause, until the pause
        # is the longest (60 s). The timer's attempt is then far away.
        while "trying again in 60 s" not in client.stderr():
            failures = self.failures(client)
            self.press_try_again(window)
            wait_until(lambda: self.failures(client) > failures, 120, what="another attempt")
        last_failure = time.monotonic()
        failures = self.failures(client)
        port.open()
        with FixtureServer("offline") as server:
            # The page is drawn again for each failure (on Chromium after the
            # browser's error page for the failed attempt): a click that lands
            # while the page is replaced is lost, so press until the room reports.
            while True:
                self.press_try_again(window)
                try:
                    server.wait_report(lambda r: r["kind"] == "room", timeout=5)
                    break
                except AssertionError:
                    if time.monotonic() - last_failure > 50:
                        raise
            self.assertLess(time.monotonic() - last_failure, 55, "the room came with the timer, "
                            "not with the button")
            self.assertEqual(self.failures(client), failures)

    def press_try_again(self, window):
        _, x0, y0, x1, y1 = wait_until(lambda: self.button(window), 60,
                                       what="the Try again button")
        click(window, (x0 + x1) // 2, (y0 + y1) // 2)


if __name__ == "__main__":
    unittest.main()
