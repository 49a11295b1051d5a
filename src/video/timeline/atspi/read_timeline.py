"""Reads the timeline's elements over AT-SPI, checks names, roles, values and actions, and works three actions."""
import sys
import time

import pyatspi

EXPECTED = [
    ("Trim Start", "slider"),
    ("Trim End", "slider"),
    ("Zoom 2×", "push button"),
    ("Speed-Up 2×", "slider"),
    ("Caption: Hello there", "push button"),
    ("Cut", "push button"),
]


def find_timeline(node, depth=0):
    if node is None or depth > 20:
        return None
    try:
        if node.name == "Timeline":
            return node
        for i in range(node.childCount):
            found = find_timeline(node.getChildAtIndex(i), depth + 1)
            if found is not None:
                return found
    except Exception:
        pass
    return None


def wait_for(path, text, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        with open(path, encoding="utf-8") as f:
            if text in f.read():
                return True
        time.sleep(0.1)
    return False


def do_action(node, name):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for i, found in enumerate(names):
        if found.lower() == name.lower():
            return action.doAction(i)
    print(f"{node.name}: no action {name!r} among {names}")
    return False


def main():
    reports = sys.argv[1]
    timeline = None
    deadline = time.time() + 20
    while timeline is None and time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "pictavo-timeline":
                timeline = find_timeline(app)
        if timeline is None:
            time.sleep(0.5)
    if timeline is None:
        print("no Timeline group")
        return 1
    children = [timeline.getChildAtIndex(i) for i in range(timeline.childCount)]
    read = [(c.name, c.getRoleName()) for c in children]
    problems = []
    if read != EXPECTED:
        problems.append(f"elements {read}, expected {EXPECTED}")
    names = [n for n, _ in read]
    by_name = dict(zip(names, children))
    if "Trim End" in by_name:
        value = by_name["Trim End"].queryValue().currentValue
        if abs(value - 60) > 1e-6:
            problems.append(f"Trim End: value {value}")
        do_action(by_name["Trim End"], "decrease")
        if not wait_for(reports, "trim 0 59.9667 final"):
            problems.append("Trim End: decrease reported no trim")
    if "Speed-Up 2×" in by_name:
        do_action(by_name["Speed-Up 2×"], "increase")
        if not wait_for(reports, "rate 4"):
            problems.append("Speed-Up: increase reported no rate")
    if "Caption: Hello there" in by_name:
        do_action(by_name["Caption: Hello there"], "Change Text…")
        if not wait_for(reports, "editCaption 0"):
            problems.append("Caption: Change Text… reported nothing")
    for problem in problems:
        print(problem)
    print(f"read {len(children)} elements: {read}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
