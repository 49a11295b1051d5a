// The crop part: ratio, turning, the export size list and its custom width, and the resize alert.
#include "editor/window/panes/annotate_pane.h"

#include "editor/canvas/canvas_test_support.h"
#include "editor/window/panes/pane_alert.h"
#include "foundation/widgets/label/label.h"
#include "platform/testing/event_loop.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

struct CropFixture {
  std::unique_ptr<ProjectCanvasView> canvas;
  std::unique_ptr<EditorAnnotatePane> pane;
  explicit CropFixture(QSize pixels = {1280, 720}) : canvas(testsupport::canvasOver(pixels, QSizeF(pixels))) {
    canvas->setCropping(true);
    pane = std::make_unique<EditorAnnotatePane>(*canvas);
  }
  ~CropFixture() { pane.reset(); }
  QStringList sizeItems() const {
    QStringList items;
    QComboBox* popup = pane->views().outputPopup;
    for (int i = 0; i < popup->count(); ++i) items << popup->itemText(i);
    return items;
  }
  QString chosenSize() const { return pane->views().outputPopup->currentText(); }
  // Answers the custom width alert with `text` and its "Resize" button.
  void typeCustomWidth(const QString& text) {
    auto* alert = static_cast<PaneAlert*>(pane->askCustomWidth());
    alert->findChild<QLineEdit*>(QStringLiteral("editor.crop.customWidth"))->setText(text);
    alert->button(0)->click();
  }
};

TEST(AnnotatePaneCrop, WithoutAnExportScaleTheFullSizeIsChosen) {
  CropFixture f;
  EXPECT_EQ(f.sizeItems(), (QStringList{"100%", "75%", "50%", "25%", "", "Custom Width…"}));
  EXPECT_EQ(f.chosenSize(), QStringLiteral("100%"));
  EXPECT_EQ(f.pane->views().outputValue->text(), QStringLiteral("1280 × 720 px"));
  EXPECT_EQ(f.pane->views().cropRatioPopup->currentIndex(), 0);
}

TEST(AnnotatePaneCrop, CustomWidths) {
  struct Case {
    QString typed;
    bool applied;
    QString chosen;
    QString first;
  };
  const Case cases[] = {
      {QStringLiteral("640"), true, QStringLiteral("50%"), QStringLiteral("100%")},
      {QStringLiteral(" 1000 "), true, QStringLiteral("78%"), QStringLiteral("78%")},
      {QStringLiteral("3840"), true, QStringLiteral("200%"), QStringLiteral("200%")},
      {QStringLiteral("0.5"), false, QStringLiteral("100%"), QStringLiteral("100%")},
      {QStringLiteral("wide"), false, QStringLiteral("100%"), QStringLiteral("100%")},
      {QStringLiteral("640px"), false, QStringLiteral("100%"), QStringLiteral("100%")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    CropFixture f;
    f.typeCustomWidth(c.typed);
    EXPECT_EQ(f.canvas->document().outputScale.has_value(), c.applied);
    EXPECT_EQ(f.chosenSize(), c.chosen);
    EXPECT_EQ(f.sizeItems().first(), c.first);
  }
  CropFixture f;
  f.typeCustomWidth(QStringLiteral("1000"));
  EXPECT_DOUBLE_EQ(f.canvas->document().outputScale.value_or(1), 0.78125);
  EXPECT_EQ(f.pane->views().outputValue->text(), QStringLiteral("1000 × 563 px"));
}

TEST(AnnotatePaneCrop, ChoosingCustomWidthAndCancellingKeepsTheSize) {
  CropFixture f;
  QComboBox* popup = f.pane->views().outputPopup;
  popup->setCurrentIndex(2);
  f.pane->outputChosen();
  EXPECT_EQ(f.chosenSize(), QStringLiteral("50%"));
  popup->setCurrentIndex(popup->count() - 1);
  f.pane->outputChosen();
  EXPECT_EQ(f.chosenSize(), QStringLiteral("50%")) << "the current size is chosen again while the alert asks";
  auto* alert = f.pane->findChild<QDialog*>(QStringLiteral("editor.crop.customWidthAlert"));
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->findChild<QLineEdit*>()->text(), QStringLiteral("640"));
  alert->reject();
  EXPECT_EQ(f.chosenSize(), QStringLiteral("50%"));
  EXPECT_DOUBLE_EQ(f.canvas->document().outputScale.value_or(1), 0.5);
}

TEST(AnnotatePaneCrop, TurningShowsTheTurnedSizeOnceTheCanvasIsDone) {
  CropFixture f({192, 108});
  f.pane->turnChosen(0);
  processEventsUntil([&] { return !f.canvas->isTurning(); }, 5s);
  f.pane->refresh();
  EXPECT_EQ(f.pane->views().outputValue->text(), QStringLiteral("108 × 192 px"));
}

TEST(AnnotatePaneCrop, ResizeCanBeConfirmedOnlyForAValidNewSize) {
  CropFixture f({400, 300});
  QDialog* alert = f.pane->resizeChosen();
  auto* confirm = static_cast<PaneAlert*>(alert)->button(0);
  ASSERT_NE(confirm, nullptr);
  EXPECT_FALSE(confirm->isEnabled());
  auto* percent = alert->findChild<QLineEdit*>(QStringLiteral("editor.resize.percent"));
  percent->setText(QStringLiteral("50"));
  Q_EMIT percent->textEdited(percent->text());
  EXPECT_TRUE(confirm->isEnabled());
  confirm->click();
  processEventsUntil([&] { return f.canvas->imagePixelSize() == QSizeF(200, 150); }, 5s);
  EXPECT_EQ(f.canvas->imagePixelSize(), QSizeF(200, 150));
}

}  // namespace
}  // namespace pictavo
