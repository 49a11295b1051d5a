#include "capture/engine/recording/events/recording_cursor_theme.h"

#include <QByteArray>

#include <cstdlib>
#include <cstring>

// Last: Xlib's macros must not reach anything else (this file is kept out of the unity build).
#include <X11/Xcursor/Xcursor.h>

namespace pictavo::RecordingCursorTheme {

std::optional<RecordingCursorShape::Cursor> load(const QString& name) {
  const QString theme = qEnvironmentVariable("XCURSOR_THEME");
  bool ok = false;
  int size = qEnvironmentVariableIntValue("XCURSOR_SIZE", &ok);
  if (!ok || size <= 0 || size > 256) size = 24;
  return load(name, theme, size);
}

std::optional<RecordingCursorShape::Cursor> load(const QString& name, const QString& theme, int size) {
  // Names come from our own table, but a theme lookup must never walk paths.
  if (name.isEmpty() || name.contains(QLatin1Char('/'))) return std::nullopt;
  const QByteArray file = name.toLatin1();
  const QByteArray themeName = theme.toLocal8Bit();
  XcursorImage* loaded =
      XcursorLibraryLoadImage(file.constData(), themeName.isEmpty() ? nullptr : themeName.constData(), size);
  if (!loaded) return std::nullopt;
  std::optional<RecordingCursorShape::Cursor> cursor;
  if (loaded->width > 0 && loaded->height > 0 && loaded->width <= 1024 && loaded->height <= 1024) {
    QImage image(int(loaded->width), int(loaded->height), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
      std::memcpy(image.scanLine(y), loaded->pixels + std::size_t(y) * loaded->width, loaded->width * 4);
    }
    cursor = RecordingCursorShape::Cursor{.image = std::move(image),
                                          .scale = 1.0,
                                          .hotspot = QPointF(loaded->xhot, loaded->yhot),
                                          .name = name};
  }
  XcursorImageDestroy(loaded);
  return cursor;
}

}  // namespace pictavo::RecordingCursorTheme
