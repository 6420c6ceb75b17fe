#!/usr/bin/python3
"""A stand-in for the desktop's notification service on the session bus: it takes the name
org.freedesktop.Notifications, answers Notify with a new id and appends each notification
to a log file as one JSON line {"id", "app", "icon", "summary", "body", "actions", "hints"}
(the hints whose values are strings); a CloseNotification call is logged as {"close": id}.
Its own methods Invoke(id, key) and Close(id, reason) emit ActionInvoked and
NotificationClosed as if the user had picked that action or dismissed the notification.

Run: fake_notifications.py LOG (on the bus of DBUS_SESSION_BUS_ADDRESS); it prints "ready"
once it owns the name.
"""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
TEST_INTERFACE = "app.tavelmir.test.Notifications"


class Service(dbus.service.Object):
    def __init__(self, bus, log_path):
        super().__init__(bus, PATH)
        self.log_path = log_path
        self.next_id = 1

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        notification_id = self.next_id
        self.next_id += 1
        pairs = [[str(actions[i]), str(actions[i + 1])] for i in range(0, len(actions) - 1, 2)]
        with open(self.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps({"id": notification_id, "app": str(app), "icon": str(icon),
                                  "summary": str(summary), "body": str(body), "actions": pairs,
                                  "hints": {str(k): str(v) for k, v in hints.items()
                                            if isinstance(v, str)}}) + "\n")
        return dbus.UInt32(notification_id)

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ["fake", "tavelmir tests", "1", "1.2"]

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        with open(self.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps({"close": int(notification_id)}) + "\n")
        self.NotificationClosed(notification_id, 3)

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, notification_id, key):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass

    @dbus.service.method(TEST_INTERFACE, in_signature="us", out_signature="")
    def Invoke(self, notification_id, key):
        self.ActionInvoked(dbus.UInt32(notification_id), key)

    @dbus.service.method(TEST_INTERFACE, in_signature="uu", out_signature="")
    def Close(self, notification_id, reason):
        self.NotificationClosed(dbus.UInt32(notification_id), dbus.UInt32(reason))


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = Service(bus, sys.argv[1])
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del service, name


if __name__ == "__main__":
    main()
