"""The page's preferred colour scheme follows the desktop's, at start-up and live.
Runs on a session bus of its own with a stand-in desktop portal."""

import unittest

from fake_portal import FakePortal
from harness import Client, FixtureServer


class ThemeTest(unittest.TestCase):
    def test_page_scheme_follows_the_portal(self):
        with FakePortal(color_scheme=1) as portal, FixtureServer("theme") as server, \
                Client() as client:
            first = server.wait_report(lambda r: r["why"] == "load")
            self.assertTrue(first["dark"])
            portal.set_color_scheme(2)
            light = server.wait_report(lambda r: r["why"] == "change" and not r["dark"])
            self.assertFalse(light["dark"])
            portal.set_color_scheme(1)
            server.wait_report(lambda r: r["why"] == "change" and r["dark"])
            client.window()

    def test_without_a_preference_the_page_is_light(self):
        with FakePortal(color_scheme=0), FixtureServer("theme") as server, Client():
            first = server.wait_report(lambda r: r["why"] == "load")
            self.assertFalse(first["dark"])

    def test_a_late_answer_of_the_portal_still_turns_the_page(self):
        # The portal answers only once the page is in: the window does not wait
        # for it, and the answer, when it comes, counts like a change.
        with FakePortal(color_scheme=1, hold=True) as portal, FixtureServer("theme") as server, \
                Client() as client:
            self.assertTrue(portal.asked.wait(30), "the client never asked the portal")
            first = server.wait_report(lambda r: r["why"] == "load")
            self.assertFalse(first["dark"])
            portal.release()
            server.wait_report(lambda r: r["why"] == "change" and r["dark"])
            client.window()


if __name__ == "__main__":
    unittest.main()
