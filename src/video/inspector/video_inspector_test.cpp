#include "foundation/image/picture_scaler.h"
#include "foundation/theme/click_color_choices.h"
#include "foundation/widgets/label/label.h"
#include "video/inspector/video_backdrop_swatch.h"
#include "video/inspector/video_inspector.h"
#include "video/inspector/video_slider_row.h"

#include <QAccessible>
#include <QSlider>
#include "video/inspector/inspector_test_support.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace pictavo {
namespace {

TEST(VideoInspector, PercentTextRoundsHalvesAwayFromZero) {
  const std::pair<double, const char*> cases[] = {
      {0.6, "60%"}, {0.005, "1%"}, {0, "0%"}, {0.125, "13%"}, {-0.004, "0%"}, {1, "100%"}, {1.9, "190%"}};
  for (const auto& [fraction, text] : cases) EXPECT_EQ(VideoInspector::percentText(fraction), text) << fraction;
}

struct SliderReports {
  std::vector<std::pair<double, bool>> calls;
  void attach(VideoSliderRow& row) {
    row.onChange = [this](double value, bool live) { calls.emplace_back(value, live); };
  }
};

TEST(VideoSliderRow, ADragReportsLiveThenOneFinalAndAClickOrKeyReportsOnceFinal) {
  VideoSliderRow row(QStringLiteral("Padding"), QStringLiteral("video.look.padding"), VideoSliderRow::percent(), 0, 0.2);
  SliderReports reports;
  reports.attach(row);
  QSlider* slider = row.slider();
  slider->setSliderDown(true);
  for (int step : {100, 400, 1000}) slider->setValue(step);
  slider->setSliderDown(false);
  ASSERT_EQ(reports.calls.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(reports.calls[std::size_t(i)].second);
  EXPECT_DOUBLE_EQ(reports.calls.back().first, 0.2);
  EXPECT_FALSE(reports.calls.back().second);
  EXPECT_EQ(row.valueLabel()->text(), "20%");

  reports.calls.clear();
  slider->triggerAction(QAbstractSlider::SliderPageStepSub);
  inspectortest::key(slider, Qt::Key_Left);
  ASSERT_EQ(reports.calls.size(), 2u);
  EXPECT_FALSE(reports.calls[0].second);
  EXPECT_FALSE(reports.calls[1].second);
}

TEST(VideoSliderRow, SetValueShowsTheGivenValueKeepsTheKnobInRangeAndReportsNothing) {
  VideoSliderRow row(QStringLiteral("Size"), QStringLiteral("video.pointer.size"), VideoSliderRow::percent(), 0, 1);
  SliderReports reports;
  reports.attach(row);
  row.setValue(1.5);
  EXPECT_EQ(row.valueLabel()->text(), "150%");
  EXPECT_EQ(row.slider()->accessibleDescription(), "150%");
  EXPECT_EQ(row.slider()->value(), row.slider()->maximum());
  EXPECT_TRUE(reports.calls.empty());

  row.setEnabled(false);
  EXPECT_FALSE(row.slider()->isEnabled());
  EXPECT_DOUBLE_EQ(VideoInspector::opacity(&row), 0.45);
  row.setEnabled(true);
  EXPECT_DOUBLE_EQ(VideoInspector::opacity(&row), 1.0);
}

// What the Qt accessibility bridge hands a screen reader: the read-out as the description, its number as the value,
// the ends in the same unit; a value between two knob steps reads as shown, not as the step.
TEST(VideoSliderRow, AScreenReaderHearsTheReadOutAndItsNumber) {
  struct Case {
    const char* what;
    VideoSliderRow::ReadOut readOut;
    double lower, upper, value;
    const char* description;
    double number, minimum, maximum;
  } cases[] = {
      {"a share as a percentage", VideoSliderRow::percent(), 0, 1, 0.5, "50%", 50, 0, 100},
      {"a text size against its default", VideoSliderRow::percent(0.042), 0.02, 0.08, 0.042, "100%", 100, 48, 190},
      {"a factor between knob steps", VideoSliderRow::factor(), 0.5, 3, 0.9995, "1×", 1, 0.5, 3},
      {"a factor in tenths", VideoSliderRow::factor(), 1.25, 4, 1.5, "1.5×", 1.5, 1.25, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VideoSliderRow row(QStringLiteral("Size"), QStringLiteral("video.test"), c.readOut, c.lower, c.upper);
    row.setValue(c.value);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(row.slider());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Description), QString::fromUtf8(c.description));
    ASSERT_NE(read->valueInterface(), nullptr);
    EXPECT_DOUBLE_EQ(read->valueInterface()->currentValue().toDouble(), c.number);
    EXPECT_DOUBLE_EQ(read->valueInterface()->minimumValue().toDouble(), c.minimum);
    EXPECT_DOUBLE_EQ(read->valueInterface()->maximumValue().toDouble(), c.maximum);
  }
}

TEST(VideoPadPicture, LimitsTheLongerSideTo720Pixels) {
  struct Case {
    QSize in, out;
  };
  const Case cases[] = {{{1920, 1080}, {720, 405}}, {{700, 2000}, {252, 720}}, {{720, 720}, {720, 720}},
                        {{3000, 2}, {720, 1}}};
  for (const Case& c : cases) {
    QImage picture(c.in, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QImage scaled = VideoPadPicture::scaled(picture);
    EXPECT_EQ(scaled.size(), c.out) << c.in.width() << "x" << c.in.height();
    EXPECT_EQ(scaled.pixelColor(scaled.width() / 2, scaled.height() / 2).rgb(), QColor(Qt::darkCyan).rgb());
  }
  EXPECT_FALSE(PictureScaler::thumbnail(QImage(), 10));
}

TEST(VideoBackdropSwatch, NamesItsBackdropAndDrawsTheNoBackgroundDiagonal) {
  VideoBackdropSwatch none(std::nullopt);
  EXPECT_EQ(none.toolTip(), "No Background");
  const QImage plain = none.grab().toImage();
  EXPECT_EQ(plain.pixelColor(15, 15).red(), 0xFF) << "the light red diagonal crosses the middle";
  EXPECT_EQ(plain.pixelColor(20, 8).rgb(), QColor(0x0F, 0x11, 0x14).rgb());

  VideoBackdropSwatch aurora(VideoBackdropChoice::forBackground(QStringLiteral("aurora")));
  EXPECT_EQ(aurora.toolTip(), "Aurora");
  aurora.setChosen(true);
  EXPECT_EQ(aurora.accessibleDescription(), "Selected");

  EXPECT_EQ(VideoBackdropChoice::forBackground(QStringLiteral("#12ab34"))->id, "#12AB34");
  EXPECT_FALSE(VideoBackdropChoice::forBackground(QStringLiteral("plaid")));
  EXPECT_FALSE(VideoBackdropChoice::forBackground(std::nullopt));
}

TEST(VideoPresetButton, AccessibilityValueNamesTheSizeAndTheChoice) {
  VideoPresetButton button(QStringLiteral("Small"));
  EXPECT_EQ(button.sizeHint().height(), 44);
  EXPECT_EQ(button.accessibleDescription(), "");
  button.setChosen(true);
  EXPECT_EQ(button.accessibleDescription(), "Selected");
  button.setByteSize(QStringLiteral("12 MB"));
  EXPECT_EQ(button.accessibleDescription(), "About 12 MB, Selected");
}

TEST(ClickColorChoices, AreYellowRedAndBlueInThatOrder) {
  const auto choices = clickColorChoices();
  ASSERT_EQ(choices.size(), 3u);
  EXPECT_EQ(choices[0].color, "#FFCB30");
  EXPECT_EQ(choices[1].color, "#F2382C");
  EXPECT_EQ(choices[2].color, "#3A8DFF");
  EXPECT_EQ(choices[1].name, "Red");
}

}  // namespace
}  // namespace pictavo
