#!/usr/bin/env python3
"""Starts the client and reads its accessible tree over AT-SPI, as a screen
reader would: the menus of the menu bar, the main window's own controls
(command line, text display, buttons) and the Preferences window's controls
and buttons must all have names.

Run inside a D-Bus session (dbus-run-session) on an X display; the
accessibility bus is started on demand through the session bus.
Usage: accessible_tree.py <client binary>
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

import pyatspi

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)


def wait_for(find, seconds):
    end = time.time() + seconds
    while time.time() < end:
        found = find()
        if found:
            return found
        time.sleep(0.25)
    return None


def walk(node, depth=0, limit=40):
    """Every object below `node` (itself included)."""
    if node is None or depth > limit:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1, limit)


def role(node):
    try:
        return node.getRole()
    except Exception:
        return None


def name(node):
    try:
        return node.name or ""
    except Exception:
        return ""


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def client_application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def write_config(home):
    directory = os.path.join(home, "Library", "Ombrith")
    os.makedirs(directory)
    # A port nobody listens on: the client starts without a game.
    with open(os.path.join(directory, "ombrith.cfg"), "w") as f:
        f.write('<?xml version="1.0" encoding="ISO-8859-1"?>\n<system_config_list>\n'
                "  <uuid>0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d</uuid>\n"
                "  <uuid_create_time>1700000000</uuid_create_time>\n"
                "  <system_audio_enable>0</system_audio_enable>\n"
                "  <connect_address>127.0.0.1</connect_address>\n"
                "  <connect_port>%d</connect_port>\n"
                "</system_config_list>\n" % free_port())


# Roles of controls a player operates, which must carry a name.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_TEXT, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM,
}


def unnamed_controls(top):
    out = []
    for node in walk(top):
        r = role(node)
        if r in CONTROL_ROLES and showing(node) and not name(node).strip():
            # A combo box's own list entries and a spin button's inner text
            # are parts of a named control.
            parent = node.parent
            if parent is not None and role(parent) in (pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_MENU):
                continue
            out.append("%s in %s" % (node.getRoleName(), name(parent) if parent is not None else "?"))
    return out


def main():
    binary = os.path.abspath(sys.argv[1])
    # The accessibility bus and its registry start on the first request; a
    # registry started before the bus knows the display is started again.
    wait_for(lambda: pyatspi.Registry.getDesktop(0) is not None, 30)
    home = tempfile.mkdtemp(prefix="ombrith-a11y-")
    write_config(home)
    env = dict(os.environ)
    env["HOME"] = home
    env.pop("NO_AT_BRIDGE", None)
    env["GTK_MODULES"] = "gail:atk-bridge"
    client = subprocess.Popen([binary], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, cwd=home)
    try:
        app = wait_for(lambda: client_application(client.pid), 60)
        check(app is not None, "the client is on the accessibility bus")
        if app is None:
            return
        frame = wait_for(lambda: next((n for n in walk(app, limit=2) if role(n) == pyatspi.ROLE_FRAME
                                       and name(n).startswith("Ombrith")), None), 60)
        check(frame is not None, "the main window is a frame named Ombrith")
        if frame is None:
            return
        # The menu bar's menus.
        menu_bar = wait_for(lambda: next((n for n in walk(frame) if role(n) == pyatspi.ROLE_MENU_BAR), None), 30)
        check(menu_bar is not None, "the main window has a menu bar")
        menus = [name(menu_bar.getChildAtIndex(i)) for i in range(menu_bar.childCount)] if menu_bar else []
        print("      menus: %s" % menus)
        for expected in ("File", "Preferences", "Help"):
            check(expected in menus, "menu %r is named" % expected)
        check(menus and all(m.strip() for m in menus), "every menu of the menu bar has a name")

        # The main window's own controls.
        wait_for(lambda: any(role(n) in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and name(n) == "Command line"
                             for n in walk(frame)), 30)
        named = {(role(n), name(n)) for n in walk(frame)}
        check(any(r in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and nm == "Command line" for r, nm in named),
              "the command line is named 'Command line'")
        check(any(nm == "Game text" for r, nm in named), "the text display is named 'Game text'")
        buttons = [name(n) for n in walk(frame) if role(n) == pyatspi.ROLE_PUSH_BUTTON and showing(n)]
        print("      main window buttons: %s" % buttons)
        check(len(buttons) > 0, "the button panels' buttons are push buttons")
        missing = unnamed_controls(frame)
        check(not missing, "every control of the main window has a name %s" % missing)

        # The Preferences window, opened through its menu item.
        item = next((n for n in walk(menu_bar) if name(n) == "Preferences..."), None)
        check(item is not None, "the menu item 'Preferences...' is named")
        if item is None:
            return
        # Opened by its key in the command line, as a player does (the
        # window system's key events; an action through the bus would wait
        # on the window being shown).
        window = subprocess.run("xdotool search --all --onlyvisible --pid %d --name '^Ombrith' | head -1" % client.pid,
                                shell=True, capture_output=True, text=True).stdout.strip()
        check(bool(window), "the main window is found on the display")
        subprocess.run("xdotool windowfocus --sync %s; xdotool key --delay 30 ctrl+comma" % window, shell=True)
        # A resizable dialog is a frame to the bridge.
        dialog = wait_for(lambda: next((n for n in walk(app, limit=2) if role(n) in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME)
                                        and name(n) == "Preferences" and showing(n)), None), 30)
        check(dialog is not None, "the Preferences dialog opens and is named")
        if dialog is None:
            # Whatever came up instead (a toolkit assertion shows a dialog).
            for n in walk(app, limit=6):
                if role(n) in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_LABEL) and showing(n):
                    print("      shown instead: %s %r" % (n.getRoleName(), name(n)))
            return
        buttons = [name(n) for n in walk(dialog) if role(n) == pyatspi.ROLE_PUSH_BUTTON and showing(n)]
        print("      dialog buttons: %s" % buttons)
        for expected in ("OK", "Cancel", "Apply"):
            check(expected in buttons, "the dialog's button %r is named" % expected)
        tabs = [name(n) for n in walk(dialog) if role(n) == pyatspi.ROLE_PAGE_TAB]
        print("      pages: %s" % tabs)
        check(len(tabs) > 0 and all(t.strip() for t in tabs), "every page of the dialog is named")
        controls = [(n.getRoleName(), name(n)) for n in walk(dialog) if role(n) in CONTROL_ROLES and showing(n)]
        print("      controls of the page shown: %s" % controls)
        check(len(controls) > 3, "the page shown has controls")
        missing = unnamed_controls(dialog)
        check(not missing, "every control of the Preferences window has a name %s" % missing)
    finally:
        client.send_signal(signal.SIGTERM)
        try:
            client.wait(15)
        except subprocess.TimeoutExpired:
            client.kill()
            client.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
    print("all checks passed")
