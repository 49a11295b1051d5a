#pragma once

#include <QDateTime>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

class QFont;

namespace pictavo {

// One card of the quick panel: a capture just made or brought back, as the panel shows it.
struct QuickCaptureItem {
  QUuid id;
  QString title;
  QSizeF pixelSize;
  QDateTime createdAt;
  bool copied = false;
  // What the clipboard copy saved ("35% smaller"), shown in the meta line of stills.
  std::optional<QString> saving;
  std::optional<QImage> image;
  std::optional<QDateTime> updatedAt;
  bool isLong = false;
  std::optional<std::int64_t> frameCount;
  bool isRecording = false;
  std::optional<double> duration;
  std::optional<std::int64_t> byteCount;
  QString mediaBadge = QStringLiteral("MP4");

  // The facts joined by " · ", then the relative time unless it does not fit `width` in `font`.
  QString metaLine(const QFont& font, double width, const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
};

}  // namespace pictavo
