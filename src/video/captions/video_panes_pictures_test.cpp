// Pictures of the inspector panes and the caption views, dark like the video editor, for people to look at
// (build/test/video-pane-*.png, video-export-presets.png and video-caption-overlay.png).
#include "app/test_pictures.h"
#include "captions/caption_renderer.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "platform/defaults/user_defaults.h"
#include "platform/paths/app_paths.h"
#include "video/captions/video_caption_lines.h"
#include "video/captions/video_caption_overlay.h"
#include "video/captions/video_captions_pane.h"
#include "video/inspector/inspector_test_support.h"
#include "video/inspector/video_backdrop_swatch.h"
#include "video/inspector/video_look_pane.h"
#include "video/inspector/video_mask_pane.h"
#include "video/inspector/video_sound_pane.h"
#include "video/inspector/video_speed_pane.h"
#include "video/inspector/video_zoom_pane.h"
#include "platform/testing/scratch_user_defaults.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// A still of a recording: a window on a desktop.
QImage still() {
  QImage image(720, 405, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient desk(0, 0, 720, 405);
  desk.setColorAt(0, QColor(0x2B, 0x3A, 0x67));
  desk.setColorAt(1, QColor(0x7A, 0x4B, 0x8F));
  painter.fillRect(image.rect(), desk);
  painter.fillRect(QRect(90, 60, 540, 300), QColor(0xF4, 0xF5, 0xF7));
  painter.fillRect(QRect(90, 60, 540, 28), QColor(0xDD, 0xDF, 0xE3));
  for (int row = 0; row < 8; ++row) painter.fillRect(QRect(120, 110 + row * 28, 200 + (row * 37) % 240, 10), QColor(0x9A, 0xA0, 0xAA));
  return image;
}

// The whole pane laid out tall enough that nothing scrolls, cut below its lowest view, on the editor's dark
// inspector colour.
QImage paneShot(QWidget& pane) {
  EXPECT_EQ(inspectortest::laidOutProblems(pane, 3000), "");
  int bottom = 200;
  for (QWidget* view : allSubviews(&pane)) {
    if (!view->isVisibleTo(&pane) || !view->findChildren<QWidget*>().isEmpty()) continue;
    bottom = std::max(bottom, view->mapTo(&pane, QPoint(0, view->height())).y() + 20);
  }
  QImage shot(QSize(pane.width(), std::min(bottom, pane.height())), QImage::Format_ARGB32_Premultiplied);
  shot.fill(QColor(0x1E, 0x20, 0x24));
  QPainter painter(&shot);
  pane.render(&painter, QPoint(), QRegion(shot.rect()), QWidget::DrawChildren);
  return shot;
}

void save(const QImage& shot, const char* name) {
  ASSERT_TRUE(shot.save(testing::picturePath(QString::fromUtf8(name))));
}

RecordingCaptions pictureCaptions() {
  RecordingCaptions captions;
  captions.lines = {{1.0, 3.0, {QStringLiteral("Welcome to the quarterly review.")}, std::nullopt},
                    {4.0, 6.5, {QStringLiteral("We start with the numbers from the north office,"), QStringLiteral("which grew again.")}, std::nullopt},
                    {7.0, 9.0, {QStringLiteral("This part was cut from the video.")}, std::nullopt},
                    {65.34, 68, {QStringLiteral("Thanks for watching.")}, std::nullopt}};
  return captions;
}

TEST(VideoPanePictures, EveryPaneDark) {
  SystemAppearance::setCurrent({.dark = true});
  testing::ScratchUserDefaults defaults{"pictures-defaults.json"};
  AppSettings settings(defaults);
  {
    VideoLookPane pane(settings);
    VideoLook look;
    look.background = QStringLiteral("aurora");
    look.padding = 0.07;
    look.roundness = 0.45;
    look.shadow = 0.6;
    VideoBubble bubble;
    pane.update(look, VideoCursorStyle{}, VideoLookPane::Pointer::drawable, 0.4, {1920, 1080}, VideoClickStyle{},
                true, true, VideoKeysStyle{}, VideoLookPane::Pointer::drawable, bubble, std::nullopt);
    pane.setCrop(QRectF(0.1, 0.1, 0.8, 0.8), still(), {1920, 1080});
    save(paneShot(pane), "video-pane-look.png");
  }
  {
    VideoZoomPane pane;
    VideoZoom zoom;
    zoom.start = 4.2;
    zoom.end = 7.5;
    zoom.scale = 2;
    zoom.focus = QPointF(0.3, 0.35);
    VideoZoomPaneState state;
    state.zoomCount = 3;
    state.clicks = 12;
    state.canFollow = true;
    state.picture = still();
    pane.update(zoom, state);
    save(paneShot(pane), "video-pane-zoom.png");
  }
  {
    VideoSpeedPane pane;
    VideoSpeed speed;
    speed.start = 10;
    speed.end = 16;
    speed.rate = 2;
    pane.update(speed, 3, 1, 12.44);
    save(paneShot(pane), "video-pane-speed.png");
  }
  {
    VideoMaskPane pane;
    pane.update(VideoMask::make(3.5, 6.5, {0.2, 0.3, 0.35, 0.25}, VideoMask::Kind::blur), 2, still(), {1920, 1080});
    save(paneShot(pane), "video-pane-mask.png");
  }
  {
    VideoSoundPane pane;
    pane.update(1.0, 0.8, true, true, VideoSoundPane::Evened{3.24}, VideoSoundPane::Reducing{0.457});
    save(paneShot(pane), "video-pane-sound.png");
  }
  {
    VideoCaptionsPane pane;
    pane.setLanguages({QStringLiteral("en-US"), QStringLiteral("de-DE")}, QStringLiteral("en-US"));
    pane.showStatus(VideoCaptionsPane::Ready{VideoCaptionsPane::Availability::ready});
    pane.refresh(pictureCaptions().sharedLines(), VideoCaptionOptions{}, {false, false, true, false});
    pane.setCurrentLine(1);
    EXPECT_EQ(inspectortest::laidOutProblems(pane, 1400), "");
    save(paneShot(pane), "video-pane-captions.png");
    pane.showStatus(VideoCaptionsPane::Making{0.456, false});
    pane.refresh(nullptr, VideoCaptionOptions{}, {});
    save(paneShot(pane), "video-pane-captions-making.png");
  }
}

// The line being spoken reads in the Captions pane: its time and its words against the row's selection.
TEST(VideoPanePictures, ThePlayingLineReadsInTheCaptionsPane) {
  VideoCaptionsPane pane;
  pane.setLanguages({QStringLiteral("en-US")}, QStringLiteral("en-US"));
  pane.showStatus(VideoCaptionsPane::Ready{VideoCaptionsPane::Availability::ready});
  pane.refresh(pictureCaptions().sharedLines(), VideoCaptionOptions{}, {false, false, true, false});
  EXPECT_EQ(inspectortest::laidOutProblems(pane, 1400), "");
  // A light desktop: the editor is dark all the same.
  SystemAppearance::setCurrent({.dark = false});
  pane.setCurrentLine(1);
  const QImage shot = paneShot(pane);
  save(shot, "video-pane-captions-playing.png");
  VideoCaptionTable* table = pane.lines()->table();
  ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1) << "the playing line is shown as chosen";
  const QRect row = table->visualRect(table->model()->index(1, 0))
                        .translated(table->viewport()->mapTo(&pane, QPoint(0, 0)));
  const QRect time(row.left() + 8, row.top() + 7, 48, 16);
  const QRect words(row.left() + 60, row.top() + 4, row.width() - VideoCaptionLines::textInset, row.height() - 8);
  for (const auto& [name, area] : {std::pair{"time", time}, std::pair{"words", words}}) {
    const std::optional<double> ratio = paintedTextContrast(shot, area);
    ASSERT_TRUE(ratio) << name;
    EXPECT_GE(*ratio, 4.5) << name;
  }
}

// The Export pane's preset tiles show their names and sizes, chosen or not, in the dark editor on a light desktop.
TEST(VideoPanePictures, PresetTilesReadInTheDarkEditor) {
  SystemAppearance::setCurrent({.dark = false});
  QWidget host;
  forceAppearance(&host, Appearance{.dark = true});
  QPalette palette = host.palette();
  palette.setColor(QPalette::Window, VideoEditorStyle::background());
  host.setPalette(palette);
  host.setAutoFillBackground(true);
  auto* row = new QHBoxLayout(&host);
  const char* titles[] = {"Best", "1080p", "Small", "GIF"};
  const char* sizes[] = {"48 MB", "21 MB", "6 MB", "12 MB"};
  for (int i = 0; i < 4; ++i) {
    auto* tile = new VideoPresetButton(QString::fromLatin1(titles[i]));
    tile->setByteSize(QString::fromLatin1(sizes[i]));
    tile->setChosen(i == 1);
    row->addWidget(tile);
  }
  host.resize(inspectortest::paneWidth, 64);
  host.show();
  QApplication::processEvents();
  EXPECT_EQ(contrastProblems(&host).join(u'\n').toStdString(), "");
  ASSERT_TRUE(host.grab().save(testing::picturePath(QStringLiteral("video-export-presets.png"))));
}

TEST(VideoPanePictures, CaptionOverlayLightAndDark) {
  auto renderer = std::make_shared<const CaptionRenderer>(pictureCaptions());
  std::vector<QImage> shots;
  for (const auto appearance : {CaptionStyle::Appearance::light, CaptionStyle::Appearance::dark}) {
    QWidget player;
    player.resize(640, 360);
    auto* overlay = new VideoCaptionOverlay(&player);
    overlay->resize(640, 360);
    CaptionStyle style;
    style.appearance = appearance;
    overlay->setCaptions(renderer);
    overlay->setStyle(style);
    overlay->setTime(5.2);
    QImage shot = still().scaled(640, 360);
    shot = shot.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&shot);
    overlay->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    shots.push_back(shot);
  }
  save(testing::sideBySide(shots), "video-caption-overlay.png");
}

}  // namespace
}  // namespace pictavo
