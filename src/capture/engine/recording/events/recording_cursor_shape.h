#pragma once

#include "capture/engine/recording/events/recording_events.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pictavo {

// One captured cursor image. The fingerprint only tells images apart while recording; files name shapes by
// their position in the log instead.
struct RecordingCursorShape {
  // A cursor as the display server shows it: one image in device pixels, its hot spot and, where the cursor
  // was loaded from a theme, the name it was loaded under.
  struct Cursor {
    QImage image;        // premultiplied ARGB, device pixels
    double scale = 1.0;  // device pixels per point
    QPointF hotspot;     // points from the image's top-left corner
    QString name;        // empty when the cursor has none

    QSizeF size() const;  // points
  };

  // One standard cursor, as the matcher compares it.
  struct Standard {
    RecordingEvents::CursorKind kind = RecordingEvents::CursorKind::arrow;
    double aspect = 1.0;  // width / height
    QPointF hotspot;      // hot spot / image size, both 0...1 inside the image
    QByteArray thumbnail; // the image drawn into 16 x 16 pixels, RGBA premultiplied
  };

  std::optional<RecordingEvents::CursorKind> kind;
  QSizeF size;       // points
  QPointF hotspot;   // points from the image's top-left corner
  QByteArray png;    // rendered at 2 to 4 pixels per point
  std::int64_t fingerprint = 0;

  bool operator==(const RecordingCursorShape&) const = default;

  // Captures a cursor; none when it cannot be fingerprinted, drawn or encoded.
  static std::optional<RecordingCursorShape> capture(const Cursor& cursor);
  static std::optional<std::int64_t> fingerprintOf(const Cursor& cursor);
  // The standard kind the cursor is: by the name it was loaded under, else by comparing its image with the
  // theme's standard images.
  static std::optional<RecordingEvents::CursorKind> kindOf(const Cursor& cursor);
  static std::optional<RecordingEvents::CursorKind> kindOf(const Cursor& cursor, std::span<const Standard> table);
  // The kind a cursor name stands for (the theme names and their common aliases).
  static std::optional<RecordingEvents::CursorKind> kindNamed(const QString& cursorName);
  // The theme's image of a standard kind, when the theme has one.
  static std::optional<Cursor> systemCursor(RecordingEvents::CursorKind kind);
  // The theme names tried for a kind, best first; empty for a kind the themes do not have.
  static std::span<const char* const> cursorNames(RecordingEvents::CursorKind kind);

  // The standard table of the current cursor theme, built once on first use, in kind order.
  static const std::vector<Standard>& standards();
  // A table entry from a cursor's image; none when the image has no area.
  static std::optional<Standard> standard(RecordingEvents::CursorKind kind, const Cursor& cursor);

  // `image` scaled to fill width x height pixels: sRGB, RGBA premultiplied, 4 x width bytes a row. None when a
  // side is outside 1...1024.
  static std::optional<QImage> bitmap(const QImage& image, int width, int height);
  static std::optional<QByteArray> thumbnail(const Cursor& cursor);
};

}  // namespace pictavo
