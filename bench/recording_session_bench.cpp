// The road of one screen recording in the built application on a private 1920 × 1080 display with a window
// manager, driven from outside as a user drives it: the record shortcut to the source selection on screen,
// and Stop (the shortcut again) after 10 s of recording the whole screen to the recording in the history.
// Each row reports the application's own figures from its recording latency log (from the command reaching
// the coordinator) and what another client sees (from the key press), as the median and 95th percentile.

#include "app/recording_e2e_support.h"
#include "foundation/settings/app_settings.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/test_display.h"
#include "recording/session/recording_settings.h"
#include "session_timings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <poll.h>
#include <vector>

namespace {

using namespace pictavo;
using namespace pictavo::testsupport;
using bench::msSince;
using bench::report;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr auto kRecorded = std::chrono::seconds(10);
constexpr xcb_keysym_t kSuper = 0xffeb, kAlt = 0xffe9, kM = 0x006d, kReturn = 0xff0d, kEscape = 0xff1b;
// The record shortcut, Super+Alt+M.
const std::initializer_list<xcb_keysym_t> kRecordShortcut{kSuper, kAlt, kM};

// A user at the keyboard through XTest, on a connection of its own that also watches the root: the overlay's
// window (or the window manager's frame around it) mapped and unmapped. Keys go straight to the server, as
// a keyboard's would, so no key map is changed under the application.
class User : public testing::OtherXClient {
 public:
  User() : symbols_(xcb_key_symbols_alloc(c_)) {
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, screen_->root, XCB_CW_EVENT_MASK, &mask);
    sync();
  }
  ~User() { xcb_key_symbols_free(symbols_); }
  void chord(std::initializer_list<xcb_keysym_t> keysyms) {
    for (const xcb_keysym_t k : keysyms) key(XCB_KEY_PRESS, k);
    for (auto k = std::rbegin(keysyms); k != std::rend(keysyms); ++k) key(XCB_KEY_RELEASE, *k);
    sync();
  }
  void drain() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) std::free(event);
  }
  bool waitFor(bool mapped, std::chrono::milliseconds limit = std::chrono::milliseconds(10'000)) {
    const auto until = Clock::now() + limit;
    pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
    while (Clock::now() < until) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        const std::uint8_t type = event->response_type & 0x7f;
        const bool match = type == (mapped ? XCB_MAP_NOTIFY : XCB_UNMAP_NOTIFY);
        std::free(event);
        if (match) return true;
      }
      ::poll(&fd, 1, 5);
    }
    return false;
  }

 private:
  void key(std::uint8_t type, xcb_keysym_t keysym) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
    xcb_test_fake_input(c_, type, codes ? codes[0] : 0, XCB_CURRENT_TIME, screen_->root, 0, 0, 0);
    std::free(codes);
  }
  xcb_key_symbols_t* symbols_;
};

// The application's recording latency lines ("Recording start (ms): selection 41.2"), read as the log grows.
class LatencyLog {
 public:
  explicit LatencyLog(RunningApplication& application) : application_(application) {}
  // The steps of the next line of `run` ("start" or "stop") that has `step`.
  std::optional<std::map<QString, double>> next(const QString& run, const QString& step,
                                                std::chrono::milliseconds limit = std::chrono::milliseconds(60'000)) {
    const QRegularExpression line(QStringLiteral("Recording %1 \\(ms\\): ([^\\n]*)").arg(run));
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      const QString log = QString::fromStdString(application_.output());
      for (auto match = line.match(log, read_); match.hasMatch(); match = line.match(log, read_)) {
        read_ = match.capturedEnd();
        std::map<QString, double> steps;
        for (const QString& part : match.captured(1).split(QStringLiteral(", "))) {
          steps[part.section(u' ', 0, 0)] = part.section(u' ', 1, 1).toDouble();
        }
        if (steps.contains(step)) return steps;
      }
    }
    return std::nullopt;
  }

 private:
  RunningApplication& application_;
  qsizetype read_ = 0;
};

// The application and its user on the private display, set up once for both rows.
struct Session {
  bool displayReady = false;
  std::unique_ptr<RunningApplication> application;
  std::unique_ptr<LatencyLog> log;
  std::unique_ptr<User> user;
};

Session& session() {
  static Session instance;
  return instance;
}

// The temporary folder outside the private home, where a failed run's log outlives it.
QString& keptLogFolder() {
  static QString folder;
  return folder;
}

// Skips the row, keeping the application's log for the failed step.
void fail(benchmark::State& state, const char* why) {
  if (session().application) {
    QFile kept(keptLogFolder() + QStringLiteral("/recording_session_bench.log"));
    if (kept.open(QIODevice::WriteOnly | QIODevice::Truncate)) kept.write(session().application->output().c_str());
  }
  state.SkipWithError(why);
}

bool ready(benchmark::State& state) {
  Session& s = session();
  if (!s.displayReady) {
    state.SkipWithError("no private display (Xvfb, openbox)");
    return false;
  }
  if (s.application) return true;
  if (builtApplication().isEmpty()) {
    state.SkipWithError("the Pictavo executable is not built");
    return false;
  }
  // Straight to recording when the selection says so: no countdown, no sound, nothing shown after.
  setRecordingSettings(0, false);
  s.application = std::make_unique<RunningApplication>();
  if (!s.application->start()) {
    fail(state, "the application did not start");
    s.application.reset();
    return false;
  }
  s.log = std::make_unique<LatencyLog>(*s.application);
  s.user = std::make_unique<User>();
  QThread::msleep(5000);  // the shortcuts are grabbed once the launch has settled
  return true;
}

struct SelectionTimes {
  double seen;    // the key pressed until another client sees the overlay mapped
  double logged;  // the application's own: the selection asked for until shown
};

// The record shortcut until the selection is on screen; left open for the caller.
std::optional<SelectionTimes> openSelection(benchmark::State& state) {
  Session& s = session();
  s.user->drain();
  const auto start = Clock::now();
  s.user->chord(kRecordShortcut);
  if (!s.user->waitFor(true)) {
    fail(state, "the selection was not mapped");
    return std::nullopt;
  }
  const double seen = msSince(start);
  const auto steps = s.log->next(QStringLiteral("start"), QStringLiteral("selection"), std::chrono::seconds(5));
  if (!steps) {
    fail(state, "no selection in the latency log");
    return std::nullopt;
  }
  return SelectionTimes{seen, steps->at(QStringLiteral("selection"))};
}

void closeSelection() {
  session().user->chord({kEscape});
  session().user->waitFor(false);
  QThread::msleep(1500);
}

void BM_RecordShortcutToSelection(benchmark::State& state) {
  if (!ready(state)) return;
  // The first after launch builds what later ones reuse: reported apart.
  const auto first = openSelection(state);
  if (!first) return;
  closeSelection();
  std::vector<double> seen, logged;
  for (auto _ : state) {
    const auto times = openSelection(state);
    if (!times) return;
    closeSelection();
    seen.push_back(times->seen);
    logged.push_back(times->logged);
    state.SetIterationTime(times->seen / 1000);
  }
  state.counters["first_seen_ms"] = first->seen;
  state.counters["first_logged_ms"] = first->logged;
  report(state, seen, "seen_");
  report(state, logged, "logged_");
}

void BM_StopAfter10sToHistory1920x1080(benchmark::State& state) {
  if (!ready(state)) return;
  std::vector<double> filed, added, delivered, durations;
  for (auto _ : state) {
    if (!openSelection(state)) return;
    QThread::msleep(300);
    session().user->chord({kReturn});  // the whole screen
    if (!eventually(recordingBeingWritten, std::chrono::seconds(30))) {
      return fail(state, "the recording did not start");
    }
    QThread::msleep(std::chrono::milliseconds(kRecorded).count());
    const std::size_t before = filedMovies().size();
    const auto start = Clock::now();
    session().user->chord(kRecordShortcut);
    bool inHistory = false;
    while (!inHistory && msSince(start) < 60'000) {
      inHistory = filedMovies().size() > before;
      if (!inHistory) QThread::msleep(5);
    }
    if (!inHistory) return fail(state, "the recording did not reach the history");
    filed.push_back(msSince(start));
    const auto steps = session().log->next(QStringLiteral("stop"), QStringLiteral("delivered"));
    if (!steps || !steps->contains(QStringLiteral("added"))) return fail(state, "no stop in the latency log");
    added.push_back(steps->at(QStringLiteral("added")));
    delivered.push_back(steps->at(QStringLiteral("delivered")));
    state.SetIterationTime(added.back() / 1000);
    auto movies = filedMovies();
    std::sort(movies.begin(), movies.end(), [](const auto& a, const auto& b) {
      return std::filesystem::last_write_time(a) < std::filesystem::last_write_time(b);
    });
    durations.push_back(probedDuration(movies.back()));
    QThread::msleep(1000);
  }
  report(state, added, "added_");
  report(state, delivered, "delivered_");
  report(state, filed, "filed_");
  std::sort(durations.begin(), durations.end());
  if (!durations.empty()) state.counters["movie_s"] = durations[durations.size() / 2];
}

}  // namespace

BENCHMARK(BM_RecordShortcutToSelection)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopAfter10sToHistory1920x1080)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  keptLogFolder() = QDir::tempPath();
  // A private home and display for the application and its settings; gone when the run ends.
  pictavo::testing::TemporaryHome home;
  std::string error;
  auto display = pictavo::testing::TestDisplay::start({.windowManager = true}, &error);
  if (display) {
    ::setenv("DISPLAY", display->name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("QT_ACCESSIBILITY", "0", 1);
    session().displayReady = true;
  } else {
    std::fprintf(stderr, "private display: %s\n", error.c_str());
  }
  {
    QCoreApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    session() = Session{};  // the application quits before its display and home go
  }
  benchmark::Shutdown();
  return 0;
}
