"""Every allowed host command called from a page in a real window of the engine
under test, the refused neighbours, a menu bar entry clicked with the pointer
(WebKitGTK), and the drag regions driven with synthetic mouse events."""

import subprocess
import threading
import unittest

from harness import (CHROMIUM, WAYLAND, Client, FixtureServer, send_json, start_window_manager,
                     window_position)

NOT_FOUND_WINDOW = "window not found"
# A Chromium app window has no native menu bar (docs/commands.md).
NO_MENU_BAR = "a window menu bar is not available on the Chromium engine"
NO_POPUP_ON_WAYLAND = ("a pop-up menu is not available on the Chromium engine on Wayland, which "
                       "opens a program's pop-ups over its own windows only")


class CommandsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # On Wayland the compositor manages the windows, and X11 tools reach none.
        cls.wm = None if WAYLAND else start_window_manager()
        try:
            with FixtureServer("commands") as server:
                clicks_over = threading.Event()
                server.route("/__menu-clicks-over",
                             lambda handler: send_json(handler, clicks_over.is_set()))
                with Client() as client:
                    server.wait_report(lambda r: r["scenario"] in ("commands", "failure"), timeout=90)
                    # A Chromium app window has no menu bar to click; on Wayland
                    # X11 tools reach no window.
                    if (not CHROMIUM and not WAYLAND and
                            "failure" not in (r["scenario"] for r in server.reports)):
                        cls.click_menu_bar(server, client.window())
                    clicks_over.set()
                    server.wait_report(lambda r: r["scenario"] in ("drag", "failure"), timeout=180)
                    cls.reports = {r["scenario"]: r for r in server.reports}
                    cls.stderr = client.stderr()
        finally:
            if cls.wm:
                cls.wm.terminate()
                cls.wm.wait(10)

    @staticmethod
    def click_menu_bar(server, window):
        """Closes the pop-up menus the page opened, then clicks the bar's first
        entry until the page reports its activation."""
        subprocess.run(["xdotool", "key", "Escape", "Escape"], check=True)
        x, y = window_position(window)
        # A click may first go to dismissing a pop-up that is still open: the
        # page's report tells whether one landed.
        for _ in range(5):
            subprocess.run(["xdotool", "mousemove", str(x + 15), str(y + 10), "click", "1"],
                           check=True)
            try:
                server.wait_report(lambda r: r["scenario"] == "menu-activated", timeout=30)
                return
            except AssertionError:
                continue

    def result(self, name):
        results = self.reports["commands"]["results"]
        self.assertIn(name, results)
        return results[name]

    def ok(self, name):
        value = self.result(name)
        self.assertIn("ok", value, f"{name}: {value}")
        return value["ok"]

    def error(self, name):
        value = self.result(name)
        self.assertIn("error", value, f"{name}: {value}")
        return value["error"]

    def test_no_failure(self):
        self.assertNotIn("failure", self.reports, self.reports.get("failure"))

    def test_window_getters_answer_for_the_calling_window(self):
        self.assertEqual(self.ok("window.scale_factor"), 1)
        inner = self.ok("window.inner_size")
        self.assertGreater(inner["width"], 100)
        self.assertGreater(inner["height"], 100)
        # Fields arrive in the order the command reference gives them.
        self.assertEqual(list(inner), ["width", "height"])
        self.assertEqual(self.ok("window.inner_size.main"), inner)
        self.assertEqual(self.error("window.inner_size.nope"), NOT_FOUND_WINDOW)
        outer = self.ok("window.outer_size")
        self.assertGreaterEqual(outer["width"], inner["width"])
        self.assertGreaterEqual(outer["height"], inner["height"])
        inner_pos, outer_pos = self.ok("window.inner_position"), self.ok("window.outer_position")
        self.assertEqual(list(inner_pos), ["x", "y"])
        self.assertGreaterEqual(inner_pos["y"], outer_pos["y"])
        for name in ["is_resizable", "is_visible", "is_enabled", "is_decorated", "is_maximizable",
                     "is_minimizable", "is_closable"]:
            self.assertIs(self.ok("window." + name), True, name)
        for name in ["is_fullscreen", "is_minimized", "is_always_on_top"]:
            self.assertIs(self.ok("window." + name), False, name)
        self.assertIsInstance(self.ok("window.is_focused"), bool)
        self.assertIsInstance(self.ok("window.is_maximized"), bool)
        # On Chromium the window's title is the page's own.
        with self.subTest("window.title"):
            if CHROMIUM and WAYLAND:
                self.skipTest("Wayland shows the client no title of the browser's window; the "
                              "protocol's target title it answers instead may lag the page's")
            self.assertEqual(self.ok("window.title"), "Commands fixture" if CHROMIUM else "Quillvane")
        self.assertIn(self.ok("window.theme"), ["light", "dark"])
        self.assertEqual(self.ok("window.get_all_windows"), ["main"])
        self.assertEqual(self.error("window.get_all_windows.nope"), NOT_FOUND_WINDOW)
        if WAYLAND:
            # weston's headless back end has no input device at all.
            self.assertEqual(self.error("window.cursor_position"), "there is no pointer device")
        else:
            cursor = self.ok("window.cursor_position")
            self.assertEqual(set(cursor), {"x", "y"})
        self.assertEqual(self.error("window.activity_name"), "activity_name is only available on Android")
        self.assertEqual(self.error("window.scene_identifier"), "scene_identifier is only available on iOS")
        self.assertEqual(self.error("window.monitor_from_point.noX"),
                         "invalid args `x` for command `monitor_from_point`: "
                         "command monitor_from_point missing required key x")

    def test_monitors_describe_the_x_screen(self):
        screen = {"width": 1920, "height": 1080}
        monitors = self.ok("window.available_monitors")
        self.assertEqual(len(monitors), 1)
        monitor = monitors[0]
        self.assertEqual(list(monitor), ["name", "size", "position", "workArea", "scaleFactor"])
        self.assertEqual(monitor["size"], screen)
        self.assertEqual(monitor["position"], {"x": 0, "y": 0})
        self.assertEqual(monitor["scaleFactor"], 1)
        self.assertIn("workArea", monitor)
        self.assertLessEqual(monitor["workArea"]["size"]["height"], 1080)
        self.assertEqual(self.ok("window.current_monitor"), monitor)
        self.assertEqual(self.ok("window.primary_monitor"), monitor)
        self.assertEqual(self.ok("window.monitor_from_point"), monitor)
        self.assertIsNone(self.ok("window.monitor_from_point.outside"))

    def test_webview_commands(self):
        self.assertEqual(self.ok("webview.get_all_webviews"), [{"label": "main", "window_label": "main"}])
        self.assertEqual(self.ok("webview.webview_position"), {"x": 0, "y": 0})
        size = self.ok("webview.webview_size")
        self.assertEqual(size, self.ok("window.inner_size"))
        self.assertEqual(self.error("webview.webview_size.nope"), "webview not found")
        # The tools are off in this build and stay off: the toggle is a no-op.
        self.assertIsNone(self.ok("webview.internal_toggle_devtools"))
        with_bar = self.ok("webview.webview_position.withBar")
        self.assertEqual(with_bar["x"], 0)
        if CHROMIUM:
            # No menu bar was shown: the page still fills the window's page area.
            self.assertEqual(with_bar["y"], 0)
        else:
            # With the menu bar shown, the web view starts below it.
            self.assertGreater(with_bar["y"], 0)

    def test_event_commands(self):
        self.assertIsInstance(self.ok("event.listen"), int)
        for name in ["event.emit", "event.emit_to", "event.unlisten"]:
            self.assertIsNone(self.ok(name), name)

    def test_path_commands_follow_linux_rules(self):
        app_data = self.ok("path.resolve_directory")
        self.assertTrue(app_data.endswith("/data/org.quillvane.desktop/x.txt"), app_data)
        self.assertTrue(self.ok("path.resolve_directory.home").startswith("/"))
        self.assertEqual(self.error("path.resolve_directory.unknown"), "unknown path")
        self.assertEqual(self.ok("path.resolve"), "/a/c")
        self.assertEqual(self.ok("path.normalize"), "/a/c")
        self.assertEqual(self.ok("path.join"), "a/b/c.txt")
        self.assertEqual(self.ok("path.dirname"), "/a")
        self.assertEqual(self.error("path.dirname.root"), "path does not have a parent")
        self.assertEqual(self.ok("path.extname"), "gz")
        self.assertEqual(self.ok("path.basename"), "file")
        self.assertIs(self.ok("path.is_absolute"), True)
        self.assertEqual(self.ok("path.script"), {"sep": "/", "delimiter": ":"})

    def test_image_commands(self):
        self.assertIsInstance(self.ok("image.new"), int)
        self.assertEqual(self.ok("image.rgba"),
                         {"bytes": [255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 1, 2, 3, 4]})
        self.assertEqual(self.ok("image.size"), {"width": 2, "height": 2})
        self.assertIn("needs 16", self.error("image.new.badLength"))
        for name in ["image.from_bytes", "image.from_path"]:
            self.assertIn("decoding image files is not supported", self.error(name))

    def test_menu_commands(self):
        item, check, icon, sub, menu = (self.ok(n) for n in [
            "menu.new", "menu.new.check", "menu.new.icon", "menu.new.submenu", "menu.new.menu"])
        self.assertEqual(item[1], "ping")
        self.assertEqual(menu[1], "bar")
        for name in ["menu.append", "menu.prepend", "menu.insert", "menu.remove", "menu.set_text",
                     "menu.set_enabled", "menu.set_checked", "menu.set_icon", "menu.set_accelerator",
                     "menu.set_as_app_menu", "menu.set_as_windows_menu_for_nsapp",
                     "menu.set_as_help_menu_for_nsapp"]:
            self.assertIsNone(self.ok(name), name)
        if CHROMIUM and WAYLAND:
            # The window is the browser's surface, not the client's (docs/linux-host.md).
            self.assertEqual(self.error("menu.popup"), NO_POPUP_ON_WAYLAND)
        else:
            self.assertIsNone(self.ok("menu.popup"))
        if CHROMIUM:
            self.assertEqual(self.error("menu.set_as_window_menu"), NO_MENU_BAR)
        else:
            self.assertIsNone(self.ok("menu.set_as_window_menu"))
        self.assertEqual(self.error("menu.insert.outOfRange"),
                         "position 9 is out of range for a menu of 2 items")
        kinds = [(entry["id"], entry["kind"]) for entry in self.ok("menu.items")]
        self.assertEqual([i for i, _ in kinds][:3], ["inner", "chk", "ico"])
        self.assertEqual([k for _, k in kinds],
                         ["MenuItem", "Check", "Icon", "Predefined", "Predefined"])
        self.assertEqual(self.ok("menu.get")["id"], "inner")
        self.assertEqual(self.ok("menu.remove_at")["kind"], "Check")
        self.assertEqual(self.ok("menu.text"), "Ping")
        self.assertEqual(self.ok("menu.text.after"), "Ping!")
        self.assertIs(self.ok("menu.is_enabled"), True)
        self.assertIs(self.ok("menu.is_checked"), True)
        self.assertIs(self.ok("menu.is_checked.after"), False)
        self.assertEqual(self.error("menu.set_accelerator.bad"), "invalid accelerator `Hyper+`")
        self.assertEqual(len(self.ok("menu.create_default")), 2)
        self.assertEqual(self.error("menu.text.badRid"), "The resource id 99999 is invalid.")

    def test_menu_bar_entry_reports_on_its_handler_channel(self):
        if WAYLAND and not CHROMIUM:
            self.skipTest("the bar's entry is clicked with xdotool, which cannot reach a window "
                          "on Wayland")
        if CHROMIUM:
            # No bar was shown, so nothing was there to click.
            self.assertEqual(self.reports["menu-activated"]["events"], [])
            return
        events = self.reports["menu-activated"]["events"]
        self.assertEqual(events[0], {"message": "ping", "index": 0})

    def test_tray_without_a_tray_host_says_so(self):
        self.assertTrue(self.error("tray.new").startswith("no system tray is available"))
        self.assertIsNone(self.ok("tray.get_by_id"))
        for name in ["tray.set_icon", "tray.set_menu", "tray.set_tooltip", "tray.set_title",
                     "tray.set_visible", "tray.set_temp_dir_path", "tray.set_icon_as_template",
                     "tray.set_icon_with_as_template", "tray.set_show_menu_on_left_click"]:
            self.assertEqual(self.error(name), "The resource id 99999 is invalid.", name)
        self.assertEqual(self.error("tray.remove_by_id"), "no tray icon with id `tray1`")

    def test_resources_close(self):
        self.assertIsNone(self.ok("resources.close"))
        rid = self.ok("image.new")
        self.assertEqual(self.error("resources.close.again"), f"The resource id {rid} is invalid.")

    def test_app_commands(self):
        self.assertEqual(self.ok("app.name"), "Quillvane")
        self.assertEqual(self.ok("app.version"), "0.1.1")
        self.assertEqual(self.ok("app.identifier"), "org.quillvane.desktop")
        self.assertEqual(self.ok("app.shell_version"), "0.1.1")
        self.assertIsNone(self.ok("app.bundle_type"))  # an unmarked test build
        self.assertIs(self.ok("app.supports_multiple_windows"), True)
        self.assertIsInstance(self.ok("app.register_listener"), int)
        self.assertIsNone(self.ok("app.remove_listener"))
        self.assertIn("is invalid", self.error("app.remove_listener.again"))

    def test_refused_neighbours(self):
        for command in ["plugin:window|set_size", "plugin:window|close", "plugin:webview|print",
                        "plugin:app|app_hide", "plugin:log|log"]:
            self.assertEqual(self.error("refused." + command), f"Command {command} not allowed by ACL")

    def test_drag_regions(self):
        outcome = self.reports["drag"]["outcome"]
        refused = "Command plugin:window|start_dragging not allowed by ACL"
        drag, toggle = "plugin:window|start_dragging", "plugin:window|internal_toggle_maximize"
        # case: (the mouse-down is taken, the command it sends or None)
        cases = {
            # A child of a "deep" region drags; the drag command is refused by the allow-list.
            "deep-child/1": (True, drag),
            # A button inside it does not act; a button carrying the attribute does.
            "deep-button/1": (False, None),
            "marked-button/1": (True, drag),
            # The empty value acts on the element itself only.
            "plain/1": (True, drag),
            "plain-child/1": (False, None),
            # A double click toggles maximize, which is allowed and takes effect.
            "deep/2": (True, toggle),
        }
        for case, (prevented, command) in cases.items():
            with self.subTest(case):
                self.assertIs(outcome[case]["prevented"], prevented)
                # The refusal reaches the drag script on every engine.
                self.assertEqual(outcome[case]["warnings"], [refused] if command == drag else [])
                if CHROMIUM:
                    continue  # calls are posted: the page sees only their outcome
                calls = outcome[case]["calls"]
                self.assertEqual([c["command"] for c in calls], [command] if command else [])
                if command == drag:
                    self.assertEqual((calls[0]["status"], calls[0]["body"]), ("error", f'"{refused}"'))
                elif command:
                    self.assertEqual(calls[0]["status"], "ok")
        self.assertNotEqual(outcome["maximizedAfter"], outcome["maximizedBefore"])


if __name__ == "__main__":
    unittest.main()
