#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""What a window manager and a desktop do to a window, one step at a time.

  x11_probe.py ping WINDOW LIMIT_S      send _NET_WM_PING; the answer must come within LIMIT_S
  x11_probe.py cover WINDOW LIMIT_S     lay a magenta window over it, take it away; the window
                                        must have painted over the magenta within LIMIT_S
  x11_probe.py close WINDOW PID LIMIT_S [EXIT_LIMIT_S]
                                        send WM_DELETE_WINDOW; the window must be gone from the
                                        X server within LIMIT_S and process PID ended within
                                        EXIT_LIMIT_S (LIMIT_S unless given)

Prints what it measured; exits 1 when the bound was missed.
"""
import os
import sys
import time

from Xlib import X, display, error
from Xlib.protocol import event


def atom(d, name):
    return d.intern_atom(name)


def protocols_message(d, window, protocol, extra):
    return event.ClientMessage(window=window, client_type=atom(d, "WM_PROTOCOLS"),
                               data=(32, [atom(d, protocol), X.CurrentTime, *extra]))


def ping(d, wid, limit):
    root = d.screen().root
    # The client answers by sending the message on to the root window, to
    # whoever watches its structure (the window manager, and us).
    root.change_attributes(event_mask=X.StructureNotifyMask)
    window = d.create_resource_object("window", wid)
    window.send_event(protocols_message(d, window, "_NET_WM_PING", [wid, 0, 0]), event_mask=0)
    d.flush()
    start = time.monotonic()
    wanted = atom(d, "_NET_WM_PING")
    while time.monotonic() - start < max(limit * 5, 5):
        while d.pending_events():
            e = d.next_event()
            if e.type == X.ClientMessage and e.data[1][0] == wanted and e.data[1][2] == wid:
                took = time.monotonic() - start
                print(f"ping answered in {took * 1000:.0f} ms")
                return took <= limit
        time.sleep(0.005)
    print("ping not answered")
    return False


def magenta_pixels(d, window):
    # What the screen shows where the window is: the window's own contents
    # are undefined where it is covered.
    geometry = window.get_geometry()
    root = d.screen().root
    at = window.translate_coords(root, 0, 0)
    image = root.get_image(-at.x, -at.y, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
    data = image.data
    return sum(1 for i in range(0, len(data) - 3, 4) if data[i] == 0xFF and data[i + 1] == 0 and data[i + 2] == 0xFF)


def cover(d, wid, limit):
    screen = d.screen()
    window = d.create_resource_object("window", wid)
    geometry = window.get_geometry()
    at = window.translate_coords(screen.root, 0, 0)
    colour = screen.default_colormap.alloc_color(0xFFFF, 0, 0xFFFF).pixel
    cover_window = screen.root.create_window(-at.x, -at.y, geometry.width, geometry.height, 0, screen.root_depth,
                                             background_pixel=colour, override_redirect=1,
                                             event_mask=X.ExposureMask)
    cover_window.map()
    d.sync()
    while True:  # the server has drawn the cover once it says so
        e = d.next_event()
        if e.type == X.Expose and e.window.id == cover_window.id:
            break
    covered = magenta_pixels(d, window)
    cover_window.destroy()
    d.sync()
    start = time.monotonic()
    while True:
        left = magenta_pixels(d, window)
        took = time.monotonic() - start
        if left == 0:
            print(f"covered {covered} pixels; repainted in {took * 1000:.0f} ms")
            return covered > 0 and took <= limit
        if took > limit:
            print(f"covered {covered} pixels; {left} still unpainted after {took * 1000:.0f} ms")
            return False
        time.sleep(0.02)


def process_gone(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except FileNotFoundError:
        return True


def window_gone(d, window):
    try:
        window.get_geometry()
        return False
    except (error.BadDrawable, error.BadWindow):
        return True


def close(d, wid, pid, limit, exit_limit):
    window = d.create_resource_object("window", wid)
    window.send_event(protocols_message(d, window, "WM_DELETE_WINDOW", [0, 0, 0]), event_mask=0)
    d.flush()
    start = time.monotonic()
    gone_after = ended_after = None
    while ended_after is None and time.monotonic() - start <= max(exit_limit * 10, 10):
        now = time.monotonic() - start
        if gone_after is None and window_gone(d, window):
            gone_after = now
        if process_gone(pid):
            ended_after = now
            gone_after = now if gone_after is None else gone_after
        time.sleep(0.005)
    if gone_after is None:
        print("the window is still there")
        return False
    print(f"window gone {gone_after * 1000:.0f} ms after WM_DELETE_WINDOW")
    print(f"ended {ended_after * 1000:.0f} ms after WM_DELETE_WINDOW" if ended_after is not None else "still running")
    return gone_after <= limit and ended_after is not None and ended_after <= exit_limit


def main(argv):
    d = display.Display()
    what, wid = argv[1], int(argv[2], 0)
    if what == "ping":
        ok = ping(d, wid, float(argv[3]))
    elif what == "cover":
        ok = cover(d, wid, float(argv[3]))
    elif what == "close":
        ok = close(d, wid, int(argv[3]), float(argv[4]), float(argv[5] if len(argv) > 5 else argv[4]))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
