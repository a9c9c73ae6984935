"""Shared pieces of the end-to-end tests: a fixture server on the page origin the
test build loads, the client process, and X11 window helpers.

Tests run under their own X server (xvfb-run -a); the client is compiled with the
frontend origin http://127.0.0.1:47801/ (the linux-test preset)."""

import errno
import http.server
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse

# The engine the client runs on: "webkitgtk" (the default here) or "chromium".
ENGINE = os.environ.get("QUILLVANE_E2E_ENGINE", "webkitgtk")
CHROMIUM = ENGINE == "chromium"
# In a Wayland session (tools/wayland_session.sh) the client's windows are
# Wayland surfaces, which X11 tools cannot see even with Xwayland running.
WAYLAND = bool(os.environ.get("WAYLAND_DISPLAY"))
NO_SEAT_NOISE = re.compile(r"^\n?\(\S+:\d+\): Gdk-CRITICAL \*\*: [\d:.]+: "
                           r"gdk_(seat|device)_\w+: assertion '\w+ \(\w+\)' failed\n",
                           re.MULTILINE)
PAGE_PORT = 47801
PAGE_ORIGIN = f"http://127.0.0.1:{PAGE_PORT}"
REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FIXTURES = os.path.join(REPO, "tests", "fixtures")
# Scripts every fixture page may load by name, whatever folder the test serves.
SHARED_SCRIPTS = os.path.join(FIXTURES, "shared")


def wait_until(predicate, timeout, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


def send_body(handler, data, content_type):
    """Answers a fixture server request with 200 and `data` (bytes)."""
    handler.send_response(200)
    handler.send_header("Content-Type", content_type)
    handler.send_header("Content-Length", str(len(data)))
    handler.end_headers()
    handler.wfile.write(data)


def send_json(handler, value):
    """Answers a fixture server request with 200 and `value` as JSON."""
    send_body(handler, json.dumps(value).encode(), "application/json")


class FixtureServer:
    """Serves one fixture folder at the page origin. Pages report to the test with
    POST /__report (a JSON body); each report is kept in arrival order. Extra
    routes can be added with `route(path, handler)`, where the handler takes the
    request handler object and writes the response itself."""

    def __init__(self, folder, port=PAGE_PORT, index="index.html"):
        self.index = index
        self.folder = os.path.join(FIXTURES, folder) if not os.path.isabs(folder) else folder
        self.reports = []
        # (document, place) of each report that came with one, by id(): the
        # page's own order, which arrival need not follow.
        self._order = {}
        self.routes = {}
        self.requests = []
        self._cond = threading.Condition()
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=server.folder, **kwargs)

            def log_message(self, *args):
                pass

            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def _dispatch(self):
                path = urllib.parse.urlsplit(self.path).path
                with server._cond:
                    server.requests.append((self.command, path))
                if path in server.routes:
                    server.routes[path](self)
                    return True
                return False

            def do_GET(self):
                if self._dispatch():
                    return
                path = urllib.parse.urlsplit(self.path).path
                if path in ("/report.js", "/key-capture.js"):
                    with open(os.path.join(SHARED_SCRIPTS, path[1:]), "rb") as file:
                        send_body(self, file.read(), "text/javascript")
                    return
                # The client always opens "/": serve the scenario's page there.
                if urllib.parse.urlsplit(self.path).path == "/":
                    self.path = "/" + server.index
                super().do_GET()

            def do_POST(self):
                if self._dispatch():
                    return
                path = urllib.parse.urlsplit(self.path).path
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length)
                if path == "/__report":
                    order = (self.headers.get("Quill-Report-Order") or "").split()
                    with server._cond:
                        server._add_report(json.loads(body.decode("utf-8")),
                                           (order[0], int(order[1])) if len(order) == 2 else None)
                        server._cond.notify_all()
                    self.send_response(204)
                    self.end_headers()
                else:
                    self.send_error(404)

        http.server.ThreadingHTTPServer.allow_reuse_address = True
        # The page origin is one fixed port; another test run on this machine may
        # hold it for a while, so wait for it rather than fail.
        deadline = time.monotonic() + 180
        while True:
            try:
                self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
                break
            except OSError as error:
                if error.errno != errno.EADDRINUSE or time.monotonic() > deadline:
                    raise
                time.sleep(0.2)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def route(self, path, handler):
        self.routes[path] = handler

    def _add_report(self, report, order):
        """Keeps `report` after every report its document sent before it, even one
        that arrives later (the page's reports travel on parallel requests)."""
        at = len(self.reports)
        if order:
            self._order[id(report)] = order
            later = [i for i, r in enumerate(self.reports)
                     if self._order.get(id(r), ("", 0))[0] == order[0]
                     and self._order[id(r)][1] > order[1]]
            at = later[0] if later else at
        self.reports.insert(at, report)

    def wait_sent_before(self, report, timeout=60):
        """Waits until every report the page sent before `report` (one of
        `reports`) has arrived: a later report is the sign that the page got past
        whatever the earlier ones would have told."""
        with self._cond:
            if id(report) not in self._order:
                raise AssertionError(f"{report} came without its place (report.js sends it)")
            document, place = self._order[id(report)]

            def arrived():
                return sum(1 for r in self.reports
                           if self._order.get(id(r), ("", 0))[0] == document
                           and self._order[id(r)][1] < place) == place - 1

            if not self._cond.wait_for(arrived, timeout):
                raise AssertionError(f"the page's reports before {report} did not all arrive "
                                     f"within {timeout}s: {self.reports}")

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()

    def wait_reports(self, count, timeout=60):
        with self._cond:
            ok = self._cond.wait_for(lambda: len(self.reports) >= count, timeout)
            if not ok:
                raise AssertionError(
                    f"expected {count} page reports within {timeout}s, got {self.reports}")
            return list(self.reports)

    def wait_report(self, predicate, timeout=60):
        with self._cond:
            found = []

            def check():
                found[:] = [r for r in self.reports if predicate(r)]
                return bool(found)

            if not self._cond.wait_for(check, timeout):
                raise AssertionError(f"no matching page report within {timeout}s: {self.reports}")
            return found[0]


class ClosedPort:
    """Holds the page origin's port bound but not listening, so that connections to
    it are refused and no other server takes it, until `open()` lets go of it."""

    def __init__(self, port=PAGE_PORT):
        deadline = time.monotonic() + 180
        while True:
            self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            # Connections of the previous test linger in TIME_WAIT for a minute;
            # they do not stop a bind with this option, a listening server does.
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                self.socket.bind(("127.0.0.1", port))
                return
            except OSError as error:
                self.socket.close()
                if error.errno != errno.EADDRINUSE or time.monotonic() > deadline:
                    raise
                time.sleep(0.2)

    def open(self):
        self.socket.close()


def needs_x11_tools():
    """Skips the test in a Wayland session: it finds, measures, clicks or closes
    the window with X11 tools, and a Wayland compositor shows no program the
    windows of another."""
    if WAYLAND:
        raise unittest.SkipTest("X11 tools (xdotool, xwininfo, xprop) cannot see a window on "
                                "Wayland, which shows no program the windows of another")


def colour_box(window_id, colour):
    """(count, x0, y0, x1, y1) of the pixels of exactly `colour` ("rrggbb") in the
    window, or None when there are none."""
    needs_x11_tools()
    out = subprocess.run([tool("x11_colour_box"), window_id, colour], capture_output=True,
                         text=True, check=True).stdout.split()
    return tuple(int(v) for v in out) if out[0] != "0" else None


def click(window_id, x, y):
    needs_x11_tools()
    subprocess.run(["xdotool", "mousemove", "--window", window_id, str(x), str(y), "click", "1"],
                   check=True)


def window_manager_running():
    out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True,
                         text=True).stdout
    return "window id" in out


def start_window_manager(attempts=3):
    """Starts openbox on the test's X server (focus, full screen and dialogs need
    one) and returns its process; the caller terminates it."""
    log = tempfile.NamedTemporaryFile(prefix="quillvane-openbox-", suffix=".log", delete=False)
    for _ in range(attempts):
        process = subprocess.Popen(["openbox", "--sm-disable"], stdout=log, stderr=log)
        try:
            wait_until(lambda: window_manager_running() or process.poll() is not None, 60,
                       what="the window manager")
        except AssertionError:
            process.kill()
            process.wait(10)
            continue
        if process.poll() is None:
            return process
    with open(log.name, errors="replace") as f:
        raise AssertionError("the window manager did not start: " + f.read()[-2000:])


class WindowManagerTestCase(unittest.TestCase):
    """Test cases whose X server runs a window manager for the whole class."""

    @classmethod
    def setUpClass(cls):
        cls.window_manager = start_window_manager()

    @classmethod
    def tearDownClass(cls):
        cls.window_manager.terminate()
        cls.window_manager.wait(10)


def window_position(window_id):
    """(x, y) of the window's client area on the screen."""
    needs_x11_tools()
    out = subprocess.run(["xwininfo", "-id", window_id], capture_output=True, text=True,
                         check=True).stdout
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", out).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", out).group(1))
    return x, y


def screen_size():
    out = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True,
                         check=True).stdout.split()
    return int(out[0]), int(out[1])


def managed_windows():
    """(id, pid, title) of every top-level window the window manager manages."""
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], capture_output=True,
                         text=True).stdout
    if "#" not in out:
        return []
    windows = []
    for hex_id in out.split("#", 1)[1].split(","):
        if not hex_id.strip():
            continue
        window_id = str(int(hex_id.strip(), 16))
        pid = subprocess.run(["xdotool", "getwindowpid", window_id], capture_output=True,
                             text=True).stdout.strip()
        name = subprocess.run(["xdotool", "getwindowname", window_id], capture_output=True,
                              text=True).stdout.rstrip("\n")
        windows.append((window_id, int(pid) if pid.isdigit() else None, name))
    return windows


def client_windows(pid, title=None):
    """Ids of a process's managed top-level windows, optionally with an exact
    title. Needs a window manager (start_window_manager)."""
    return [w for w, p, name in managed_windows()
            if p == pid and (title is None or name == title)]


def client_binary():
    """The program the user starts (on Linux it executes the client)."""
    return os.environ.get("QUILLVANE_CLIENT", os.path.join(REPO, "build", "linux-test", "src", "quillvane"))


def client_program():
    """The client itself, which client_binary() executes: lib/quillvane/ beside bin/."""
    launcher = client_binary()
    return os.path.join(os.path.dirname(os.path.dirname(launcher)), "lib", "quillvane",
                        "quillvane-client")


def tool(name):
    folder = os.environ.get("QUILLVANE_E2E_TOOLS")
    return os.path.join(folder, name) if folder else name


class Client:
    """The client process, with its own data folder and captured output."""

    def __init__(self, env=None, unset=(), args=(), binary=None):
        self.home = tempfile.mkdtemp(prefix="quillvane-e2e-")
        environment = dict(os.environ)
        environment["XDG_DATA_HOME"] = os.path.join(self.home, "data")
        environment["XDG_CACHE_HOME"] = os.path.join(self.home, "cache")
        environment["QUILLVANE_ENGINE"] = ENGINE
        for name in unset:
            environment.pop(name, None)
        environment.update(env or {})
        self.stderr_path = os.path.join(self.home, "stderr.txt")
        self._stderr = open(self.stderr_path, "wb")
        self.process = subprocess.Popen([binary or client_binary(), *args], env=environment,
                                        stdout=subprocess.DEVNULL, stderr=self._stderr)

    def stderr(self):
        self._stderr.flush()
        with open(self.stderr_path, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        if WAYLAND:
            # weston's headless back end has no seat (no input device), and GTK
            # asserts about the missing seat and its devices; a desktop always has one.
            text = NO_SEAT_NOISE.sub("", text)
        return text

    def wait_exit(self, timeout=60):
        return self.process.wait(timeout)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)

    def close(self):
        self.kill()
        self._stderr.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def window(self, title="Quillvane", timeout=60):
        """The id of the client's visible top-level window with this title."""
        needs_x11_tools()

        def find():
            if CHROMIUM:
                # The window is the browser's, a child process: found by the window
                # class the client gives it. Its title follows the page's.
                result = subprocess.run(
                    ["xdotool", "search", "--onlyvisible", "--class", "^Quillvane$"],
                    capture_output=True, text=True)
                ids = [w for w in result.stdout.split() if self._ours(w)]
                return ids[0] if ids else None
            if window_manager_running():
                # Only windows the manager took on: never a transient or unmapped one.
                ids = client_windows(self.process.pid, title)
            else:
                result = subprocess.run(
                    ["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                     "--name", "^" + re.escape(title) + "$"],
                    capture_output=True, text=True)
                ids = result.stdout.split()
            return ids[0] if ids else None

        return wait_until(find, timeout, what=f"window titled {title!r}")

    def windows(self):
        """Ids of every managed top-level window of the client, and on Chromium of
        the browser it started. Needs a window manager."""
        return [w for w, pid, _ in managed_windows()
                if pid == self.process.pid or (CHROMIUM and self._started(pid))]

    def _ours(self, window_id):
        """Whether the window belongs to a process started by this client."""
        pid = subprocess.run(["xdotool", "getwindowpid", window_id], capture_output=True,
                             text=True).stdout.strip()
        return pid.isdigit() and self._started(int(pid))

    def _started(self, pid):
        """Whether the process is a child of this client."""
        try:
            with open(f"/proc/{pid}/stat") as f:
                return int(f.read().rsplit(")", 1)[1].split()[1]) == self.process.pid
        except (OSError, TypeError):
            return False


def descendants(pid):
    """Every live process started by `pid`, and by those, and so on."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[0] != "Z":
            children.setdefault(int(fields[1]), []).append(int(entry))
    found, queue = [], [pid]
    while queue:
        for child in children.get(queue.pop(), []):
            found.append(child)
            queue.append(child)
    return found


def renderers(pid, chromium=CHROMIUM):
    """The engine's processes that render pages, started by the client `pid`
    (on Chromium when `chromium`, else on WebKitGTK)."""
    found = []
    for child in descendants(pid):
        try:
            with open(f"/proc/{child}/cmdline", "rb") as f:
                cmdline = f.read()
        except OSError:
            continue
        # Chromium rewrites its children's command lines into one string.
        if chromium and b"--type=renderer" in cmdline:
            found.append(child)
        elif not chromium and cmdline.split(b"\0")[0].endswith(b"WebKitWebProcess"):
            found.append(child)
    return found


def accessible_texts(pid):
    """Every name and text in the accessibility tree of the process `pid`, in tree
    order (AT-SPI over the session bus; WebKitGTK shows a page's text there)."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    found = []

    def walk(node, depth):
        if node is None or depth > 60:
            return
        found.append(node.get_name() or "")
        if "Text" in node.get_interfaces():
            found.append(Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node)))
        for i in range(node.get_child_count()):
            walk(node.get_child_at_index(i), depth + 1)

    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            walk(app, 0)
    return [text for text in found if text]


def alive(pids):
    """Those of `pids` that still run (a zombie does not)."""
    running = []
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] != "Z":
                    running.append(pid)
        except OSError:
            pass
    return running


def window_title(window_id):
    needs_x11_tools()
    return subprocess.run(["xdotool", "getwindowname", window_id], capture_output=True,
                          text=True, check=True).stdout.rstrip("\n")


def window_geometry(window_id):
    """(width, height) of the window's client area in pixels."""
    needs_x11_tools()
    out = subprocess.run(["xwininfo", "-id", window_id], capture_output=True, text=True,
                         check=True).stdout
    width = int(re.search(r"Width: (\d+)", out).group(1))
    height = int(re.search(r"Height: (\d+)", out).group(1))
    return width, height


def close_window(window_id):
    """Asks the window to close as a window manager's close button does."""
    needs_x11_tools()
    subprocess.run([tool("x11_close"), window_id], check=True)
