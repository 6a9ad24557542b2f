#!/usr/bin/python3
# A stand-in for a desktop's screen-saver service on a private session bus
# (started by dbus-run-session): org.freedesktop.ScreenSaver's Inhibit and
# UnInhibit, plus Held (the cookies now held) and Quit for the test. When it
# owns its name it writes the bus address to the file given as argument.
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.ScreenSaver"


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, loop):
        super().__init__(bus, "/org/freedesktop/ScreenSaver")
        self.loop = loop
        self.next = 1
        self.held = {}

    @dbus.service.method(NAME, in_signature="ss", out_signature="u")
    def Inhibit(self, application, reason):
        cookie = self.next
        self.next += 1
        self.held[cookie] = (str(application), str(reason))
        return dbus.UInt32(cookie)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def UnInhibit(self, cookie):
        if int(cookie) not in self.held:
            raise dbus.exceptions.DBusException("no such cookie", name=NAME + ".Error.NotFound")
        del self.held[int(cookie)]

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def Held(self):
        return ["%d:%s:%s" % (c, a, r) for c, (a, r) in sorted(self.held.items())]

    @dbus.service.method(NAME, in_signature="", out_signature="")
    def Quit(self):
        GLib.idle_add(self.loop.quit)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    _name = dbus.service.BusName(NAME, bus)
    _service = ScreenSaver(bus, loop)
    ready = sys.argv[1]
    with open(ready + ".part", "w") as out:
        out.write(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    os.rename(ready + ".part", ready)
    GLib.timeout_add_seconds(60, loop.quit)  # never outlives a stuck test
    loop.run()


if __name__ == "__main__":
    main()
