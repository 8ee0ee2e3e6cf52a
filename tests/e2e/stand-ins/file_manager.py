#!/usr/bin/python3
# A stand-in for the desktop's file manager in the real-window tests: answers
# org.freedesktop.FileManager1 on the session bus and appends each call, as one JSON
# line, to the file named by its argument. Prints "ready" once it owns the name.
import json
import sys

from gi.repository import Gio, GLib

log = sys.argv[1]
xml = '''<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>'''
interface = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]


def called(connection, sender, path, name, method, parameters, invocation):
    uris, startup_id = parameters.unpack()
    with open(log, 'a') as f:
        f.write(json.dumps({'method': method, 'uris': uris}) + '\n')
    invocation.return_value(None)


def acquired_bus(connection, name):
    connection.register_object('/org/freedesktop/FileManager1', interface, called, None, None)


def acquired_name(connection, name):
    print('ready', flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, 'org.freedesktop.FileManager1', Gio.BusNameOwnerFlags.NONE,
                 acquired_bus, acquired_name, None)
GLib.MainLoop().run()
