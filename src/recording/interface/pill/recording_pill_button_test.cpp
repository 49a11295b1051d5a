#include "recording/interface/pill/recording_pill_button.h"

#include "capture/overlay/style/recording_bar_style.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Style = RecordingPillButton::Style;
namespace S = RecordingBarStyle;

double titleWidth(const QString& text) { return RecordingPillButton::measuredWidth(text, RecordingPillButton::titleFont()); }

TEST(RecordingPillButton, ASymbolOnlyControlIsASquareWithoutAWellUntilEmphasized) {
  RecordingPillButton button(Style::control, QStringLiteral("trash"), QString(), QStringLiteral("Discard Recording"),
                             QStringLiteral("rec.pill.discard"));
  EXPECT_EQ(button.sizeHint(), QSize(36, 36));
  EXPECT_EQ(button.fillColor().alpha(), 0);
  button.setEmphasized(true);
  EXPECT_EQ(button.fillColor(), S::accentFill());
  EXPECT_EQ(button.contentColor(), S::accentText());
}

TEST(RecordingPillButton, PauseKeepsItsWidthWhenItsTitleBecomesResume) {
  RecordingPillButton button(Style::control, QStringLiteral("pause.fill"), QStringLiteral("Pause"),
                             QStringLiteral("Pause Recording"), QStringLiteral("rec.pill.pause"));
  const double slot = std::max(titleWidth(QStringLiteral("Pause")), titleWidth(QStringLiteral("Resume")));
  button.setTextSlot(slot);
  const int pauseWidth = button.preferredWidth();
  button.setText(QStringLiteral("Resume"));
  EXPECT_EQ(button.preferredWidth(), pauseWidth);
  EXPECT_EQ(pauseWidth, int(slot + 48));
  EXPECT_EQ(button.fillColor(), S::wellFill());
}

TEST(RecordingPillButton, StopMakesRoomForItsKeyBadge) {
  const double title = titleWidth(QStringLiteral("Stop"));
  const double keyWidth = RecordingPillButton::measuredWidth(QStringLiteral("Ctrl+Shift+5"), RecordingPillButton::keyFont());
  struct Row {
    std::optional<QString> key;
    double width;
  } rows[] = {
      {std::nullopt, title + 31 + 14},
      // A one-letter key still gets the smallest badge, 20 points.
      {QStringLiteral("R"), title + 31 + 20 + 16},
      {QStringLiteral("Ctrl+Shift+5"), title + 31 + std::max(keyWidth + 10, 20.0) + 16},
  };
  for (const Row& row : rows) {
    RecordingPillButton stop(Style::stop, QStringLiteral("stop.fill"), QStringLiteral("Stop"),
                             QStringLiteral("Stop Recording"), QStringLiteral("rec.pill.stop"));
    stop.setTrailingKey(row.key);
    EXPECT_EQ(stop.preferredWidth(), int(row.width)) << row.key.value_or(QStringLiteral("none")).toStdString();
  }
}

TEST(RecordingPillButton, ADisabledControlDimsItsSymbolAndIsNeverLit) {
  RecordingPillButton button(Style::control, QStringLiteral("flag"), QString(), QStringLiteral("Add Marker"),
                             QStringLiteral("rec.pill.marker"));
  EXPECT_EQ(button.contentColor(), S::text());
  button.setEnabled(false);
  EXPECT_EQ(button.contentColor(), S::tertiaryText());
  EXPECT_FALSE(button.isLit());
  EXPECT_EQ(button.hoverOpacity(), 0);
}

}  // namespace
}  // namespace pictavo
