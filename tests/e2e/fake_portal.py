"""A stand-in for the desktop portal's Settings interface on the test's own
session bus, serving org.freedesktop.appearance color-scheme."""

import threading

from gi.repository import Gio, GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.Settings"
XML = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""


class FakePortal:
    """With `hold`, reads are kept unanswered until `release()`, as by a portal
    that is slow to start."""

    def __init__(self, color_scheme=0, hold=False):
        self.color_scheme = color_scheme
        self.hold = hold
        self.held = []
        self.asked = threading.Event()
        self.context = GLib.MainContext.new()
        self.loop = GLib.MainLoop.new(self.context, False)
        self.ready = threading.Event()
        self.connection = None
        self.thread = threading.Thread(target=self._run, daemon=True)

    def __enter__(self):
        self.thread.start()
        if not self.ready.wait(10):
            raise AssertionError("the fake portal did not start")
        return self

    def __exit__(self, *exc):
        self.context.invoke_full(GLib.PRIORITY_DEFAULT, self.loop.quit)
        self.thread.join(10)

    def _run(self):
        self.context.push_thread_default()
        # A connection of its own, so that each instance starts and ends clean.
        address = Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None)
        self.connection = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
        registration = self.connection.register_object(PATH, info, self._call,
                                                       self._get_property, None)

        def acquired(*_):
            self.ready.set()

        owner = Gio.bus_own_name_on_connection(self.connection, NAME,
                                               Gio.BusNameOwnerFlags.NONE, acquired, None)
        self.loop.run()
        Gio.bus_unown_name(owner)
        self.connection.unregister_object(registration)
        self.connection.close_sync(None)

    def _value(self):
        return GLib.Variant("u", self.color_scheme)

    def _call(self, connection, sender, path, interface, method, parameters, invocation):
        self.asked.set()
        if self.hold:
            self.held.append((method, parameters, invocation))
            return
        self._answer(method, parameters, invocation)

    def _answer(self, method, parameters, invocation):
        namespace, key = parameters.unpack()
        if (namespace, key) != ("org.freedesktop.appearance", "color-scheme"):
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no such setting")
        elif method == "Read":
            invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", self._value()),)))
        else:
            invocation.return_value(GLib.Variant("(v)", (self._value(),)))

    def _get_property(self, *args):
        return GLib.Variant("u", 2)

    def release(self):
        """Answers the reads held so far, and every later one at once."""

        def answer():
            self.hold = False
            for call in self.held:
                self._answer(*call)
            self.held.clear()
            return False

        self.context.invoke_full(GLib.PRIORITY_DEFAULT, answer)

    def set_color_scheme(self, value):
        """Changes the setting and announces it, as the desktop does."""

        def emit():
            self.color_scheme = value
            self.connection.emit_signal(
                None, PATH, INTERFACE, "SettingChanged",
                GLib.Variant("(ssv)", ("org.freedesktop.appearance", "color-scheme",
                                       self._value())))
            return False

        self.context.invoke_full(GLib.PRIORITY_DEFAULT, emit)
