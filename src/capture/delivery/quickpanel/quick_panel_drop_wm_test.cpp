// An edited recording dragged out of the quick panel onto another program's window that takes files, by the
// pointer as a hand drags: a drop made while the recording still renders gets the finished movie once it is made.
#include "capture/delivery/quickpanel/quick_capture_panel.h"

#include "capture/delivery/quick_drag.h"
#include "capture/delivery/quickpanel/quick_panel_test_support.h"
#include "capture/delivery/quickpanel/quick_panel_wm_test_support.h"
#include "capture/delivery/quickpanel/quick_video_card.h"
#include "capture/store/recording_actions.h"
#include "foundation/presentation/capture_ui.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/files/file_ops.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/pointer_drag.h"
#include "platform/testing/xdnd_drop_target.h"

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

struct PanelDrop : QuickHistory {
  QuickCapturePanel panel{store, settings};
  ~PanelDrop() override {
    RecordingHooks::renderShareable() = nullptr;
    CaptureUI::setPresenter({});
  }
};

// The render waits for the drop where the case says so, and then until the interface has run an event after the
// target asked: a request answered on the interface thread by waiting would hold it up.
TEST_F(PanelDrop, ADropBeforeTheRenderIsReadyGetsTheMovieOnceMadeOrTheUserHearsItFailed) {
  struct Case {
    const char* name;
    bool afterTheDrop;
    bool fails;
  };
  const Case cases[] = {
      {"rendered after the drop", true, false},
      {"failed after the drop", true, true},
      {"rendered before the drop", false, false},
  };
  std::vector<QString> notices;
  CaptureUI::Presenter presenter;
  presenter.showNotice = [&](const CaptureNotice& notice) { notices.push_back(notice.message); };
  CaptureUI::setPresenter(presenter);
  testing::OtherXClient server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices.clear();
    const CaptureEntry clip = recording(QString::fromUtf8(c.name));
    ASSERT_TRUE(store.setVideoEdit(nlohmann::json{{"trimStart", 1.5}}, clip.id));

    std::latch go(c.afterTheDrop ? 1 : 0);
    std::atomic<bool> answered = false;
    std::thread renderer;
    int renders = 0;
    RecordingHooks::renderShareable() = [&](const std::filesystem::path&, const nlohmann::json&,
                                            RecordingHooks::Rendered done,
                                            RecordingHooks::Rendered made) -> RecordingHooks::Withdrawal {
      ++renders;
      renderer = std::thread([&, done = std::move(done), made = std::move(made)] {
        go.wait();
        std::expected<std::filesystem::path, PlatformError> file =
            std::unexpected(PlatformError::other(QStringLiteral("Orbeni.RecordingError"), 1,
                                                 QStringLiteral("The movie couldn't be made.")));
        if (!c.fails) {
          file = AppPaths::home() / "rendered.mp4";
          EXPECT_TRUE(FileOps::writeAtomically(*file, std::string_view("rendered movie")));
        }
        if (made) made(file);
        MainQueue::async([&answered, done, file] {
          done(file);
          answered = true;
        });
      });
      return {};
    };

    testing::XdndDropTarget target(QRect(700, 150, 300, 240), [&] {
      if (c.afterTheDrop) MainQueue::async([&] { go.count_down(); });
    });
    panel.show(*store.entry(clip.id));
    QWidget* card = panel.videoCard();
    ASSERT_TRUE(card);
    // Pressed where the screen shows the card, as a hand aims, once the panel stands where it was laid out: a busy
    // window manager has framed it at first at the screen's corner.
    QWidget* panelWindow = card->window();
    ASSERT_TRUE(processEventsUntil([&] { return atRest(server, panelWindow); }, 10s))
        << "the panel stands at " << testing::describe(server.rootGeometry(xcb_window_t(panelWindow->winId())))
        << ", laid out at " << testing::describe(panelWindow->geometry());
    const QPoint from = panelWindow->pos() + card->mapTo(panelWindow, card->rect().center());
    ASSERT_TRUE(testing::runXdotool(testing::dragWords(from, QPoint(850, 270))));
    ASSERT_TRUE(processEventsUntil([&] { return target.answered(); }, 30s)) << "the drop was never answered";
    ASSERT_TRUE(renderer.joinable()) << "the drag started no render";
    renderer.join();
    EXPECT_EQ(renders, 1);

    const auto received = target.received();
    if (c.fails) {
      EXPECT_FALSE(received) << "the drop was refused";
      ASSERT_TRUE(processEventsUntil([&] { return !notices.empty(); }, 10s)) << "a failed render says so";
      EXPECT_EQ(notices.front(), QStringLiteral("The movie couldn't be made."));
    } else {
      ASSERT_TRUE(received) << "the drop got the movie it was promised";
      const QList<QUrl> urls = QUrl::fromStringList(QString::fromUtf8(*received).split(
          QStringLiteral("\r\n"), Qt::SkipEmptyParts));
      ASSERT_EQ(urls.size(), 1) << received->toStdString();
      EXPECT_EQ(FileOps::readFile(urls[0].toLocalFile().toStdString()).value_or(""), "rendered movie");
      EXPECT_TRUE(urls[0].fileName().endsWith(QStringLiteral(".mp4"))) << urls[0].fileName().toStdString();
    }
    EXPECT_TRUE(processEventsUntil([&] { return bool(answered); }, 10s));
    panel.closeAll();
  }
}

}  // namespace
}  // namespace pictavo
