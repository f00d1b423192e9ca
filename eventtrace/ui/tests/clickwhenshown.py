#!/usr/bin/python3
"""Clicks a point of a window the moment it is shown, while its program is
held still.

usage: clickwhenshown.py PID TITLE X Y

Waits (on the X server's map events, at most 30 seconds) for a viewable
window titled TITLE, stops process PID, moves the pointer to (X, Y) of that
window and clicks the first button, and lets the process go on: the click is
then waiting in its connection, whatever its other threads were doing, so a
short job the window belongs to cannot end before the click reaches it.
Prints "watching" once it watches the windows, and "clicked" when it did."""
import os
import select
import signal
import subprocess
import sys
import time

from Xlib import X, display


def find(window, title, watched, depth=0):
    """The viewable window titled `title` under `window`; every window
    passed is watched for changes of its children, as a window manager's
    frame maps its client inside itself, out of the root's sight."""
    try:
        if window.id not in watched:
            window.change_attributes(event_mask=X.SubstructureNotifyMask)
            watched.add(window.id)
        attrs = window.get_attributes()
        name = window.get_wm_name()
        children = window.query_tree().children
    except Exception:  # gone while we looked
        return None
    if depth and name == title and attrs.map_state == X.IsViewable:
        return window
    for child in children:
        found = find(child, title, watched, depth + 1)
        if found:
            return found
    return None


def main():
    pid, title, x, y = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    dpy = display.Display()
    root = dpy.screen().root
    watched = set()
    end = time.monotonic() + 30
    window = find(root, title, watched)
    # from here on no map of the window can pass unseen: the caller may
    # start what shows it (a program that starts slowly on a busy machine
    # missed a short job's window altogether)
    print("watching", flush=True)
    while window is None:
        if time.monotonic() > end:
            print("no window titled %r" % title)
            return 1
        # the next change among the windows watched (or a bounded wake)
        if dpy.pending_events() == 0:
            select.select([dpy.fileno()], [], [], 1.0)
        while dpy.pending_events():
            dpy.next_event()
        window = find(root, title, watched)
    os.kill(pid, signal.SIGSTOP)
    try:
        subprocess.run(["xdotool", "mousemove", "--window", str(window.id), x, y, "click", "1"], check=True,
                       timeout=20)
    finally:
        os.kill(pid, signal.SIGCONT)
    print("clicked")
    return 0


sys.exit(main())
