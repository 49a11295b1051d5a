"""Reads the recording setup bar over AT-SPI as a screen reader would and checks names and roles."""
import sys
import time

import pyatspi

EXPECTED = {
    "rec.setup.cancel": "push button",
    "rec.setup.target.fullScreen": "radio button",
    "rec.setup.target.window": "radio button",
    "rec.setup.target.area": "radio button",
    "rec.setup.camera": "push button",
    "rec.setup.microphone": "push button",
    "rec.setup.sound": "check box",
    "rec.setup.format.video": "radio button",
    "rec.setup.format.gif": "radio button",
    "rec.setup.options": "push button",
    "rec.setup.start": "push button",
}


def walk(node, found, depth=0):
    if node is None or depth > 20:
        return
    try:
        name = node.name
        role = node.getRoleName()
        states = node.getState()
    except Exception:
        return
    if name.startswith("rec."):
        found[name] = (role, states.contains(pyatspi.STATE_CHECKED), states.contains(pyatspi.STATE_SENSITIVE))
    for i in range(node.childCount):
        try:
            walk(node.getChildAtIndex(i), found, depth + 1)
        except Exception:
            pass


def main():
    found = {}
    deadline = time.time() + 20
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == "pictavo-setup-bar":
                found = {}
                walk(app, found)
        if all(name in found for name in EXPECTED):
            break
        time.sleep(0.5)
    problems = []
    for name, role in EXPECTED.items():
        if name not in found:
            problems.append(f"{name}: not found")
        elif found[name][0] != role:
            problems.append(f"{name}: role {found[name][0]!r}, expected {role!r}")
    if found.get("rec.setup.target.window", (None, False))[1] is not True:
        problems.append("rec.setup.target.window: not read as checked")
    if found.get("rec.setup.start", (None, False, True))[2] is not False:
        problems.append("rec.setup.start: read as enabled before anything is selected")
    for problem in problems:
        print(problem)
    print(f"read {len(found)} controls")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
