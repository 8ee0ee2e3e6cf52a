#!/usr/bin/python3
# A stand-in clipboard manager for the real-window tests. It holds the
# CLIPBOARD_MANAGER selection, copies what an application asks it to save
# (SAVE_TARGETS, as toolkits do at exit or on request), and serves the saved
# content on CLIPBOARD once its owner is gone. Prints "ready" once it manages the
# clipboard and "saved" after each save. Small texts only: no INCR transfers.
import select

from Xlib import X, Xatom, display
from Xlib.protocol import event

d = display.Display()
window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
CLIPBOARD, MANAGER, SAVE_TARGETS, TARGETS, MULTIPLE, TIMESTAMP, INCOMING = (
    d.intern_atom(name) for name in
    ('CLIPBOARD', 'CLIPBOARD_MANAGER', 'SAVE_TARGETS', 'TARGETS', 'MULTIPLE', 'TIMESTAMP', 'STAND_IN_INCOMING'))
NOT_DATA = {TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS}

stored = {}  # target -> (type, format, bytes or atoms)
serving = False


def window_id(w):
    return getattr(w, 'id', w)


def notify(request, prop):
    request.requestor.send_event(event.SelectionNotify(
        time=request.time, requestor=request.requestor, selection=request.selection,
        target=request.target, property=prop))
    d.flush()


def fetch(target):
    window.convert_selection(CLIPBOARD, target, INCOMING, X.CurrentTime)
    d.flush()
    while True:
        e = d.next_event()
        if e.type == X.SelectionNotify and e.selection == CLIPBOARD:
            break
    if e.property == X.NONE:
        return None
    prop = window.get_full_property(INCOMING, X.AnyPropertyType)
    window.delete_property(INCOMING)
    return prop


def save(request):
    wanted = []
    if request.property != X.NONE:
        listed = request.requestor.get_full_property(request.property, Xatom.ATOM)
        wanted = list(listed.value) if listed else []
    if not wanted:  # "everything": ask the owner what it offers
        offered = fetch(TARGETS)
        wanted = list(offered.value) if offered else []
    stored.clear()
    for target in wanted:
        if target in NOT_DATA:
            continue
        prop = fetch(target)
        if prop is not None:
            stored[target] = (prop.property_type, prop.format, prop.value)
    notify(request, request.property if request.property != X.NONE else request.target)
    print('saved', flush=True)


def serve(request):
    prop = request.property if request.property != X.NONE else request.target
    if request.target == TARGETS:
        request.requestor.change_property(prop, Xatom.ATOM, 32, [TARGETS] + list(stored))
    elif request.target in stored:
        kind, size, value = stored[request.target]
        request.requestor.change_property(prop, kind, size, value)
    else:
        prop = X.NONE
    notify(request, prop)


window.set_selection_owner(MANAGER, X.CurrentTime)
d.flush()
print('ready', flush=True)
while True:
    while d.pending_events():
        e = d.next_event()
        if e.type == X.SelectionRequest:
            if e.selection == MANAGER and e.target == SAVE_TARGETS:
                save(e)
            elif e.selection == CLIPBOARD and serving:
                serve(e)
            else:
                notify(e, X.NONE)
        elif e.type == X.SelectionClear and e.atom == CLIPBOARD:
            serving = False
    # The owner is gone: the manager takes over what it saved.
    if stored and not serving and window_id(d.get_selection_owner(CLIPBOARD)) == X.NONE:
        window.set_selection_owner(CLIPBOARD, X.CurrentTime)
        serving = True
    d.flush()
    select.select([d], [], [], 0.05)
