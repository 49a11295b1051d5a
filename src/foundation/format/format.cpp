#include "foundation/format/format.h"

#include "foundation/l10n/l10n.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>
#include <unicode/udisplaycontext.h>

#include <array>
#include <cmath>
#include <memory>

namespace pictavo::Format {
namespace {

icu::Locale localeOf(const QString& language) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(language.toStdString(), status);
  return U_SUCCESS(status) ? locale : icu::Locale::getEnglish();
}

icu::Locale appLocale() { return localeOf(L10n::appLanguage()); }

QString fromIcu(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

UDate icuDate(const QDateTime& date) { return static_cast<UDate>(date.toMSecsSinceEpoch()); }

enum class DateStyle { time, dateTime, day };

// ICU keeps the zone it found at its first use; clock times follow the zone local times are read in, which Qt
// looks up again when it changes.
icu::TimeZone* icuZone(const QByteArray& id) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.toStdString())));
  if (*zone == icu::TimeZone::getUnknown()) zone.reset(icu::TimeZone::detectHostTimeZone());
  return zone.release();
}

// Making a formatter loads its locale's patterns, which costs more than formatting; list cells and grid tiles
// format many dates a frame. Kept per thread (formatting sets the capitalisation context), per language and per
// time zone.
icu::DateFormat* dateFormatter(DateStyle style) {
  struct Made {
    QString language;
    QByteArray zone;
    std::unique_ptr<icu::DateFormat> formatter;
  };
  thread_local std::array<Made, 3> made;
  Made& slot = made[std::size_t(style)];
  const QString language = L10n::appLanguage();
  const QByteArray zone = QTimeZone::systemTimeZoneId();
  if (!slot.formatter || slot.language != language || slot.zone != zone) {
    const icu::Locale locale = appLocale();
    switch (style) {
      case DateStyle::time:
        slot.formatter.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
        break;
      case DateStyle::dateTime:
        slot.formatter.reset(
            icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMediumRelative, icu::DateFormat::kShort, locale));
        break;
      case DateStyle::day:
        slot.formatter.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMediumRelative, locale));
        break;
    }
    if (slot.formatter) slot.formatter->adoptTimeZone(icuZone(zone));
    slot.language = language;
    slot.zone = zone;
  }
  return slot.formatter.get();
}

QString formatDate(icu::DateFormat* formatter, const QDateTime& date, bool midSentence) {
  if (!formatter) return date.toString(Qt::ISODate);
  UErrorCode status = U_ZERO_ERROR;
  formatter->setContext(midSentence ? UDISPCTX_CAPITALIZATION_FOR_MIDDLE_OF_SENTENCE
                                    : UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE,
                        status);
  icu::UnicodeString text;
  formatter->format(icuDate(date), text);
  return fromIcu(text);
}

QString withoutTrailingZeros(QString number, QChar decimalPoint) {
  if (!number.contains(decimalPoint)) return number;
  while (number.endsWith(u'0')) number.chop(1);
  if (number.endsWith(decimalPoint)) number.chop(1);
  return number;
}

}  // namespace

QString pixelSize(std::int64_t width, std::int64_t height) {
  return QString::number(width) + QStringLiteral(" \u00D7 ") + QString::number(height);
}

QString pixelSize(QSizeF size) {
  const double w = std::round(size.width());
  const double h = std::round(size.height());
  constexpr double limit = 9.2e18;
  if (!std::isfinite(w) || !std::isfinite(h) || std::fabs(w) > limit || std::fabs(h) > limit) {
    return QStringLiteral("\u2014");
  }
  return pixelSize(static_cast<std::int64_t>(w), static_cast<std::int64_t>(h));
}

QString captureCount(std::int64_t count) {
  return count == 1 ? L10n::localized(QStringLiteral("1 capture"))
                    : L10n::localized(QStringLiteral("%d captures"), {static_cast<long long>(count)});
}

QString bytes(std::int64_t count) {
  const QLocale locale;
  const double magnitude = std::fabs(static_cast<double>(count));
  const QString sign = count < 0 ? locale.negativeSign() : QString();
  if (magnitude < 1000) {
    const QString number = sign + locale.toString(static_cast<qlonglong>(magnitude));
    return magnitude == 1 ? L10n::localized(QStringLiteral("%@ byte"), {number})
                          : L10n::localized(QStringLiteral("%@ bytes"), {number});
  }
  struct Unit {
    const char* name;
    int decimals;
  };
  static constexpr std::array<Unit, 6> units{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
  std::size_t unit = 0;
  double value = magnitude / 1000;
  while (true) {
    const double scale = std::pow(10.0, units[unit].decimals);
    const double rounded = std::round(value * scale) / scale;
    if (rounded < 1000 || unit + 1 == units.size()) {
      value = rounded;
      break;
    }
    value /= 1000;
    ++unit;
  }
  const QString number =
      withoutTrailingZeros(locale.toString(value, 'f', units[unit].decimals), locale.decimalPoint().front());
  return sign + number + u' ' + L10n::localized(QString::fromLatin1(units[unit].name));
}

QString relativeTime(const QDateTime& date, const QDateTime& reference, bool midSentence) {
  const double interval = static_cast<double>(reference.toMSecsSinceEpoch() - date.toMSecsSinceEpoch()) / 1000.0;
  if (interval < 45) {
    return L10n::localized(midSentence ? QStringLiteral("just now") : QStringLiteral("Just now"));
  }
  struct Step {
    double seconds;
    URelativeDateTimeUnit unit;
  };
  // The largest unit that fits, as calendar-free approximations.
  static constexpr std::array<Step, 7> steps{{
      {365.0 * 86400, UDAT_REL_UNIT_YEAR},
      {30.0 * 86400, UDAT_REL_UNIT_MONTH},
      {7.0 * 86400, UDAT_REL_UNIT_WEEK},
      {86400, UDAT_REL_UNIT_DAY},
      {3600, UDAT_REL_UNIT_HOUR},
      {60, UDAT_REL_UNIT_MINUTE},
      {1, UDAT_REL_UNIT_SECOND},
  }};
  Step chosen = steps.back();
  for (const Step& step : steps) {
    if (interval >= step.seconds) {
      chosen = step;
      break;
    }
  }
  const double amount = std::floor(interval / chosen.seconds);
  UErrorCode status = U_ZERO_ERROR;
  // In the words around it: "2 min ago" beside English texts, even on a system in a language not translated.
  icu::RelativeDateTimeFormatter formatter(localeOf(L10n::interfaceLanguage()), nullptr, UDAT_STYLE_SHORT,
                                           midSentence ? UDISPCTX_CAPITALIZATION_FOR_MIDDLE_OF_SENTENCE
                                                       : UDISPCTX_CAPITALIZATION_FOR_STANDALONE,
                                           status);
  if (U_FAILURE(status)) return QString::number(amount);
  icu::UnicodeString text;
  formatter.formatNumeric(-amount, chosen.unit, text, status);
  if (U_FAILURE(status)) return QString::number(amount);
  return fromIcu(text);
}

QString time(const QDateTime& date) { return formatDate(dateFormatter(DateStyle::time), date, false); }

QString dateTime(const QDateTime& date) { return formatDate(dateFormatter(DateStyle::dateTime), date, false); }

QString day(const QDateTime& date, bool midSentence) {
  return formatDate(dateFormatter(DateStyle::day), date, midSentence);
}

QString duration(double seconds) {
  if (!std::isfinite(seconds)) return QStringLiteral("--:--");
  const double truncated = std::trunc(seconds);
  const std::int64_t total = truncated <= 0 ? 0 : truncated >= 9.2e18 ? INT64_MAX : static_cast<std::int64_t>(truncated);
  const auto two = [](std::int64_t value) { return QString::number(value).rightJustified(2, u'0'); };
  if (total >= 3600) return QString::number(total / 3600) + u':' + two((total % 3600) / 60) + u':' + two(total % 60);
  return two(total / 60) + u':' + two(total % 60);
}

QString actionLabel(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

std::optional<QDateTime> internetDate(const QString& text) {
  static const QRegularExpression form(
      QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"));
  if (!form.match(text).hasMatch()) return std::nullopt;
  const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!date.isValid()) return std::nullopt;
  return date.toUTC();
}

}  // namespace pictavo::Format
