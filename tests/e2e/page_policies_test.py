"""What the client answers when the page asks for new windows, downloads,
navigation, closing itself, full screen and the microphone and camera."""

import os
import subprocess
import tempfile
import threading
import unittest

from harness import (CHROMIUM, PAGE_ORIGIN, Client, FixtureServer, click, client_windows,
                     close_window, colour_box, screen_size, send_json, WindowManagerTestCase,
                     wait_until, window_geometry, window_position)

NOTICE_TITLE = "Quillvane \u2014 calls unavailable"
PROMPT_TITLE = "Quillvane \u2014 permission"
CLOSING_PAGE_COLOUR = "5a2d81"  # close.html's background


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
            later = server.wait_report(lambda r: r["kind"] == "opened-later", timeout=90)
            self.assertTrue(later["closed"])
        else:
            self.assertTrue(opened["isNull"])
        window = client.window()
        click(window, 100, 100)  # a real click on the target-blank link
        # The page runs on after window.open with the click's activation.
        server.wait_report(lambda r: r["kind"] == "opened-on-click")
        # The page reports once what the click opened is closed again and the host
        # has answered a later call: past the point where a window would load.
        clicked = server.wait_report(lambda r: r["kind"] == "clicked", timeout=90)
        self.assertEqual(clicked["href"], PAGE_ORIGIN + "/")
        self.assertTrue(clicked["closed"])
        server.wait_sent_before(clicked)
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
        sent = threading.Event()

        def send_attachment(handler):
            self.send_attachment(handler)
            sent.set()

        server.route("/file.bin", send_attachment)
        server.route("/__file-sent", lambda handler: send_json(handler, sent.is_set()))
        server.wait_report(lambda r: r["kind"] == "ready")
        click(client.window(), 100, 100)  # a real click on the download link
        # The page reports once the browser has had the whole file: the page
        # stays where it was, and no file was written anywhere.
        clicked = server.wait_report(lambda r: r["kind"] == "clicked", timeout=90)
        self.assertTrue(clicked["fileSent"], "the browser never asked for the file")
        self.assertEqual(clicked["href"], PAGE_ORIGIN + "/")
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
        may_close = threading.Event()
        server.route("/__may-close", lambda handler: send_json(handler, may_close.is_set()))
        window = client.window()
        # The page beats until it has been seen drawn, then closes itself.
        wait_until(lambda: colour_box(window, CLOSING_PAGE_COLOUR), 60, what="the page drawn")
        may_close.set()
        server.wait_report(lambda r: r["kind"] == "beat" and r["last"], timeout=60)
        if CHROMIUM:
            # On Chromium the page's window.close() does nothing (the host replaces
            # it; the browser would honour it or not by how the history began) and
            # the page stays to report.
            survived = server.wait_report(lambda r: r["kind"] == "survived", timeout=60)
            server.wait_sent_before(survived)
            self.assertEqual(len([r for r in server.reports if r["kind"] == "survived"]), 1)
            self.assertTrue(colour_box(window, CLOSING_PAGE_COLOUR))
        else:
            # The page is gone after its last beat: its view leaves the window.
            wait_until(lambda: colour_box(window, CLOSING_PAGE_COLOUR) is None, 60,
                       what="the page gone from the window")
            self.assertEqual([r for r in server.reports if r["kind"] == "survived"], [])
        # The window and the process stay either way.
        self.assertIsNone(client.process.poll())
        self.assertEqual(client.window(), window)
        close_window(window)
        self.assertEqual(client.wait_exit(), 0)

    def test_full_screen_covers_the_monitor_and_restores_the_geometry(self):
        server, client = self.start("fullscreen.html")
        server.wait_report(lambda r: r["kind"] == "ready")
        window = client.window()
        before = (window_position(window), window_geometry(window))
        click(window, 200, 200)
        server.wait_report(lambda r: r["kind"] == "fullscreen" and r["full"])
        wait_until(lambda: window_geometry(window) == screen_size(), 60, what="full screen")
        self.assertEqual(window_position(window), (0, 0))
        click(window, 200, 200)
        server.wait_report(lambda r: r["kind"] == "fullscreen" and not r["full"])
        wait_until(lambda: (window_position(window), window_geometry(window)) == before, 60,
                   what="the geometry from before full screen")

    def answer_prompt(self, client, keys):
        prompt = wait_until(lambda: (client_windows(client.process.pid, PROMPT_TITLE) or [None])[0],
                            30, what="the permission prompt")
        press(prompt, keys)
        wait_until(lambda: not client_windows(client.process.pid, PROMPT_TITLE), 60,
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
        # The page reports once loaded and once the host has answered a call of its.
        ready = server.wait_report(lambda r: r["kind"] == "ready", timeout=60)
        window = client.window()
        # Nothing at start-up.
        self.assertEqual(client_windows(client.process.pid, NOTICE_TITLE), [])
        self.assertEqual(self.other_windows(client), set())

        click(window, 200, 200)  # the first call asks for the microphone and camera
        # On Chromium the browser's own prompt asks, answered by the test build's
        # fake-UI switch.
        prompt = None if CHROMIUM else wait_until(
            lambda: client_windows(client.process.pid, PROMPT_TITLE), 60,
            what="the permission prompt")
        if ready["webrtc"]:
            if prompt:
                press(prompt[0], "alt+a")
                prompt = None
            # The call's report follows a later answer of the host.
            server.wait_report(lambda r: r["kind"] == "media" and r["call"] == 1, timeout=60)
            self.assertEqual(client_windows(client.process.pid, NOTICE_TITLE), [])
        else:
            # This engine has no WebRTC: the notice comes with the prompt.
            notice = wait_until(lambda: client_windows(client.process.pid, NOTICE_TITLE), 60,
                                what="the missing-WebRTC notice")
            self.assertEqual(len(notice), 1)
            self.assertEqual(client_windows(client.process.pid, PROMPT_TITLE), prompt)
            self.assertEqual(client.stderr().count("built without WebRTC"), 1)
            close_window(notice[0])
            wait_until(lambda: not client_windows(client.process.pid, NOTICE_TITLE), 60,
                       what="the notice to close")
        if prompt:
            press(prompt[0], "alt+a")
        server.wait_report(lambda r: r["kind"] == "media" and r["call"] == 1, timeout=60)

        # The second call of the run brings neither the notice nor a prompt.
        click(window, 200, 200)
        # Its report follows a later answer of the host, past any window it would show.
        second = server.wait_report(lambda r: r["kind"] == "media" and r["call"] == 2, timeout=60)
        self.assertTrue(second["ok"], second)
        self.assertEqual(self.other_windows(client), set())
        self.assertEqual(client.stderr().count("built without WebRTC"),
                         0 if ready["webrtc"] else 1)


if __name__ == "__main__":
    unittest.main()
