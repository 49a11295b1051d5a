// The annotate pane over a real canvas: what each subject shows, the style controls and the colour rows.
#include "editor/window/panes/annotate_pane.h"

#include "editor/canvas/canvas_test_support.h"
#include "editor/window/panes/annotate_color_rows.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/color_code.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "foundation/widgets/layout/view_tree.h"
#include "platform/testing/event_loop.h"

#include <QFile>

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Part = EditorAnnotatePane::Part;

struct PaneFixture {
  std::unique_ptr<ProjectCanvasView> canvas = testsupport::canvasOver();
  std::unique_ptr<EditorAnnotatePane> pane = std::make_unique<EditorAnnotatePane>(*canvas);
  // Deleting the canvas first would leave the pane dangling.
  ~PaneFixture() { pane.reset(); }
};

std::vector<Part> shownParts(const EditorAnnotatePane& pane) {
  std::vector<Part> shown;
  for (const Part part : pane.partsInOrder()) {
    if (pane.isPartShown(part)) shown.push_back(part);
  }
  return shown;
}

AnnotationItem mosaicBox() {
  AnnotationItem::Options options;
  options.mosaicShape = MosaicShape::rectangle;
  return AnnotationItem(AnnotationTool::mosaic, RgbaColor::fromRgb(0), StrokeSize::medium, {10, 10}, {80, 60}, options);
}

TEST(AnnotatePaneRefresh, EachSubjectShowsItsTitleStatusRowsAndPartsInOrder) {
  struct Case {
    const char* name;
    std::function<void(ProjectCanvasView&)> set;
    QString title;
    QString status;
    bool colorBlock;
    bool sizeRow;
    QString sizeLabel;
    std::vector<Part> parts;
  };
  const auto withTool = [](AnnotationTool tool) { return [tool](ProjectCanvasView& c) { c.setTool(tool); }; };
  const auto selecting = [](AnnotationItem item) {
    return [item](ProjectCanvasView& c) {
      c.setTool(std::nullopt);
      c.addSpokenLabel(item, QStringLiteral("Add"));
      c.select(c.document().annotations.back().id);
    };
  };
  const Case cases[] = {
      {"pointer", [](ProjectCanvasView&) {}, "Style", "Nothing selected", true, true, "Stroke", {}},
      {"crop", [](ProjectCanvasView& c) { c.setCropping(true); }, "Crop", "Nothing selected", false, false, "Stroke",
       {Part::crop}},
      {"text", withTool(AnnotationTool::text), "Text", "New annotations", true, true, "Font Size",
       {Part::fontSize, Part::textStyle}},
      {"step", withTool(AnnotationTool::step), "Step", "New annotations", true, true, "Font Size", {Part::step}},
      {"rectangle", withTool(AnnotationTool::rectangle), "Rectangle", "New annotations", true, true, "Stroke",
       {Part::fill}},
      {"arrow", withTool(AnnotationTool::arrow), "Arrow", "New annotations", true, true, "Stroke", {Part::arrow}},
      {"mosaic brush",
       [](ProjectCanvasView& c) {
         c.setTool(AnnotationTool::mosaic);
         c.applyStyle({.mosaic = MosaicShape::brush});
       },
       "Mosaic", "New annotations", false, true, "Stroke", {Part::mosaic, Part::strength}},
      {"mosaic rectangle",
       [](ProjectCanvasView& c) {
         c.setTool(AnnotationTool::mosaic);
         c.applyStyle({.mosaic = MosaicShape::rectangle});
       },
       "Mosaic", "New annotations", false, false, "Stroke", {Part::mosaic, Part::strength}},
      {"selected mosaic rectangle", selecting(mosaicBox()), "Mosaic", "1 selected", false, false, "Stroke",
       {Part::strength, Part::actions}},
      {"highlighter", withTool(AnnotationTool::highlighter), "Highlighter", "New annotations", true, true, "Stroke",
       {Part::snap}},
      {"selected highlighter",
       selecting(AnnotationItem(AnnotationTool::highlighter, RgbaColor::fromRgb(0xFFFF00), StrokeSize::medium, {10, 10},
                                {90, 10})),
       "Highlighter", "1 selected", true, true, "Stroke", {Part::actions}},
      {"blur", withTool(AnnotationTool::blur), "Blur", "New annotations", false, false, "Stroke", {Part::strength}},
      {"spotlight", withTool(AnnotationTool::spotlight), "Spotlight", "New annotations", false, false, "Stroke",
       {Part::spotlight}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaneFixture f;
    c.set(*f.canvas);
    f.pane->refresh();
    const auto& v = f.pane->views();
    EXPECT_EQ(v.titleLabel->text(), c.title);
    EXPECT_EQ(v.statusLabel->text(), c.status);
    EXPECT_EQ(!v.colorBlock->isHidden(), c.colorBlock);
    EXPECT_EQ(!v.sizeRow->isHidden(), c.sizeRow);
    EXPECT_EQ(v.sizeLabel->text(), c.sizeLabel);
    EXPECT_EQ(shownParts(*f.pane), c.parts);
  }
}

TEST(AnnotatePaneRefresh, APartBuiltLaterStillStandsInItsOrder) {
  PaneFixture f;
  f.canvas->setTool(AnnotationTool::spotlight);
  f.pane->refresh();
  f.canvas->setTool(AnnotationTool::rectangle);
  f.pane->refresh();
  f.canvas->setTool(AnnotationTool::text);
  f.pane->refresh();
  EXPECT_EQ(f.pane->partsInOrder(), (std::vector{Part::fontSize, Part::fill, Part::textStyle, Part::spotlight}));
}

TEST(AnnotatePaneRefresh, TextSizesNameTheSegmentOnlyOnAnExactMatch) {
  PaneFixture f;
  f.canvas->setTool(AnnotationTool::text);
  f.pane->refresh();
  const auto& v = f.pane->views();
  EXPECT_EQ(v.sizeControl->segment(0)->text(), QStringLiteral("Small"));
  EXPECT_EQ(v.sizeControl->segment(2)->text(), QStringLiteral("Large"));
  f.canvas->setFontSize(18);
  f.pane->refresh();
  EXPECT_EQ(v.sizeControl->selectedSegment(), -1);
  EXPECT_EQ(v.fontSizeField->text(), QStringLiteral("18"));
  f.canvas->setFontSize(StrokeSizes::fontSize(StrokeSize::medium));
  f.pane->refresh();
  EXPECT_EQ(v.sizeControl->selectedSegment(), 1);
}

TEST(AnnotatePaneStyle, TypedFontSizes) {
  struct Case {
    QString typed;
    double size;  // what the canvas holds afterwards, starting from 24
    QString shown;
  };
  const Case cases[] = {
      {QStringLiteral("30"), 30, QStringLiteral("30")},
      {QStringLiteral(" 18 "), 18, QStringLiteral("18")},
      {QStringLiteral("\t40"), 40, QStringLiteral("40")},
      {QStringLiteral("300"), 160, QStringLiteral("160")},
      {QStringLiteral("2"), 8, QStringLiteral("8")},
      {QStringLiteral("1e1"), 10, QStringLiteral("10")},
      {QStringLiteral("abc"), 24, QStringLiteral("24")},
      {QStringLiteral("18pt"), 24, QStringLiteral("24")},
      {QStringLiteral("12,5"), 24, QStringLiteral("24")},
      {QString(), 24, QStringLiteral("24")},
      {QStringLiteral("inf"), 24, QStringLiteral("24")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    PaneFixture f;
    f.canvas->setTool(AnnotationTool::text);
    f.canvas->setFontSize(24);
    f.pane->refresh();
    f.pane->views().fontSizeField->setText(c.typed);
    f.pane->fontSizeTyped();
    EXPECT_EQ(f.canvas->fontSize(), c.size);
    EXPECT_EQ(f.pane->views().fontSizeField->text(), c.shown);
  }
}

TEST(AnnotatePaneStyle, StepperStopsAtItsEndsAndSegmentsSendTheirStyle) {
  PaneFixture f;
  f.canvas->setTool(AnnotationTool::text);
  f.pane->refresh();
  QSpinBox* stepper = f.pane->views().fontSizeStepper;
  EXPECT_EQ(stepper->minimum(), 8);
  EXPECT_EQ(stepper->maximum(), 160);
  EXPECT_FALSE(stepper->wrapping());
  stepper->setValue(33);
  EXPECT_EQ(f.canvas->fontSize(), 33.0);

  f.pane->views().segments.at(Part::textStyle)->segment(2)->click();
  EXPECT_EQ(f.canvas->textStyle(), TextStyle::block);
  EXPECT_EQ(f.pane->views().segments.at(Part::textStyle)->segment(2)->toolTip(), QStringLiteral("Color Block"));

  f.canvas->setTool(AnnotationTool::mosaic);
  f.pane->refresh();
  f.pane->views().segments.at(Part::mosaic)->segment(1)->click();
  EXPECT_EQ(f.canvas->mosaicShape(), MosaicShape::rectangle);
  EXPECT_TRUE(f.pane->views().sizeRow->isHidden());
}

TEST(AnnotatePaneStyle, SnapChoiceIsRememberedForNewEditors) {
  PaneFixture f;
  f.canvas->setTool(AnnotationTool::highlighter);
  f.pane->refresh();
  QCheckBox* snap = f.pane->views().snapCheckbox;
  snap->setChecked(!snap->isChecked());
  EXPECT_EQ(f.canvas->snapsHighlighterToText(), snap->isChecked());
  EXPECT_EQ(AppSettings::shared().highlighterSnapsToText(), snap->isChecked());
}

TEST(AnnotatePaneStyle, ActionsWorkOnTheSelectionAsOneUndoStepEach) {
  PaneFixture f;
  f.canvas->addSpokenLabel(testsupport::rectangleAt({10, 10, 40, 40}), QStringLiteral("Add"));
  f.canvas->addSpokenLabel(testsupport::rectangleAt({60, 60, 40, 40}, AnnotationTool::ellipse), QStringLiteral("Add"));
  const QUuid back = f.canvas->document().annotations.front().id;
  f.canvas->select(back);
  f.pane->refresh();
  f.pane->bringToFront();
  EXPECT_EQ(f.canvas->document().annotations.back().id, back);
  f.pane->duplicateSelection();
  EXPECT_EQ(f.canvas->document().annotations.size(), 3u);
  f.pane->deleteSelection();
  EXPECT_EQ(f.canvas->document().annotations.size(), 2u);
  f.canvas->undo();
  EXPECT_EQ(f.canvas->document().annotations.size(), 3u);
}

// Colours.

class AnnotatePaneColors : public ::testing::Test {
 protected:
  void SetUp() override {
    AppSettings::shared().setFavoriteColors({});
    AppSettings::shared().setRecentColors({});
  }
  static QString palette(int index) { return ColorCode::hexString(Theme::annotationPalette().at(std::size_t(index)).color); }
  static QStringList own(int count, int from = 0) {
    QStringList colors;
    for (int i = from; i < from + count; ++i) colors << QStringLiteral("#%1").arg(0x101010 + i, 6, 16, QLatin1Char('0')).toUpper();
    return colors;
  }
};

TEST_F(AnnotatePaneColors, RowsDropPaletteAndFavouriteColoursAndShowEightRecent) {
  QStringList recents = own(16, 0);
  const QStringList favorites{recents[1], palette(0), QStringLiteral("#abcdef"), QStringLiteral("nonsense")};
  recents.insert(2, palette(3));
  const AnnotateColorRows rows = AnnotateColorRows::make(QStringLiteral("#000001"), favorites, recents,
                                                         {palette(0), palette(3)});
  EXPECT_EQ(rows.favorites, (QStringList{recents[1], QStringLiteral("#abcdef"), QStringLiteral("nonsense")}));
  QStringList expected = own(16, 0);
  expected.removeAt(1);
  EXPECT_EQ(rows.recents, expected.mid(0, 8));
}

TEST_F(AnnotatePaneColors, TheStarHasFourStates) {
  const QSet<QString> paletteSet{palette(0)};
  struct Case {
    const char* name;
    QString current;
    QStringList favorites;
    AnnotateColorRows::Star star;
    bool enabled;
    QString tip;
  };
  const Case cases[] = {
      {"favourite", QStringLiteral("#123456"), {QStringLiteral("#123456")}, AnnotateColorRows::Star::remove, true,
       "Remove from Favorites"},
      {"palette", palette(0), {}, AnnotateColorRows::Star::palette, false,
       "Palette colors are always here. Pin a color of your own."},
      {"room", QStringLiteral("#123456"), own(7), AnnotateColorRows::Star::add, true, "Add to Favorites"},
      {"full", QStringLiteral("#123456"), own(8), AnnotateColorRows::Star::full, false,
       "Up to 8 favorite colors. Remove one to add another."},
      // Stored in lower case: shown, but never the current colour's favourite.
      {"lower case", QStringLiteral("#ABCDEF"), {QStringLiteral("#abcdef")}, AnnotateColorRows::Star::add, true,
       "Add to Favorites"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AnnotateColorRows rows = AnnotateColorRows::make(c.current, c.favorites, {}, paletteSet);
    EXPECT_EQ(rows.star, c.star);
    const AnnotateColorRows::StarLook look = AnnotateColorRows::look(rows.star);
    EXPECT_EQ(look.enabled, c.enabled);
    EXPECT_EQ(look.toolTip, c.tip);
    EXPECT_EQ(look.symbol, c.star == AnnotateColorRows::Star::remove ? "star.fill" : "star");
  }
}

TEST_F(AnnotatePaneColors, PanelColoursBecomeRecentButSwatchesDoNot) {
  PaneFixture f;
  f.pane->customColorChosen(QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(AppSettings::shared().recentColors().value(0), QStringLiteral("#123456"));
  EXPECT_EQ(ColorCode::hexString(f.canvas->color()), QStringLiteral("#123456"));
  const auto& v = f.pane->views();
  ASSERT_EQ(v.recentRow->findChildren<SwatchButton*>().size(), 1);
  EXPECT_TRUE(v.recentRow->findChildren<SwatchButton*>().first()->isChosen());

  v.swatches.at(2)->click();
  EXPECT_EQ(ColorCode::hexString(f.canvas->color()), palette(2));
  EXPECT_EQ(AppSettings::shared().recentColors(), QStringList{QStringLiteral("#123456")});
  EXPECT_TRUE(v.swatches.at(2)->isChosen());
  EXPECT_FALSE(v.favoriteToggle->isEnabled());

  // A palette colour from the panel is stored but never shown among the recent ones.
  f.pane->customColorChosen(Theme::annotationPalette().at(4).color);
  EXPECT_EQ(AppSettings::shared().recentColors().value(0), palette(4));
  EXPECT_TRUE(v.recentLine->isHidden() == false);
  EXPECT_EQ(v.recentRow->findChildren<SwatchButton*>().size(), 1);
}

TEST_F(AnnotatePaneColors, SampledColoursAreRecentAndACancelChangesNothing) {
  PaneFixture f;
  std::function<void(std::optional<QColor>)> pending;
  f.pane->sampler = [&](std::function<void(std::optional<QColor>)> done) { pending = std::move(done); };
  const QColor before = f.canvas->color();
  f.pane->sampleScreenColor();
  pending(std::nullopt);
  EXPECT_EQ(f.canvas->color(), before);
  EXPECT_TRUE(AppSettings::shared().recentColors().isEmpty());
  f.pane->sampleScreenColor();
  pending(QColor(0x0A, 0x0B, 0x0C));
  EXPECT_EQ(AppSettings::shared().recentColors(), QStringList{QStringLiteral("#0A0B0C")});
  EXPECT_EQ(ColorCode::hexString(f.canvas->color()), QStringLiteral("#0A0B0C"));
}

TEST_F(AnnotatePaneColors, WithEightFavouritesTheStarAndAddItemsAreOff) {
  AppSettings::shared().setFavoriteColors(own(8));
  AppSettings::shared().setRecentColors(own(3, 8));
  PaneFixture f;
  f.pane->customColorChosen(QColor(0x12, 0x34, 0x56));
  const auto& v = f.pane->views();
  EXPECT_FALSE(v.favoriteToggle->isEnabled());
  EXPECT_EQ(v.favoriteToggle->toolTip(), QStringLiteral("Up to 8 favorite colors. Remove one to add another."));
  for (SwatchButton* swatch : v.recentRow->findChildren<SwatchButton*>()) {
    EXPECT_FALSE(swatch->findChild<QMenu*>()->actions().first()->isEnabled()) << swatch->objectName().toStdString();
  }
  for (SwatchButton* swatch : v.favoriteRow->findChildren<SwatchButton*>()) {
    EXPECT_TRUE(swatch->findChild<QMenu*>()->actions().first()->isEnabled());
  }
  // Removing one through its menu makes room again.
  f.pane->favoriteMenuChosen(own(8).first());
  EXPECT_EQ(AppSettings::shared().favoriteColors().size(), 7);
  EXPECT_TRUE(v.favoriteToggle->isEnabled());
  f.pane->favoriteToggled();
  EXPECT_EQ(AppSettings::shared().favoriteColors().last(), QStringLiteral("#123456"));
  EXPECT_EQ(v.favoriteToggle->symbolName(), QStringLiteral("star.fill"));
}

TEST_F(AnnotatePaneColors, EmptyListsHideTheirLinesAndLowerCaseFavouritesNeverMatch) {
  AppSettings::shared().setFavoriteColors({QStringLiteral("#abcdef")});
  PaneFixture f;
  const auto& v = f.pane->views();
  EXPECT_TRUE(v.recentLine->isHidden());
  EXPECT_FALSE(v.favoriteLine->isHidden());
  f.pane->customColorChosen(QColor(0xAB, 0xCD, 0xEF));
  const QList<SwatchButton*> favorites = v.favoriteRow->findChildren<SwatchButton*>();
  ASSERT_EQ(favorites.size(), 1);
  EXPECT_EQ(favorites.first()->objectName(), QStringLiteral("editor.style.favorite.0"));
  EXPECT_FALSE(favorites.first()->isChosen());
  EXPECT_EQ(v.favoriteToggle->symbolName(), QStringLiteral("star"));
  EXPECT_TRUE(v.favoriteToggle->isEnabled());
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

QString shownToast() {
  if (!Toast::panel() || !Toast::panel()->isVisible()) return {};
  return firstSubview<Label>(Toast::panel(), QStringLiteral("toast.title"))->text();
}

TEST(AnnotatePaneAddImage, TheFirstEightPicturesBecomeLayersAndUnreadableFilesAreSkipped) {
  PaneFixture f;
  const QString folder = QString::fromLocal8Bit(qgetenv("TMPDIR"));
  QStringList files;
  for (int i = 0; i < 10; ++i) {
    QImage picture(20 + i, 10, QImage::Format_RGB32);
    picture.fill(QColor(20 * i, 40, 90));
    files << folder + QStringLiteral("/picture-%1.png").arg(i);
    ASSERT_TRUE(picture.save(files.back()));
  }
  QFile words(folder + QStringLiteral("/words.png"));
  ASSERT_TRUE(words.open(QIODevice::WriteOnly));
  words.write("not a picture");
  words.close();
  files.insert(1, words.fileName());

  const std::size_t before = f.canvas->document().annotations.size();
  f.pane->addImageFiles(files);
  ASSERT_TRUE(processEventsUntil([&] { return f.canvas->document().annotations.size() > before; }));
  // Of the first eight names, one is not a picture.
  EXPECT_EQ(f.canvas->document().annotations.size(), before + 7);
  EXPECT_TRUE(shownToast().isEmpty());

  f.pane->addImageFiles({words.fileName()});
  const auto hideToast = qScopeGuard([] { Toast::hide(); });
  ASSERT_TRUE(processEventsUntil([&] { return !shownToast().isEmpty(); }));
  EXPECT_EQ(shownToast(), QStringLiteral("The image couldn't be added"));
  EXPECT_EQ(f.canvas->document().annotations.size(), before + 7);
}

}  // namespace
}  // namespace pictavo
