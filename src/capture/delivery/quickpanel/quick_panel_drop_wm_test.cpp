// An edited recording dragged out of the quick panel onto a window that takes files, by the pointer as a hand
// drags: a drop made while the recording still renders waits for the render and gets the finished movie.
#include "capture/delivery/quickpanel/quick_capture_panel.h"

#include "capture/delivery/quick_drag.h"
#include "capture/delivery/quickpanel/quick_panel_test_support.h"
#include "capture/delivery/quickpanel/quick_panel_wm_test_support.h"
#include "capture/delivery/quickpanel/quick_video_card.h"
#include "capture/store/recording_actions.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/files/file_ops.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/pointer_drag.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

namespace pictavo {
namespace {

using namespace testsupport;
using namespace std::chrono_literals;

// Takes dropped files. The drop starts the held render and reads the files at once, as a file manager does.
class FileWell final : public QWidget {
 public:
  std::function<void()> onDrop, onRead;
  std::optional<QList<QUrl>> dropped;

  FileWell() {
    setAcceptDrops(true);
    resize(300, 240);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
  void dropEvent(QDropEvent* event) override {
    if (onDrop) onDrop();
    dropped = event->mimeData()->urls();
    if (onRead) onRead();
    event->acceptProposedAction();
  }
};

struct PanelDrop : QuickHistory {
  QuickCapturePanel panel{store, settings};
  ~PanelDrop() override { RecordingHooks::renderShareable() = nullptr; }
};

TEST_F(PanelDrop, ADropBeforeTheRenderIsReadyGetsTheRenderedMovie) {
  const CaptureEntry clip = recording(QStringLiteral("Clip"));
  ASSERT_TRUE(store.setVideoEdit(nlohmann::json{{"trimStart", 1.5}}, clip.id));

  // The render is held until the drop has been made; it then finishes on a thread of its own, as an export does.
  std::latch dropMade(1);
  std::atomic<bool> answered = false;
  std::thread renderer;
  int renders = 0;
  RecordingHooks::renderShareable() = [&](const std::filesystem::path&, const nlohmann::json&,
                                          RecordingHooks::Rendered done,
                                          RecordingHooks::Rendered made) -> RecordingHooks::Withdrawal {
    ++renders;
    renderer = std::thread([&, done = std::move(done), made = std::move(made)] {
      dropMade.wait();
      const auto file = AppPaths::home() / "rendered.mp4";
      EXPECT_TRUE(FileOps::writeAtomically(file, std::string_view("rendered movie")));
      if (made) made(file);
      MainQueue::async([&answered, done, file] {
        done(file);
        answered = true;
      });
    });
    return {};
  };

  FileWell well;
  bool answeredInDrop = true;
  well.onDrop = [&] { dropMade.count_down(); };
  well.onRead = [&] { answeredInDrop = answered; };
  well.move(700, 150);
  well.show();
  panel.show(*store.entry(clip.id));
  QWidget* card = panel.videoCard();
  ASSERT_TRUE(processEventsUntil([&] { return well.isVisible() && card->window()->isVisible(); }, 10s));
  const auto framed = [](QWidget* window) { return window->frameGeometry() != window->geometry(); };
  ASSERT_TRUE(processEventsUntil([&] { return framed(&well); }, 10s));

  // Pressed where the screen shows the card, as a hand aims, once the panel stands where it was laid out: a busy
  // window manager has framed it at first at the screen's corner.
  testing::OtherXClient server;
  QWidget* panelWindow = card->window();
  ASSERT_TRUE(processEventsUntil([&] { return atRest(server, panelWindow); }, 10s))
      << "the panel stands at " << testing::describe(server.rootGeometry(xcb_window_t(panelWindow->winId())))
      << ", laid out at " << testing::describe(panelWindow->geometry());
  const QPoint from = panelWindow->pos() + card->mapTo(panelWindow, card->rect().center());
  const QPoint to = well.mapToGlobal(well.rect().center());
  ASSERT_TRUE(testing::runXdotool(testing::dragWords(from, to)));
  ASSERT_TRUE(processEventsUntil([&] { return well.dropped.has_value(); }, 20s)) << "no drop arrived";
  ASSERT_TRUE(renderer.joinable()) << "the drag started no render";
  renderer.join();
  EXPECT_EQ(renders, 1);

  ASSERT_EQ(well.dropped->size(), 1) << "the drop got the movie it was promised";
  const QUrl url = well.dropped->front();
  EXPECT_EQ(FileOps::readFile(url.toLocalFile().toStdString()).value_or(""), "rendered movie");
  EXPECT_TRUE(url.fileName().endsWith(QStringLiteral(".mp4"))) << url.fileName().toStdString();
  EXPECT_FALSE(answeredInDrop) << "nothing of the main queue ran while the drop waited for the render";
  EXPECT_TRUE(processEventsUntil([&] { return bool(answered); }, 10s));
}

}  // namespace
}  // namespace pictavo
