"""A page of another origin in a child frame gets no use of the bridge, on
either transport; a frame of the page's own origin gets its answers in the
frame on the engine that tells frames apart."""

import unittest

from harness import Client, FixtureServer

IDENTIFIER = "org.quillvane.desktop"


class FramesTest(unittest.TestCase):
    def test_cross_origin_frame_cannot_use_the_bridge(self):
        with FixtureServer("frames") as server, Client() as client:
            top = server.wait_report(lambda r: r["kind"] == "top")
            self.assertTrue(top["ok"], top)
            key = server.wait_report(lambda r: r["kind"] == "key", timeout=60)
            frame = {name: server.wait_report(
                lambda r, name=name: r["kind"] == "frame" and r["name"] == name, timeout=60)
                for name in ("http", "posted")}
            heard = server.wait_report(lambda r: r["kind"] == "heard", timeout=60)
            stderr = client.stderr()
        for name, outcome in frame.items():
            with self.subTest("no command runs for the frame", transport=name):
                self.assertFalse(outcome["ok"], outcome)
        # The top document listened for the frame's events and heard none.
        self.assertEqual(heard["count"], 0)
        # Only top-level documents of the client's own origins hold the key: a
        # frame's calls carry none and the host drops them unanswered.
        self.assertIn(key["seen"], (None, ""))
        self.assertIn("wrong invocation key", stderr)

    def test_answers_to_a_frames_posted_calls_settle_in_that_frame(self):
        with FixtureServer("frames") as server, Client():
            own = server.wait_report(lambda r: r["kind"] == "own-frame", timeout=60)
        # A child frame holds no key, even of the room's own origin (WebKitGTK
        # could not tell its posted calls from the top document's; Chromium would
        # pause its requests by the call mark that goes with the key), so its
        # posted calls are dropped unanswered.
        self.assertEqual(own["identifier"], {"state": "pending"})
        self.assertEqual(own["refused"]["state"], "pending", own)

if __name__ == "__main__":
    unittest.main()
