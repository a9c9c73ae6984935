"""The room page's bridge calls as the WebView2 runtime raises them, against the
engine double under Wine: fetches under the engine's CORS rules (a preflight
first, for the bridge's headers from the page's origin), and calls of a new
document that reach the host between its navigation's start and its commit,
before the first commit too. Runs inside an X server (the CTest entry starts
xvfb-run)."""

import json
import unittest
import urllib.parse

import win32_host_test as host
from engine_faults_test import Session

ORIGIN = host.ORIGIN.rstrip("/")
COMMITTED = "navigation-completed\tcommitted=1"


def fetch(run, cmd, payload, callback, origin=ORIGIN, document=None, method="POST"):
    """The page's fetch of a bridge call, with the headers the page-start scripts
    give it; waits for its outcome (the double's "fetch" line)."""
    headers = ["Content-Type: application/json", "Quill-Callback: %d" % callback,
               "Quill-Error: %d" % (callback + 1), "Quill-Invoke-Key: " + run.key,
               "Origin: " + origin]
    if document:
        headers.append("Quill-Document: " + document)
    ended = run.text().count("\nfetch\t")
    run.command("fetch", method, "http://ipc.localhost/" + urllib.parse.quote(cmd, safe=""),
                json.dumps(payload), *headers)
    run.wait_for(lambda: run.text().count("\nfetch\t") > ended, "the fetch of " + cmd + " ended")
    run.settle()


def commit(run):
    """Commits the held navigation and waits until the document has loaded."""
    loaded = run.text().count(COMMITTED)
    run.command("commit")
    run.wait_for(lambda: run.text().count(COMMITTED) > loaded, "the held navigation committed")


class PageDocuments(unittest.TestCase):
    """One run: the first navigation is held before its commit."""

    @classmethod
    def setUpClass(cls):
        host.register_runtime(host.RUNTIME)
        run = Session(QUILL_ENGINE_DOUBLE_HOLD_FIRST_COMMIT="1")
        try:
            run.start(loaded="commit-held\t")
            listen = {"target": {"kind": "Any"}}
            # The room page's first call, before the engine reports its document.
            fetch(run, "plugin:event|listen", dict(listen, event="quill-early", handler=91),
                  191, document="d1")
            commit(run)
            fetch(run, "plugin:event|emit", {"event": "quill-early"}, 193, document="d1")
            # Cross-origin fetches: the page's own origin, another one, another method.
            fetch(run, "plugin:app|version", {}, 195, document="d1")
            fetch(run, "plugin:app|version", {}, 197, origin="https://elsewhere.test")
            fetch(run, "plugin:app|version", {}, 199, document="d1", method="PUT")
            # A reload whose document calls before its commit.
            run.command("navigate", host.ORIGIN, "held")
            run.wait_for(lambda: run.text().count("commit-held\t") == 2, "the reload held")
            fetch(run, "plugin:event|listen", dict(listen, event="quill-second", handler=92),
                  201, document="d2")
            commit(run)
            fetch(run, "plugin:event|emit", {"event": "quill-second"}, 203, document="d2")
            fetch(run, "plugin:event|emit", {"event": "quill-early"}, 205, document="d2")
        finally:
            run.finish()
        cls.run_ = run
        cls.lines = run.lines

    def outcomes(self):
        return [line.split("\t", 2)[1:] for line in self.lines if line.startswith("fetch\t")]

    def scripts(self, text):
        """The number of the document (0 the initial blank one) each script the host
        ran that holds `text` ran in, in order."""
        return [int(line.split("\t")[1]) for line in self.lines
                if line.startswith("script-ran\t") and text in line]

    def test_cross_origin_calls_are_preflighted_and_only_what_may_call_gets_through(self):
        outcomes = self.outcomes()
        self.assertEqual(len(outcomes), 8, outcomes)
        # (fetch, outcome, Quill-Response, body): the page's own origin is served, another
        # origin passes the preflight and is refused by the allow-list, and a method the
        # preflight's answer does not allow never reaches the host.
        cases = [
            (2, "delivered", "ok", '"0.1.1"'),
            (3, "delivered", "error", '"Command plugin:app|version not allowed by ACL"'),
            (4, "refused", None, None),
        ]
        for index, outcome, response, body in cases:
            with self.subTest(fetch=index):
                self.assertEqual(outcomes[index][0], outcome, outcomes[index])
                if outcome == "refused":
                    self.assertEqual(outcomes[index][1], "preflight: method not allowed")
                    continue
                fields = dict(f.split("=", 1) for f in outcomes[index][1].split("\t"))
                self.assertEqual(fields["status"], "200")
                self.assertEqual(fields["quill-response"], response)
                self.assertEqual(fields["body"], body)
        self.assertEqual([l for l in self.lines if l.startswith("fetch-sent\tPUT")], [])
        # Every call was preflighted, and each preflight answered as the transport says.
        preflights = [dict(f.split("=", 1) for f in l.split("\t")[1:])
                      for l in self.lines if l.startswith("preflight\t")]
        self.assertEqual(len(preflights), 8)
        for answer in preflights:
            self.assertEqual(answer["status"], "200")
            self.assertIn("Access-Control-Allow-Headers: *\\r\\n", answer["headers"])
            self.assertIn("Access-Control-Allow-Origin: *\\r\\n", answer["headers"])

    def test_a_call_before_the_first_commit_reaches_the_page_it_came_from(self):
        self.assertEqual(self.outcomes()[0][0], "delivered")
        # The listener's script ran in the room page, not in the blank document
        # shown before it; the listener outlived the commit and heard its event.
        self.assertEqual(self.scripts('"quill-early"'), [1])
        self.assertEqual(self.scripts("{event: 'quill-early'"), [1])
        # No script of the host's ran in the blank document.
        self.assertNotIn(0, self.scripts(""))

    def test_a_reload_calling_before_its_commit_keeps_its_state_and_drops_the_old(self):
        self.assertEqual(self.scripts('"quill-second"'), [2])
        self.assertEqual(self.scripts("{event: 'quill-second'"), [2])
        # The old document's listener went with it: its event reached it only before.
        self.assertEqual(self.scripts("{event: 'quill-early'"), [1])
        for index in (5, 6, 7):
            self.assertEqual(self.outcomes()[index][0], "delivered", self.outcomes()[index])

    def test_the_client_ends_normally_and_the_engine_is_released(self):
        self.assertEqual(self.run_.client.returncode, 0, self.run_.errors)
        host.assert_clean_exit_of_engine(self, self.lines)


if __name__ == "__main__":
    unittest.main()
