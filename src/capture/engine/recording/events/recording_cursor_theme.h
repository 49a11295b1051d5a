#pragma once

#include "capture/engine/recording/events/recording_cursor_shape.h"

#include <QString>

#include <optional>

namespace pictavo {

// Cursor images of the installed cursor theme, read from its files (no display needed): the theme named by
// XCURSOR_THEME, else the system's default theme, at XCURSOR_SIZE pixels (24 when unset).
namespace RecordingCursorTheme {

std::optional<RecordingCursorShape::Cursor> load(const QString& name);
std::optional<RecordingCursorShape::Cursor> load(const QString& name, const QString& theme, int size);

}  // namespace RecordingCursorTheme
}  // namespace pictavo
