#pragma once

#include "foundation/settings/setting_key.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QRectF>
#include <QString>

#include <optional>

namespace pictavo {

class AppSettings;

// What the speaker-notes panel keeps between recordings: the text, how fast and how large it scrolls,
// whether the panel is shown, and where it was (model points).
struct RecordingNotes {
  static constexpr int minimumSpeed = 1;
  static constexpr int maximumSpeed = 10;
  static constexpr double minimumFontSize = 14;
  static constexpr double maximumFontSize = 48;
  static constexpr double minimumWidth = 340;
  static constexpr double minimumHeight = 160;

  QString text;
  int speed = 4;
  double fontSize = 22;
  bool isShown = false;
  std::optional<QRectF> frame;

  // Speed and font size clamped; a frame that is not finite or too small dropped.
  RecordingNotes normalized() const;
  // Lenient: anything that is not a JSON object reads as the defaults, a bad field as its default.
  static RecordingNotes fromJsonData(QByteArrayView data);
  QByteArray toJsonData() const;

  bool operator==(const RecordingNotes&) const = default;

  // Stored under "RecordingNotes", repaired on every read and write, without a settings announcement.
  static const SettingKey<RecordingNotes>& settingKey();
  static RecordingNotes stored(const AppSettings& settings);
  static void store(AppSettings& settings, const RecordingNotes& notes);
};

}  // namespace pictavo
