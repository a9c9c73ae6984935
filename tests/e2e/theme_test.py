"""The page's preferred colour scheme follows the desktop's, at start-up and live.
Runs on a session bus of its own with a stand-in desktop portal."""

import unittest

from fake_portal import FakePortal
from harness import Client, FixtureServer


def seen(why, frame=False):
    """A report of the page (or of its child frame of another site) for `why`."""
    return lambda r: r["why"] == why and bool(r.get("frame")) == frame


class ThemeTest(unittest.TestCase):
    def test_page_scheme_follows_the_portal(self):
        with FakePortal(color_scheme=1) as portal, FixtureServer("theme") as server, \
                Client() as client:
            for frame in (False, True):
                self.assertTrue(server.wait_report(seen("load", frame))["dark"], frame)
            portal.set_color_scheme(2)
            for frame in (False, True):
                server.wait_report(lambda r: seen("change", frame)(r) and not r["dark"])
            portal.set_color_scheme(1)
            for frame in (False, True):
                server.wait_report(lambda r: seen("change", frame)(r) and r["dark"])
            client.window()

    def test_without_a_preference_the_page_is_light(self):
        with FakePortal(color_scheme=0), FixtureServer("theme") as server, Client():
            for frame in (False, True):
                self.assertFalse(server.wait_report(seen("load", frame))["dark"], frame)


if __name__ == "__main__":
    unittest.main()
