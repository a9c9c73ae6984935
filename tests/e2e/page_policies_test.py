"""What the client answers when the page asks for new windows, downloads,
navigation, closing itself, full screen and the microphone and camera."""

import os
import subprocess
import tempfile
import time
import unittest

from harness import (CHROMIUM, PAGE_ORIGIN, Client, FixtureServer, click, client_windows,
                     close_window, screen_size, WindowManagerTestCase, wait_until,
                     window_geometry, window_position)

NOTICE_TITLE = "Quillvane \u2014 calls unavailable"
PROMPT_TITLE = "Quillvane \u2014 permission"


def press(window, keys):
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False)
    subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True)


class PagePoliciesTest(WindowManagerTestCase):
    def start(self, page, env=None):
        server = FixtureServer("policies", index=page)
        server.__enter__()
        client = Client(env=env)
        # Client first: the server must outlive the page.
        self.addCleanup(server.__exit__)
        self.addCleanup(client.close)
        return server, client

    def other_windows(self, client):
        """Visible windows of the client besides the main window."""
        return set(client.windows()) - {client.window()}

    def test_new_windows_open_nothing(self):
        server, client = self.start("newwindow.html")
        opened = server.wait_report(lambda r: r["kind"] == "open")
        if CHROMIUM:
            # Chromium makes the new page before the host can refuse it: the page
            # gets a window object, closed at once by the host.
            self.assertTrue(server.wait_report(lambda r: r["kind"] == "opened-later")["closed"])
        else:
            self.assertTrue(opened["isNull"])
        window = client.window()
        click(window, 100, 100)  # a real click on the target-blank link
        # The page runs on after window.open with the click's activation.
        server.wait_report(lambda r: r["kind"] == "opened-on-click")
        clicked = server.wait_report(lambda r: r["kind"] == "clicked")
        self.assertEqual(clicked["href"], PAGE_ORIGIN + "/")
        time.sleep(0.5)
        paths = [path for _, path in server.requests]
        self.assertNotIn("/blank-target.html", paths)
        self.assertNotIn("/opened-by-script.html", paths)
        self.assertNotIn("/opened-on-click.html", paths)
        self.assertEqual([r for r in server.reports if r["kind"] == "unexpected"], [])
        self.assertEqual(self.other_windows(client), set())

    def test_downloads_save_nothing(self):
        if not CHROMIUM:
            self.skipTest("WebKitGTK keeps the engine's own handling of downloads "
                          "(docs/linux-host.md, Page policies)")
        home = os.path.join(self.enterContext(tempfile.TemporaryDirectory()), "home")
        os.makedirs(os.path.join(home, "Downloads"))
        server, client = self.start("download.html", env={"HOME": home})
        server.route("/file.bin", self.send_attachment)
        server.wait_report(lambda r: r["kind"] == "ready")
        click(client.window(), 100, 100)  # a real click on the download link
        clicked = server.wait_report(lambda r: r["kind"] == "clicked")
        # The browser asked for the file; the page stays where it was, and no
        # file was written anywhere.
        self.assertIn(("GET", "/file.bin"), server.requests)
        self.assertEqual(clicked["href"], PAGE_ORIGIN + "/")
        time.sleep(1.0)
        written = [name for root in (home, client.home) for _, _, names in os.walk(root)
                   for name in names if name.startswith("file.bin")]
        self.assertEqual(written, [])
        self.assertEqual(self.other_windows(client), set())

    @staticmethod
    def send_attachment(handler):
        body = b"saved bytes\n" * 1000
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Content-Disposition", 'attachment; filename="file.bin"')
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)

    def test_navigation_to_another_origin_keeps_the_page_start_scripts(self):
        server, client = self.start("navigate.html")
        there = server.wait_report(lambda r: r["kind"] == "page" and "localhost" in r["origin"])
        self.assertEqual(there["origin"], "http://localhost:47801")
        self.assertEqual(there["server"], PAGE_ORIGIN)
        # The bridge's page-start scripts ran in the new origin's document too.
        self.assertTrue(there["hosted"])

    def test_page_closing_itself_empties_the_window(self):
        server, client = self.start("close.html")
        server.wait_report(lambda r: r.get("beat") == 3)
        if CHROMIUM:
            # On Chromium the page's window.close() does nothing (the host replaces
            # it; the browser would honour it or not by how the history began) and
            # the page stays to report.
            server.wait_report(lambda r: r["kind"] == "survived", timeout=30) if client.process.poll() is None or print(client.stderr()[-3000:]) else None
            self.assertEqual(len([r for r in server.reports if r["kind"] == "survived"]), 1)
        else:
            # The page is gone after its third beat: a page that survived would
            # report 0.5 s after it; three times that passes with no report.
            time.sleep(1.5)
            self.assertEqual([r for r in server.reports if r["kind"] == "survived"], [])
        # The window and the process stay either way.
        self.assertIsNone(client.process.poll())
        window = client.window()
        close_window(window)
        self.assertEqual(client.wait_exit(), 0)

    def test_full_screen_covers_the_monitor_and_restores_the_geometry(self):
        server, client = self.start("fullscreen.html")
        server.wait_report(lambda r: r["kind"] == "ready")
        window = client.window()
        before = (window_position(window), window_geometry(window))
        click(window, 200, 200)
        server.wait_report(lambda r: r["kind"] == "fullscreen" and r["full"])
        wait_until(lambda: window_geometry(window) == screen_size(), 10, what="full screen")
        self.assertEqual(window_position(window), (0, 0))
        click(window, 200, 200)
        server.wait_report(lambda r: r["kind"] == "fullscreen" and not r["full"])
        wait_until(lambda: (window_position(window), window_geometry(window)) == before, 10,
                   what="the geometry from before full screen")

    def answer_prompt(self, client, keys):
        prompt = wait_until(lambda: (client_windows(client.process.pid, PROMPT_TITLE) or [None])[0],
                            30, what="the permission prompt")
        press(prompt, keys)
        wait_until(lambda: not client_windows(client.process.pid, PROMPT_TITLE), 10,
                   what="the prompt to close")

    def test_media_request_follows_the_users_answer_and_is_remembered(self):
        answers = (("allow", "alt+a", True), ("deny", "alt+d", False))
        if CHROMIUM:
            # Chromium asks with its own prompt, which the test build's fake-UI
            # switch answers with allow; no prompt of the host shows.
            answers = (("allow", None, True),)
        for answer, keys, expected in answers:
            with self.subTest(answer), FixtureServer("policies", index="media.html") as server, \
                    Client() as client:
                client.window()
                if keys:
                    self.answer_prompt(client, keys)
                first = server.wait_report(lambda r: r["kind"] == "media" and r["attempt"] == 1)
                second = server.wait_report(lambda r: r["kind"] == "media" and r["attempt"] == 2)
                self.assertEqual(first["ok"], expected, first)
                self.assertEqual(second["ok"], expected, second)
                if not expected:
                    self.assertEqual(first["name"], "NotAllowedError")
                # Only one prompt for both requests.
                self.assertEqual(client_windows(client.process.pid, PROMPT_TITLE), [])

    def test_calls_notice_comes_with_the_first_call_only(self):
        server, client = self.start("calls.html")
        ready = server.wait_report(lambda r: r["kind"] == "ready")
        window = client.window()
        # Nothing at start-up, however long the page has been loaded.
        time.sleep(3)
        self.assertEqual(client_windows(client.process.pid, NOTICE_TITLE), [])
        self.assertEqual(self.other_windows(client), set())

        click(window, 200, 200)  # the first call asks for the microphone and camera
        # On Chromium the browser's own prompt asks, answered by the test build's
        # fake-UI switch.
        prompt = None if CHROMIUM else wait_until(
            lambda: client_windows(client.process.pid, PROMPT_TITLE), 30,
            what="the permission prompt")
        if ready["webrtc"]:
            time.sleep(2)
            self.assertEqual(client_windows(client.process.pid, NOTICE_TITLE), [])
        else:
            # This engine has no WebRTC: the notice comes with the prompt.
            notice = wait_until(lambda: client_windows(client.process.pid, NOTICE_TITLE), 15,
                                what="the missing-WebRTC notice")
            self.assertEqual(len(notice), 1)
            self.assertEqual(client_windows(client.process.pid, PROMPT_TITLE), prompt)
            self.assertEqual(client.stderr().count("built without WebRTC"), 1)
            close_window(notice[0])
            wait_until(lambda: not client_windows(client.process.pid, NOTICE_TITLE), 10,
                       what="the notice to close")
        if prompt:
            press(prompt[0], "alt+a")
        server.wait_report(lambda r: r["kind"] == "media" and r["call"] == 1)

        # The second call of the run brings neither the notice nor a prompt.
        click(window, 200, 200)
        second = server.wait_report(lambda r: r["kind"] == "media" and r["call"] == 2)
        self.assertTrue(second["ok"], second)
        time.sleep(2)
        self.assertEqual(self.other_windows(client), set())
        self.assertEqual(client.stderr().count("built without WebRTC"),
                         0 if ready["webrtc"] else 1)


if __name__ == "__main__":
    unittest.main()
