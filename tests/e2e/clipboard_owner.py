#!/usr/bin/python3
"""Another application on the test's display that owns the clipboard: it puts TEXT there,
prints "ready" once the clipboard gives it back, and keeps it until it is ended.

Run: clipboard_owner.py TEXT (on the display DISPLAY names)
"""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402 - after the versions are chosen


def main():
    text = sys.argv[1]
    clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
    clipboard.set_text(text, -1)

    def ready():
        # Read back through the display server: the clipboard is ours once this answers.
        if clipboard.wait_for_text() != text:
            sys.exit("the clipboard did not take the text")
        print("ready", flush=True)
        return GLib.SOURCE_REMOVE

    GLib.idle_add(ready)
    Gtk.main()


if __name__ == "__main__":
    main()
