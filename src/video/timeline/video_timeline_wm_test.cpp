// The timeline in a plain window on a display with a window manager, over a recording made by our own movie
// writer: the pointer, moved through XTest as a user's hand would, trims, resizes, moves and deletes; and the
// pictures of the timeline for people to look at (build/test/video-timeline*.png, dark only like the editor).
#include "app/test_pictures.h"
#include "capture/engine/recording/recording_writer.h"
#include "mainui/action_menu.h"
#include "media/export/movie_reader.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/pointer_drag.h"
#include "video/timeline/timeline_test_support.h"
#include "video/timeline/video_editor_media.h"
#include "video/timeline/video_editor_style.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace pictavo {
namespace {

using namespace std::chrono_literals;
using namespace timelinetest;
using Lane = VideoTimelineView::OptionalLane;

constexpr double recordingSeconds = 8;

// Frames whose colour turns with time and a microphone tone that swells: what the writer gets from a screen.
std::filesystem::path writeRecording(const QTemporaryDir& folder) {
  const std::filesystem::path movie = folder.filePath(QStringLiteral("recording.mp4")).toStdString();
  RecordingOptions options;
  options.showsCursor = false;
  options.showsClicks = false;
  options.showsKeystrokes = false;
  options.recordsSystemAudio = false;
  auto writer = RecordingWriter::create(movie, options, true, false, false, false, {320, 192});
  EXPECT_TRUE(writer);
  if (!writer) return movie;
  const auto time = [](double s) { return MediaTime::seconds(50 + s); };
  const int frames = int(recordingSeconds * 30);
  for (int i = 0; i < frames; ++i) {
    QImage picture(320, 192, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv((i * 3) % 360, 180, 210));
    QPainter(&picture).fillRect(QRect(20 + i, 60, 60, 60), Qt::white);
    (*writer)->deliver(VideoSample{picture, time(i / 30.0)});
    if (i % 30 == 0) {
      auto buffer = std::make_shared<AudioBuffer>();
      buffer->channels = 1;
      buffer->data.resize(48000 * sizeof(float));
      for (int j = 0; j < 48000; ++j) {
        const float v = float(0.05 + 0.1 * (i / 30 % 4)) * float(std::sin(2 * M_PI * 330 * j / 48000.0));
        std::memcpy(buffer->data.data() + j * sizeof(float), &v, sizeof v);
      }
      (*writer)->deliver(AudioSample{buffer, RecordingAudioTrack::microphone, time(i / 30.0)});
    }
  }
  bool done = false;
  (*writer)->finish(time(recordingSeconds), [&done](RecordingWriter::FinishResult result) {
    EXPECT_TRUE(result) << (result ? "" : result.error().message().toStdString());
    done = true;
  });
  EXPECT_TRUE(done);
  return movie;
}

// The timeline loaded as the editor loads it: duration, frame step, frames, the microphone's levels.
void load(VideoTimelineView& view, const std::filesystem::path& movie) {
  const auto reader = MovieReader::open(movie);
  ASSERT_TRUE(reader);
  const VideoFileInfo& info = (*reader)->info();
  view.setDuration(info.duration);
  view.setFrameStep(1.0 / info.framesPerSecond);
  view.setStart(0);
  view.setEnd(info.duration);
  view.setFrames(VideoEditorMedia::frames(movie, 14, false, info.duration, info.pixelSize.width(),
                                          info.pixelSize.height()));
  view.setHasMicrophone(true);
  view.setMicrophone(VideoEditorMedia::waveform(movie, 0, 2000, info.duration));
}

// Press at `from`, travel to `to` in small steps, release: all through XTest.
bool userDrag(QPoint from, QPoint to) {
  QStringList moves{QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(from.x()),
                    QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1")};
  for (int i = 1; i <= 8; ++i) {
    const QPoint p = from + (to - from) * i / 8;
    moves << QStringLiteral("mousemove") << QString::number(p.x()) << QString::number(p.y()) << QStringLiteral("sleep")
          << QStringLiteral("0.05");
  }
  moves << QStringLiteral("mouseup") << QStringLiteral("1");
  return testing::runXdotool(moves);
}

struct TimelineWindowFixture : ::testing::Test {
  QTemporaryDir folder;
  QWidget window;
  VideoTimelineView* view = nullptr;
  Reports r;

  void SetUp() override {
    const auto movie = writeRecording(folder);
    view = new VideoTimelineView(&window);
    view->setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, VideoEditorStyle::background());
    view->setPalette(palette);
    load(*view, movie);
    record(*view, r);
    // The editor's side: selections and trims come back into the view.
    view->onSelectZoom = [this](std::optional<QUuid> id) {
      r.calls.push_back("selectZoom " + idText(id));
      view->setSelectedZoom(id);
    };
    window.resize(1024, int(view->preferredHeight()));
    view->resize(window.size());
    window.move(0, 0);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return window.isActiveWindow(); }, 10s));
    // The window manager frames and places the window after it is active; positions settle after that.
    processEventsUntil([] { return false; }, 700ms);
  }

  QPoint global(double t, double y) const { return view->mapToGlobal(QPointF(view->xForTime(t), y)).toPoint(); }
};

TEST_F(TimelineWindowFixture, AUsersPointerTrimsResizesMovesCutsAndDeletes) {
  ASSERT_GT(view->duration(), recordingSeconds - 0.2);
  EXPECT_EQ(view->frames().size(), 14u);
  ASSERT_TRUE(view->microphone());
  const VideoZoom zoom = segment<VideoZoom>(4, 5);
  const VideoSpeed speed = segment<VideoSpeed>(1, 2.5);
  view->setZooms({zoom});
  view->setSpeeds({speed});
  const double wave = view->laneRect(Lane::microphone).center().y();

  // The start trim handle, from its centre 6 points left of the kept range, to 2 s.
  ASSERT_TRUE(userDrag(global(0, wave) - QPoint(6, 0), global(2, wave) - QPoint(6, 0)));
  ASSERT_TRUE(processEventsUntil([&] { return r.count("trim") && r.calls.back().ends_with("final"); }, 10s));
  EXPECT_GT(r.count("trim"), 2u) << "live reports while moving";
  EXPECT_EQ(std::ranges::count(r.finals, true), 1);
  EXPECT_NEAR(r.trim[0], 2, 0.1);

  // The zoom's end edge, out to 6 s.
  r.clear();
  const double zoomY = VideoTimelineView::zoomBand.y + 14;
  ASSERT_TRUE(userDrag(global(5, zoomY) - QPoint(2, 0), global(6, zoomY)));
  ASSERT_TRUE(processEventsUntil([&] { return r.count("zooms final") == 1; }, 10s));
  EXPECT_EQ(r.calls.front(), "selectZoom " + idText(zoom.id));
  EXPECT_NEAR(r.zooms[0].start, 4, 1e-9);
  EXPECT_NEAR(r.zooms[0].end, 6, 0.1);
  EXPECT_GT(r.count("zooms"), 2u);

  // The speed-up's middle, a second later.
  r.clear();
  const double speedY = VideoTimelineView::speedBand.y + 14;
  ASSERT_TRUE(userDrag(global(1.75, speedY), global(2.75, speedY)));
  ASSERT_TRUE(processEventsUntil([&] { return r.count("speeds final") == 1; }, 10s));
  EXPECT_NEAR(r.speeds[0].start, 2, 0.1);
  EXPECT_NEAR(r.speeds[0].end - r.speeds[0].start, 1.5, 1e-9);

  // Alt-drag lays a cut. Window managers take Alt-drags for moving windows, so this one goes to the view itself.
  r.clear();
  const double film = VideoTimelineView::filmstripBand.y + 25;
  drag(*view, {view->xForTime(6.5), film}, {view->xForTime(7.5), film}, 4, Qt::AltModifier);
  ASSERT_EQ(r.count("cuts final"), 1u);
  EXPECT_NEAR(r.cuts.back().start, 6.5, 0.1);
  EXPECT_NEAR(r.cuts.back().end, 7.5, 0.1);

  // A secondary click on the zoom opens the menu; "Delete Zoom" asks the editor to delete the selection.
  r.clear();
  const QPoint onZoom = global(5, zoomY);
  ASSERT_TRUE(testing::runXdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(onZoom.x()),
                               QString::number(onZoom.y()), QStringLiteral("click"), QStringLiteral("3")}));
  ASSERT_TRUE(processEventsUntil([] { return qobject_cast<MainUI::ActionMenu*>(QApplication::activePopupWidget()); },
                                 10s));
  auto* menu = qobject_cast<MainUI::ActionMenu*>(QApplication::activePopupWidget());
  processEventsUntil([] { return false; }, 300ms);
  ASSERT_EQ(menu->actions().size(), 1);
  const QPoint item = menu->mapToGlobal(menu->actionGeometry(menu->actions().front()).center());
  EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Delete Zoom"));
  ASSERT_TRUE(testing::runXdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(item.x()),
                               QString::number(item.y()), QStringLiteral("click"), QStringLiteral("1")}));
  ASSERT_TRUE(processEventsUntil([&] { return r.count("delete") == 1; }, 10s));
  EXPECT_EQ(r.calls.front(), "selectZoom " + idText(zoom.id));
}

QImage timelinePicture(VideoTimelineView& view) {
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(VideoEditorStyle::background());
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

TEST_F(TimelineWindowFixture, Pictures) {
  const double d = view->duration();
  view->setStart(0.4);
  view->setEnd(d - 0.5);
  view->setPlayhead(3.2);
  view->setMarkers({2.6});
  const VideoZoom zoom = segment<VideoZoom>(0.6, 2.2);
  VideoZoom focused = segment<VideoZoom>(4.2, 5.4);
  focused.focus = QPointF(0.3, 0.4);
  view->setZooms({zoom, focused});
  view->setSelectedZoom(zoom.id);
  view->setSpeeds({VideoSpeed{QUuid::createUuid(), 2.6, 4.0, 4}});
  view->setCuts({segment<VideoCut>(5.8, 6.5)});
  VideoMask pixelate = segment<VideoMask>(3.0, 5.0);
  pixelate.kind = VideoMask::Kind::pixelate;
  view->setMasks({segment<VideoMask>(0.8, 2.8), pixelate, segment<VideoMask>(6.8, 7.6)});
  view->setCanHidePointer(true);
  view->setPointerHides({segment<VideoPointerHide>(1.2, 2.4)});
  VideoKeyCard copy, save;
  copy.start = 1.0, copy.end = 2.4, copy.steps = {{1.0, QStringLiteral("Ctrl C")}};
  save.start = 4.6, save.end = 6.0, save.steps = {{4.6, QStringLiteral("Ctrl S")}};
  view->setKeyCards({copy, save});
  view->setHiddenKeys({4.6});
  view->setCaptionLines({CaptionLine{0.5, 2.5, {QStringLiteral("This is the new export pane")}, std::nullopt},
                         CaptionLine{2.6, 4.8, {QStringLiteral("Pick a size and press Export")}, std::nullopt}});
  view->setHasSystemAudio(false);
  // A drag whose start edge snaps to the marker shows the guide.
  press(*view, {view->xForTime(4.2), VideoTimelineView::zoomBand.y + 14});
  dragTo(*view, {view->xForTime(2.62), VideoTimelineView::zoomBand.y + 14});
  ASSERT_EQ(view->snapGuide(), 2.6);
  ASSERT_TRUE(timelinePicture(*view).save(testing::picturePath(QStringLiteral("video-timeline.png"))));
  release(*view, {view->xForTime(2.62), VideoTimelineView::zoomBand.y + 14});

  view->setZoom(4, 3.2);
  ASSERT_TRUE(timelinePicture(*view).save(testing::picturePath(QStringLiteral("video-timeline-zoomed.png"))));
}

}  // namespace
}  // namespace pictavo
