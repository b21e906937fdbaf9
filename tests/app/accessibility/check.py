#!/usr/bin/python3
"""Reads the client's accessibility tree (AT-SPI) like a screen reader and drives it like a user
of one: every control, field, tab, list row and message must carry a role and a name; Tab moves
through the login in reading order; Enter submits; Esc closes a dialog. The run signs in to the
demo clinic, walks the agenda, the patients and a patient's page, signs out.

    check.py SANVIRA_SERVER SANVIRA_APP
"""
import os
import socket
import subprocess
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_LINK, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_ALERT,
    pyatspi.ROLE_DIALOG, pyatspi.ROLE_HEADING, pyatspi.ROLE_PAGE_TAB_LIST, pyatspi.ROLE_SCROLL_BAR,
}

problems = []


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_registry(timeout=30.0):
    """The accessibility bus and its registry up before the app starts: an app that starts while
    the registry is still coming up (a loaded machine) is never listed."""
    end = time.time() + timeout
    while time.time() < end:
        try:
            session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
            address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                        GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 2000, None).unpack()[0]
            bus = Gio.DBusConnection.new_for_address_sync(
                address,
                Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
                None, None)
            bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "StartServiceByName", GLib.Variant("(su)", ("org.a11y.atspi.Registry", 0)),
                          GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 10000, None)
            owned = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", GLib.Variant("(s)", ("org.a11y.atspi.Registry",)),
                                  GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 2000, None).unpack()[0]
            if owned:
                return True
        except GLib.Error:
            pass
        time.sleep(0.3)
    return False


def walk(node, depth=0):
    if node is None or depth > 60:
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
        yield from walk(child, depth + 1)


def showing(node):
    try:
        states = node.getState()
        return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)
    except Exception:
        return False


def find(app, name=None, role=None, timeout=15.0):
    end = time.time() + timeout
    while time.time() < end:
        for node in walk(app):
            try:
                if (name is None or node.name == name) and (role is None or node.getRole() == role) and showing(node):
                    return node
            except Exception:
                pass
        time.sleep(0.2)
    return None


def gone(app, name, role=None, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        if find(app, name, role, timeout=0.1) is None:
            return True
        time.sleep(0.2)
    return False


def check_names(app, screen):
    seen = 0
    for node in walk(app):
        try:
            role = node.getRole()
            if role not in INTERACTIVE or not showing(node):
                continue
            seen += 1
            if os.environ.get("SANVIRA_A11Y_DUMP"):
                print(f"  {node.getRoleName()}: {node.name!r}")
            if not node.name.strip():
                problems.append(f"{screen}: a {node.getRoleName()} without a name")
        except Exception:
            continue
    if seen == 0:
        problems.append(f"{screen}: no controls in the accessibility tree")
    print(f"{screen}: {seen} controls checked")


def focused_name(app):
    for node in walk(app):
        try:
            if node.getState().contains(pyatspi.STATE_FOCUSED) and node.getRole() in INTERACTIVE:
                return node.name
        except Exception:
            pass
    return None


def key(keysym_name):
    codes = {"Tab": 0xFF09, "Return": 0xFF0D, "Escape": 0xFF1B}
    pyatspi.Registry.generateKeyboardEvent(codes[keysym_name], None, pyatspi.KEY_SYM)
    time.sleep(0.25)


def type_text(text):
    pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)
    time.sleep(0.3)


def press(node):
    # The activating action by name (tabs list "SetFocus" first), as a screen reader would.
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    index = next((names.index(n) for n in ("Press", "press", "Toggle", "toggle") if n in names), 0)
    action.doAction(index)
    time.sleep(0.3)


def focus(node):
    node.queryComponent().grabFocus()
    time.sleep(0.2)


def main():
    server_bin, app_bin = sys.argv[1], sys.argv[2]
    port = free_port()
    server = subprocess.Popen([server_bin, "--demo", "--db", ":memory:", "--port", str(port)],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    for line in server.stdout:
        if line.startswith("listening on"):
            break
    base = f"http://127.0.0.1:{port}"
    if not wait_for_registry():
        print("the accessibility registry did not start")
        server.terminate()
        return 1
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", QT_QPA_PLATFORM="xcb",
               SANVIRA_API_BASE_URL=base, SANVIRA_IDP_ENDPOINT=base)
    app_proc = subprocess.Popen([app_bin], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        app = None
        end = time.time() + 30
        while app is None and time.time() < end:
            desktop = pyatspi.Registry.getDesktop(0)
            for candidate in desktop:
                try:
                    if candidate is not None and candidate.get_process_id() == app_proc.pid:
                        app = candidate
                except Exception:
                    pass
            time.sleep(0.3)
        if app is None:
            print("the app did not appear on the accessibility bus")
            return 1

        # The login.
        submit = find(app, "Iniciar sesión", pyatspi.ROLE_PUSH_BUTTON, timeout=30)
        if submit is None:
            print("no login page")
            return 1
        check_names(app, "login")

        # Reading order with Tab, from the e-mail field.
        email = find(app, "Correo electrónico")
        focus(email)
        order = [focused_name(app)]
        for _ in range(6):
            key("Tab")
            order.append(focused_name(app))
        expected = ["Correo electrónico", "Contraseña", "Mostrar", "¿Olvidó su contraseña?", "Iniciar sesión",
                    "Crear cuenta nueva"]
        if order[:6] != expected:
            problems.append(f"login: Tab order {order[:6]}, expected {expected}")

        # The recovery dialog: named, and Esc closes it.
        press(find(app, "¿Olvidó su contraseña?", pyatspi.ROLE_PUSH_BUTTON))
        if find(app, "Recuperar contraseña", timeout=5) is None:
            problems.append("recovery: the dialog is not in the tree")
        else:
            check_names(app, "recovery dialog")
            key("Escape")
            if not gone(app, "Enviar código", pyatspi.ROLE_PUSH_BUTTON):
                problems.append("recovery: Esc did not close the dialog")

        # The registration page, and back.
        press(find(app, "Crear cuenta nueva", pyatspi.ROLE_PUSH_BUTTON))
        if find(app, "Registrarme", pyatspi.ROLE_PUSH_BUTTON) is None:
            problems.append("register: the page did not open")
        else:
            check_names(app, "register")
            press(find(app, "Ya tengo cuenta", pyatspi.ROLE_PUSH_BUTTON))

        # Sign in with the keyboard: Enter in the password field submits.
        focus(find(app, "Correo electrónico"))
        type_text("demo@sanvira.pe")
        key("Tab")
        type_text("Sanvira2026")
        key("Return")
        if find(app, "Cerrar sesión", pyatspi.ROLE_PUSH_BUTTON, timeout=20) is None:
            problems.append("workspace: signing in did not open it")
            return report()
        time.sleep(1.0)
        check_names(app, "workspace")
        # The side navigation: a tab list whose entries are tabs or (Qt's Controls) buttons.
        tabs = []
        for n in walk(app):
            if showing(n) and n.getRole() == pyatspi.ROLE_PAGE_TAB_LIST:
                tabs += [c.name for c in n if c is not None and showing(c)
                         and c.getRole() in (pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_PUSH_BUTTON)]
        print("sections:", ", ".join(tabs))
        if "Inicio" not in tabs or "Agenda" not in tabs:
            problems.append(f"workspace: sections missing from the tree: {tabs}")
        agenda = find(app, "Agenda", pyatspi.ROLE_PAGE_TAB, timeout=1) or find(app, "Agenda", pyatspi.ROLE_PUSH_BUTTON)
        if agenda is not None:
            press(agenda)
            if find(app, "Agenda", pyatspi.ROLE_HEADING, timeout=5) is None:
                problems.append("workspace: the Agenda tab did not switch the section")
            else:
                check_names(app, "agenda")
                # An appointment's actions: a sheet of named entries that Esc closes.
                row = find(app, role=pyatspi.ROLE_LIST_ITEM, timeout=5)
                if row is not None:
                    press(row)
                    if find(app, "Editar cita", pyatspi.ROLE_MENU_ITEM, timeout=5) is None:
                        problems.append("agenda: the actions sheet is not in the tree")
                    else:
                        check_names(app, "agenda actions")
                        key("Escape")
                        if not gone(app, "Editar cita", pyatspi.ROLE_MENU_ITEM):
                            problems.append("agenda: Esc did not close the actions sheet")

        # The patients, a patient's actions and the patient's page.
        patients = find(app, "Pacientes", pyatspi.ROLE_PAGE_TAB, timeout=1) or find(app, "Pacientes", pyatspi.ROLE_PUSH_BUTTON)
        if patients is None:
            problems.append("workspace: no Pacientes section")
        else:
            press(patients)
            if find(app, "Buscar paciente...", timeout=5) is None:
                problems.append("pacientes: the search field is not in the tree")
            row = find(app, role=pyatspi.ROLE_LIST_ITEM, timeout=10)
            if row is None:
                problems.append("pacientes: no patient rows in the tree")
            else:
                check_names(app, "pacientes")
                press(row)
                view = find(app, "Ver ficha", pyatspi.ROLE_MENU_ITEM, timeout=5)
                if view is None:
                    problems.append("pacientes: the actions sheet is not in the tree")
                else:
                    check_names(app, "patient actions")
                    press(view)
                    if find(app, "Historial", timeout=10) is None:
                        problems.append("patient page: the history is not in the tree")
                    else:
                        check_names(app, "patient page")
                    key("Escape")
                    if not gone(app, "Historial", timeout=5):
                        problems.append("patient page: Esc did not close it")
                        back = find(app, "Volver", pyatspi.ROLE_PUSH_BUTTON, timeout=2)
                        if back is not None:
                            press(back)
        press(find(app, "Cerrar sesión", pyatspi.ROLE_PUSH_BUTTON))
        if find(app, "Iniciar sesión", pyatspi.ROLE_PUSH_BUTTON, timeout=15) is None:
            problems.append("sign-out: the login did not come back")
        return report()
    finally:
        app_proc.terminate()
        server.terminate()
        try:
            app_proc.wait(10)
            server.wait(10)
        except subprocess.TimeoutExpired:
            app_proc.kill()
            server.kill()


def report():
    if problems:
        print("accessibility: FAILED")
        for p in problems:
            print("  " + p)
        return 1
    print("accessibility: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
