// Pictures of the setup bar, its options popover and the selection for people to look at, dark only (the
// heads-up surfaces never follow the appearance): build/test/recording-<view>-<state>.png.
#include "app/test_pictures.h"
#include "foundation/widgets/layout/accessibility_audit.h"
#include "capture/overlay/hud/recording_bar_button.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/recording_access.h"
#include "recording/interface/recording_options_popover.h"
#include "recording/interface/recording_selection_view.h"
#include "recording/interface/recording_start_badge.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QImage desktopPicture(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, size.width(), size.height());
  sky.setColorAt(0, QColor(70, 110, 160));
  sky.setColorAt(1, QColor(200, 160, 120));
  painter.fillRect(image.rect(), sky);
  painter.fillRect(QRect(200, 150, 500, 360), QColor(245, 245, 245));
  painter.fillRect(QRect(200, 150, 500, 28), QColor(220, 220, 224));
  return image;
}

struct PicturesFixture : ::testing::Test {
  QWidget holder;
  RecordingSelectionView* view = nullptr;
  QImage ground;

  void SetUp() override {
    RecordingAccess::opensDevices() = false;
    holder.resize(1280, 800);
    ground = desktopPicture(holder.size());
    std::vector<DetectedWindow> windows{{31, "Notes", "Shopping list", QRectF(200, 800 - 510, 500, 360)}};
    RecordingOptions options;
    options.microphoneID = QStringLiteral("alsa_input.usb-mic");
    view = new RecordingSelectionView(QRectF(0, 0, 1280, 800), 1, windows, options, false, 1, QRectF(), &holder);
    holder.show();
    QCoreApplication::processEvents();
  }
  void TearDown() override { RecordingAccess::opensDevices() = true; }

  void save(const QString& name) {
    // Appearing, sliding and fading run to their end first.
    ASSERT_TRUE(processEventsUntilAnimationsEnd(holder)) << name.toStdString();
    EXPECT_EQ(accessibilityProblems(&holder).join(u'\n').toStdString(), "") << name.toStdString();
    QImage shot = ground.copy();
    QPainter painter(&shot);
    holder.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    const QString path = testing::picturePath(QStringLiteral("recording-%1.png").arg(name));
    ASSERT_TRUE(shot.save(path)) << path.toStdString();
  }
};

TEST_F(PicturesFixture, SetupBarForEachTargetKindAndFormat) {
  view->choose(RecordingSetupBar::Target::fullScreen);
  save(QStringLiteral("setup-fullscreen"));
  view->choose(RecordingSetupBar::Target::window);
  save(QStringLiteral("setup-window"));
  view->choose(RecordingSetupBar::Target::area);
  save(QStringLiteral("setup-area-solid"));
  view->setupBar()->gifSegment()->click();
  save(QStringLiteral("setup-gif"));
  view->setupBar()->videoSegment()->click();
  view->setupBar()->microphonePill()->click();
  ASSERT_TRUE(view->setupBar()->openMenu());
  save(QStringLiteral("setup-microphone-menu"));
}

TEST_F(PicturesFixture, OptionsPopoverWithTheKeystrokeCaution) {
  view->setupBar()->optionsButton()->click();
  ASSERT_TRUE(view->setupBar()->optionsPopover());
  ASSERT_TRUE(view->setupBar()->optionsPopover()->showsWarning());
  save(QStringLiteral("options-caution"));
}

TEST_F(PicturesFixture, SelectionOfAnAreaAndOfAPickedWindow) {
  view->restore(RecordingLastSource{RecordingLastSource::Kind::area, QRectF(760, 260, 420, 300), std::nullopt});
  ASSERT_TRUE(view->selection());
  save(QStringLiteral("selection-area"));
  view->restore(RecordingLastSource{RecordingLastSource::Kind::window, std::nullopt, 31});
  ASSERT_TRUE(view->selectedWindow());
  save(QStringLiteral("selection-window"));
}

}  // namespace
}  // namespace pictavo
