"""The page-host bridge in a real WebKitGTK view: calls on both transports, the
checks and refusals, events, channels and the secrecy of the invocation key.

The client under test is the bridge probe host: the real client with one more
plug-in (`probe`) whose commands echo their arguments and make large results."""

import os
import subprocess
import unittest

from harness import CHROMIUM, WAYLAND, Client, FixtureServer, wait_until

PROBE = os.environ.get("QUILLVANE_BRIDGE_PROBE")


# The fixture's convertible() payload as the encoder sends it, echoed back.
CONVERTED = {"map": {"a": 1, "b": [2]}, "bytes": {"inner": [1, 2]}, "buffer": [[3, 4]],
             "own": {"as": "sent"}, "plain": ["s", 0, None, True]}


def reports_by_scenario(reports):
    found = {}
    for report in reports:
        found.setdefault(report["scenario"], report)
    return found


class BridgeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if PROBE:
            os.environ["QUILLVANE_CLIENT"] = PROBE
        with FixtureServer("bridge") as server:
            with Client() as client:
                server.wait_report(lambda r: r["scenario"] == "builtin-listening", timeout=240)
                if not WAYLAND:
                    window = client.window()
                    subprocess.run(["xdotool", "windowsize", window, "1000", "700"], check=True)
                server.wait_report(lambda r: r["scenario"] == "done", timeout=240)
                cls.reports = reports_by_scenario(server.reports)
                cls.all_reports = list(server.reports)
                cls.stderr = client.stderr()

    def report(self, scenario):
        self.assertIn(scenario, self.reports, self.all_reports)
        return self.reports[scenario]

    def test_no_scenario_failed(self):
        failures = [r for r in self.all_reports if r["scenario"] == "failure"]
        self.assertEqual(failures, [])

    def test_invoke_round_trips(self):
        r = self.report("roundtrip")
        self.assertEqual(r["listenType"], "number")
        self.assertEqual(r["echo"], {"a": [1, "two", None]})
        self.assertEqual(r["empty"], {})
        if CHROMIUM:
            # Small calls are posted from the start: no request at all.
            self.assertIsNone(r["emptyUrl"])
            # Raw bytes still go as a request, with the call mark that Chromium
            # pauses the room's calls by.
            self.assertRegex(r["bytesUrl"],
                             r"^http://ipc\.localhost/plugin%3Aprobe%7Cecho\?[0-9a-f]{32}$")
        else:
            # No payload: the body "{}" as application/json, to the ipc scheme.
            self.assertEqual(r["emptyBody"], "{}")
            self.assertEqual(r["emptyContentType"], "application/json")
            self.assertEqual(r["emptyUrl"], "ipc://localhost/plugin%3Aprobe%7Cecho")
            self.assertEqual(r["bytesUrl"], "ipc://localhost/plugin%3Aprobe%7Cecho")
        self.assertEqual(r["bytesContentType"], "application/octet-stream")
        # The path plug-in's page-start script: this system's separator and delimiter.
        self.assertEqual(r["path"], {"sep": "/", "delimiter": ":"})
        # Byte data travels raw both ways and arrives as an ArrayBuffer.
        self.assertEqual(r["bytes"], [1, 2, 255])
        self.assertEqual(r["converted"], CONVERTED)

    def test_refused_commands_reject_with_exact_texts(self):
        texts = self.report("refusals")["texts"]
        self.assertEqual(texts, {
            "plugin:window|set_size": "Command plugin:window|set_size not allowed by ACL",
            "plugin:window|inner_size": "resolved",
            "plugin:log|log": "Command plugin:log|log not allowed by ACL",
            "app_hide": "Command app_hide not found",
            "badName": "invalid args `event` for command `listen`: Event name must include only "
                       "alphanumeric characters, `-`, `/`, `:` and `_`.",
        })

    def test_bounds_reach_the_page_as_errors(self):
        self.assertEqual(self.report("bounds")["texts"], {
            "http": "request body is larger than 16777216 bytes",
            "httpAtLimit": 16777216,
            "deep": "JSON nested deeper than 128 levels",
            "posted": "posted message is larger than 16777216 bytes",
        })

    def test_listen_emit_emit_to_unlisten(self):
        got = self.report("events")["got"]
        # Each handler sees its own event id; emit_to Window("main") skips the Webview
        # listener; after unlisten the Any listener hears nothing more.
        self.assertEqual(got["any"], [["all", True], ["window", True]])
        self.assertEqual(got["window"], [["all", True], ["window", True], [None, True]])
        self.assertEqual(got["anyLabel"], [["all", True], ["window", True], [None, True]])
        self.assertEqual(got["webview"], [["all", True], [None, True]])

    def test_large_results_arrive_through_channel_fetch(self):
        r = self.report("channels")
        self.assertEqual(r["results"]["json"], {"kind": "array", "size": 20000, "fetches": 1})
        self.assertEqual(r["results"]["bytes"], {"kind": "ArrayBuffer", "size": 5000, "fetches": 1})
        self.assertEqual(r["results"]["small"], {"kind": "array", "size": 100, "fetches": 0})
        self.assertEqual(r["fetchAgain"], "data not found")

    @unittest.skipIf(WAYLAND, "the window is resized with xdotool, and Wayland lets no program "
                              "resize the window of another")
    def test_built_in_resize_event_reaches_window_listener(self):
        seen = self.report("builtin")["seen"]
        self.assertTrue(seen, "no quill://resize event arrived")
        if CHROMIUM:
            # The event carries the page area, which is the window less the
            # browser's own title bar (docs/linux-host.md).
            self.assertEqual(seen[-1]["width"], 1000)
            self.assertLess(seen[-1]["height"], 700)
            self.assertGreater(seen[-1]["height"], 600)
        else:
            self.assertEqual(seen[-1], {"width": 1000, "height": 700})

    def test_wrong_key_gets_no_reply_and_stderr_names_no_key(self):
        r = self.report("wrongkey")
        self.assertEqual(r["http"], "pending")
        self.assertFalse(r["postedReply"])
        lines = [l for l in self.stderr.splitlines() if "wrong invocation key" in l]
        self.assertEqual(len(lines), 2, self.stderr)
        self.assertNotIn("WRONGWRONG", self.stderr)

    def test_key_never_leaks(self):
        r = self.report("key")
        key = r["key"]
        self.assertEqual(len(key or ""), 20)
        self.assertEqual(r["inFunctions"], [])
        self.assertNotIn(key, self.stderr)
        for other in self.all_reports:
            if other["scenario"] != "key":
                self.assertNotIn(key, repr(other))

    def test_http_failure_falls_back_to_posted_exactly_once(self):
        r = self.report("fallback")
        self.assertEqual(r["count"], 1, "the failed call is delivered exactly once")
        self.assertEqual(r["httpAttempts"], 1, "later calls do not try HTTP again")
        self.assertEqual(r["later"], {"later": True})
        self.assertEqual(r["converted"], CONVERTED)
        self.assertEqual(r["bigSize"], 20000)
        if CHROMIUM:
            # Where small calls are posted from the start, the one request among
            # these is the channel fetch of the large result: it failed, went
            # posted once, and nothing tried HTTP again.
            # The host's posted-message function is taken before any page script
            # runs, so the page cannot wrap it to watch what was posted.
            return
        # The page saw every posted message it sent: the failed call once, then the rest.
        self.assertTrue(r["wrapped"])
        self.assertEqual(r["posted"], [["plugin:event|emit", True], ["plugin:probe|echo", True],
                                       ["plugin:probe|echo", True], ["plugin:probe|make", True]])


if __name__ == "__main__":
    unittest.main()
