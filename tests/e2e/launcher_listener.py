#!/usr/bin/python3
"""A dock's ear on the session bus: every com.canonical.Unity.LauncherEntry.Update signal,
from any sender, appended to a log file as one JSON line {"app", "count", "count-visible",
"urgent"} (a property the signal leaves out is missing from its line).

Run: launcher_listener.py LOG (on the bus of DBUS_SESSION_BUS_ADDRESS); it prints "ready"
once it listens.
"""
import json
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

INTERFACE = "com.canonical.Unity.LauncherEntry"


def main():
    log_path = sys.argv[1]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()

    def on_update(app, properties):
        line = {"app": str(app)}
        for key in ("count", "count-visible", "urgent"):
            if key in properties:
                value = properties[key]
                line[key] = bool(value) if isinstance(value, dbus.Boolean) else int(value)
        with open(log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(line) + "\n")

    bus.add_signal_receiver(on_update, signal_name="Update", dbus_interface=INTERFACE)
    # A round trip to the bus: the match rule is in place before "ready".
    bus.get_unique_name()
    dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
                   "org.freedesktop.DBus").GetId()
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
