"""The Windows client against an engine whose calls fail, one at a time: the real
quillvane.exe runs once per engine call it makes (the creation sequence and the
calls it makes later, as a first clean run lists them), with that call made to
fail, and once per getter with a null answer. Each run must end as documented in
docs/windows-host.md: a failed creation step ends start-up with its exact text
and status 1; any other failure leaves the client running, with the outcome named
in the table below, and a normal close exits 0. Every run must also end with no
engine object alive and no engine call off the main thread."""

import concurrent.futures
import json
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest

import double_log
import win32_host_test as host

CREATION_FAILED = ("Failed to setup app: error encountered during setup hook: "
                   "failed to create webview: WebView2 error: ")
E_FAIL = 0x80004005
E_POINTER = 0x80004003

# Runs at a time. A run mostly waits (on Wine's start and on each command's mark),
# so three overlap well on two cores without slowing each other much.
PARALLEL_RUNS = 3

# The outcome of each engine call failing (with E_FAIL), by call.
FATAL = "creation fails"
RUNS = "runs on"           # nothing the test can see beyond a normal run
ANSWER_400 = "the request is answered 400"
LEFT_TO_ENGINE = "the request is left to the engine"
UNANSWERED = "the request is left unanswered and released"
MESSAGE_DROPPED = "the posted message is dropped"
NEW_WINDOW_DEFAULT = "the engine's default handling of the new window"

OUTCOMES = {
    "CreateWebViewEnvironmentWithOptionsInternal": FATAL,
    "ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke": FATAL,
    "ICoreWebView2Environment10::CreateCoreWebView2ControllerOptions": FATAL,
    "ICoreWebView2ControllerOptions::put_IsInPrivateModeEnabled": FATAL,
    "ICoreWebView2Environment10::CreateCoreWebView2ControllerWithOptions": FATAL,
    "ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::Invoke": FATAL,
    "ICoreWebView2Controller::get_CoreWebView2": FATAL,
    "ICoreWebView2_13::get_Profile": RUNS,
    "ICoreWebView2Profile::put_PreferredColorScheme": RUNS,
    "ICoreWebView2::get_Settings": FATAL,
    "ICoreWebView2Settings::put_IsStatusBarEnabled": FATAL,
    "ICoreWebView2Settings::put_AreDefaultContextMenusEnabled": FATAL,
    "ICoreWebView2Settings::put_IsZoomControlEnabled": FATAL,
    "ICoreWebView2Settings::put_AreDevToolsEnabled": FATAL,
    "ICoreWebView2Settings::put_IsScriptEnabled": FATAL,
    "ICoreWebView2Settings4::put_IsGeneralAutofillEnabled": FATAL,
    "ICoreWebView2Settings5::put_IsPinchZoomEnabled": FATAL,
    "ICoreWebView2Settings6::put_IsSwipeNavigationEnabled": FATAL,
    "ICoreWebView2Settings9::put_IsNonClientRegionSupportEnabled": FATAL,
    "ICoreWebView2::add_WindowCloseRequested": FATAL,
    "ICoreWebView2::add_ContentLoading": FATAL,
    "ICoreWebView2::add_NavigationStarting": FATAL,
    "ICoreWebView2::add_NewWindowRequested": FATAL,
    "ICoreWebView2::add_ProcessFailed": FATAL,
    "ICoreWebView2::AddScriptToExecuteOnDocumentCreated": FATAL,
    "ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::Invoke": FATAL,
    "ICoreWebView2::add_WebMessageReceived": FATAL,
    "ICoreWebView2_22::AddWebResourceRequestedFilterWithRequestSourceKinds": FATAL,
    "ICoreWebView2::add_WebResourceRequested": FATAL,
    "ICoreWebView2Controller::add_GotFocus": FATAL,
    "ICoreWebView2Controller::add_LostFocus": FATAL,
    "ICoreWebView2::add_ContainsFullScreenElementChanged": FATAL,
    "ICoreWebView2Controller4::put_AllowExternalDrop": RUNS,
    "ICoreWebView2::Navigate": FATAL,
    "ICoreWebView2Controller::put_IsVisible": RUNS,
    "ICoreWebView2Controller::MoveFocus": RUNS,
    "ICoreWebView2Controller::put_Bounds": RUNS,
    "ICoreWebView2Controller::get_Bounds": RUNS,
    "ICoreWebView2Controller::NotifyParentWindowPositionChanged": RUNS,
    "ICoreWebView2Controller::Close": RUNS,
    "ICoreWebView2::ExecuteScript": RUNS,
    "ICoreWebView2NavigationStartingEventArgs::get_Uri": RUNS,
    "ICoreWebView2NewWindowRequestedEventArgs::put_Handled": NEW_WINDOW_DEFAULT,
    "ICoreWebView2::get_ContainsFullScreenElement": RUNS,
    "ICoreWebView2WebMessageReceivedEventArgs::get_Source": MESSAGE_DROPPED,
    "ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString": MESSAGE_DROPPED,
    "ICoreWebView2WebResourceRequestedEventArgs::get_Request": LEFT_TO_ENGINE,
    "ICoreWebView2WebResourceRequest::get_Uri": LEFT_TO_ENGINE,
    "ICoreWebView2WebResourceRequest::get_Method": ANSWER_400,
    "ICoreWebView2WebResourceRequest::get_Headers": ANSWER_400,
    "ICoreWebView2HttpRequestHeaders::GetIterator": ANSWER_400,
    "ICoreWebView2HttpHeadersCollectionIterator::get_HasCurrentHeader": ANSWER_400,
    "ICoreWebView2HttpHeadersCollectionIterator::GetCurrentHeader": ANSWER_400,
    "ICoreWebView2HttpHeadersCollectionIterator::MoveNext": ANSWER_400,
    "ICoreWebView2WebResourceRequest::get_Content": ANSWER_400,
    "ICoreWebView2WebResourceRequestedEventArgs::GetDeferral": ANSWER_400,
    "ICoreWebView2Environment::CreateWebResourceResponse": UNANSWERED,
    "ICoreWebView2WebResourceRequestedEventArgs::put_Response": UNANSWERED,
    "ICoreWebView2Deferral::Complete": RUNS,
}

# Getters answering success with a null pointer.
NULL_OUTCOMES = {
    "ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke": FATAL,
    "ICoreWebView2Environment10::CreateCoreWebView2ControllerOptions": FATAL,
    "ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::Invoke": FATAL,
    "ICoreWebView2Controller::get_CoreWebView2": FATAL,
    "ICoreWebView2_13::get_Profile": RUNS,
    "ICoreWebView2::get_Settings": FATAL,
    "ICoreWebView2WebResourceRequestedEventArgs::get_Request": LEFT_TO_ENGINE,
    "ICoreWebView2WebResourceRequest::get_Headers": ANSWER_400,
    "ICoreWebView2HttpRequestHeaders::GetIterator": ANSWER_400,
    # A request without a body stream has an empty body.
    "ICoreWebView2WebResourceRequest::get_Content": RUNS,
    "ICoreWebView2WebResourceRequestedEventArgs::GetDeferral": ANSWER_400,
    "ICoreWebView2Environment::CreateWebResourceResponse": UNANSWERED,
}

# The system's text for each code, as Wine gives it, then the code; or, when the
# system finds no text for it (Wine does not always), "HRESULT" and the code.
FAILURE_TEXTS = {
    E_FAIL: ("Call failed. (0x80004005)", "HRESULT 0x80004005"),
    E_POINTER: ("Invalid pointer (0x80004003)", "HRESULT 0x80004003"),
}


def setUpModule():
    host.setUpModule()
    host.register_runtime(host.RUNTIME)
    # One Wine server for every run, kept up between them instead of being started
    # again by each client.
    # A server of an earlier suite may still be on its way out (exit status 2):
    # wait for it to end, then start ours.
    for attempt in range(2):
        started = subprocess.run(["wineserver", "-p"], env=host.wine_env(),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, timeout=60)
        if started.returncode == 0:
            break
        if attempt == 1:
            started.check_returncode()
        subprocess.run(["wineserver", "-w"], env=host.wine_env(), timeout=120)


def tearDownModule():
    subprocess.run(["wineserver", "-k"], env=host.wine_env(), timeout=60)


class Run:
    """One run of the client; `fail` names the engine call made to fail."""

    def __init__(self, fail=None):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="quill-engine-failures-"))
        self.log, self.commands = self.work / "calls.log", self.work / "commands.txt"
        self.commands.write_text("")
        env = host.wine_env(QUILL_ENGINE_DOUBLE_LOG=host.windows_path(self.log),
                            QUILL_ENGINE_DOUBLE_COMMANDS=host.windows_path(self.commands))
        if fail:
            env["QUILL_ENGINE_DOUBLE_FAIL"] = fail
        # Output goes to files, not pipes: Wine's own processes, started by whichever
        # client comes first, inherit them and outlive the client.
        errors = self.work / "stderr.txt"
        with errors.open("wb") as error_file:
            self.client = subprocess.Popen(["wine", host.EXE], env=env,
                                           stdout=subprocess.DEVNULL, stderr=error_file)
        try:
            self.drive()
            self.client.wait(timeout=120)
        finally:
            if self.client.poll() is None:
                self.client.kill()
                self.client.wait()
        self.errors = errors.read_text(encoding="utf-8", errors="replace")
        self.lines = self.log.read_text(encoding="utf-8").splitlines()
        shutil.rmtree(self.work, ignore_errors=True)

    def text(self):
        return self.log.read_text(encoding="utf-8") if self.log.exists() else ""

    def drive(self):
        if not double_log.wait_until(lambda: "navigation-completed" in self.text(),
                                     "the page loaded", ended=self.ended, limit=180):
            return  # start-up failed
        found = re.search(r"""const invokeKey =[^;]*?JSON\.parse\('"([^"'\\]{20})"'\)""",
                          self.text())
        assert found, "no invocation key in the page-start scripts"
        key, origin = found.group(1), host.ORIGIN.rstrip("/")
        for fields in (
                ("request", "POST", "http://ipc.localhost/plugin%3Aevent%7Cemit",
                 '{"event":"quill-test"}', "Content-Type: application/json",
                 "Quill-Callback: 1", "Quill-Error: 2", "Quill-Invoke-Key: " + key,
                 "Origin: " + origin),
                ("message", json.dumps({"cmd": "plugin:app|version", "callback": 5, "error": 6,
                                        "payload": {}, "__QUILLVANE_INVOKE_KEY__": key})),
                ("message", json.dumps({"cmd": "plugin:webview|webview_size", "callback": 7,
                                        "error": 8, "payload": {},
                                        "__QUILLVANE_INVOKE_KEY__": key})),
                ("resize", "1000", "700"),
                ("fullscreen", "1"),
                ("fullscreen", "0"),
                ("newwindow", "https://elsewhere.test/"),
                ("navigate", host.ORIGIN, "commit"),
                ("focus", "lost"),
                ("focus", "got"),
                ("close",)):
            if not self.command(fields):
                return

    def command(self, fields, timeout=60):
        """Hands the double one command and waits for its mark in the log: the
        double takes commands on the window's thread when its queue is empty, so
        the mark of the next one also tells that this one's posted work is done.
        False when the client has ended (a failure may end it early)."""
        mark = "command\t" + fields[0] + "\n"
        count = self.text().count(mark)
        with self.commands.open("a", encoding="utf-8") as out:
            out.write("\t".join(fields) + "\n")
        try:
            return double_log.wait_until(lambda: self.text().count(mark) > count,
                                         "the double ran " + fields[0], ended=self.ended,
                                         limit=timeout)
        except AssertionError as error:
            # What the double did last says where the run stood.
            tail = "\n".join(self.text().splitlines()[-40:])
            raise AssertionError(f"{error}; the double's log ends with:\n{tail}") from None

    def ended(self):
        return self.client.poll() is not None

    def values(self, name):
        return [line.split("\t", 1)[1] for line in self.lines if line.startswith(name + "\t")]


def started_runs(names, suffix=""):
    """Starts one run per name, a few at a time: each run spends most of its time
    waiting on its own client, so they overlap well. Yields (name, future) in order."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=PARALLEL_RUNS) as pool:
        futures = [(name, pool.submit(Run, name + suffix)) for name in names]
        yield from futures


class EngineFailures(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.clean = Run()
        called = [line for line in cls.clean.lines if line.startswith("engine double calls:")]
        assert called, "the clean run listed no calls"
        cls.called = called[0].split(":", 1)[1].split()

    def test_clean_run(self):
        self.assertEqual(self.clean.client.returncode, 0, self.clean.errors)
        host.assert_clean_exit_of_engine(self, self.clean.lines)
        self.assertEqual(self.clean.values("response")[0].split("\t")[0], "status=200")

    def test_every_call_the_host_makes_has_a_documented_outcome(self):
        self.assertEqual(sorted(set(self.called) - set(OUTCOMES)), [])

    def test_each_call_failing(self):
        for name, run in started_runs(self.called):
            with self.subTest(call=name):
                self.check(name, OUTCOMES[name], run.result(), E_FAIL)

    def test_each_getter_answering_null(self):
        for name, run in started_runs(NULL_OUTCOMES, suffix="=null"):
            with self.subTest(call=name):
                self.check(name, NULL_OUTCOMES[name], run.result(), E_POINTER)

    def test_the_nth_call_only(self):
        # The third page-start script: creation fails all the same.
        run = Run("ICoreWebView2::AddScriptToExecuteOnDocumentCreated#3")
        self.check("AddScriptToExecuteOnDocumentCreated#3", FATAL, run, E_FAIL)
        self.assertEqual(len(run.values("AddScriptToExecuteOnDocumentCreated")), 2)

    def check(self, name, outcome, run, code):
        summary = host.double_summary(run.lines)
        self.assertGreaterEqual(summary[1], 1, "no failure was injected")
        self.assertEqual(summary[2:], (0, 0), "live objects or off-thread calls")
        self.assertEqual([l for l in run.lines if l.startswith("re-entered\t")], [])
        if outcome == FATAL:
            self.assertEqual(run.client.returncode, 1, run.errors)
            self.assertIn(run.errors.splitlines(),
                          [[CREATION_FAILED + text] for text in FAILURE_TEXTS[code]])
            # The same text in a message box (the double logged and dismissed it).
            self.assertEqual(run.values("dialog"),
                             ["Quillvane\t" + run.errors.splitlines()[0]])
            return
        self.assertEqual(run.client.returncode, 0, run.errors)
        responses = run.values("response")
        answered = host.find_reply(run.lines, 5)
        if outcome == ANSWER_400:
            self.assertTrue(responses and responses[0].startswith("status=400\treason=Bad Request"),
                            responses)
        elif outcome == LEFT_TO_ENGINE:
            self.assertEqual(responses[:1], ["none"])
        elif outcome == UNANSWERED:
            self.assertEqual(responses[:1], ["dropped"])
        elif outcome == MESSAGE_DROPPED:
            self.assertIsNone(answered)
        elif outcome == NEW_WINDOW_DEFAULT:
            self.assertEqual(run.values("newwindow-outcome"), ["handled=0\tnewWindow=0"])
        if outcome != MESSAGE_DROPPED and name != "ICoreWebView2::ExecuteScript":
            # The page is still served: the posted call got its answer.
            self.assertEqual(answered, (True, "0.1.1"))


if __name__ == "__main__":
    unittest.main()
