"""The Windows client under Wine: without a web view engine it shows the
missing-engine dialog and fails start-up; with the engine double registered in
the test's own Wine prefix it creates its web view in the engine's order and
answers the engine's events. Runs inside an X server (the CTest entry starts
xvfb-run)."""

import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import double_log

EXE = os.environ["QUILLVANE_EXE"]
PROBE = os.environ["QUILL_DIALOG_PROBE"]
RUNTIME = os.environ["QUILL_ENGINE_DOUBLE_RUNTIME"]
ORIGIN = os.environ["QUILLVANE_FRONTEND_ORIGIN"]
FORGE = os.environ["QUILL_FORGE_HOST_TASK"]
# A prefix of the tests' own, beside the unit tests' one when that is named.
PREFIX = os.environ.get("QUILL_E2E_WINEPREFIX") or (
    os.environ["QUILL_WINEPREFIX"] + "-e2e" if os.environ.get("QUILL_WINEPREFIX")
    else os.path.expanduser("~/.cache/quillvane/wineprefix-e2e"))
SUMMARY = re.compile(r"^engine double: (\d+) calls, (\d+) failures injected, "
                     r"(\d+) objects live at exit, (\d+) calls off the main thread$")
CLIENT_STATE = (r"HKCU\Software\Microsoft\EdgeUpdate\ClientState"
                r"\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}")
MISSING_ENGINE = ("Failed to setup app: error encountered during setup hook: "
                  "Could not find the webview runtime, make sure it is installed")
DOWNLOAD_PAGE = "https://developer.microsoft.com/en-us/microsoft-edge/webview2/"


# (callback id, command) sent as posted messages; the error callback is id + 1.
WINDOW_COMMANDS = [
    (31, "plugin:window|inner_size"),
    (33, "plugin:window|title"),
    (35, "plugin:webview|get_all_webviews"),
    (37, "plugin:window|available_monitors"),
    (39, "plugin:webview|webview_size"),
    (41, "plugin:window|internal_toggle_maximize"),
    (43, "plugin:window|is_maximized"),
    (45, "plugin:window|internal_toggle_maximize"),
    (47, "plugin:window|is_maximized"),
]


def find_reply(lines, callback):
    """(True, value) for a posted call answered through its callback, (False, error)
    through its error callback (callback + 1), None when not answered yet."""
    for line in lines:
        found = re.match(r"ExecuteScript\twindow\.__QUILLVANE_INTERNALS__\.runCallback"
                         r"\((\d+), (.*)\)$", line)
        if found and int(found.group(1)) in (callback, callback + 1):
            return int(found.group(1)) == callback, json.loads(found.group(2))
    return None


def double_summary(lines):
    """(calls, injected, live, off_thread) from the double's last line, which it
    writes as the process ends; the line is also shown in the test's output."""
    assert lines, "the double wrote nothing"
    found = SUMMARY.match(lines[-1])
    assert found, "the run did not end with the double's summary: " + lines[-1]
    print("\n" + lines[-1], file=sys.stderr)
    for line in lines:
        if line.startswith(("engine double live objects:", "off-main-thread\t")):
            print(line, file=sys.stderr)
    return tuple(int(n) for n in found.groups())


def assert_clean_exit_of_engine(test, lines):
    """No engine object left alive, no engine call off the main thread, and no event
    or completion delivered inside a handler that pumped a nested message loop."""
    _, _, live, off_thread = double_summary(lines)
    test.assertEqual(live, 0, [l for l in lines if l.startswith("engine double live")])
    test.assertEqual(off_thread, 0, [l for l in lines if l.startswith("off-main-thread")])
    test.assertEqual([l for l in lines if l.startswith("re-entered\t")], [])


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def wine_env(**extra):
    env = dict(os.environ)
    env.update(WINEPREFIX=PREFIX, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree=;mshtml=")
    env.update(extra)
    return env


def wine(*args, **kwargs):
    return subprocess.run(["wine", *args], env=wine_env(), capture_output=True, text=True,
                          timeout=300, **kwargs)


def setUpModule():
    # A prefix of this test's own; the first creation takes about a minute.
    if not os.path.exists(os.path.join(PREFIX, "system.reg")):
        os.makedirs(os.path.dirname(PREFIX), exist_ok=True)
        subprocess.run(["wine", "wineboot", "-i"], env=wine_env(), capture_output=True,
                       timeout=300, check=True)
    subprocess.run(["wineserver", "-w"], env=wine_env(), timeout=300)


def register_runtime(folder):
    if folder is None:
        wine("reg", "delete", CLIENT_STATE, "/f")
    else:
        result = wine("reg", "add", CLIENT_STATE, "/v", "EBWebView", "/t", "REG_SZ",
                      "/d", windows_path(folder), "/f")
        assert result.returncode == 0, result.stderr


class MissingEngine(unittest.TestCase):
    def test_dialog_then_setup_failure(self):
        register_runtime(None)
        client = subprocess.Popen(["wine", EXE], env=wine_env(), stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
        try:
            probe = subprocess.run(["wine", PROBE, "Error"], env=wine_env(),
                                   capture_output=True, text=True, timeout=120)
            _, errors = client.communicate(timeout=60)
        finally:
            if client.poll() is None:
                client.kill()
        self.assertEqual(probe.returncode, 0, "no window titled Error appeared")
        texts = [line.split("\t", 1)[1] for line in probe.stdout.splitlines() if "\t" in line]
        self.assertEqual(texts[0], "Error")
        shown = "|".join(texts)
        self.assertIn("Could not find the WebView2 Runtime.", shown)
        self.assertIn("Make sure it is installed or download it from", shown)
        self.assertIn(DOWNLOAD_PAGE, shown)
        self.assertIn("You may have it installed on another user account, but it is not "
                      "available for this one.", shown)
        self.assertIn("OK", texts)
        self.assertNotEqual(client.returncode, 0)
        self.assertIn(MISSING_ENGINE, errors.splitlines())


class EngineDouble(unittest.TestCase):
    """One run of the client against the double; the tests read its call log."""

    @classmethod
    def setUpClass(cls):
        register_runtime(RUNTIME)
        cls.work = pathlib.Path(tempfile.mkdtemp(prefix="quill-engine-double-"))
        cls.log = cls.work / "calls.log"
        cls.commands = cls.work / "commands.txt"
        cls.commands.write_text("")
        cls.data_folder = (pathlib.Path(PREFIX) / "drive_c" / "users" / os.environ.get("USER", "root")
                           / "AppData" / "Local" / "org.quillvane.desktop")
        shutil.rmtree(cls.data_folder, ignore_errors=True)
        env = wine_env(QUILL_ENGINE_DOUBLE_LOG=windows_path(cls.log),
                       QUILL_ENGINE_DOUBLE_COMMANDS=windows_path(cls.commands),
                       WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS="--inherited")
        env.pop("QUILLVANE_SERVER", None)
        cls.client = subprocess.Popen(["wine", EXE], env=env, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True)
        try:
            cls.drive()
        except BaseException:
            if cls.client.poll() is None:
                cls.client.kill()
            shutil.rmtree(cls.work, ignore_errors=True)
            raise
        cls.lines = cls.log.read_text(encoding="utf-8").splitlines()

    @classmethod
    def drive(cls):
        cls.wait_for("navigation-completed")
        # Another process posts the host-task message with forged values; the
        # client must take it as a wake-up at most and go on serving.
        cls.forged = subprocess.run(["wine", FORGE], env=wine_env(), capture_output=True,
                                    text=True, timeout=120)
        # Engine events, in order; each command leaves a mark in the log.
        cls.command("resize", "1000", "700")
        cls.command("geometry")
        cls.command("fullscreen", "1")
        cls.command("geometry")
        cls.command("fullscreen", "0")
        cls.command("geometry")
        cls.command("newwindow", "https://elsewhere.test/")
        # The bridge's key, as the page-start scripts carry it.
        found = re.search(r"""const invokeKey =[^;]*?JSON\.parse\('"([^"'\\]{20})"'\)""",
                          cls.log.read_text(encoding="utf-8"))
        assert found, "no invocation key in the page-start scripts"
        key = found.group(1)
        origin = ORIGIN.rstrip("/")
        cls.command("request", "GET", "http://other.localhost/x", "")
        # plugin:event|emit succeeds with null; the app plug-in's commands are not there yet.
        cls.command("request", "POST", "http://ipc.localhost/plugin%3Aevent%7Cemit",
                    '{"event":"quill-test"}',
                    "Content-Type: application/json", "Quill-Callback: 1", "Quill-Error: 2",
                    "Quill-Invoke-Key: " + key, "Origin: " + origin)
        cls.command("request", "POST", "http://ipc.localhost/plugin%3Aevent%7Cemit",
                    '{"event":"quill-test"}',
                    "Content-Type: application/json", "Quill-Callback: 3", "Quill-Error: 4",
                    "Quill-Invoke-Key: " + ("A" * 20 if key != "A" * 20 else "B" * 20),
                    "Origin: " + origin)
        cls.command("message", json.dumps({
            "cmd": "plugin:app|version", "callback": 5, "error": 6, "payload": {},
            "__QUILLVANE_INVOKE_KEY__": key}))
        # Bodies the engine cannot hand over whole, the last one as no stream at all
        # though the request gives it a length.
        for body in ("!failing-stream {}", "!short-stream {\"event\":\"quill-test\"}",
                     "!no-stream {\"event\":\"quill-test\"}"):
            cls.command("request", "POST", "http://ipc.localhost/plugin%3Aevent%7Cemit", body,
                        "Content-Type: application/json", "Quill-Callback: 7",
                        "Quill-Error: 8", "Quill-Invoke-Key: " + key, "Origin: " + origin,
                        "Content-Length: %d" % len(body))
        # Window and web view commands answered from the Win32 window.
        for callback, cmd in WINDOW_COMMANDS:
            cls.call(key, callback, cmd, {})
        # A menu as the window's real menu bar, which takes its row from the client area.
        cls.call(key, 51, "plugin:menu|create_default", {})
        answered = find_reply(cls.log.read_text(encoding="utf-8").splitlines(), 51)
        assert answered and answered[0], answered
        cls.call(key, 53, "plugin:menu|set_as_window_menu", {"rid": answered[1][0]})
        cls.call(key, 55, "plugin:window|inner_size", {})
        cls.call(key, 57, "plugin:webview|webview_position", {})
        cls.call(key, 59, "plugin:webview|webview_size", {})
        cls.listen(key, ((21, "quill://focus"), (22, "quill://blur")))
        cls.command("focus", "lost")
        cls.command("focus", "got")
        cls.command("focus", "got")
        # Another window of the process becomes active, then the client's again.
        cls.command("activate", "other")
        cls.command("activate", "host")
        # A navigation that never replaces the document keeps the page's listener;
        # one that commits a new document ends it.
        cls.call(key, 61, "plugin:event|listen",
                 {"event": "quill-nav", "target": {"kind": "Any"}, "handler": 81})
        cls.command("navigate", "https://downloads.example/room-recording.webm", "nocommit")
        cls.call(key, 63, "plugin:event|emit", {"event": "quill-nav"})
        cls.command("navigate", ORIGIN, "commit")
        cls.call(key, 65, "plugin:event|emit", {"event": "quill-nav"})
        # A child frame's posted call: the engine raises it on the frame, not here.
        cls.command("framemessage", json.dumps({
            "cmd": "plugin:app|version", "callback": 71, "error": 72, "payload": {},
            "__QUILLVANE_INVOKE_KEY__": key}))
        # The engine makes another window of its own after the page has loaded.
        cls.command("enginewindow")
        cls.wait_for("foreign-window\tcreated")
        cls.command("droptargets")
        # Two files dragged from a file manager with OLE's own drag loop, let go over
        # the engine's in-process window (which came with the engine's own target)
        # and over its browser process's window (which no target of ours can take).
        cls.listen(key, ((23, "quill://drag-enter"), (24, "quill://drag-drop")))
        cls.command("drag", "inprocess")
        cls.command("drag", "foreign")
        # A drag still going on when the web view goes; OLE drops on its target later.
        cls.command("holddrag")
        # Dragged to a monitor at 150 %: Windows suggests where the window goes.
        cls.command("geometry")
        cls.command("dpi", "144", "300", "200", "1200", "900")
        cls.command("geometry")
        cls.command("closerequest")
        cls.command("close")
        _, cls.errors = cls.client.communicate(timeout=60)

    @classmethod
    def listen(cls, key, handlers):
        """The page listens for each (handler, event); the calls answer at handler + 100."""
        for handler, event in handlers:
            cls.command("message", json.dumps({
                "cmd": "plugin:event|listen", "callback": handler + 100, "error": handler + 200,
                "payload": {"event": event, "target": {"kind": "Any"}, "handler": handler},
                "__QUILLVANE_INVOKE_KEY__": key}))

    @classmethod
    def call(cls, key, callback, cmd, payload):
        """A posted call; its error callback is callback + 1."""
        cls.command("message", json.dumps({
            "cmd": cmd, "callback": callback, "error": callback + 1, "payload": payload,
            "__QUILLVANE_INVOKE_KEY__": key}))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def wait_for(cls, marker, timeout=60):
        logged = double_log.wait_until(
            lambda: cls.log.exists() and marker in cls.log.read_text(encoding="utf-8"),
            "the double logged " + marker, ended=lambda: cls.client.poll() is not None,
            limit=timeout)
        if not logged:
            raise AssertionError("the client ended early: " + cls.client.stderr.read())

    @classmethod
    def command(cls, *fields):
        """Hands the double one command and waits until it has run and the work
        it posted is done: the double takes commands one after another from a
        timer, which Windows serves only when no posted message waits, so a later
        no-op command's mark comes after that work. "close" ends the client."""
        cls.run_command(fields)
        if fields[0] != "close":
            cls.run_command(("settled",))

    @classmethod
    def run_command(cls, fields, timeout=120):
        mark = "command\t" + fields[0] + "\n"
        count = cls.log.read_text(encoding="utf-8").count(mark)
        with cls.commands.open("a", encoding="utf-8") as out:
            out.write("\t".join(fields) + "\n")
        ran = double_log.wait_until(
            lambda: cls.log.read_text(encoding="utf-8").count(mark) > count,
            "the double ran " + fields[0], ended=lambda: cls.client.poll() is not None,
            limit=timeout)
        if not ran:
            raise AssertionError("the client ended before the double ran " + fields[0])

    def values(self, name):
        return [line.split("\t", 1)[1] for line in self.lines if line.startswith(name + "\t")]

    def index(self, line_start, after=0):
        for i in range(after, len(self.lines)):
            if self.lines[i].startswith(line_start):
                return i
        self.fail(line_start + " not in the log")

    def between(self, first, last):
        return self.lines[self.index(first):self.index(last)]

    def test_environment_options(self):
        self.assertEqual(self.values("option.AdditionalBrowserArguments"),
                         ["--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
                          "--autoplay-policy=no-user-gesture-required"])
        self.assertEqual(self.values("option.TargetCompatibleBrowserVersion"), ["143.0.3650.58"])
        language = self.values("option.Language")[0]
        self.assertRegex(language, r"^[a-z]{2,3}(-[A-Za-z0-9]+)*$")
        expected = {"AllowSingleSignOnUsingOSPrimaryAccount": "0",
                    "ExclusiveUserDataFolderAccess": "0", "IsCustomCrashReportingEnabled": "0",
                    "CustomSchemeRegistrations": "0", "EnableTrackingPrevention": "1",
                    "AreBrowserExtensionsEnabled": "0", "ChannelSearchKind": "0",
                    "ReleaseChannels": "15", "ScrollBarStyle": "0"}
        for name, value in expected.items():
            self.assertEqual(self.values("option." + name), [value], name)
        # The engine's processes inherit the start-up value, not the parent's.
        self.assertEqual(self.values("environment-variable"),
                         ["WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS\t"
                          "--autoplay-policy=no-user-gesture-required"])

    def test_data_folder_created_and_passed(self):
        created = self.values("CreateWebViewEnvironmentWithOptionsInternal")[0].split("\t")
        self.assertIn("check=1", created)
        self.assertIn("runtimeType=0", created)
        self.assertIn("folderExists=1", created)
        folder = [f for f in created if f.startswith("userDataFolder=")][0]
        self.assertTrue(folder.endswith("\\AppData\\Local\\org.quillvane.desktop"), folder)
        self.assertTrue(self.data_folder.is_dir())

    def test_controller_in_the_container(self):
        self.assertEqual(self.values("controllerOptions.put_IsInPrivateModeEnabled"), ["0"])
        created = self.values("CreateCoreWebView2ControllerWithOptions")[0].split("\t")
        self.assertEqual(created[0], "QuillvaneWebViewContainer")
        self.assertIn("child=1", created)
        self.assertIn("visible=1", created)
        self.assertIn("private=0", created)
        self.assertIn("size=1180x800", created)

    def test_settings_in_order(self):
        settings = [line for line in self.lines if line.startswith("settings.")]
        self.assertEqual(settings, [
            "settings.put_IsStatusBarEnabled\t0",
            "settings.put_AreDefaultContextMenusEnabled\t1",
            "settings.put_IsZoomControlEnabled\t0",
            "settings.put_AreDevToolsEnabled\t0",
            "settings.put_IsScriptEnabled\t1",
            "settings.put_IsGeneralAutofillEnabled\t1",
            "settings.put_IsPinchZoomEnabled\t0",
            "settings.put_IsSwipeNavigationEnabled\t0",
            "settings.put_IsNonClientRegionSupportEnabled\t1",
        ])
        self.assertEqual(self.values("profile.put_PreferredColorScheme"), ["1"])

    def test_registrations_scripts_and_filters_in_order(self):
        start = self.index("add_WindowCloseRequested")
        calls = []
        for line in self.lines[start:self.index("Navigate")]:
            name = line.split("\t")[0]
            if name == "script-added" or (calls and calls[-1] == name == "scripts"):
                continue
            if name == "AddScriptToExecuteOnDocumentCreated":
                name = "scripts"
                if calls and calls[-1] == "scripts":
                    continue
            if name.startswith("AddWebResource"):
                name += "\t" + line.split("\t")[1]
            calls.append(name)
        self.assertEqual(calls, [
            "add_WindowCloseRequested", "add_ContentLoading", "add_NavigationStarting",
            "add_NewWindowRequested", "add_ProcessFailed",
            "scripts", "add_WebMessageReceived",
            "AddWebResourceRequestedFilterWithRequestSourceKinds\thttp://ipc.*",
            "AddWebResourceRequestedFilterWithRequestSourceKinds\thttp://quill.*",
            "add_WebResourceRequested", "add_GotFocus", "add_LostFocus",
            "add_ContainsFullScreenElementChanged", "controller.put_AllowExternalDrop",
        ])
        scripts = self.values("AddScriptToExecuteOnDocumentCreated")
        # The engine layer's own: window.ipc, with the top-level document's mark.
        self.assertEqual(scripts[0], "Object.defineProperty(window, 'ipc', { value: "
                         "Object.freeze({ postMessage: s=> window.chrome.webview.postMessage(s), "
                         "documentMark: window === window.top ? Array.from(crypto.getRandomValues("
                         "new Uint32Array(4)), n=> n.toString(16)).join('-') : undefined }) });")
        self.assertEqual(scripts[-1], 'window.QUILLVANE_SERVER = "%s";' % ORIGIN.rstrip("/"))
        # Each script is accepted before the next is added, all before navigation.
        for i in range(len(scripts)):
            self.assertLess(self.index("script-added\t%d" % (i + 1)), self.index("Navigate"))
        for line in self.values("AddWebResourceRequestedFilterWithRequestSourceKinds"):
            self.assertTrue(line.endswith("\t0\t0xFFFFFFFF"), line)

    def test_navigation_visibility_focus(self):
        self.assertEqual(self.values("Navigate"), [ORIGIN])
        after = self.lines[self.index("Navigate"):]
        self.assertEqual(after[1], "controller.put_IsVisible\t1")
        self.assertEqual(after[2], "controller.MoveFocus\t0")
        self.assertEqual(self.values("controller.put_AllowExternalDrop"), ["0"])
        # The engine runs the navigation after Navigate has returned, in its order.
        first = [line for line in after if line.startswith(
            ("navigation-starting", "content-loading", "navigation-completed"))][:3]
        self.assertEqual(first, ["navigation-starting\tresult=0\tcancel=0",
                                 "content-loading\t" + ORIGIN,
                                 "navigation-completed\tcommitted=1"])
        self.assertGreater(self.index("navigation-starting"), self.index("controller.MoveFocus"))

    def test_size_and_full_screen_follow_the_window(self):
        resize = self.between("command\tresize", "command\tgeometry")
        bounds = [line for line in resize if line.startswith("controller.put_Bounds")]
        self.assertTrue(bounds, resize)
        left, top, right, bottom = map(int, bounds[-1].split("\t")[1].split())
        self.assertEqual((left, top), (0, 0))
        self.assertLess(right, 1000)
        self.assertLess(bottom, 700)
        geometry = self.values("geometry")[:3]
        normal, full, restored = (dict(f.split("=") for f in g.split("\t")) for g in geometry)
        self.assertEqual(full["window"], full["monitor"])
        self.assertEqual(full["caption"], "0")
        self.assertEqual(restored, normal)
        self.assertEqual(normal["caption"], "1")

    def test_page_policies(self):
        self.assertEqual(self.values("newwindow-outcome"), ["handled=1\tnewWindow=0"])

    def test_the_page_closing_itself_closes_the_controller_before_its_container_goes(self):
        # Inside the engine's event: hidden and closed, the container still there.
        self.assertEqual(self.values("container-alive"), ["1\ttop-alive\t1"])
        request = self.index("command\tcloserequest")
        answered = self.index("container-alive", request)
        hidden = self.index("controller.put_IsVisible\t0", request)
        closed = self.index("controller.Close", request)
        self.assertLess(hidden, closed)
        self.assertLess(closed, answered)
        # The container goes later, from a posted task, with the controller closed.
        self.assertEqual(self.values("controller-parent-destroyed"), ["closed=1"])
        self.assertGreater(self.index("controller-parent-destroyed"), answered)
        # Nothing was called on the closed controller afterwards.
        self.assertEqual([l for l in self.lines if l.startswith("refused\t")], [])
        self.assertEqual(self.lines.count("controller.Close"), 1)

    def test_host_scheme_requests(self):
        # Only the host's own filters bring requests to it.
        self.assertEqual(self.values("request-not-intercepted"), ["http://other.localhost/x"])
        responses = self.values("response")
        fields = dict(f.split("=", 1) for f in responses[0].split("\t"))
        self.assertEqual(fields["status"], "200")
        self.assertEqual(fields["reason"], "OK")
        self.assertIn("Quill-Response: ok\\r\\n", fields["headers"])
        self.assertIsNone(json.loads(fields["body"]))
        # A wrong key gets no answer at all, and the web view lets the request go
        # (the double logs a deferral released without completing) instead of
        # keeping it for the rest of the run.
        self.assertEqual(responses[1], "dropped")

    def test_unreadable_request_bodies_are_bad_requests(self):
        # A body whose stream fails, one that ends before its reported size, and one
        # handed over as no stream though the request gives it a length.
        statuses = [dict(f.split("=", 1) for f in r.split("\t"))
                    for r in self.values("response")[2:5]]
        self.assertEqual([(s["status"], s["reason"]) for s in statuses],
                         [("400", "Bad Request")] * 3, statuses)

    def test_forged_host_task_messages_are_only_wake_ups(self):
        self.assertEqual(self.forged.returncode, 0, self.forged.stdout + self.forged.stderr)
        # The client went on answering calls and ended normally.
        self.assertEqual(self.reply(33), "Quillvane")
        self.assertEqual(self.client.returncode, 0, self.errors)

    def test_page_state_ends_when_a_document_commits_not_when_a_navigation_starts(self):
        self.assertIsInstance(self.reply(61), int)
        self.assertIsNone(self.reply(63))
        self.assertIsNone(self.reply(65))
        delivered = [i for i, line in enumerate(self.lines)
                     if line.startswith("ExecuteScript\t") and "{event: 'quill-nav'" in line]
        uncommitted = self.index("navigation-completed\tcommitted=0")
        committed = self.index("content-loading", uncommitted)
        # Once, for the emit made while the download navigation was pending.
        self.assertEqual(len(delivered), 1, [self.lines[i] for i in delivered])
        self.assertTrue(uncommitted < delivered[0] < committed, (uncommitted, delivered, committed))

    def test_child_frame_messages_do_not_reach_the_bridge(self):
        self.assertEqual(self.values("frame-message"), ["not raised on the web view"])
        self.assertIsNone(find_reply(self.lines, 71))

    def test_drop_targets_cover_later_engine_windows_and_go_first(self):
        # Ours on both in-process windows, also in place of the engine's own.
        self.assertEqual(self.values("droptargets"), ["11\tforeign=present"])
        # Every engine window, destroyed when the page closed itself, had its drop
        # target revoked before.
        destroyed = self.values("engine-window-destroyed")
        self.assertEqual(destroyed, ["drop-target=0"] * 2)

    def test_file_drops_reach_the_page_over_every_engine_window(self):
        drags = self.values("drag")
        self.assertEqual(len(drags), 2, drags)
        for over, line in zip(("QuillEngineDoubleView", "QuillEngineDoubleForeign"), drags):
            # Dropped (DRAGDROP_S_DROP) with the copy effect, not refused.
            self.assertEqual(line, "under=%s\tresult=0x00040100\teffect=1" % over)
        self.assertNotIn("engine-drop-target\tDrop\trefused", self.lines)
        for i, line in enumerate(self.lines):
            if line != "command\tdrag":
                continue
            end = self.index("command\t", i + 1)
            scripts = [l for l in self.lines[i + 1:end] if l.startswith("ExecuteScript\t")]
            for event in ("quill://drag-enter", "quill://drag-drop"):
                carried = [l for l in scripts if event in l]
                self.assertEqual(len(carried), 1, (event, scripts))
                self.assertIn("agenda.txt", carried[0])
                self.assertIn("o.png", carried[0])

    def test_a_drag_outliving_the_web_view_is_refused(self):
        self.assertEqual(self.values("held-drag"), ["entered\teffect=1"])
        # Dropped after the web view was freed: refused, and the client still ended
        # normally.
        self.assertEqual(self.values("late-drop"), ["result=0\teffect=0"])
        self.assertEqual(self.client.returncode, 0, self.errors)

    def test_dpi_change_takes_the_suggested_position(self):
        before, after = (dict(f.split("=") for f in g.split("\t"))
                         for g in self.values("geometry")[3:5])
        left, top, right, bottom = map(int, after["window"].split())
        self.assertEqual((left, top), (300, 200))
        # The logical size is kept: 1.5 times the physical size it had at 96 DPI.
        old = list(map(int, before["window"].split()))
        self.assertGreater(right - left, old[2] - old[0])

    def test_engine_objects_released_on_the_main_thread(self):
        assert_clean_exit_of_engine(self, self.lines)

    def focus_reports(self, command):
        """Per run of `command`: "blur", "focus", both or nothing, as the page heard it."""
        reports = []
        for i, line in enumerate(self.lines):
            if line == "command\t" + command:
                end = next((j for j in range(i + 1, len(self.lines))
                            if self.lines[j].startswith("command\t")), len(self.lines))
                events = self.lines[i + 1:end]
                reports.append(("blur" if any("quill://blur" in e for e in events) else "") +
                               ("focus" if any("quill://focus" in e for e in events) else ""))
        return reports

    def test_engine_focus_is_window_focus(self):
        # Lost: blur. Gained with no holder: focus. Gained again: nothing new.
        self.assertEqual(self.focus_reports("focus"), ["blur", "focus", ""])

    def test_deactivating_the_window_blurs_the_page_and_activating_focuses_it(self):
        self.assertEqual(self.values("active"), ["other", "host"])
        self.assertEqual(self.focus_reports("activate"), ["blur", "focus"])

    def test_posted_message_reply_through_execute_script(self):
        start = self.index("command\tmessage")
        replies = [line for line in self.lines[start + 1:self.index("command\t", start + 1)]
                   if line.startswith("ExecuteScript\t")]
        # The reply reaches the page as a script: the success callback with the
        # app plug-in's version text.
        self.assertEqual(replies, ['ExecuteScript\twindow.__QUILLVANE_INTERNALS__.runCallback('
                                   '5, "0.1.1")'])

    def reply(self, callback):
        """The value a posted call's callback was run with; fails on its error callback."""
        answered = find_reply(self.lines, callback)
        self.assertIsNotNone(answered, "no reply for call %d" % callback)
        self.assertTrue(answered[0], "call %d failed: %s" % (callback, answered[1]))
        return answered[1]

    def test_window_commands_answer_from_the_window(self):
        # The web view fills the client area: both sizes are the last bounds it got.
        start = self.index("command\tmessage")
        bounds = [line for line in self.lines[:start] if line.startswith("controller.put_Bounds")]
        _, _, right, bottom = map(int, bounds[-1].split("\t")[1].split())
        self.assertEqual(self.reply(31), {"width": right, "height": bottom})
        self.assertEqual(self.reply(39), {"width": right, "height": bottom})
        self.assertEqual(self.reply(33), "Quillvane")
        self.assertEqual(self.reply(35), [{"label": "main", "window_label": "main"}])
        monitors = self.reply(37)
        self.assertTrue(monitors)
        # The X screen of this test is 1920x1080 at scale 1.
        primary = [m for m in monitors if m["position"] == {"x": 0, "y": 0}]
        self.assertEqual(len(primary), 1, monitors)
        self.assertEqual(primary[0]["size"], {"width": 1920, "height": 1080})
        self.assertEqual(primary[0]["scaleFactor"], 1.0)
        self.assertIsNone(self.reply(41))
        self.assertIs(self.reply(43), True)
        self.assertIsNone(self.reply(45))
        self.assertIs(self.reply(47), False)

    def test_menu_bar_takes_its_row_from_the_client_area(self):
        self.assertIsNone(self.reply(53))
        before, after = self.reply(31), self.reply(55)
        self.assertEqual(after["width"], before["width"])
        self.assertLess(after["height"], before["height"])
        # The web view follows the smaller client area.
        self.assertEqual(self.reply(57), {"x": 0, "y": 0})
        self.assertEqual(self.reply(59), after)

    def test_closing_the_window_exits_zero(self):
        self.assertEqual(self.client.returncode, 0, self.errors)
        self.assertIn("controller.Close", self.lines)


def web_view_created(log, client, timeout=180):
    """Waits until the double has logged the web view's creation (True) or the
    client has ended without it (False)."""
    return double_log.wait_until(
        lambda: log.exists() and "controller.MoveFocus" in log.read_text(),
        "a web view was created", ended=lambda: client.poll() is not None, limit=timeout)


class EngineWithoutEnvironment10(unittest.TestCase):
    """An older engine without ICoreWebView2Environment10 still gets a web view."""

    def test_controller_created_without_options(self):
        register_runtime(RUNTIME)
        work = pathlib.Path(tempfile.mkdtemp(prefix="quill-engine-double-"))
        try:
            log, commands = work / "calls.log", work / "commands.txt"
            commands.write_text("")
            env = wine_env(QUILL_ENGINE_DOUBLE_LOG=windows_path(log),
                           QUILL_ENGINE_DOUBLE_COMMANDS=windows_path(commands),
                           QUILL_ENGINE_DOUBLE_WITHOUT_ENVIRONMENT10="1")
            client = subprocess.Popen(["wine", EXE], env=env, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True)
            try:
                self.assertTrue(web_view_created(log, client), "the client ended early")
                commands.write_text("close\n")
                _, errors = client.communicate(timeout=60)
            finally:
                if client.poll() is None:
                    client.kill()
            lines = log.read_text(encoding="utf-8").splitlines()
            self.assertEqual(client.returncode, 0, errors)
            assert_clean_exit_of_engine(self, lines)
            self.assertNotIn("CreateCoreWebView2ControllerOptions", lines)
            created = [line for line in lines if line.startswith("CreateCoreWebView2Controller")]
            self.assertEqual(len(created), 1, created)
            self.assertTrue(created[0].startswith(
                "CreateCoreWebView2Controller\tQuillvaneWebViewContainer\t"), created)
            self.assertIn("Navigate\t" + ORIGIN, lines)
        finally:
            shutil.rmtree(work, ignore_errors=True)


class LateScriptCompletion(unittest.TestCase):
    """A page-start script's completion that comes after the host stopped waiting for
    it (a quit request ended the wait) lands in state the wait shared with it."""

    def test_creation_fails_cleanly_and_the_completion_lands_later(self):
        register_runtime(RUNTIME)
        work = pathlib.Path(tempfile.mkdtemp(prefix="quill-engine-double-"))
        try:
            log = work / "calls.log"
            env = wine_env(QUILL_ENGINE_DOUBLE_LOG=windows_path(log),
                           QUILL_ENGINE_DOUBLE_LATE_COMPLETION="1")
            client = subprocess.run(["wine", EXE], env=env, capture_output=True, text=True,
                                    timeout=120)
            lines = log.read_text(encoding="utf-8").splitlines()
            self.assertEqual(client.returncode, 1, client.stderr)
            self.assertIn("Failed to setup app: error encountered during setup hook: failed to "
                          "create webview: the event loop ended while waiting for the engine",
                          client.stderr.splitlines())
            # The completion wrote nothing into the stack where the wait had been.
            self.assertIn("script-added-late\taborted\tstack=intact", lines)
            assert_clean_exit_of_engine(self, lines)
        finally:
            shutil.rmtree(work, ignore_errors=True)


class DataFolderInUse(unittest.TestCase):
    """The data folder is in use by a browser process of another runtime version:
    the environment's completion fails with HRESULT_FROM_WIN32(ERROR_INVALID_STATE)."""

    def test_start_up_fails_in_plain_words(self):
        register_runtime(RUNTIME)
        folder = (pathlib.Path(PREFIX) / "drive_c" / "users" / os.environ.get("USER", "root")
                  / "AppData" / "Local" / "org.quillvane.desktop")
        folder.mkdir(parents=True, exist_ok=True)
        marker = folder / "QuillDoubleBrowserVersion"
        marker.write_text("142.0.3595.94")
        work = pathlib.Path(tempfile.mkdtemp(prefix="quill-engine-double-"))
        try:
            log = work / "calls.log"
            client = subprocess.run(["wine", EXE], env=wine_env(
                QUILL_ENGINE_DOUBLE_LOG=windows_path(log)), capture_output=True, text=True,
                timeout=120)
            lines = log.read_text(encoding="utf-8").splitlines()
            self.assertIn("environment-folder-in-use", lines)
            self.assertEqual(client.returncode, 1, client.stderr)
            message = ("Failed to setup app: error encountered during setup hook: failed to "
                       "create webview: the data folder C:\\users\\%s\\AppData\\Local\\"
                       "org.quillvane.desktop is in use by another version of the WebView2 "
                       "runtime; close the programs that use it and start again"
                       % os.environ.get("USER", "root"))
            self.assertIn(message, client.stderr.splitlines())
            # Shown in a message box as well: the executable has no console.
            self.assertIn("dialog\tQuillvane\t" + message, lines)
            assert_clean_exit_of_engine(self, lines)
        finally:
            marker.unlink()
            shutil.rmtree(work, ignore_errors=True)


CHANNEL_IDS = {"stable": "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
               "beta": "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
               "dev": "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
               "canary": "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"}
# Runtime folders the lookup cases lay out, each a copy of the double.
RUNTIME_FOLDERS = {"stable": "stable/143.0.3650.58", "beta": "beta/144.0.3719.11",
                   "canary": "canary/145.0.3760.0", "machine": "machine/143.0.3650.60",
                   "fixed": "fixed/Microsoft.WebView2.FixedVersionRuntime.143.0.3650.58.x64",
                   "pinned": "pinned/143.0.3650.59", "old": "old/85.0.564.40"}
POLICIES = r"Software\Policies\Microsoft\Edge\WebView2"
TOO_OLD = ("Failed to setup app: error encountered during setup hook: The WebView2 runtime "
           "found (version 85.0.564.40) is too old: this program needs version 86.0.616.0 or "
           "newer; update it or download it from " + DOWNLOAD_PAGE)

# (name, installed channels as (hive, channel, folder), policies as (hive, policy, value
# name, type, data), environment, the runtime folder expected or "too old"). HKLM
# installs sit in the 32-bit view, where the update service writes them.
LOOKUP_CASES = [
    ("machine-wide install before this user's",
     [("HKLM", "stable", "machine"), ("HKCU", "stable", "stable")], [], {}, "machine"),
    ("a beta channel when no stable runtime is installed",
     [("HKCU", "beta", "beta")], [], {}, "beta"),
    ("least stable first by the environment",
     [("HKCU", "beta", "beta"), ("HKCU", "canary", "canary")], [],
     {"WEBVIEW2_CHANNEL_SEARCH_KIND": "1"}, "canary"),
    ("least stable first by this program's policy",
     [("HKCU", "beta", "beta"), ("HKCU", "canary", "canary")],
     [("HKCU", "ChannelSearchKind", "quillvane.exe", "dword:00000001")], {}, "canary"),
    ("least stable first by the older channel preference",
     [("HKCU", "beta", "beta"), ("HKCU", "canary", "canary")], [],
     {"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE": "1"}, "canary"),
    ("only the channels every program's policy allows",
     [("HKCU", "stable", "stable"), ("HKCU", "beta", "beta")],
     [("HKLM", "ReleaseChannels", "*", '"1"')], {}, "beta"),
    ("only the channels the environment allows",
     [("HKCU", "stable", "stable"), ("HKCU", "canary", "canary")], [],
     {"WEBVIEW2_RELEASE_CHANNELS": "3"}, "canary"),
    ("a fixed runtime pinned by the environment",
     [], [], {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": "fixed"}, "fixed"),
    ("a fixed runtime pinned by this program's policy, before any installed one",
     [("HKCU", "stable", "stable")],
     [("HKLM", "BrowserExecutableFolder", "quillvane.exe", "fixed")], {}, "fixed"),
    ("the environment before the policy",
     [], [("HKCU", "BrowserExecutableFolder", "*", "pinned")],
     {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": "fixed"}, "fixed"),
    ("the machine's policy before this user's",
     [], [("HKLM", "BrowserExecutableFolder", "*", "fixed"),
          ("HKCU", "BrowserExecutableFolder", "quillvane.exe", "pinned")], {}, "fixed"),
    ("a runtime older than the host works with",
     [("HKCU", "stable", "old")], [], {}, "too old"),
]


def reg_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class EngineLookup(unittest.TestCase):
    """The built-in lookup follows the loader's documented search: the pinned folder
    (environment, then policy), then the installed channels in the order and set the
    options and the loader's settings ask for, machine-wide before per user; a runtime
    too old for the host ends start-up with a plain message."""

    @classmethod
    def setUpClass(cls):
        cls.work = pathlib.Path(tempfile.mkdtemp(prefix="quill-engine-lookup-"))
        library = pathlib.Path(RUNTIME) / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll"
        cls.folders = {}
        for name, relative in RUNTIME_FOLDERS.items():
            folder = cls.work / relative
            (folder / "EBWebView" / "x64").mkdir(parents=True)
            shutil.copy(library, folder / "EBWebView" / "x64")
            cls.folders[name] = windows_path(folder)

    @classmethod
    def tearDownClass(cls):
        cls.set_registry([], [])
        register_runtime(RUNTIME)
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def set_registry(cls, installs, policies):
        """Leaves exactly these installs and policies in the prefix, in one import."""
        lines = ["Windows Registry Editor Version 5.00", ""]
        for channel in CHANNEL_IDS.values():
            for root in (r"HKEY_CURRENT_USER\Software\Microsoft",
                         r"HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft"):
                lines += ["[-%s\\EdgeUpdate\\ClientState\\%s]" % (root, channel), ""]
        for root in ("HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"):
            lines += ["[-%s\\%s]" % (root, POLICIES), ""]
        for hive, channel, folder in installs:
            root = (r"HKEY_CURRENT_USER\Software\Microsoft" if hive == "HKCU"
                    else r"HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft")
            lines += ["[%s\\EdgeUpdate\\ClientState\\%s]" % (root, CHANNEL_IDS[channel]),
                      '"EBWebView"=' + reg_string(cls.folders[folder]), ""]
        for hive, policy, name, data in policies:
            root = "HKEY_CURRENT_USER" if hive == "HKCU" else "HKEY_LOCAL_MACHINE"
            value = data if data.startswith(("dword:", '"')) else reg_string(cls.folders[data])
            lines += ["[%s\\%s\\%s]" % (root, POLICIES, policy),
                      "%s=%s" % (reg_string(name), value), ""]
        script = cls.work / "lookup.reg"
        script.write_text("\r\n".join(lines) + "\r\n", encoding="utf-16")
        result = wine("regedit", "/S", windows_path(script))
        assert result.returncode == 0, result.stderr

    def run_case(self, installs, policies, environment, expect_box=False):
        self.set_registry(installs, policies)
        log, commands = self.work / "calls.log", self.work / "commands.txt"
        log.unlink(missing_ok=True)
        commands.write_text("")
        extra = {name: (self.folders[value] if name == "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"
                        else value) for name, value in environment.items()}
        client = subprocess.Popen(["wine", EXE], env=wine_env(
            QUILL_ENGINE_DOUBLE_LOG=windows_path(log),
            QUILL_ENGINE_DOUBLE_COMMANDS=windows_path(commands), **extra),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        shown = None
        try:
            if expect_box:
                # Refused before the engine is loaded: the message box is the real one.
                shown = subprocess.run(["wine", PROBE, "Quillvane"], env=wine_env(),
                                       capture_output=True, text=True, timeout=120)
            elif web_view_created(log, client):
                commands.write_text("close\n")
            _, errors = client.communicate(timeout=60)
        finally:
            if client.poll() is None:
                client.kill()
        lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
        return client.returncode, errors, lines, shown

    def test_each_source_of_the_lookup(self):
        for name, installs, policies, environment, expected in LOOKUP_CASES:
            with self.subTest(name):
                status, errors, lines, shown = self.run_case(
                    installs, policies, environment, expect_box=expected == "too old")
                if expected == "too old":
                    self.assertEqual(status, 1, errors)
                    self.assertIn(TOO_OLD, errors.splitlines())
                    self.assertEqual(shown.returncode, 0, "no message box appeared")
                    texts = [l.split("\t", 1)[1] for l in shown.stdout.splitlines() if "\t" in l]
                    # The same text in a message box.
                    self.assertIn(TOO_OLD, texts)
                    self.assertNotIn("CreateWebViewEnvironmentWithOptionsInternal",
                                     "\n".join(lines))
                    continue
                self.assertEqual(status, 0, errors)
                library = self.folders[expected] + r"\EBWebView\x64\EmbeddedBrowserWebView.dll"
                self.assertIn("engine-library\t" + library, lines)
                created = [l for l in lines
                           if l.startswith("CreateWebViewEnvironmentWithOptionsInternal\t")]
                self.assertEqual(len(created), 1, created)
                fixed = expected in ("fixed", "pinned")
                self.assertIn("\truntimeType=%d\t" % (1 if fixed else 0), created[0])
                assert_clean_exit_of_engine(self, lines)


if __name__ == "__main__":
    unittest.main()
