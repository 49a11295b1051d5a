#include "video/timeline/video_editor_chrome.h"

#include "capture/overlay/style/recording_bar_style.h"
#include "foundation/theme/theme.h"
#include "video/timeline/video_editor_style.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QImage render(QWidget& view) {
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

TEST(VideoEditorChrome, TheRootViewOffersKeysToTheEditorFirst) {
  QWidget parent;
  auto* root = new VideoEditorRootView(&parent);
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, {});
  QCoreApplication::sendEvent(root, &space);
  EXPECT_FALSE(space.isAccepted()) << "without onKey every key goes on";
  root->onKey = [](QKeyEvent* event) { return event->key() == Qt::Key_Space; };
  QKeyEvent handled(QEvent::KeyPress, Qt::Key_Space, {});
  QCoreApplication::sendEvent(root, &handled);
  EXPECT_TRUE(handled.isAccepted());
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, {});
  QCoreApplication::sendEvent(root, &other);
  EXPECT_FALSE(other.isAccepted());
}

TEST(VideoEditorChrome, PanesDrawTheirHairlinesOverTheFill) {
  VideoEditorPane pane(VideoEditorStyle::background(), false, true, true);
  pane.resize(40, 20);
  const QImage image = render(pane);
  // The separator is translucent: drawn over the fill, the top and leading edges differ from it.
  EXPECT_NE(image.pixelColor(20, 0), VideoEditorStyle::background());
  EXPECT_EQ(image.pixelColor(0, 10), image.pixelColor(20, 0));
  EXPECT_EQ(image.pixelColor(20, 19), VideoEditorStyle::background()) << "no bottom line";
  EXPECT_EQ(image.pixelColor(39, 10), VideoEditorStyle::background());
}

TEST(VideoEditorChrome, ThePlayButtonDimsItsDiscWhenDisabledOrPressed) {
  VideoPlayButton button;
  EXPECT_EQ(button.size(), QSize(36, 36));
  const auto disc = [&] { return render(button).pixelColor(8, 18); };
  const QColor full = disc();
  EXPECT_LT(std::abs(full.red() - RecordingBarStyle::text().red()), 3);
  button.setDown(true);
  const QColor pressed = disc();
  button.setDown(false);
  button.setEnabled(false);
  button.setPlaying(true);
  const QColor disabled = disc();
  EXPECT_GT(full.lightness(), pressed.lightness());
  EXPECT_GT(pressed.lightness(), disabled.lightness());
}

}  // namespace
}  // namespace pictavo
