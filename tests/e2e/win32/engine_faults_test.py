"""The Windows client when the engine's own processes fail, when its window is
closed and when the Windows session ends, against the engine double under Wine:
each ProcessFailed kind with its outcome, the bound on recoveries, the order of
closing, and the end of the session. Runs inside an X server (the CTest entry
starts xvfb-run)."""

import json
import pathlib
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import double_log
import win32_host_test as host

ORIGIN = host.ORIGIN
VERSION_REPLY = "0.1.1"


class Session:
    """One run of the client against the double, driven through its command file."""

    def __init__(self, **environment):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="quill-engine-faults-"))
        self.log, self.commands = self.work / "calls.log", self.work / "commands.txt"
        self.commands.write_text("")
        env = host.wine_env(QUILL_ENGINE_DOUBLE_LOG=host.windows_path(self.log),
                            QUILL_ENGINE_DOUBLE_COMMANDS=host.windows_path(self.commands),
                            **environment)
        # Output goes to a file: Wine's own processes may inherit it and outlive us.
        self.error_file = self.work / "stderr.txt"
        with self.error_file.open("wb") as errors:
            self.client = subprocess.Popen(["wine", host.EXE], env=env,
                                           stdout=subprocess.DEVNULL, stderr=errors)
        self.lines, self.errors, self.key = [], "", None

    def text(self):
        return self.log.read_text(encoding="utf-8") if self.log.exists() else ""

    def wait_for(self, predicate, what, timeout=90):
        if not double_log.wait_until(predicate, what, limit=timeout,
                                     ended=lambda: self.client.poll() is not None):
            raise AssertionError("the client ended before " + what + ": " +
                                 self.error_file.read_text(errors="replace"))

    def start(self, loaded="navigation-completed\tcommitted=1"):
        """Waits for the room page (or the double's `loaded` line) and reads the key."""
        self.wait_for(lambda: loaded in self.text(), "the room page loaded")
        found = re.search(r"""const invokeKey =[^;]*?JSON\.parse\('"([^"'\\]{20})"'\)""",
                          self.text())
        assert found, "no invocation key in the page-start scripts"
        self.key = found.group(1)

    def command(self, *fields):
        """Sends one command and waits until the double has run it and the client
        has answered what it posted meanwhile (a second command marks that)."""
        mark = "command\t" + fields[0] + "\n"
        count = self.text().count(mark)
        with self.commands.open("a", encoding="utf-8") as out:
            out.write("\t".join(fields) + "\n")
        self.wait_for(lambda: self.text().count(mark) > count, "command " + fields[0])
        self.settle()

    def settle(self):
        """Waits for a marker command to run: everything posted before it has run too."""
        count = self.text().count("command\tgeometry\n")
        with self.commands.open("a", encoding="utf-8") as out:
            out.write("geometry\n")
        self.wait_for(lambda: self.text().count("command\tgeometry\n") > count, "settled")

    def reloaded_by(self, *fields):
        """Sends a command and waits until the room page has loaded again."""
        loaded = self.text().count("navigation-completed\tcommitted=1")
        self.command(*fields)
        self.wait_for(lambda: self.text().count("navigation-completed\tcommitted=1") > loaded,
                      "the room page loaded again")

    def call(self, callback, cmd, payload):
        self.command("message", json.dumps({
            "cmd": cmd, "callback": callback, "error": callback + 1, "payload": payload,
            "__QUILLVANE_INVOKE_KEY__": self.key}))

    def listen(self, handler, event):
        self.call(handler + 100, "plugin:event|listen",
                  {"event": event, "target": {"kind": "Any"}, "handler": handler})

    def finish(self, close=True, timeout=90):
        """Closes the window (unless the client ends by itself) and collects the run."""
        try:
            if close and self.client.poll() is None:
                with self.commands.open("a", encoding="utf-8") as out:
                    out.write("close\n")
            self.client.wait(timeout=timeout)
        finally:
            if self.client.poll() is None:
                self.client.kill()
                self.client.wait()
        self.errors = self.error_file.read_text(encoding="utf-8", errors="replace")
        self.lines = self.text().splitlines()
        shutil.rmtree(self.work, ignore_errors=True)
        return self

    def segment(self, command, nth=0):
        """The log lines from the nth run of `command` up to its next run."""
        starts = [i for i, line in enumerate(self.lines) if line == "command\t" + command]
        end = starts[nth + 1] if nth + 1 < len(starts) else len(self.lines)
        return self.lines[starts[nth] + 1:end]


def deliveries(lines, event):
    return [l for l in lines if l.startswith("ExecuteScript\t") and "{event: '%s'" % event in l]


def reloads(lines):
    return [l for l in lines if l.startswith("Reload\t")]


class ProcessFailureKinds(unittest.TestCase):
    """One run: each kind of process failure in turn, with the room page's state
    (a listener) and a fresh call checked after each."""

    @classmethod
    def setUpClass(cls):
        host.register_runtime(host.RUNTIME)
        cls.session = Session()
        try:
            cls.drive(cls.session)
        finally:
            cls.session.finish()
        cls.lines = cls.session.lines

    @staticmethod
    def drive(run):
        run.start()
        run.listen(81, "quill-fault")
        for kind in ("frame", "gpu", "utility"):
            run.command("processfailed", kind)
            run.call(61, "plugin:event|emit", {"event": "quill-fault"})
        run.reloaded_by("processfailed", "render", "3", "-1073741819")
        run.call(63, "plugin:event|emit", {"event": "quill-fault"})
        run.call(65, "plugin:app|version", {})
        # A hang: the engine reports it every few seconds until the renderer answers
        # or the page is loaded again.
        run.listen(82, "quill-hang")
        run.call(69, "plugin:event|emit", {"event": "quill-hang"})
        before = len(reloads(run.text().splitlines()))
        run.command("processfailed", "unresponsive", "1")
        deadline = time.time() + 120
        loaded = run.text().count("navigation-completed\tcommitted=1")
        while len(reloads(run.text().splitlines())) == before:
            assert time.time() < deadline, "a hung renderer was never loaded again"
            run.command("processfailed", "unresponsive", "1")
        run.wait_for(lambda: run.text().count("navigation-completed\tcommitted=1") > loaded,
                     "the room page loaded again")
        run.call(67, "plugin:event|emit", {"event": "quill-hang"})

    def test_frame_renderer_exit_leaves_the_room_page(self):
        segment = self.session.segment("processfailed", 0)
        self.assertEqual(reloads(segment), [])
        # The listener of the room page still hears its event.
        self.assertEqual(len(deliveries(segment, "quill-fault")), 1, segment)

    def test_gpu_and_utility_exits_are_one_log_line_each(self):
        for nth, name in ((1, "GPU"), (2, "utility")):
            segment = self.session.segment("processfailed", nth)
            self.assertEqual(reloads(segment), [])
            self.assertEqual(len(deliveries(segment, "quill-fault")), 1, segment)
            line = "quillvane: the WebView2 %s process ended (crashed); the engine starts it " \
                   "again" % name
            self.assertEqual(self.session.errors.splitlines().count(line), 1, self.session.errors)

    def test_renderer_exit_reloads_the_page_without_the_dead_documents_state(self):
        segment = self.session.segment("processfailed", 3)
        self.assertEqual(reloads(segment), ["Reload\t" + ORIGIN])
        self.assertIn("quillvane: the room page's renderer ended (crashed, exit code "
                      "-1073741819); loading the page again", self.session.errors.splitlines())
        # The reload commits a new document; the dead one's listener is gone...
        reloaded = self.lines.index("Reload\t" + ORIGIN)
        self.assertIn("content-loading\t" + ORIGIN, self.lines[reloaded:])
        emitted = self.lines.index("command\tmessage", reloaded)
        self.assertEqual(deliveries(self.lines[reloaded:], "quill-fault"), [])
        self.assertIsNotNone(host.find_reply(self.lines[emitted:], 63))
        # ... and a fresh call round-trips.
        self.assertEqual(host.find_reply(self.lines, 65), (True, VERSION_REPLY))

    def test_a_hung_renderer_is_reloaded_when_reported_again_after_a_grace_period(self):
        # The hung document had a listener that heard its event.
        self.assertEqual(len(deliveries(self.lines, "quill-hang")), 1)
        first = self.session.segment("processfailed", 4)
        self.assertEqual(reloads(first), [], "reloaded on the first report")
        hang_reports = [l for l in self.lines if l.startswith("process-failed\tkind=2")]
        self.assertGreaterEqual(len(hang_reports), 2)
        reloaded = [i for i, l in enumerate(self.lines) if l.startswith("Reload\t")][-1]
        self.assertGreater(reloaded, self.lines.index(hang_reports[1]))
        self.assertEqual(self.session.errors.splitlines().count(
            "quillvane: the room page is not answering; it is loaded again if it still does "
            "not answer in 10 seconds"), 1, self.session.errors)
        self.assertIn("quillvane: the room page's renderer ended (not answering); loading the "
                      "page again", self.session.errors.splitlines())
        # The hung document's listener went with it.
        self.assertEqual(deliveries(self.lines[reloaded:], "quill-hang"), [])

    def test_the_client_ends_normally_and_the_engine_is_released(self):
        self.assertEqual(self.session.client.returncode, 0, self.session.errors)
        host.assert_clean_exit_of_engine(self, self.lines)


class RecoveryBound(unittest.TestCase):
    """A page whose renderer dies every time it loads is not loaded for ever: after
    five recoveries within two minutes the client's own stopped page takes its
    place, until its Reload brings the room page back with a fresh bound."""

    RELOAD = "quillvane:reload-room-page"  # what the stopped page's Reload posts

    @classmethod
    def setUpClass(cls):
        host.register_runtime(host.RUNTIME)
        run = cls.session = Session()
        try:
            run.start()
            for _ in range(5):
                run.reloaded_by("processfailed", "render")
            run.command("processfailed", "render")
            run.wait_for(lambda: "content-loading\tabout:blank" in run.text(),
                         "the stopped page loaded")
            # Its own renderer dies: it is shown again, and still no room page.
            run.command("processfailed", "render")
            run.wait_for(lambda: run.text().count("content-loading\tabout:blank") >= 2,
                         "the stopped page loaded again")
            # Its Reload, from its own document: the room page again, and a call.
            loaded = run.text().count("navigation-completed\tcommitted=1")
            run.command("message", cls.RELOAD)
            run.wait_for(lambda: run.text().count("navigation-completed\tcommitted=1") > loaded,
                         "the room page loaded after Reload")
            run.call(65, "plugin:app|version", {})
            # A fresh bound: the next loss loads the page again.
            run.reloaded_by("processfailed", "render")
        finally:
            run.finish()
        cls.lines = run.lines

    def stopped_pages(self):
        return [l for l in self.lines if l.startswith("NavigateToString\t")]

    def test_the_sixth_loss_shows_the_stopped_page_not_the_room_page(self):
        sixth = self.session.segment("processfailed", 5)
        self.assertEqual(reloads(sixth), [])
        self.assertEqual(len([l for l in sixth if l.startswith("NavigateToString\t")]), 1)
        self.assertEqual(self.session.errors.splitlines().count(
            "quillvane: the room page's renderer ended (crashed); it ended 5 times within 2 "
            "minutes, so the page is left as it is until it is reloaded"), 2, self.session.errors)
        # The page in plain words, with its Reload button, in the offline page's look.
        page = self.stopped_pages()[0]
        self.assertIn("<h1>The room page stopped working</h1>", page)
        self.assertIn("The room page stopped working and was restarted 5 times within 2",
                      page)
        self.assertIn("Reload to try again.", page)
        self.assertIn('<button id="reload" autofocus>Reload</button>', page)
        self.assertIn("window.chrome.webview.postMessage('%s');" % self.RELOAD, page)
        self.assertIn("default-src 'none'", page)

    def test_its_reload_brings_the_room_page_back(self):
        navigations = [l for l in self.lines if l.startswith("Navigate\t")]
        # The start, and the Reload: the room page that was in when it died.
        self.assertEqual(navigations, ["Navigate\t" + ORIGIN] * 2, navigations)
        self.assertEqual(len(self.stopped_pages()), 2)
        # The room page it brings back answers a fresh call.
        self.assertEqual(host.find_reply(self.lines, 65), (True, VERSION_REPLY))

    def test_reload_starts_a_fresh_bound(self):
        self.assertEqual(len(reloads(self.lines)), 6, reloads(self.lines))
        last = self.session.segment("processfailed", 7)
        self.assertEqual(len(reloads(last)), 1, last)
        self.assertEqual(self.session.errors.splitlines().count(
            "quillvane: the room page's renderer ended (crashed); loading the page again"), 6,
            self.session.errors)

    def test_the_client_ends_normally(self):
        self.assertEqual(self.session.client.returncode, 0, self.session.errors)
        host.assert_clean_exit_of_engine(self, self.lines)


class Closing(unittest.TestCase):
    """The user closing the window, and the Windows session ending: the web view is
    hidden and its controller closed before its container goes, and the client
    ends with status 0."""

    def closed_in_order(self, lines):
        hidden = lines.index("controller.put_IsVisible\t0")
        closed = lines.index("controller.Close")
        gone = lines.index("controller-parent-destroyed\tclosed=1")
        self.assertLess(hidden, closed)
        self.assertLess(closed, gone)
        self.assertEqual(lines.count("controller.Close"), 1)
        self.assertEqual([l for l in lines if l.startswith("refused\t")], [])

    def run_until_end(self, command):
        host.register_runtime(host.RUNTIME)
        run = Session()
        try:
            run.start()
            # The client ends on this one: no settling after it.
            with run.commands.open("a", encoding="utf-8") as out:
                out.write(command + "\n")
        finally:
            run.finish(close=False)
        return run

    def test_the_user_closing_the_window(self):
        run = self.run_until_end("close")
        self.assertEqual(run.client.returncode, 0, run.errors)
        self.closed_in_order(run.lines)
        host.assert_clean_exit_of_engine(self, run.lines)

    def test_the_session_ending(self):
        run = self.run_until_end("endsession")
        self.assertEqual(run.client.returncode, 0, run.errors)
        self.assertIn("query-end-session\tallowed=1", run.lines)
        # By the time WM_ENDSESSION has been answered the controller is closed and
        # the window gone: the system may end the process then.
        ended = run.lines.index("end-session\ttop-alive=0")
        self.assertLess(run.lines.index("controller.Close"), ended)
        self.closed_in_order(run.lines)
        host.assert_clean_exit_of_engine(self, run.lines)


class BrowserRestarts(unittest.TestCase):
    """The browser process exits under the web view: a new environment and
    controller in the same window, set up as the first, at the start page; at most
    three times within two minutes, then the client ends with status 1."""

    @classmethod
    def setUpClass(cls):
        host.register_runtime(host.RUNTIME)
        cls.session = Session()
        try:
            cls.session.start()
            cls.session.listen(81, "quill-fault")
            cls.exit_browser()
            cls.session.call(61, "plugin:event|emit", {"event": "quill-fault"})
            cls.session.call(63, "plugin:app|version", {})
            for _ in range(2):
                cls.exit_browser()
            with cls.session.commands.open("a", encoding="utf-8") as out:
                out.write("processfailed\tbrowser\n")
        finally:
            cls.session.finish(close=False)
        cls.lines = cls.session.lines

    @classmethod
    def exit_browser(cls):
        """The browser process exits; returns once the room page has loaded again."""
        run = cls.session
        loaded = run.text().count("navigation-completed	committed=1")
        run.command("processfailed", "browser")
        run.wait_for(lambda: run.text().count("navigation-completed	committed=1") > loaded,
                     "the room page loaded again")

    def environments(self):
        return [i for i, l in enumerate(self.lines)
                if l.startswith("CreateWebViewEnvironmentWithOptionsInternal\t")]

    def test_a_new_environment_and_controller_in_the_same_window(self):
        starts = self.environments()
        self.assertEqual(len(starts), 4, "one at start-up and one per restart")
        exits = [i for i, l in enumerate(self.lines) if l == "browser-exited"]
        self.assertEqual(len(exits), 4)
        first = self.lines[starts[0]:exits[0]]
        for n in range(3):
            again = self.lines[starts[n + 1]:exits[n + 1]]
            # The same set-up: the container, the scripts and filters, the start page.
            for name in ("CreateCoreWebView2ControllerWithOptions",
                         "AddScriptToExecuteOnDocumentCreated",
                         "AddWebResourceRequestedFilterWithRequestSourceKinds", "Navigate"):
                self.assertEqual([l for l in again if l.startswith(name + "\t")],
                                 [l for l in first if l.startswith(name + "\t")], name)
            # The dead controller's container went before the new environment came.
            dead = self.lines[exits[n]:starts[n + 1]]
            self.assertIn("controller-parent-destroyed\tclosed=1", dead)

    def test_calls_on_the_dead_objects_fail_as_the_runtimes_do(self):
        refused = [l for l in self.lines if l.startswith("refused\t")]
        self.assertTrue(refused)
        self.assertEqual([l for l in refused if not l.endswith("\tbrowser-exited")], [])
        # Only between an exit and the next environment: the new objects work.
        exits = [i for i, l in enumerate(self.lines) if l == "browser-exited"]
        starts = self.environments()
        for i, line in enumerate(self.lines):
            if line.startswith("refused\t"):
                self.assertTrue(any(e < i and (n + 1 >= len(starts) or i < starts[n + 1])
                                    for n, e in enumerate(exits)), line)

    def test_the_room_comes_back_without_the_dead_documents_state(self):
        restarted = self.environments()[1]
        self.assertEqual(deliveries(self.lines[restarted:], "quill-fault"), [])
        self.assertIsNotNone(host.find_reply(self.lines, 61))
        self.assertEqual(host.find_reply(self.lines, 63), (True, VERSION_REPLY))
        self.assertEqual(self.session.errors.splitlines().count(
            "quillvane: the WebView2 browser process exited (crashed) while its window was "
            "open; starting it again"), 3, self.session.errors)

    def test_a_fourth_exit_within_two_minutes_ends_the_client(self):
        self.assertEqual(self.session.client.returncode, 1, self.session.errors)
        self.assertEqual(self.session.errors.splitlines()[-1],
                         "the browser ended while its window was open: the WebView2 browser "
                         "process exited (crashed); it was started again 3 times within 2 "
                         "minutes")
        # Also in a message box: the executable has no console.
        self.assertIn("dialog\tQuillvane\t" + self.session.errors.splitlines()[-1], self.lines)
        host.assert_clean_exit_of_engine(self, self.lines)


def setUpModule():
    host.setUpModule()


if __name__ == "__main__":
    unittest.main()
