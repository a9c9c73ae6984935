"""The client opens its window on the frontend origin, tells the page its server
before any page script runs, and ends with status 0 when the window closes."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import (CHROMIUM, PAGE_ORIGIN, Client, FixtureServer, alive, client_binary,
                     client_program, close_window, descendants, wait_until, window_geometry,
                     window_title)

SERVER_VARIABLE = "QUILLVANE_SERVER"


class StartupTest(unittest.TestCase):
    def run_client(self, env=None, unset=()):
        """Runs the client until the page has reported its first load and its
        reload; returns the reports, the window id and the client."""
        with FixtureServer("startup") as server:
            client = Client(env=env, unset=unset)
            self.addCleanup(client.close)
            reports = server.wait_reports(2)
            window = client.window()
            return reports, window, client, server

    def test_server_address_reaches_every_document(self):
        cases = [
            ("unset", None, PAGE_ORIGIN),
            ("empty", "", PAGE_ORIGIN),
            ("single space", " ", " "),
            ("escapes and non-ASCII", 'wss://outra.sala/ "q" \\ \n\t é \u2028 /', 'wss://outra.sala/ "q" \\ \n\t é \u2028 /'),
            ("not a URL", "just text", "just text"),
        ]
        for name, value, expected in cases:
            with self.subTest(name):
                env = {} if value is None else {SERVER_VARIABLE: value}
                unset = (SERVER_VARIABLE,) if value is None else ()
                reports, window, client, _ = self.run_client(env=env, unset=unset)
                first, reload = reports[0], reports[1]
                self.assertEqual((first["load"], reload["load"]), (1, 2))
                for report in (first, reload):
                    self.assertEqual(report["type"], "string")
                    self.assertEqual(report["server"], expected)
                    # The page comes from the frontend origin, never from the variable.
                    self.assertEqual(report["href"], PAGE_ORIGIN + "/")
                close_window(window)
                self.assertEqual(client.wait_exit(), 0)

    def test_window_title_size_and_exit_status(self):
        with FixtureServer("startup") as server:
            with Client(unset=(SERVER_VARIABLE,)) as client:
                server.wait_reports(2)
                window = client.window()
                # The page area is 1180 x 800 on every engine; Chromium's window
                # holds its own title bar above it.
                server.wait_report(lambda r: r.get("kind") == "size" and
                                   (r["width"], r["height"]) == (1180, 800), timeout=60)
                width, height = window_geometry(window)
                self.assertEqual(width, 1180)
                if CHROMIUM:
                    self.assertGreater(height, 800)
                else:
                    self.assertEqual(height, 800)
                # The engine keeps the page's data in a folder of the client's own.
                self.assertTrue(os.path.isdir(
                    os.path.join(client.home, "data", "org.quillvane.desktop")))
                # A Chromium app window shows the page's own title, which the page
                # sets after its reload; the host's own title stays on WebKitGTK.
                # The title the page sets is the sign that the retitling has landed.
                if CHROMIUM:
                    wait_until(lambda: window_title(window) == "Retitled by the page", 60,
                               what="the page's title on the window")
                else:
                    retitled = server.wait_report(lambda r: r["kind"] == "retitled")
                    self.assertEqual(retitled["title"], "Retitled by the page")
                    self.assertEqual(window_title(window), "Quillvane")
                self.assertIsNone(client.process.poll())
                close_window(window)
                self.assertEqual(client.wait_exit(), 0)
                self.assertEqual(client.stderr().count("QUILLVANE"), 0)
                if CHROMIUM:
                    # The browser's own lines ("[pid:tid:...:ERROR:...]") go to its log.
                    chatter = [line for line in client.stderr().splitlines()
                               if re.match(r"\[\d+:\d+:", line)]
                    self.assertEqual(chatter, [])
                    self.assertTrue(os.path.isfile(os.path.join(
                        client.home, "data", "org.quillvane.desktop", "chromium.log")))

    def test_a_signal_closes_the_window_and_the_client_ends_cleanly(self):
        # The end of a session, a service manager, the terminal: the window closes
        # as its close button closes it (the page hears it), the client exits 0
        # and nothing it started stays behind.
        for name in ("SIGTERM", "SIGINT", "SIGHUP"):
            with self.subTest(name), FixtureServer("startup") as server, Client() as client:
                server.wait_reports(2)
                client.window()
                started = descendants(client.process.pid)
                client.process.send_signal(getattr(signal, name))
                self.assertEqual(client.wait_exit(60), 0, client.stderr()[-2000:])
                wait_until(lambda: not alive(started), 30, what="the client's processes gone")
                self.assertNotIn("the browser ended", client.stderr())

    def test_a_killed_client_leaves_no_process_behind(self):
        with FixtureServer("startup") as server, Client() as client:
            server.wait_reports(2)
            client.window()
            started = descendants(client.process.pid)
            self.assertTrue(started or not CHROMIUM, "the browser is the client's child")
            client.kill()
            wait_until(lambda: not alive(started), 30, what="the client's processes gone")

    def test_no_display_fails_building_the_shell(self):
        with Client(unset=("DISPLAY", "WAYLAND_DISPLAY")) as client:
            self.assertNotEqual(client.wait_exit(), 0)
            lines = [line for line in client.stderr().splitlines() if line.startswith("error while")]
            self.assertEqual(len(lines), 1, client.stderr())
            self.assertTrue(lines[0].startswith("error while running the application: "), lines[0])

    def test_the_program_started_links_no_gtk_and_needs_its_client(self):
        """The program the user starts links no GTK, whose loading would come before
        the browser's start; without the client beside it, it ends with one line."""
        dynamic = subprocess.run(["readelf", "--dynamic", client_binary()], capture_output=True,
                                 text=True, check=True).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
        self.assertTrue(needed, dynamic)
        self.assertEqual([n for n in needed if n.startswith(("libgtk", "libgdk", "libX11",
                                                             "libwebkit2gtk"))], [])
        folder = tempfile.mkdtemp(prefix="quillvane-launcher-")
        self.addCleanup(shutil.rmtree, folder, True)
        binary = os.path.join(folder, "bin", "quillvane")
        os.makedirs(os.path.dirname(binary))
        shutil.copy2(client_binary(), binary)
        with Client(binary=binary) as client:
            self.assertEqual(client.wait_exit(), 1, client.stderr())
            self.assertEqual(client.stderr().splitlines(), [
                f"quillvane: cannot start the client {folder}/lib/quillvane/quillvane-client: "
                "No such file or directory"])

    @unittest.skipUnless(CHROMIUM, "the Chromium engine's own start-up")
    def test_the_browser_starts_once_as_the_clients_child(self):
        """The browser starts before the client is loaded and serves its window: it
        starts once, as the client's child, and what passed it on does not reach it."""
        fake = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_browser.py")
        starts = os.path.join(tempfile.mkdtemp(prefix="quillvane-starts-"), "starts")
        self.addCleanup(shutil.rmtree, os.path.dirname(starts), True)
        with Client(env={"QUILLVANE_CHROMIUM": fake, "FAKE_BROWSER_FAILURE": "refuse-binding",
                         "FAKE_BROWSER_STARTS": starts}) as client:
            self.assertEqual(client.wait_exit(30), 1, client.stderr())
            self.assertIn("the browser refused Runtime.addBinding", client.stderr())
            with open(starts, encoding="utf-8") as f:
                lines = f.read().splitlines()
            self.assertEqual(lines, [f"parent {client.process.pid} hand-off None"])

    @unittest.skipUnless(CHROMIUM, "the Chromium engine's own start-up")
    def test_the_window_is_asked_for_with_the_frame_the_last_run_measured(self):
        """The browser draws its title bar inside the window it is asked for. The
        first run measures it and keeps it; the next asks for the window with it
        added, so its page opens at 1180 x 800 at once. A kept frame that is wrong
        is measured anew, and the page still ends at 1180 x 800."""
        data = tempfile.mkdtemp(prefix="quillvane-frame-")
        self.addCleanup(shutil.rmtree, data, True)
        kept = os.path.join(data, "org.quillvane.desktop", "chromium-frame")

        def kept_text():
            with open(kept, encoding="utf-8") as f:
                return f.read()

        def start(server):
            """The browser's --window-size, and the page's first size report."""
            with Client(env={"XDG_DATA_HOME": data}) as client:
                server.wait_report(lambda r: r.get("kind") == "size" and
                                   (r["width"], r["height"]) == (1180, 800), timeout=60)
                first = next(r for r in server.reports if r.get("kind") == "size")
                sizes = []
                for pid in descendants(client.process.pid):
                    try:
                        with open(f"/proc/{pid}/cmdline", "rb") as f:
                            arguments = f.read().decode().split("\0")
                    except OSError:
                        continue
                    if "--remote-debugging-pipe" in arguments:
                        sizes += [a for a in arguments if a.startswith("--window-size=")]
                wait_until(lambda: os.path.isfile(kept), 30, what="the frame kept")
                return sizes[:1], (first["width"], first["height"])

        with FixtureServer("startup") as server:
            sizes, _ = start(server)
            self.assertEqual(sizes, ["--window-size=1180,800"])
            width, height = (int(n) for n in kept_text().split())
            self.assertGreater(height, 0)
        with FixtureServer("startup") as server:
            sizes, first = start(server)
            self.assertEqual(sizes, [f"--window-size={1180 + width},{800 + height}"])
            self.assertEqual(first, (1180, 800))
        with open(kept, "w", encoding="utf-8") as f:
            f.write("0 300\n")
        with FixtureServer("startup") as server:
            sizes, _ = start(server)
            self.assertEqual(sizes, ["--window-size=1180,1100"])
            wait_until(lambda: kept_text() == f"{width} {height}\n", 30,
                       what="the frame measured anew")

    @unittest.skipIf(CHROMIUM, "the WebKitGTK engine's own start-up")
    def test_a_missing_or_broken_engine_module_ends_the_start(self):
        """The WebKitGTK engine is a module in lib/quillvane/ beside the executable's
        folder. A copy of the client without a usable one there stops with status 1
        and one line naming the file and the loader's reason, also when the engine
        is WebKitGTK only because no Chromium is found."""
        folder = tempfile.mkdtemp(prefix="quillvane-module-")
        self.addCleanup(shutil.rmtree, folder, True)
        binary = os.path.join(folder, "bin", "quillvane")
        os.makedirs(os.path.dirname(binary))
        shutil.copy2(client_binary(), binary)
        module = os.path.join(folder, "lib", "quillvane", "quillvane-webkitgtk.so")
        os.makedirs(os.path.dirname(module))
        shutil.copy2(client_program(), os.path.join(folder, "lib", "quillvane", "quillvane-client"))
        linked = subprocess.run(["ldd", client_program()], capture_output=True, text=True).stdout
        other_library = re.search(r"libX11\.so\.6 => (\S+)", linked).group(1)
        chosen = {"QUILLVANE_ENGINE": "webkitgtk"}
        no_chromium = ({"PATH": os.path.dirname(binary)}, ("QUILLVANE_ENGINE", "QUILLVANE_CHROMIUM"))
        missing = f"{module}: cannot open shared object file: No such file or directory"
        cases = [
            ("missing", None, (chosen, ()), missing),
            ("missing, no Chromium found", None, no_chromium, missing),
            ("not a library", b"not a library", (chosen, ()), f"{module}: file too short"),
            ("without the entry point", other_library, (chosen, ()),
             f"{module}: undefined symbol: quillvane_create_webkitgtk_platform"),
        ]
        for name, content, (env, unset), reason in cases:
            with self.subTest(name):
                if isinstance(content, bytes):
                    with open(module, "wb") as f:
                        f.write(content)
                elif content:
                    shutil.copyfile(content, module)
                elif os.path.exists(module):
                    os.remove(module)
                with Client(env=env, unset=unset, binary=binary) as client:
                    self.assertEqual(client.wait_exit(), 1, client.stderr())
                    lines = [line for line in client.stderr().splitlines()
                             if not line.startswith("running as root")]
                    self.assertEqual(lines, [
                        "error while running the application: could not load the WebKitGTK "
                        f"engine ({module}): {reason}"])

    @unittest.skipUnless(CHROMIUM, "the Chromium engine's own start-up")
    def test_a_browser_that_fails_ends_the_start_naming_the_step(self):
        """The browser starts before the window is asked for and the set-up commands
        go out together, yet each failure still ends the start with one line that
        names what happened and the first step in order that it stopped."""
        fake = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_browser.py")
        prefix = ("Failed to setup app: error encountered during setup hook: "
                  "failed to start the browser: ")
        cases = [
            ("exit", r"the browser \(pid \d+\) exited with status 1 "
                     r"while waiting for Target\.setDiscoverTargets"),
            ("signal", r"the browser \(pid \d+\) was killed by signal 11 \(Segmentation fault\) "
                       r"while waiting for Target\.setDiscoverTargets"),
            # The browser's own set-up steps are awaited before the first page, the
            # page's renderer's with it.
            ("exit-in-setup", r"the browser \(pid \d+\) exited with status 3 "
                              r"while waiting for Fetch\.enable"),
            ("refuse-binding", r"the browser refused Runtime\.addBinding: "
                               r"Cannot add binding \(-32000\)"),
        ]
        for failure, reason in cases:
            with self.subTest(failure=failure), Client(env={
                    "QUILLVANE_CHROMIUM": fake, "FAKE_BROWSER_FAILURE": failure}) as client:
                self.assertEqual(client.wait_exit(30), 1, client.stderr())
                lines = [line for line in client.stderr().splitlines()
                         if not line.startswith("running as root")]
                self.assertEqual(len(lines), 1, client.stderr())
                self.assertRegex(lines[0], "^" + re.escape(prefix) + reason + "$")


if __name__ == "__main__":
    unittest.main()
