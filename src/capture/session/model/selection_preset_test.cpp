#include "capture/session/model/selection_preset.h"

#include "capture/session/model/selection_preset_settings.h"
#include "capture/session/model/session_settings_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pictavo {
namespace {

using Kind = SelectionPreset::Kind;

TEST(CropRatioTest, TitlesAndAspects) {
  struct Row {
    CropRatio ratio;
    const char* title;
    std::optional<double> aspect;
  };
  const Row rows[] = {
      {CropRatio::free, "Freeform", std::nullopt}, {CropRatio::original, "Original", 2.0},
      {CropRatio::square, "1:1", 1.0},             {CropRatio::standard, "4:3", 4.0 / 3},
      {CropRatio::classic, "3:2", 1.5},            {CropRatio::wide, "16:9", 16.0 / 9},
      {CropRatio::portraitStandard, "3:4", 0.75},  {CropRatio::portraitClassic, "2:3", 2.0 / 3},
      {CropRatio::story, "9:16", 9.0 / 16},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(title(row.ratio), QString::fromUtf8(row.title));
    EXPECT_EQ(aspect(row.ratio, QSizeF(200, 100)), row.aspect) << row.title;
  }
  EXPECT_EQ(aspect(CropRatio::original, QSizeF(50, 0)), 50.0);  // a zero height divides by 1
  EXPECT_EQ(allCases<CropRatio>().size(), 9u);
}

TEST(SelectionPresetTest, ReadsStoredText) {
  struct Row {
    const char* text;
    std::optional<SelectionPreset> expected;
  };
  const Row rows[] = {
      {"free", SelectionPreset::free()},
      {"ratio.square", SelectionPreset::ratio(CropRatio::square)},
      {"ratio.story", SelectionPreset::ratio(CropRatio::story)},
      {"ratio.original", std::nullopt},
      {"ratio.portraitClassic", std::nullopt},  // not one of the five offered ratios
      {"ratio.", std::nullopt},
      {"size.1920x1080", SelectionPreset::size(1920, 1080)},
      {"size.+1920x1080", SelectionPreset::size(1920, 1080)},
      {"size.1920xx1080", SelectionPreset::size(1920, 1080)},
      {"size.x10x16384x", SelectionPreset::size(10, 16384)},
      {"size.1920x1080x2", std::nullopt},
      {"size.1920", std::nullopt},
      {"size.9x100", std::nullopt},
      {"size.100x16385", std::nullopt},
      {"size.-100x100", std::nullopt},
      {"size. 100x100", std::nullopt},
      {"size.100x1e3", std::nullopt},
      {"size.99999999999999999999x100", std::nullopt},
      {"size.+x100", std::nullopt},
      {"Free", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(SelectionPreset::fromStoredValue(QString::fromUtf8(row.text)), row.expected) << row.text;
  }
}

TEST(SelectionPresetTest, StoredTextRoundTripsAndComparesByPayload) {
  for (const auto& preset : SelectionPreset::ratios()) {
    EXPECT_EQ(SelectionPreset::fromStoredValue(preset.storedValue()), preset);
  }
  EXPECT_EQ(SelectionPreset::size(1280, 720).storedValue(), QStringLiteral("size.1280x720"));
  EXPECT_EQ(SelectionPreset::ratio(CropRatio::wide).storedValue(), QStringLiteral("ratio.wide"));
  EXPECT_NE(SelectionPreset::size(1280, 720), SelectionPreset::size(720, 1280));
  EXPECT_NE(SelectionPreset::ratio(CropRatio::wide), SelectionPreset::ratio(CropRatio::story));
  EXPECT_EQ(SelectionPreset::free(), SelectionPreset::free());
}

TEST(SelectionPresetTest, TitlesAndNotes) {
  EXPECT_EQ(SelectionPreset::free().title(), QStringLiteral("Freeform"));
  EXPECT_EQ(SelectionPreset::ratio(CropRatio::wide).title(), QStringLiteral("16:9"));
  EXPECT_EQ(SelectionPreset::size(1280, 720).title(), QStringLiteral("1280 × 720"));
  EXPECT_EQ(SelectionPreset::size(1200, 630).note(1), QStringLiteral("Link preview"));
  EXPECT_EQ(SelectionPreset::size(1200, 630).note(2), QStringLiteral("Link preview · 2400 × 1260 px"));
  EXPECT_EQ(SelectionPreset::size(1280, 720).note(2), QStringLiteral("2560 × 1440 px"));
  EXPECT_EQ(SelectionPreset::size(101, 11).note(1.5), QStringLiteral("152 × 17 px"));  // halves away from 0
  EXPECT_EQ(SelectionPreset::size(1280, 720).note(1), std::nullopt);
  EXPECT_EQ(SelectionPreset::ratio(CropRatio::square).note(2), std::nullopt);
  EXPECT_EQ(SelectionPreset::size(1280, 720).fixedSize(), QSizeF(1280, 720));
  EXPECT_EQ(SelectionPreset::free().fixedSize(), std::nullopt);
}

TEST(SelectionPresetTest, DragRects) {
  const QRectF screen(0, 0, 1440, 900);
  struct Row {
    const char* what;
    SelectionPreset preset;
    QPointF anchor, pointer;
    QRectF expected;
  };
  const Row rows[] = {
      {"free spans both points", SelectionPreset::free(), {100, 200}, {50, 260}, {50, 200, 50, 60}},
      {"free is cut by the bounds", SelectionPreset::free(), {100, 200}, {-50, 1000}, {0, 200, 100, 700}},
      // 16:9 towards the lower left: the room below (450) allows 800 wide, the left room 720 stops it.
      {"16:9 down and left stops at the first edge", SelectionPreset::ratio(CropRatio::wide), {720, 450},
       {0, 0}, {0, 45, 720, 405}},
      {"16:9 up and right", SelectionPreset::ratio(CropRatio::wide), {100, 100}, {260, 110},
       {100, 100, 160, 90}},
      {"height drives the width", SelectionPreset::ratio(CropRatio::square), {100, 100}, {110, 300},
       {100, 100, 200, 200}},
      {"size snaps within 12 points", SelectionPreset::size(1280, 720), {0, 0}, {1270, 10},
       {0, 0, 1280, 720}},
      {"size snaps from above", SelectionPreset::size(1280, 720), {0, 0}, {1292, 10}, {0, 0, 1280, 720}},
      {"size beyond the snap", SelectionPreset::size(1280, 720), {0, 0}, {1300, 10}, {0, 0, 1300, 731.25}},
      {"a snapped width is still cut by the bounds", SelectionPreset::size(1280, 720), {200, 0}, {1470, 10},
       {200, 0, 1240, 697.5}},
  };
  for (const auto& row : rows) {
    const QRectF r = row.preset.dragRect(row.anchor, row.pointer, screen);
    EXPECT_NEAR(r.x(), row.expected.x(), 1e-9) << row.what;
    EXPECT_NEAR(r.y(), row.expected.y(), 1e-9) << row.what;
    EXPECT_NEAR(r.width(), row.expected.width(), 1e-9) << row.what;
    EXPECT_NEAR(r.height(), row.expected.height(), 1e-9) << row.what;
  }
}

TEST(SelectionPresetTest, CentredSizesAndReshaping) {
  const QRectF screen(0, 0, 1440, 900);
  EXPECT_EQ(SelectionPreset::size(400, 200).rect({720, 450}, screen), QRectF(520, 350, 400, 200));
  EXPECT_EQ(SelectionPreset::size(400, 200).rect({10, 890}, screen), QRectF(0, 700, 400, 200));
  EXPECT_EQ(SelectionPreset::size(2880, 900).rect({720, 450}, screen), QRectF(0, 225, 1440, 450));
  EXPECT_EQ(SelectionPreset::size(1920, 1080).rect({720, 450}, screen), QRectF(0, 45, 1440, 810));
  EXPECT_EQ(SelectionPreset::ratio(CropRatio::wide).rect({720, 450}, screen), std::nullopt);

  const QRectF wideStrip(100, 100, 400, 100);
  EXPECT_EQ(SelectionPreset::ratio(CropRatio::square).apply(wideStrip, screen), QRectF(200, 50, 200, 200));
  EXPECT_EQ(SelectionPreset::free().apply(wideStrip, screen), wideStrip);
  EXPECT_EQ(SelectionPreset::size(300, 300).apply(wideStrip, screen), QRectF(150, 0, 300, 300));
  // A selection that is too large for the screen is scaled down to fit, keeping the ratio.
  EXPECT_EQ(SelectionPreset::size(3000, 1500).apply(wideStrip, screen), QRectF(0, 0, 1440, 720));
}

using SelectionPresetSettingsTest = SessionSettingsFixture;

TEST_F(SelectionPresetSettingsTest, ChosenPresetReadsFreeUnlessReadable) {
  EXPECT_EQ(selectionPreset(settings_), SelectionPreset::free());
  store("SelectionPreset", UserDefaults::Value{QStringLiteral("ratio.original")});
  EXPECT_EQ(selectionPreset(settings_), SelectionPreset::free());
  store("SelectionPreset", UserDefaults::Value{std::int64_t{3}});
  EXPECT_EQ(selectionPreset(settings_), SelectionPreset::free());
  setSelectionPreset(settings_, SelectionPreset::size(640, 480));
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(stored("SelectionPreset"), UserDefaults::Value{QStringLiteral("size.640x480")});
  EXPECT_EQ(selectionPreset(settings_), SelectionPreset::size(640, 480));
}

TEST_F(SelectionPresetSettingsTest, StoredSizesSkipBuiltInsRatiosAndUnreadableEntries) {
  store("CustomSelectionSizes",
        UserDefaults::Value{QStringList{"size.500x500", "size.1280x720", "ratio.square", "junk", "size.500x500",
                                        "size.1x1", "size.600x400"}});
  EXPECT_EQ(customSelectionSizes(settings_),
            (std::vector{SelectionPreset::size(500, 500), SelectionPreset::size(500, 500),
                         SelectionPreset::size(600, 400)}));
}

TEST_F(SelectionPresetSettingsTest, AddingSizesKeepsSixNewestFirstWithoutNotice) {
  for (int i = 1; i <= 6; ++i) addCustomSelectionSize(settings_, SelectionPreset::size(100 * i, 100));
  addCustomSelectionSize(settings_, SelectionPreset::size(1280, 720));  // built in: unchanged
  addCustomSelectionSize(settings_, SelectionPreset::ratio(CropRatio::wide));
  EXPECT_EQ(customSelectionSizes(settings_).front(), SelectionPreset::size(600, 100));
  addCustomSelectionSize(settings_, SelectionPreset::size(300, 100));  // already there: moves to the front
  EXPECT_EQ(customSelectionSizes(settings_),
            (std::vector{SelectionPreset::size(300, 100), SelectionPreset::size(600, 100),
                         SelectionPreset::size(500, 100), SelectionPreset::size(400, 100),
                         SelectionPreset::size(200, 100), SelectionPreset::size(100, 100)}));
  addCustomSelectionSize(settings_, SelectionPreset::size(700, 100));  // a seventh drops the oldest
  const auto sizes = customSelectionSizes(settings_);
  ASSERT_EQ(sizes.size(), 6u);
  EXPECT_EQ(sizes.front(), SelectionPreset::size(700, 100));
  EXPECT_EQ(sizes.back(), SelectionPreset::size(200, 100));
  EXPECT_EQ(notices_, 0);
}

}  // namespace
}  // namespace pictavo
