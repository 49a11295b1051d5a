#include "app/recent_strip_view.h"

#include "app/test_pictures.h"
#include "capture/store/capture_store.h"
#include "foundation/widgets/layout/view_tree.h"
#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// Three saved captures (a tall one among them) in a private history.
struct StripFixture {
  CaptureStore store{std::filesystem::path(QDir::home().filePath(QStringLiteral("history")).toStdString())};
  std::vector<CaptureEntry> entries;

  StripFixture() {
    const std::vector<std::pair<QSize, QColor>> pictures = {
        {{800, 500}, QColor(40, 120, 200)}, {{300, 1200}, QColor(220, 140, 40)}, {{640, 400}, QColor(60, 170, 90)}};
    for (const auto& [size, color] : pictures) {
      QImage image(size, QImage::Format_RGB32);
      QPainter painter(&image);
      QLinearGradient gradient(0, 0, size.width(), size.height());
      gradient.setColorAt(0, color);
      gradient.setColorAt(1, color.darker(200));
      painter.fillRect(image.rect(), gradient);
      painter.end();
      auto document = CaptureDocument::make(image, QSizeF(size), {}, QStringLiteral("Shot %1").arg(entries.size() + 1),
                                            CaptureKind::area, std::nullopt);
      bool saved = false;
      store.save(*document, [&](std::expected<void, StoreError> result) { saved = result.has_value(); });
      processEventsUntil([&] { return saved; });
      entries.push_back(*store.entry(document->id));
    }
    entries[1].kind = CaptureKind::scrolling;
    entries[2].kind = CaptureKind::recording;
    entries[2].mediaFile = QStringLiteral("recording.gif");
  }
};

void mouse(QWidget& view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, view.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    buttons, Qt::NoModifier);
  QApplication::sendEvent(&view, &event);
}

TEST(RecentStripViewTest, CellsKeepTheirPlaceHoweverManyThereAre) {
  const double w = (340.0 - 20 - 14 - 16) / 3;
  EXPECT_EQ(RecentStripView::cellRect(0), QRectF(20, 36, w, 62));
  EXPECT_EQ(RecentStripView::cellRect(2), QRectF(20 + 2 * (w + 8), 36, w, 62));
  StripFixture f;
  RecentStripView one({f.entries[0]}, f.store, {}, {});
  EXPECT_EQ(one.cellIndex({30, 60}), 0);
  EXPECT_EQ(one.cellIndex({20 + w + 4, 60}), std::nullopt);  // the gap
  EXPECT_EQ(one.cellIndex({20 + w + 20, 60}), std::nullopt);  // where a second cell would be
  EXPECT_EQ(one.cellIndex({30, 30}), std::nullopt);
}

TEST(RecentStripViewTest, TheHintPromisesAPNGOnlyWhenEveryCellIsAPicture) {
  StripFixture f;
  const auto hint = [](const RecentStripView& view) {
    const auto* label = view.findChild<QLabel*>(QStringLiteral("menu.recent.hint"));
    return label ? label->text() : QString();
  };
  RecentStripView pictures({f.entries[0], f.entries[1]}, f.store, {}, {});
  EXPECT_EQ(hint(pictures), QStringLiteral("Click to open in the editor, drag out to deliver the PNG"));
  RecentStripView mixed(f.entries, f.store, {}, {});
  EXPECT_EQ(hint(mixed), QStringLiteral("Click to open in the editor, drag out to deliver"));
}

TEST(RecentStripViewTest, AClickOpensAndADragOfMoreThanFourPointsDoesNot) {
  EXPECT_FALSE(RecentStripView::startsDrag({30, 60}, {34, 60}));
  EXPECT_FALSE(RecentStripView::startsDrag({30, 60}, {32.8, 62.8}));  // 3.96 points
  EXPECT_TRUE(RecentStripView::startsDrag({30, 60}, {33, 63}));       // 4.24 points
  StripFixture f;
  std::vector<QUuid> chosen;
  RecentStripView view(f.entries, f.store, [&](const QUuid& id) { chosen.push_back(id); }, {});
  const QPointF second = RecentStripView::cellRect(1).center();
  mouse(view, QEvent::MouseButtonPress, second, Qt::LeftButton);
  mouse(view, QEvent::MouseMove, second + QPointF(2, 2), Qt::LeftButton);
  mouse(view, QEvent::MouseButtonRelease, second + QPointF(2, 2), Qt::NoButton);
  mouse(view, QEvent::MouseButtonPress, second, Qt::LeftButton);
  mouse(view, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);  // outside every cell
  EXPECT_EQ(chosen, std::vector<QUuid>{f.entries[1].id});
  // What a drag delivers: a file of the capture, written for the drag.
  std::unique_ptr<QMimeData> data(view.dragData(0));
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->urls().size(), 1);
  EXPECT_TRUE(QFileInfo(data->urls()[0].toLocalFile()).isFile());
}

TEST(RecentStripViewTest, HoverMovesTheOutlineAndTheTooltip) {
  StripFixture f;
  RecentStripView view(f.entries, f.store, {}, {});
  mouse(view, QEvent::MouseMove, RecentStripView::cellRect(0).center(), Qt::NoButton);
  EXPECT_EQ(view.hovered(), 0);
  EXPECT_EQ(view.toolTip(), QStringLiteral("Shot 1"));
  mouse(view, QEvent::MouseMove, RecentStripView::cellRect(2).center(), Qt::NoButton);
  EXPECT_EQ(view.hovered(), 2);
  EXPECT_EQ(view.toolTip(), QStringLiteral("Shot 3"));
  mouse(view, QEvent::MouseMove, {5, 5}, Qt::NoButton);
  EXPECT_EQ(view.hovered(), std::nullopt);
}

// The strip of `entries` in both appearances, on a window background, after `touch` (a hover) in each.
QImage lightAndDark(const std::vector<CaptureEntry>& entries, CaptureStore& store,
                    const std::function<void(RecentStripView&)>& touch = {}) {
  std::vector<QImage> shots;
  for (const bool dark : {false, true}) {
    QWidget frame;
    forceAppearance(&frame, Appearance{dark, false});
    frame.setAutoFillBackground(true);
    QPalette palette = frame.palette();
    palette.setColor(QPalette::Window, dark ? QColor(40, 40, 42) : QColor(246, 246, 246));
    frame.setPalette(palette);
    auto* view = new RecentStripView(entries, store, {}, {}, &frame);
    frame.resize(view->size());
    if (touch) touch(*view);
    shots.push_back(frame.grab().toImage());
  }
  return testing::sideBySide(shots);
}

// build/test/recent-strip.png: the strip light and dark, the middle cell hovered.
TEST(RecentStripViewTest, WritesAPictureLightAndDark) {
  StripFixture f;
  const QImage sheet = lightAndDark(f.entries, f.store, [](RecentStripView& view) {
    mouse(view, QEvent::MouseMove, RecentStripView::cellRect(1).center(), Qt::NoButton);
  });
  ASSERT_TRUE(sheet.save(testing::picturePath(QStringLiteral("recent-strip.png"))));
}

// build/test/recent-strip-empty.png: the strip of an empty history, light and dark, saying where to drop.
TEST(RecentStripViewTest, WritesAPictureOfTheEmptyStripLightAndDark) {
  StripFixture f;
  RecentStripView empty({}, f.store, {}, {});
  EXPECT_EQ(empty.cellIndex(RecentStripView::cellRect(0).center()), std::nullopt);
  ASSERT_TRUE(lightAndDark({}, f.store).save(testing::picturePath(QStringLiteral("recent-strip-empty.png"))));
}

}  // namespace
}  // namespace pictavo
