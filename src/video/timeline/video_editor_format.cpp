#include "video/timeline/video_editor_format.h"

#include <cmath>
#include <cstdint>

namespace pictavo::VideoEditorFormat {
namespace {

std::int64_t roundedAway(double value) { return std::int64_t(std::llround(value)); }

QString twoDigits(std::int64_t value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

QString clock(std::int64_t s, bool padsMinutes) {
  if (s >= 3600) return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(twoDigits(s % 3600 / 60), twoDigits(s % 60));
  return QStringLiteral("%1:%2").arg(padsMinutes ? twoDigits(s / 60) : QString::number(s / 60), twoDigits(s % 60));
}

}  // namespace

QString time(double seconds, int digits) {
  const std::int64_t units = digits == 1 ? 10 : 100;
  const double t = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
  const std::int64_t n = roundedAway(t * double(units));
  const std::int64_t s = n / units, f = n % units;
  const QString fraction = digits == 1 ? QStringLiteral(".%1").arg(f) : QStringLiteral(".%1").arg(twoDigits(f));
  return clock(s, true) + fraction;
}

QString rate(double factor) {
  const double r = double(roundedAway(factor * 100)) / 100;
  if (r == std::floor(r)) return QStringLiteral("%1×").arg(std::int64_t(r));
  const double tenths = r * 10;
  if (std::abs(tenths - std::round(tenths)) < 1e-9) return QStringLiteral("%1×").arg(r, 0, 'f', 1);
  return QStringLiteral("%1×").arg(r, 0, 'f', 2);
}

QString rulerTime(double seconds, double step) {
  if (step < 1) {
    const std::int64_t n = roundedAway(std::max(seconds, 0.0) * 10);
    return QStringLiteral("%1:%2.%3").arg(n / 600).arg(twoDigits(n / 10 - 60 * (n / 600))).arg(n % 10);
  }
  return clock(std::max<std::int64_t>(roundedAway(seconds), 0), false);
}

}  // namespace pictavo::VideoEditorFormat
