#pragma once

#include <QStringList>

class QWidget;

namespace pictavo {

// What a screen reader would stumble on in a shown surface: a control it can reach (button, switch, field,
// menu, slider, link, tab) whose spoken name is empty or is a dotted identifier ("recorder.discard") rather
// than words. Empty when every reachable control has a human name.
QStringList accessibilityProblems(const QWidget* surface);

}  // namespace pictavo
