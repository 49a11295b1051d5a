#include "capture/overlay/hud/overlay_hud_bar.h"
#include "capture/overlay/toolbar/overlay_toolbar_delegate.h"
#include "capture/overlay/toolbar/overlay_toolbar_view.h"
#include "capture/overlay/toolbar/screen_color_sampler.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEnterEvent>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Option = OverlayToolbarOption;

struct RecordingDelegate : OverlayToolbarDelegate {
  OverlayToolbarView* bar = nullptr;
  std::vector<std::string> events;
  std::vector<std::optional<AnnotationTool>> tools;
  std::vector<bool> snapsWhenReported;
  std::vector<std::optional<QRectF>> hoverRects;
  std::vector<QString> hoverLabels;
  std::vector<QColor> colors;

  void toolbarDidSelectTool(std::optional<AnnotationTool> tool) override {
    events.push_back("tool");
    tools.push_back(tool);
  }
  void toolbarDidSelectSize(StrokeSize) override { events.push_back("size"); }
  void toolbarDidSelectColor(const QColor& color) override {
    events.push_back("color");
    colors.push_back(color);
  }
  void toolbarDidSelectOption(const Option&) override {
    events.push_back("option");
    snapsWhenReported.push_back(bar->snapsToText());
  }
  void toolbarDidUndo() override { events.push_back("undo"); }
  void toolbarDidRedo() override { events.push_back("redo"); }
  void toolbarDidRecognizeText() override { events.push_back("text"); }
  void toolbarDidPin() override { events.push_back("pin"); }
  void toolbarDidBeautify() override { events.push_back("beautify"); }
  void toolbarDidSave() override { events.push_back("save"); }
  void toolbarDidCancel() override { events.push_back("cancel"); }
  void toolbarDidFinish(bool shift) override { events.push_back(shift ? "finish shift" : "finish"); }
  void toolbarDidHover(const std::optional<QRectF>& rect, const QString& label, const std::optional<QString>&) override {
    hoverRects.push_back(rect);
    hoverLabels.push_back(label);
  }
  void toolbarDidToggleSpokenLabels() override { events.push_back("spoken"); }
};

struct ToolbarFixture : ::testing::Test {
  OverlayToolbarView bar;
  RecordingDelegate delegate;
  void SetUp() override {
    delegate.bar = &bar;
    bar.setDelegate(&delegate);
  }
  bool inStyleBar(OverlayHUDButton* button) const {
    return button->parentWidget() == bar.styleBar() && !button->isHidden();
  }
  bool inMainBar(OverlayHUDButton* button) const {
    return button->parentWidget() == bar.mainBar() && !button->isHidden();
  }
};

TEST_F(ToolbarFixture, MainBarGroupsPerLayout) {
  EXPECT_EQ(bar.objectName(), "overlay.toolbar");
  EXPECT_EQ(bar.mainBar()->dividers().size(), 3u);
  EXPECT_EQ(bar.size(), QSize(bar.mainBarSize().width(), 40));
  EXPECT_TRUE(bar.styleBar()->isHidden());
  for (auto* button : bar.actionButtons()) EXPECT_TRUE(inMainBar(button));
  EXPECT_EQ(bar.doneButton()->label(), "Done and Copy");
  EXPECT_EQ(bar.toolButton(AnnotationTool::rectangle)->geometry(), QRect(5, 5, 32, 30));
  EXPECT_EQ(bar.toolButton(AnnotationTool::highlighter)->objectName(), "overlay.tool.highlighter");
  EXPECT_EQ(bar.toolButton(AnnotationTool::image), nullptr);
  EXPECT_FALSE(bar.undoButton()->isEnabled());

  bar.setInsertsImage(true);
  EXPECT_EQ(bar.mainBar()->dividers().size(), 2u);
  for (auto* button : bar.actionButtons()) EXPECT_FALSE(inMainBar(button));
  EXPECT_EQ(bar.doneButton()->label(), "Insert Screenshot");

  bar.setSelectedTool(AnnotationTool::arrow);
  bar.setLayout(OverlayToolbarView::Layout::scrolling);
  EXPECT_EQ(bar.mainBar()->dividers().size(), 1u);
  EXPECT_TRUE(bar.styleBar()->isHidden());
  EXPECT_TRUE(inMainBar(bar.startScrollButton()));
  EXPECT_EQ(bar.height(), 40);
  bar.startScrollButton()->click();
  EXPECT_EQ(delegate.events.back(), "finish");
}

TEST_F(ToolbarFixture, StyleBarGroupsFollowTheStyleTool) {
  struct Case {
    std::optional<AnnotationTool> selected;
    std::optional<AnnotationTool> style;
    bool sizes, colors;
    std::optional<Option> option;
    bool strength;
    std::size_t dividers;
  };
  const Case cases[] = {
      {AnnotationTool::highlighter, AnnotationTool::highlighter, true, true, Option::snapToText(), false, 2},
      {std::nullopt, AnnotationTool::highlighter, true, true, std::nullopt, false, 1},
      {AnnotationTool::mosaic, AnnotationTool::mosaic, false, false, Option::mosaic(MosaicShape::brush), true, 1},
      {AnnotationTool::blur, AnnotationTool::blur, false, false, std::nullopt, true, 0},
      {AnnotationTool::spotlight, AnnotationTool::spotlight, false, false, Option::spotlight(SpotlightShape::ellipse), false, 0},
      {AnnotationTool::arrow, AnnotationTool::arrow, true, true, Option::arrow(ArrowStyle::curved), false, 2},
      {AnnotationTool::brush, AnnotationTool::brush, true, true, std::nullopt, false, 1},
  };
  for (const Case& c : cases) {
    bar.setSelectedTool(c.selected);
    bar.setStyleTool(c.style);
    const std::string name = std::to_string(int(*c.style));
    EXPECT_FALSE(bar.styleBar()->isHidden()) << name;
    EXPECT_EQ(inStyleBar(bar.sizeButton(StrokeSize::small)), c.sizes) << name;
    EXPECT_EQ(inStyleBar(bar.colorButtons().front()), c.colors) << name;
    EXPECT_EQ(inStyleBar(bar.sampleButton()), c.colors) << name;
    if (c.option) { EXPECT_TRUE(inStyleBar(bar.optionButton(*c.option))) << name; }
    EXPECT_EQ(inStyleBar(bar.optionButton(Option::snapToText())), c.option == Option::snapToText()) << name;
    EXPECT_EQ(inStyleBar(bar.optionButton(Option::strength(RedactionStrength::strong))), c.strength) << name;
    EXPECT_EQ(bar.styleBar()->dividers().size(), c.dividers) << name;
    EXPECT_EQ(bar.height(), 82);
  }
}

TEST_F(ToolbarFixture, AMosaicShapeChoiceBringsTheSizesInFront) {
  bar.setSelectedTool(AnnotationTool::mosaic);
  EXPECT_FALSE(bar.showsSizes());
  bar.setOption(Option::mosaic(MosaicShape::brush));
  EXPECT_TRUE(bar.showsSizes());
  EXPECT_TRUE(inStyleBar(bar.sizeButton(StrokeSize::small)));
  EXPECT_EQ(bar.sizeButton(StrokeSize::small)->x(), 10);
  EXPECT_TRUE(bar.optionButton(Option::mosaic(MosaicShape::brush))->isOn());
}

TEST_F(ToolbarFixture, GroupsAreSeparatedByDividersFourPointsAfterTheLastButton) {
  bar.setSelectedTool(AnnotationTool::rectangle);
  const QRect large = bar.sizeButton(StrokeSize::large)->geometry();
  ASSERT_FALSE(bar.styleBar()->dividers().empty());
  const double divider = bar.styleBar()->dividers()[0];
  EXPECT_EQ(divider, large.right() + 1 + 4);
  EXPECT_EQ(bar.colorButtons().front()->x(), divider + 7);
  EXPECT_EQ(bar.sizeButton(StrokeSize::small)->geometry(), QRect(10, 6, 24, 24));
  EXPECT_EQ(bar.styleBar()->geometry(), QRect(0, 46, bar.styleBar()->width(), 36));
  bar.setStyleBarAbove(true);
  EXPECT_EQ(bar.styleBar()->y(), 0);
  EXPECT_EQ(bar.mainBar()->y(), 42);
}

TEST_F(ToolbarFixture, PressingTheSelectedToolAgainDeselectsIt) {
  bar.toolButton(AnnotationTool::text)->click();
  EXPECT_EQ(bar.selectedTool(), AnnotationTool::text);
  EXPECT_TRUE(bar.toolButton(AnnotationTool::text)->isOn());
  EXPECT_FALSE(bar.styleBar()->isHidden());
  bar.toolButton(AnnotationTool::text)->click();
  EXPECT_EQ(delegate.tools, (std::vector<std::optional<AnnotationTool>>{AnnotationTool::text, std::nullopt}));
  EXPECT_FALSE(bar.toolButton(AnnotationTool::text)->isOn());
  EXPECT_TRUE(bar.styleBar()->isHidden());
}

TEST_F(ToolbarFixture, ChoicesAreStoredBeforeTheDelegateHearsOfThem) {
  bar.setSelectedTool(AnnotationTool::highlighter);
  const bool first = bar.snapsToText();
  bar.optionButton(Option::snapToText())->click();
  bar.optionButton(Option::snapToText())->click();
  EXPECT_EQ(bar.snapsToText(), first);
  EXPECT_EQ(delegate.snapsWhenReported, (std::vector<bool>{!first, first}));

  bar.setSelectedTool(AnnotationTool::arrow);
  bar.optionButton(Option::arrow(ArrowStyle::double_))->click();
  EXPECT_EQ(bar.arrowStyle(), ArrowStyle::double_);
  EXPECT_TRUE(bar.optionButton(Option::arrow(ArrowStyle::double_))->isOn());
  EXPECT_FALSE(bar.optionButton(Option::arrow(ArrowStyle::tapered))->isOn());
  bar.sizeButton(StrokeSize::large)->click();
  EXPECT_EQ(bar.selectedSize(), StrokeSize::large);
  EXPECT_TRUE(bar.sizeButton(StrokeSize::large)->isOn());
  bar.colorButtons()[3]->click();
  EXPECT_EQ(delegate.colors.back(), Theme::annotationPalette()[3].color);
  EXPECT_TRUE(bar.colorButtons()[3]->isOn());
}

TEST_F(ToolbarFixture, ColoursMatchWithinTwoHundredths) {
  const QColor blue = Theme::annotationPalette()[3].color;
  bar.setSelectedColor(QColor::fromRgbF(blue.redF() + 0.015f, blue.greenF(), blue.blueF()));
  EXPECT_TRUE(bar.colorButtons()[3]->isOn());
  bar.setSelectedColor(QColor::fromRgbF(blue.redF() + 0.025f, blue.greenF(), blue.blueF()));
  EXPECT_FALSE(bar.colorButtons()[3]->isOn());
  EXPECT_TRUE(delegate.events.empty()) << "setters send nothing";
}

TEST_F(ToolbarFixture, AtMostEightFavouritesThatAreNotPaletteColours) {
  // The store keeps eight; a palette colour among them is not shown again.
  QStringList favourites{ColorCode::hexString(Theme::annotationPalette()[0].color), "#123456", "#123456"};
  for (int i = 0; i < 5; ++i) favourites << QStringLiteral("#0%1A0B0").arg(i);
  AppSettings::shared().setFavoriteColors(favourites);
  bar.setColorSettings(AppSettings::shared());
  ASSERT_EQ(bar.favoriteButtons().size(), 7u);
  EXPECT_EQ(bar.favoriteButtons()[0]->swatchColor(), QColor("#123456"));
  EXPECT_EQ(bar.favoriteButtons()[1]->swatchColor(), QColor("#123456"));
  EXPECT_EQ(bar.favoriteButtons()[6]->objectName(), "overlay.style.favorite.6");
  bar.setSelectedTool(AnnotationTool::rectangle);
  EXPECT_TRUE(inStyleBar(bar.favoriteButtons()[6]));
  bar.favoriteButtons()[1]->click();
  EXPECT_TRUE(bar.favoriteButtons()[0]->isOn());
  EXPECT_TRUE(bar.favoriteButtons()[1]->isOn());
}

TEST_F(ToolbarFixture, SampledColoursBecomeRecentAndChosen) {
  std::optional<QColor> answer = QColor(10, 200, 30);
  ScreenColorSampler::install([&](ScreenColorSampler::Completion done) { done(answer); });
  bar.sampleButton()->click();
  EXPECT_EQ(bar.selectedColor(), QColor(10, 200, 30));
  EXPECT_EQ(AppSettings::shared().recentColors().value(0), "#0AC81E");
  EXPECT_EQ(delegate.events, std::vector<std::string>{"color"});
  answer.reset();
  bar.sampleButton()->click();
  EXPECT_EQ(delegate.events.size(), 1u) << "a cancelled pick changes nothing";
  ScreenColorSampler::install(nullptr);
}

TEST_F(ToolbarFixture, SpokenLabelsJoinTheToolGroupAndShowTheirState) {
  EXPECT_FALSE(inMainBar(bar.spokenLabelsButton()));
  const int width = bar.mainBarSize().width();
  bar.setSpokenLabels(SpokenLabelAvailability::microphoneDenied);
  EXPECT_TRUE(inMainBar(bar.spokenLabelsButton()));
  EXPECT_EQ(bar.mainBarSize().width(), width + 34);
  EXPECT_FALSE(bar.spokenLabelsDot()->isHidden());
  EXPECT_TRUE(bar.spokenLabelsButton()->label().startsWith("Microphone access is off."));
  bar.setSpokenLabels(SpokenLabelAvailability::on);
  EXPECT_TRUE(bar.spokenLabelsDot()->isHidden());
  EXPECT_EQ(bar.spokenLabelsButton()->symbol(), "mic.fill");
  EXPECT_TRUE(bar.spokenLabelsButton()->iconTint().has_value());
  EXPECT_EQ(bar.spokenLabelsButton()->label(), "Speak After Each Shape: On");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(bar.spokenLabelsButton())->text(QAccessible::Value), "On");
  bar.spokenLabelsButton()->click();
  EXPECT_EQ(delegate.events, std::vector<std::string>{"spoken"});
  bar.setSpokenLabels(std::nullopt);
  EXPECT_FALSE(inMainBar(bar.spokenLabelsButton()));
}

TEST_F(ToolbarFixture, TheStripsAreNamedForAScreenReader) {
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&bar)->text(QAccessible::Name), "Annotation Tools");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(bar.styleBar())->text(QAccessible::Name), "Style");
}

TEST_F(ToolbarFixture, HoverReportsTheButtonThenNone) {
  auto* save = bar.actionButtons()[3];
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(save, &enter);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(save, &leave);
  ASSERT_EQ(delegate.hoverRects.size(), 2u);
  EXPECT_EQ(delegate.hoverRects[0], QRectF(save->mapTo(&bar, QPoint(0, 0)), QSizeF(32, 30)));
  EXPECT_FALSE(delegate.hoverRects[1].has_value());
  EXPECT_EQ(delegate.hoverLabels, (std::vector<QString>{"Save", "Save"}));
  EXPECT_EQ(save->shortcut(), "Ctrl+S");
}

TEST_F(ToolbarFixture, PlainActionsReportAndChangeNothing) {
  bar.setCanUndo(true);
  bar.setCanRedo(true);
  bar.undoButton()->click();
  bar.redoButton()->click();
  for (auto* button : bar.actionButtons()) button->click();
  bar.cancelButton()->click();
  bar.doneButton()->click();
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"undo", "redo", "text", "pin", "beautify", "save", "cancel", "finish"}));
  EXPECT_EQ(bar.selectedTool(), std::nullopt);
}

TEST(OverlayToolbarReuseTest, APrewarmedBarIsHandedOutOnce) {
  OverlayToolbarView::prewarm();
  auto first = OverlayToolbarView::reusable();
  auto second = OverlayToolbarView::reusable();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  OverlayToolbarView::prewarm();
  auto third = OverlayToolbarView::reusable();
  OverlayToolbarView::prewarm();
  OverlayToolbarView::prewarm();  // one ready bar is kept, not replaced
  auto fourth = OverlayToolbarView::reusable();
  EXPECT_NE(third.get(), fourth.get());
}

}  // namespace
}  // namespace pictavo
