#include "editor/window/panes/editor_beautify_pane.h"

#include "annotate/beautify_image_files.h"
#include "capture/store/document_test_support.h"
#include "editor/window/editor_test_support.h"
#include "editor/window/editing_canvas.h"
#include "foundation/widgets/buttons/editor_pill_button.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "editor/window/panes/editor_alignment_button.h"
#include "editor/window/panes/editor_background_swatch.h"
#include "editor/canvas/project_canvas_view.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/hud_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QSlider>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

BeautifyStyle defaultStyle() { return AppSettings::shared().beautify<BeautifyPreset>(); }

class BeautifyPaneTest : public ::testing::Test {
 protected:
  explicit BeautifyPaneTest(CaptureDocument document = testsupport::editorDocument())
      : canvas(std::make_unique<EditingCanvas>(document)) {}
  void TearDown() override { Toast::hide(); }

  EditorBeautifyPane& pane() {
    if (!pane_) {
      pane_ = std::make_unique<EditorBeautifyPane>(*canvas);
      pane_->refresh();
    }
    return *pane_;
  }
  const CaptureDocument& document() const { return canvas->document(); }
  std::optional<BeautifyStyle> style() const { return document().beautify; }
  UndoManager& history() { return canvas->canvas().history(); }
  static QString toastTitle() {
    if (!Toast::panel() || !Toast::panel()->isVisible()) return {};
    return firstSubview<Label>(Toast::panel(), QStringLiteral("toast.title"))->text();
  }
  static double alpha(QWidget* view) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
  }
  void setStyle(const BeautifyStyle& style) {
    canvas->applyBeautify(style, false);
    pane().refresh();
  }

  std::unique_ptr<EditingCanvas> canvas;
  std::unique_ptr<EditorBeautifyPane> pane_;
};

TEST_F(BeautifyPaneTest, WithoutAStyleTheDefaultShowsDimmedAndTheSwitchGivesIt) {
  ASSERT_FALSE(style());
  EXPECT_FALSE(pane().enabledSwitch()->isChecked());
  for (QWidget* view : pane().controls()) EXPECT_DOUBLE_EQ(alpha(view), 0.45);
  const BeautifyStyle shown = defaultStyle();
  EXPECT_EQ(pane().paddingValue()->text(), QStringLiteral("%1 px").arg(shown.padding));
  EXPECT_TRUE(pane().windowShadowRow()->isHidden());

  pane().enabledSwitch()->click();
  ASSERT_TRUE(style());
  BeautifyStyle expected = shown;
  expected.enabled = true;
  EXPECT_EQ(*style(), expected);
  for (QWidget* view : pane().controls()) EXPECT_DOUBLE_EQ(alpha(view), 1.0);

  pane().enabledSwitch()->click();
  ASSERT_TRUE(style());
  EXPECT_FALSE(style()->enabled);
  EXPECT_FALSE(pane().enabledSwitch()->isChecked());
}

TEST_F(BeautifyPaneTest, AnyControlOnADocumentWithoutAStyleStartsFromTheDefaultAndTurnsItOn) {
  struct Case {
    const char* name;
    std::function<void(EditorBeautifyPane&)> use;
    std::function<void(BeautifyStyle&)> expected;
  };
  const Case cases[] = {
      {"colour", [](EditorBeautifyPane& p) { p.backgroundSwatches()[6]->click(); },
       [](BeautifyStyle& s) {
         s.background = QStringLiteral("#C9E7FF");
         s.gradientEnd = QStringLiteral("#A7B8F8");
       }},
      {"ratio",
       [](EditorBeautifyPane& p) {
         p.ratioPopup()->setCurrentIndex(3);
         p.ratioChosen();
       },
       [](BeautifyStyle& s) { s.ratio = BeautifyRatio::square; }},
      {"slider", [](EditorBeautifyPane& p) { p.radiusSlider()->setValue(205); }, [](BeautifyStyle& s) { s.cornerRadius = 21; }},
      {"alignment", [](EditorBeautifyPane& p) { p.alignmentButtons()[2]->click(); }, [](BeautifyStyle& s) { s.alignment = 2; }},
  };
  for (const Case& c : cases) {
    EditingCanvas fresh(testsupport::editorDocument());
    EditorBeautifyPane pane(fresh);
    pane.refresh();
    c.use(pane);
    BeautifyStyle expected = defaultStyle();
    c.expected(expected);
    expected.enabled = true;
    ASSERT_TRUE(fresh.document().beautify) << c.name;
    EXPECT_EQ(*fresh.document().beautify, expected) << c.name;
    EXPECT_TRUE(pane.enabledSwitch()->isChecked()) << c.name;
  }
}

TEST_F(BeautifyPaneTest, OneDragIsOneUndoStepAndTheReleaseEndsIt) {
  setStyle(BeautifyPreset::builtIn()[0].style);
  const std::size_t before = history().undoCount();
  for (const int value : {700, 800, 900, 1000}) pane().paddingSlider()->setValue(value);
  pane().sliderReleased();
  EXPECT_EQ(style()->padding, 100);
  EXPECT_EQ(history().undoCount(), before + 1);
  for (const int value : {1100, 1200}) pane().paddingSlider()->setValue(value);
  EXPECT_EQ(history().undoCount(), before + 2);

  // Ctrl+Z in a control of the pane reaches the canvas.
  auto undoKey = [&] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z"));
    QApplication::sendEvent(pane().paddingSlider(), &press);
  };
  undoKey();
  EXPECT_EQ(style()->padding, 100);
  EXPECT_EQ(pane().paddingSlider()->value(), 1000);
  undoKey();
  EXPECT_EQ(style()->padding, 64);
  EXPECT_EQ(pane().paddingSlider()->value(), 640);
}

TEST_F(BeautifyPaneTest, ReadOutsShowTheStyleEvenBeyondTheSliders) {
  BeautifyStyle wide;
  wide.padding = 250;
  wide.cornerRadius = 12.5;
  wide.shadow = 0.125;
  setStyle(wide);
  EXPECT_EQ(pane().shadowValue()->text(), QStringLiteral("13%"));
  EXPECT_EQ(pane().shadowSlider()->value(), 125);  // 12.5 in tenths
  EXPECT_EQ(pane().paddingValue()->text(), QStringLiteral("250 px"));
  EXPECT_EQ(pane().paddingSlider()->value(), pane().paddingSlider()->maximum());
  EXPECT_EQ(pane().radiusValue()->text(), QStringLiteral("13 px"));
  EXPECT_EQ(style()->padding, 250);  // a refresh writes nothing back
}

TEST_F(BeautifyPaneTest, WhichSwatchIsChosen) {
  const QByteArray picture = BeautifyImageFiles::encodeImage(testsupport::coordinateImage(40, 30))->first;
  struct Case {
    const char* name;
    std::function<void(BeautifyStyle&)> set;
    int colour;     // -1: none
    int wallpaper;  // -1: none
    bool image;
  };
  const Case cases[] = {
      {"lower-case hex", [](BeautifyStyle& s) { s.background = QStringLiteral("#e9e4dd"); }, 1, -1, false},
      {"gradient must match", [](BeautifyStyle& s) { s.background = QStringLiteral("#FDE2C8"); }, -1, -1, false},
      {"gradient", [](BeautifyStyle& s) {
         s.background = QStringLiteral("#FDE2C8");
         s.gradientEnd = QStringLiteral("#f7b4c6");
       }, 5, -1, false},
      {"wallpaper", [](BeautifyStyle& s) { s = s.withWallpaper(BeautifyWallpaper::lagoon); }, -1, 2, false},
      {"wallpaper and picture", [&](BeautifyStyle& s) {
         s = s.withWallpaper(BeautifyWallpaper::lagoon);
         s.image = picture;
       }, -1, -1, true},
  };
  for (const Case& c : cases) {
    BeautifyStyle s;
    c.set(s);
    setStyle(s);
    for (int i = 0; i < int(pane().backgroundSwatches().size()); ++i)
      EXPECT_EQ(pane().backgroundSwatches()[std::size_t(i)]->isChosen(), i == c.colour) << c.name << " colour " << i;
    for (int p = 0; p < int(pane().wallpaperSwatches().size()); ++p)
      EXPECT_EQ(pane().wallpaperSwatches()[std::size_t(p)]->isChosen(), p == c.wallpaper) << c.name << " wallpaper " << p;
    EXPECT_EQ(pane().imageBackground()->isChosen(), c.image) << c.name;
    EXPECT_EQ(bool(pane().imageBackground()->painter()), c.image) << c.name;
    EXPECT_EQ(pane().imageBackground()->symbol().has_value(), !c.image) << c.name;
    EXPECT_FALSE(pane().desktopBackground()->isChosen()) << c.name;
  }
}

TEST_F(BeautifyPaneTest, APictureTakesItsAverageColourAndEachKindClearsTheOthers) {
  pane().wallpaperChosen(1);
  QImage red(64, 64, QImage::Format_RGB32);
  red.fill(QColor(200, 0, 0));
  ASSERT_TRUE(pane().applyBackgroundPicture(red));
  ASSERT_TRUE(style()->image);
  EXPECT_EQ(style()->wallpaper, BeautifyWallpaper::sunset);  // kept, but not shown
  EXPECT_FALSE(style()->gradientEnd);
  const QColor average = RgbaColor::fromColorCode(style()->background)->toQColor();
  EXPECT_NEAR(average.red(), 200, 4);
  EXPECT_LT(average.green(), 8);
  EXPECT_FALSE(pane().wallpaperSwatches()[1]->isChosen());
  EXPECT_TRUE(pane().imageBackground()->isChosen());

  pane().wallpaperChosen(3);
  EXPECT_FALSE(style()->image);
  EXPECT_EQ(style()->wallpaper, BeautifyWallpaper::meadow);
  pane().backgroundChosen(0);
  EXPECT_FALSE(style()->image);
  EXPECT_FALSE(style()->wallpaper);
  EXPECT_TRUE(pane().backgroundSwatches()[0]->isChosen());
}

class WindowCaptureBeautifyTest : public BeautifyPaneTest {
 protected:
  static CaptureDocument windowDocument() {
    CaptureDocument document = testsupport::editorDocument();
    document.windowShadow = WindowShadow{QRectF(20, 20, 360, 260), 10, false};
    return document;
  }
  WindowCaptureBeautifyTest() : BeautifyPaneTest(windowDocument()) {}
};

TEST_F(WindowCaptureBeautifyTest, TheWindowShadowSwitchGivesWayToTheBackground) {
  EXPECT_FALSE(pane().windowShadowRow()->isHidden());
  EXPECT_TRUE(pane().windowShadowSwitch()->isEnabled());
  EXPECT_TRUE(pane().windowShadowNote()->isHidden());
  pane().windowShadowSwitch()->click();
  EXPECT_TRUE(document().windowShadow->shown);

  pane().enabledSwitch()->click();
  EXPECT_FALSE(pane().windowShadowSwitch()->isChecked());
  EXPECT_FALSE(pane().windowShadowSwitch()->isEnabled());
  EXPECT_FALSE(pane().windowShadowNote()->isHidden());

  pane().enabledSwitch()->click();
  EXPECT_TRUE(pane().windowShadowSwitch()->isChecked());
  EXPECT_TRUE(pane().windowShadowSwitch()->isEnabled());
}

TEST_F(BeautifyPaneTest, AutoBalanceWithoutEvenEdgesCentresAndSays) {
  pane().alignmentChosen(0);
  pane().autoBalance();
  EXPECT_EQ(style()->alignment, 4);
  EXPECT_TRUE(style()->enabled);
  EXPECT_EQ(toastTitle(), QStringLiteral("Centered. Its edges aren't one color, so there are no margins to even out."));
}

}  // namespace
}  // namespace pictavo
