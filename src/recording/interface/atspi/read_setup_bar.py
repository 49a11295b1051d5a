"""Reads the recording setup bar over AT-SPI as a screen reader would and checks names and roles."""
import sys
import time

import pyatspi

# Each control by the name a screen reader speaks, never its identifier.
EXPECTED = {
    "Cancel": "push button",
    "Record the Full Screen": "radio button",
    "Record a Window": "radio button",
    "Record an Area": "radio button",
    "Camera": "push button",
    "Microphone": "push button",
    "Record System Sound": "check box",
    "Record Video": "radio button",
    "Record GIF": "radio button",
    "Recording Options": "push button",
    "Start Recording": "push button",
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
    if name:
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
        if all(any(n == name or n.startswith(name + ": ") for n in found) for name in EXPECTED):
            break
        time.sleep(0.5)
    problems = []
    for name, role in EXPECTED.items():
        # The camera and microphone pills add the chosen device: "Microphone: Built-in".
        read = next((found[n] for n in found if n == name or n.startswith(name + ": ")), None)
        if read is None:
            problems.append(f"{name}: not found")
        elif read[0] != role:
            problems.append(f"{name}: role {read[0]!r}, expected {role!r}")
    if found.get("Record a Window", (None, False))[1] is not True:
        problems.append("Record a Window: not read as checked")
    if found.get("Start Recording", (None, False, True))[2] is not False:
        problems.append("Start Recording: read as enabled before anything is selected")
    for name in found:
        if name.startswith("rec."):
            problems.append(f"{name}: named by its identifier")
    for problem in problems:
        print(problem)
    print(f"read {len(found)} named elements")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
