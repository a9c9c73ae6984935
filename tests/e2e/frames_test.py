"""A page of another origin in a child frame gets no use of the bridge, on
either transport, and cannot read the invocation key."""

import time
import unittest

from harness import Client, FixtureServer


class FramesTest(unittest.TestCase):
    def test_cross_origin_frame_cannot_use_the_bridge(self):
        with FixtureServer("frames") as server, Client() as client:
            top = server.wait_report(lambda r: r["kind"] == "top")
            self.assertTrue(top["ok"], top)
            key = server.wait_report(lambda r: r["kind"] == "key")
            self.assertIn(key["seen"], (None, ""))
            frame = server.wait_report(lambda r: r["kind"] == "frame" and r["name"] == "http",
                                       timeout=30)
            self.assertFalse(frame["ok"], frame)
            time.sleep(1.0)
            # The forged posted call and the frame's own calls were dropped.
            stderr = client.stderr()
            self.assertIn("wrong invocation key", stderr)
            self.assertEqual([r for r in server.reports if r.get("ok") is True
                              and r["kind"] == "frame"], [])


if __name__ == "__main__":
    unittest.main()
