#!/usr/bin/python3
# Sends a close request (WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager does
# for the title bar's close button) to the first top-level window with the given
# title, the moment it is mapped. Prints "ready" once it watches, then "sent".
import sys
import time

from Xlib import X, display
from Xlib.protocol import event

title = sys.argv[1].encode('utf-8')
d = display.Display()
root = d.screen().root
WM_PROTOCOLS = d.intern_atom('WM_PROTOCOLS')
WM_DELETE_WINDOW = d.intern_atom('WM_DELETE_WINDOW')
NET_WM_NAME = d.intern_atom('_NET_WM_NAME')
UTF8_STRING = d.intern_atom('UTF8_STRING')


def titled(w):
    try:
        name = w.get_full_property(NET_WM_NAME, UTF8_STRING)
        return name is not None and name.value == title and w.get_attributes().map_state == X.IsViewable
    except Exception:
        return False  # gone meanwhile


print('ready', flush=True)
deadline = time.monotonic() + 30
while time.monotonic() < deadline:
    target = next((w for w in root.query_tree().children if titled(w)), None)
    if target is not None:
        target.send_event(event.ClientMessage(
            window=target, client_type=WM_PROTOCOLS, data=(32, [WM_DELETE_WINDOW, X.CurrentTime, 0, 0, 0])))
        d.flush()
        print('sent', flush=True)
        sys.exit(0)
    time.sleep(0.005)
sys.exit(1)
