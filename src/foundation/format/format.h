#pragma once

#include <QDateTime>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>

namespace pictavo {

// The short texts the interface shows for sizes, byte counts, times and durations, one style everywhere.
// Dates follow the application language; pure functions, callable from any thread.
namespace Format {

// "1920 × 1080" (U+00D7 between spaces, no grouping).
QString pixelSize(std::int64_t width, std::int64_t height);
// The same for the dimensions rounded half away from zero; "—" for a size that is not finite.
QString pixelSize(QSizeF size);
// File-size text with decimal units ("0 bytes", "532 bytes", "2 KB", "1.5 MB", "1.23 GB").
QString bytes(std::int64_t count);
// "Just now" (or "just now" mid-sentence) under 45 seconds and for dates after the reference; otherwise the
// short relative text ("5 min. ago") in the application language.
QString relativeTime(const QDateTime& date, const QDateTime& reference, bool midSentence = false);
// Short clock time ("2:07 PM").
QString time(const QDateTime& date);
// Relative medium date plus short time ("Today at 2:07 PM", "Mar 5, 2024 at 2:07 PM").
QString dateTime(const QDateTime& date);
// Relative medium date without time; `midSentence` keeps the lower case a language uses inside a sentence.
QString day(const QDateTime& date, bool midSentence = false);
// "00:59", "59:59", "1:00:00", "100:00:00": seconds truncated, negatives as 0; "--:--" when not finite.
QString duration(double seconds);
// "1 capture", "2 captures".
QString captureCount(std::int64_t count);
// An internet date and time with its zone ("2025-01-02T03:04:05.678Z", "…+02:00"), in UTC; none for anything
// else, a date without a time among them.
std::optional<QDateTime> internetDate(const QString& text);
// A text as the label of a QAction (a menu item): "&" doubled, since a single one marks the next letter as a
// keyboard mnemonic and is not shown.
QString actionLabel(QString text);

}  // namespace Format
}  // namespace pictavo
