#include "capture/session/model/capture_options.h"

#include <QRegularExpression>

#include <cmath>

namespace pictavo {

namespace CaptureOptionKeys {

const SettingKey<double> selfTimerDelay{
    QStringLiteral("SelfTimerDelay"), 5,
    [](const UserDefaults::Value& value) -> std::optional<double> {
      const auto seconds = SettingReadRules::number(value);
      if (!seconds) return std::nullopt;
      for (double choice : CaptureOptions::selfTimerChoices) {
        if (*seconds == choice) return *seconds;
      }
      return std::nullopt;
    },
    [](const double& seconds) -> std::optional<UserDefaults::Value> { return UserDefaults::Value{seconds}; }};

const SettingKey<std::optional<QRectF>> lastCaptureArea{
    QStringLiteral("LastCaptureArea"), std::nullopt,
    [](const UserDefaults::Value& value) -> std::optional<std::optional<QRectF>> {
      const auto text = SettingReadRules::text(value);
      if (!text) return std::nullopt;
      const QRectF rect = CaptureOptions::rectFromText(*text);
      const bool finite = std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
                          std::isfinite(rect.height());
      if (!finite || rect.width() < 1 || rect.height() < 1) return std::nullopt;
      return std::optional<QRectF>(rect);
    },
    [](const std::optional<QRectF>& area) -> std::optional<UserDefaults::Value> {
      if (!area) return std::nullopt;
      return UserDefaults::Value{CaptureOptions::rectText(*area)};
    },
    false};

}  // namespace CaptureOptionKeys

void CaptureOptions::setLastCaptureArea(const std::optional<QRectF>& area) {
  settings_.setValue(CaptureOptionKeys::lastCaptureArea, area);
}

QString CaptureOptions::rectText(const QRectF& rect) {
  const auto number = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
  return QStringLiteral("{{%1, %2}, {%3, %4}}")
      .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

QRectF CaptureOptions::rectFromText(const QString& text) {
  static const QRegularExpression numberPattern(
      QStringLiteral(R"([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?|[-+]?(?:inf|nan)\b)"),
      QRegularExpression::CaseInsensitiveOption);
  double values[4] = {0, 0, 0, 0};
  int found = 0;
  for (auto it = numberPattern.globalMatch(text); it.hasNext() && found < 4;) {
    bool ok = false;
    const double value = it.next().captured().toDouble(&ok);
    if (!ok) break;
    values[found++] = value;
  }
  if (found < 4) return QRectF();
  return QRectF(values[0], values[1], values[2], values[3]);
}

}  // namespace pictavo
