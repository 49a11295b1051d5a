// The scrolling panel as the screen shows it, under a window manager and a compositing manager as desktops have,
// over another application's dark window and then a white one: every text of the panel reads at 4.5:1 or more
// in the painted pixels, the mask around the capture area dimming none of them, and the panel's fill is the same
// over both.
#include "capture/overlay/hud/rec_pill_button.h"
#include "capture/scrolling/scroll_controller_fixture.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "platform/testing/compositing_manager.h"
#include "platform/testing/other_x_client.h"

#include <QFontMetricsF>
#include <QScrollArea>

#include <algorithm>

namespace pictavo {
namespace {

class ScrollHUDContrastWmTest : public testsupport::ScrollControllerFixture {
 protected:
  // Once the panel is shown, its fades over and alike on the screen in two looks in a row: checks that each of
  // its texts reads at 4.5:1 or more in the painted pixels, and answers them.
  std::vector<QString> readPanel(testing::OtherXClient& screen);
};

// The views of `panel` of type `T` (some declare no meta-object, so findChildren cannot tell them).
template <class T>
std::vector<T*> viewsOf(QWidget* panel) {
  std::vector<T*> views;
  for (QWidget* view : panel->findChildren<QWidget*>())
    if (auto* found = dynamic_cast<T*>(view)) views.push_back(found);
  return views;
}

// Each text of the panel with the panel-relative box it is drawn in.
std::vector<std::pair<QString, QRect>> panelTexts(QWidget* panel) {
  std::vector<std::pair<QString, QRect>> texts;
  const auto box = [panel](QWidget* view, QRect rect) { return QRect(view->mapTo(panel, rect.topLeft()), rect.size()); };
  for (Label* label : viewsOf<Label>(panel))
    if (label->isVisibleTo(panel) && !label->text().isEmpty()) texts.push_back({label->text(), box(label, label->rect())});
  for (RecPillButton* button : viewsOf<RecPillButton>(panel))
    if (button->isVisibleTo(panel)) texts.push_back({button->title(), box(button, button->rect().adjusted(6, 6, -6, -6))});
  for (ScrollStatusChip* chip : viewsOf<ScrollStatusChip>(panel))
    texts.push_back({chip->text(), box(chip, chip->rect().adjusted(21, 2, -2, -2))});
  for (ScrollFrameListView* frames : viewsOf<ScrollFrameListView>(panel)) {
    const QRect shown = box(frames->parentWidget(), frames->parentWidget()->rect());
    for (std::size_t i = 0; i < frames->rows().size(); ++i) {
      const ScrollFrameListView::Row& row = frames->rows()[i];
      const int top = int(i) * 34;
      const int detail =
          int(std::ceil(QFontMetricsF(Theme::monoFont(12, Theme::FontWeight::bold)).horizontalAdvance(row.detail)));
      const QRect title = box(frames, QRect(8, top + 4, frames->width() - 24 - detail, 22));
      const QRect right = box(frames, QRect(frames->width() - 8 - detail, top + 4, detail, 22));
      if (shown.contains(title)) texts.push_back({row.title, title});
      if (shown.contains(right)) texts.push_back({row.detail, right});
    }
  }
  return texts;
}

std::vector<QString> ScrollHUDContrastWmTest::readPanel(testing::OtherXClient& screen) {
  QWidget* panel = controller.panel();
  EXPECT_TRUE(processEventsUntilAnimationsEnd(*panel));
  QImage painted;
  EXPECT_TRUE(processEventsUntil([&] {
    const QImage before = painted;
    painted = screen.screenArea(panel->frameGeometry());
    return panel->isVisible() && !painted.isNull() && painted == before;
  }));
  std::vector<QString> read;
  for (const auto& [text, area] : panelTexts(panel)) {
    read.push_back(text);
    const std::optional<double> contrast = paintedTextContrast(painted, area);
    EXPECT_TRUE(contrast) << text.toStdString();
    if (contrast) {
      EXPECT_GE(*contrast, 4.5) << '"' << text.toStdString() << "\" at " << area.x() << ", " << area.y();
    }
  }
  EXPECT_GE(read.size(), 10u);
  return read;
}

// The panel's bare fill in its left margin, as the screen shows it.
QImage bareFill(testing::OtherXClient& screen, QWidget* panel) {
  const std::vector<ScrollHUDRootView*> roots = viewsOf<ScrollHUDRootView>(panel);
  if (roots.empty()) return {};
  const QPoint at = roots.front()->mapToGlobal(QPoint(4, 24));
  return screen.screenArea(QRect(at, QSize(8, roots.front()->height() - 48)));
}

TEST_F(ScrollHUDContrastWmTest, EveryTextOfThePanelReadsOverDarkAndWhiteWindows) {
  testing::CompositingManager compositor;
  ASSERT_TRUE(compositor.ready());
  testing::OtherXClient other;
  fake.place(QSize(1920, 1080), QRect(200, 150, 400, 600));
  std::vector<QImage> fills;
  for (const QRgb backdrop : {qRgb(12, 12, 12), qRgb(255, 255, 255)}) {
    SCOPED_TRACE(backdrop == qRgb(255, 255, 255) ? "white window" : "dark window");
    const std::optional<xcb_window_t> window = other.coverScreen(backdrop);
    ASSERT_TRUE(window) << "the screen does not show the other window";

    // At the end of the page, its frames listed; then warning of a frame that overlaps too little.
    fake.offset = 0;
    start();
    controller.startAutoScroll();
    ASSERT_TRUE(runUntil([&] { return !controller.automatic(); }, 4000));
    ASSERT_TRUE(controller.note());
    const std::vector<QString> atTheEnd = readPanel(other);
    fills.push_back(bareFill(other, controller.panel()));
    EXPECT_NE(std::find(atTheEnd.begin(), atTheEnd.end(), *controller.note()), atTheEnd.end());
    EXPECT_TRUE(std::any_of(atTheEnd.begin(), atTheEnd.end(), [](const QString& t) { return t.startsWith(u"Overlap "); }));
    controller.cancel();

    fake.offset = 0;
    start();
    fake.offset = 410;
    controller.addFrame();
    ASSERT_TRUE(runUntil([&] { return !controller.busy(); }));
    ASSERT_TRUE(controller.problem());
    const std::vector<QString> warned = readPanel(other);
    EXPECT_TRUE(std::any_of(warned.begin(), warned.end(), [](const QString& t) { return t.startsWith(u"Frame 2 overlaps"); }));
    controller.cancel();
    other.unmap(*window);
  }
  // Nothing of the window behind shows through the panel.
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_FALSE(fills[0].isNull());
  EXPECT_EQ(fills[0], fills[1]);
}

}  // namespace
}  // namespace pictavo
