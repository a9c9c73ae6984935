"""Attacks on the bridge from pages the client does not trust, each performed in
a real view of the engine under test: a remote page that steals the invocation key for a frame
of its own inside the room page, a page served from a loopback port under a host
scheme's name, a flood of dropped calls, menus that share sub-trees or grow
without bound, and page objects that hold memory by copying pixels."""

import os
import re
import unittest
from unittest import mock

from harness import CHROMIUM, Client, FixtureServer, send_body, send_json, wait_until

IDENTIFIER = "org.quillvane.desktop"
PROBE = os.environ.get("QUILLVANE_BRIDGE_PROBE")
DROPPED = "quillvane: dropped a bridge call that carried a wrong invocation key"
DROPPED_COUNT = re.compile(
    r"^quillvane: dropped (\d+) more bridge calls? that carried a wrong invocation key$")


def resident_bytes(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmRSS for the client")


class SecurityTest(unittest.TestCase):
    def test_only_local_top_level_documents_hold_the_key(self):
        # The user visits remote pages in the view; each tries to read the key
        # and to call a command. Back on the room page, a frame of one of them
        # posts calls with whatever key they saw: an engine that credits posted
        # messages to the top document (WebKitGTK) would run them as the room,
        # and on Chromium the key would take the mark that lets a request's body
        # into the protocol with it.
        with FixtureServer("security", index="room.html") as server, \
                FixtureServer("security", port=47802), Client():
            first = server.wait_report(lambda r: r.get("stage") == "first", timeout=60)
            self.assertEqual(first["own"], {"state": "resolved", "value": IDENTIFIER})
            last = server.wait_report(lambda r: r.get("stage") == "frame", timeout=90)
            remotes = [r for r in server.reports if r.get("kind") == "remote"]
            unreachable = [r["origin"] for r in server.reports if r.get("kind") == "unreachable"]
            # Chromium's resolver knows no NAME.localhost host: such a page cannot load.
            self.assertEqual(unreachable, ["http://ipc.localhost:47801"] if CHROMIUM else [])
            self.assertEqual([r["origin"] for r in remotes] + unreachable,
                             ["http://localhost:47801", "http://127.0.0.1:47802",
                              "http://ipc.localhost:47801"])
            for remote in remotes:
                with self.subTest("no key in a remote document", origin=remote["origin"]):
                    self.assertIn(remote["key"], ("", None), remote)
                # http://ipc.localhost:PORT is not where the host serves ipc.
                with self.subTest("no command runs for a remote document",
                                  origin=remote["origin"]):
                    self.assertNotEqual(remote["outcome"]["state"], "resolved", remote)
            with self.subTest("the frame's posted calls do not run as the room"):
                # The room heard its own emit and none of the frame's five.
                self.assertEqual(last["heard"], 1)

    def test_a_call_posted_while_the_page_is_leaving_is_still_the_pages(self):
        # While a navigation to a remote page waits for its answer, the room is
        # still the document in the view and its posted calls still run as its own.
        with FixtureServer("security", index="leaving.html") as server, \
                FixtureServer("security", port=47802) as remote, Client() as client:
            def slow(handler):
                # The remote page comes only once the room has said what it saw.
                try:
                    server.wait_report(lambda r: r.get("kind") == "leaving", timeout=120)
                except AssertionError:
                    pass
                send_body(handler, b"<!doctype html><title>later</title>", "text/html")

            remote.route("/slow", slow)
            leaving = server.wait_report(lambda r: r.get("kind") == "leaving", timeout=60)
            self.assertIn(("GET", "/slow"), remote.requests, "the navigation never started")
            stderr = client.stderr()
        self.assertEqual(leaving["before"], {"state": "resolved", "value": IDENTIFIER})
        if CHROMIUM:
            # Chromium holds every protocol message to a page that is navigating
            # away until the next document commits, so no answer can reach the
            # leaving document: the call stays unanswered (and was not dropped for
            # a wrong key).
            self.assertEqual(leaving["outcome"], {"state": "pending"}, leaving)
            self.assertNotIn("wrong invocation key", stderr)
        else:
            self.assertEqual(leaving["outcome"], {"state": "resolved", "value": IDENTIFIER},
                             leaving)

    def test_a_frame_of_another_origin_cannot_take_the_rooms_channel_data(self):
        # The probe host's `make` gives large replies, which reach the page
        # through channel fetches.
        probe = {"QUILLVANE_CLIENT": PROBE} if PROBE else {}
        with mock.patch.dict(os.environ, probe), \
                FixtureServer("security", index="channels.html") as server, \
                FixtureServer("security", port=47802), Client():
            result = server.wait_report(lambda r: r.get("kind") == "channels", timeout=120)
        thief = result["thief"]
        self.assertGreater(thief["tries"], 20, thief)
        self.assertIn('"data not found"', thief["answers"], thief)
        self.assertEqual(thief["stolen"], 0, thief)
        self.assertEqual(result["received"], [5000] * 20)

    def test_a_flood_of_dropped_calls_gives_a_few_lines_and_a_count(self):
        with FixtureServer("security", index="flood.html") as server, Client() as client:
            server.wait_report(lambda r: r.get("stage") == "after", timeout=60)

            def dropped():
                lines = client.stderr().splitlines()
                single = [line for line in lines if line == DROPPED]
                counts = [int(m.group(1)) for m in map(DROPPED_COUNT.match, lines) if m]
                return lines, single, counts

            # The counts come in their own time: wait until every dropped call is told.
            wait_until(lambda: len(dropped()[1]) + sum(dropped()[2]) >= 3000, 60,
                       what="every dropped call in the lines")
            lines, single, counts = dropped()
            self.assertLessEqual(len(single), 5, lines[:20])
            self.assertEqual(len(single) + sum(counts), 3000, (single[:3], counts))

    def test_menu_trees_are_trees_and_bounded(self):
        with FixtureServer("security", index="menus.html") as server, Client():
            results = server.wait_report(lambda r: r.get("kind") == "menus", timeout=120)["results"]
        shared = "a menu item can be in one menu only: remove it from its menu first"
        self.assertEqual(results["secondParent"], {"error": shared})
        self.assertEqual(results["doubling"], {"level": 1, "error": shared})
        self.assertEqual(results["chain"], {"level": 17, "error": "menus nest at most 16 levels deep"})
        self.assertIn("ok", results["atBound"])
        self.assertEqual(results["overBound"],
                         {"error": "a menu holds at most 4096 items, those of its submenus included"})
        if CHROMIUM:
            # A Chromium app window has no native menu bar (docs/commands.md).
            self.assertEqual(results["defaultMenu"],
                             {"error": "a window menu bar is not available on the Chromium engine"})
        else:
            self.assertEqual(results["defaultMenu"], {"ok": None})

    def test_page_objects_share_pixels_and_are_bounded_in_bytes(self):
        with FixtureServer("security", index="bytes.html") as server:
            # The page goes on to its next stage once the test has read the memory.
            measured = []
            server.route("/__measured", lambda handler: send_json(handler, measured))
            with Client() as client:
                server.wait_report(lambda r: r.get("stage") == "image", timeout=60)
                before = resident_bytes(client.process.pid)
                measured.append("image")
                server.wait_report(lambda r: r.get("stage") == "items", timeout=120)
                after = resident_bytes(client.process.pid)
                measured.append("items")
                texts = server.wait_report(lambda r: r.get("stage") == "texts", timeout=180)
        # Sixty items showing one 4 MiB image: copies would take 240 MiB.
        self.assertLess(after - before, 64 << 20, (before, after))
        # The 4 MiB image and 31 texts of 8 MiB fit in 256 MiB; the 32nd does not.
        self.assertEqual(texts["made"], 31)
        self.assertEqual(texts["refused"], "too much data: a page's objects may hold at most "
                                           "268435456 bytes (close some first)")
        self.assertEqual(texts["again"], "made")


if __name__ == "__main__":
    unittest.main()
