#pragma once

#include "capture/session/model/canvas_chrome.h"

#include <Qt>

class QKeyEvent;

namespace pictavo {

// Qt's keyboard modifiers as the canvas's bits: Ctrl is Command, Alt is Option, Meta is Control.
std::uint64_t canvasModifiers(Qt::KeyboardModifiers modifiers);

// A Qt key event as the canvas reads it; characters ignore the modifiers (Ctrl+Z reads "z").
KeyEvent canvasKeyEvent(const QKeyEvent& event);

}  // namespace pictavo
