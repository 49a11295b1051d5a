// The built application's memory over an hour of use, compressed into rounds: each round takes an area
// through the overlay to the clipboard, the full screen by its shortcut, a region with the `pictavo` command,
// opens that capture in the editor, draws on it, saves and closes it, opens History and searches it, and every
// fifth round makes a short recording. Reports the application's resident and proportional set sizes after the
// launch, after the last round and after a pause, and the growth per round between the first round and the last.
// Usage: memory_hour_bench; PICTAVO_BENCH_ROUNDS sets the number of rounds (40), PICTAVO_BENCH_WRAPPER a tool
// to run the application under ("heaptrack -o FILE"), PICTAVO_BENCH_SMAPS a file for its memory map at the end,
// PICTAVO_BENCH_AT_END a command run with the application's process id after the last round, PICTAVO_BENCH_SERIES
// a file for the resident and proportional set sizes after each round, PICTAVO_BENCH_AT_ROUNDS ("20,40") and
// PICTAVO_BENCH_AT_ROUND a command run with the round and the application's process id after each round listed,
// PICTAVO_BENCH_IDLE_SECONDS the pause after the last round before the idle sizes are read (60), shown beside the
// resident high-water mark. BM_QuitAfterLongSession times the quit right after PICTAVO_BENCH_QUIT_ROUNDS rounds (10).

#include "app_desk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::uint32_t kAlt = 0xffe9, kControl = 0xffe3, kZ = 0x007a, kS = 0x0073, kF = 0x0066, kR = 0x0072,
                        kA = 0x0061, kReturn = 0xff0d, kEscape = 0xff1b, kF4 = 0xffc1;

// Resident and proportional set sizes of a process in kB, from the kernel's rollup of its mappings.
struct Memory {
  long rss = -1;
  long pss = -1;
};
Memory memoryOf(qint64 pid) {
  Memory m;
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.rfind("Rss:", 0) == 0) m.rss = std::stol(line.substr(4));
    if (line.rfind("Pss:", 0) == 0) m.pss = std::stol(line.substr(4));
  }
  return m;
}

// The most the process has ever held resident, in kB (VmHWM).
long residentHighWater(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

using Desk = pictavo::bench::AppDesk;
using pictavo::bench::builtApplication;

// A desktop of coloured tiles as wallpaper, so that captures have something to encode and a grab over bare
// desktop is not refused.
std::vector<pictavo::bench::DeskTile> paintedDesktop() {
  std::vector<pictavo::bench::DeskTile> tiles;
  for (int y = 0; y < kHeight; y += 60) {
    for (int x = 0; x < kWidth; x += 80) {
      tiles.push_back({x, y, 78, 58, 0x204060 + std::uint32_t((x * 7 + y * 13) % 0x60) * 0x010203});
    }
  }
  return tiles;
}

// A private X server with openbox and a private home past onboarding, assistants and their recordings allowed.
Desk& desk() {
  static Desk instance([] {
    pictavo::bench::DeskOptions options;
    options.firstDisplay = 140;
    options.width = kWidth;
    options.height = kHeight;
    options.homeName = QStringLiteral("pictavo-memory-bench");
    options.keptLog = QStringLiteral("memory_hour_bench.log");
    options.prepareHome = [](const QString& home, QProcessEnvironment& environment) {
      for (const char* folder : {"config/Orbeni", "data", "cache", "run"}) {
        QDir().mkpath(home + QLatin1Char('/') + QLatin1String(folder));
      }
      QFile(home + QStringLiteral("/run")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      QFile settings(home + QStringLiteral("/config/Orbeni/settings.json"));
      if (settings.open(QIODevice::WriteOnly)) {
        settings.write(R"({"Orbeni.OnboardingCompleted":true,"Orbeni.AllowMCP":true,"Orbeni.AllowMCPRecording":true,)"
                       R"("Orbeni.MCPKnownClients":["Pictavo command line"]})");
      }
      environment.insert(QStringLiteral("HOME"), home);
      environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
      environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
      environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
      environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    };
    options.wallpaper = paintedDesktop();
    options.waitLimit = std::chrono::milliseconds(15000);
    return options;
  }());
  return instance;
}

// The launch, under PICTAVO_BENCH_WRAPPER when set (a heap profiler, say), until the assistants' socket listens.
bool launch(Desk& d) {
  const QStringList wrapper =
      qEnvironmentVariable("PICTAVO_BENCH_WRAPPER").split(QLatin1Char(' '), Qt::SkipEmptyParts);
  return d.launch(wrapper, d.home() + QStringLiteral("/run/Orbeni/mcp.sock"));
}

// The steps of a round that did not come to their end, by road.
struct Missed {
  int area = 0, fullScreen = 0, command = 0, editor = 0, history = 0, recording = 0;
};

void areaToClipboard(Desk& d, Missed& missed) {
  d.takeClipboard();
  d.chord({kAlt}, kZ);
  if (!d.waitFor(Desk::Seen::overlayMapped)) return void(++missed.area);
  QThread::msleep(300);
  d.drag(300, 200, 1500, 900);
  QThread::msleep(100);
  d.drainEvents();
  d.chord({}, kReturn);
  if (!d.waitFor(Desk::Seen::clipboardOwner)) {
    ++missed.area;
    d.chord({}, kEscape);
  }
}

void fullScreenToClipboard(Desk& d, Missed& missed) {
  d.takeClipboard();
  d.chord({kControl, kAlt}, kZ);
  if (!d.waitFor(Desk::Seen::clipboardOwner, std::chrono::milliseconds(30000))) ++missed.fullScreen;
}

// A region by the command, into History; its id.
std::optional<QString> regionByCommand(Desk& d, Missed& missed) {
  if (!d.pictavo({QStringLiteral("capture"), QStringLiteral("region"), QStringLiteral("--rect"),
                  QStringLiteral("200,150,1200,700")})) {
    ++missed.command;
    return std::nullopt;
  }
  const auto listing = d.pictavo({QStringLiteral("history"), QStringLiteral("-n"), QStringLiteral("1")});
  if (!listing || listing->isEmpty()) {
    ++missed.command;
    return std::nullopt;
  }
  return QString::fromUtf8(listing->left(listing->indexOf('\t')));
}

// The editor on a capture: a shape drawn across it, saved, the window closed.
void editAndSave(Desk& d, const QString& id, Missed& missed) {
  d.drainEvents();
  if (!d.pictavo({QStringLiteral("edit"), QStringLiteral("--capture"), id}) ||
      !d.waitFor(Desk::Seen::windowMapped)) {
    return void(++missed.editor);
  }
  QThread::msleep(800);
  // A click on the picture gives it the keys; R takes the rectangle.
  d.moveTo(kWidth / 2, kHeight / 2);
  d.button(true);
  d.button(false);
  QThread::msleep(200);
  d.chord({}, kR);
  QThread::msleep(200);
  d.drag(kWidth / 2 - 150, kHeight / 2 - 100, kWidth / 2 + 150, kHeight / 2 + 100);
  QThread::msleep(200);
  d.chord({kControl}, kS);
  QThread::msleep(800);
  d.drainEvents();
  d.chord({kAlt}, kF4);
  if (!d.waitFor(Desk::Seen::windowUnmapped)) ++missed.editor;
}

// History in the main window, searched for a word and closed.
void searchHistory(Desk& d, Missed& missed) {
  d.drainEvents();
  if (!d.pictavo({QStringLiteral("open"), QStringLiteral("history")}) || !d.waitFor(Desk::Seen::windowMapped)) {
    return void(++missed.history);
  }
  QThread::msleep(500);
  d.chord({kControl}, kF);
  // Over the last round's word.
  d.chord({kControl}, kA);
  d.type("screen");
  QThread::msleep(600);
  d.chord({}, kEscape);
  d.drainEvents();
  d.chord({kAlt}, kF4);
  if (!d.waitFor(Desk::Seen::windowUnmapped)) ++missed.history;
  if (!d.pictavo({QStringLiteral("history"), QStringLiteral("-q"), QStringLiteral("screen")})) ++missed.history;
}

void shortRecording(Desk& d, Missed& missed) {
  if (!d.pictavo({QStringLiteral("record"), QStringLiteral("start"), QStringLiteral("region"), QStringLiteral("--rect"),
                  QStringLiteral("100,100,640,360"), QStringLiteral("--max-duration"), QStringLiteral("30")})) {
    return void(++missed.recording);
  }
  QThread::msleep(2000);
  if (!d.pictavo({QStringLiteral("record"), QStringLiteral("stop")}, 120000)) ++missed.recording;
}

void oneRound(Desk& d, int round, Missed& missed) {
  areaToClipboard(d, missed);
  fullScreenToClipboard(d, missed);
  if (const auto id = regionByCommand(d, missed)) editAndSave(d, *id, missed);
  searchHistory(d, missed);
  if (round % 5 == 4) shortRecording(d, missed);
}

// Least-squares slope of the last `count` values, per step.
double lateSlope(const std::vector<long>& values, std::size_t count) {
  count = std::min(count, values.size());
  if (count < 2) return 0;
  const std::size_t from = values.size() - count;
  double meanX = 0, meanY = 0;
  for (std::size_t i = from; i < values.size(); ++i) {
    meanX += double(i);
    meanY += double(values[i]);
  }
  meanX /= double(count);
  meanY /= double(count);
  double covariance = 0, variance = 0;
  for (std::size_t i = from; i < values.size(); ++i) {
    covariance += (double(i) - meanX) * (double(values[i]) - meanY);
    variance += (double(i) - meanX) * (double(i) - meanX);
  }
  return covariance / variance;
}

int rounds() {
  const int asked = qEnvironmentVariableIntValue("PICTAVO_BENCH_ROUNDS");
  return asked > 0 ? asked : 40;
}

// One iteration is one round; the first round after the launch is the reference for growth, as it loads what
// every later round reuses.
void BM_HourOfUse(benchmark::State& state) {
  if (builtApplication().isEmpty()) return state.SkipWithError("the Pictavo executable is not built");
  Desk& d = desk();
  if (!d.ok()) return state.SkipWithError("no X server (xvfb, openbox)");
  if (!launch(d)) return state.SkipWithError("the application did not start or listen");
  const Memory launched = memoryOf(d.pid());
  Missed missed;
  Memory first, last;
  std::vector<long> rss, pss;
  int round = 0;
  QList<int> atRounds;
  for (const QString& r : qEnvironmentVariable("PICTAVO_BENCH_AT_ROUNDS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    atRounds.append(r.toInt());
  }
  const QStringList atRound =
      qEnvironmentVariable("PICTAVO_BENCH_AT_ROUND").split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (auto _ : state) {
    oneRound(d, round, missed);
    if (!atRound.isEmpty() && atRounds.contains(round + 1)) {
      QProcess::execute(atRound.first(), atRound.mid(1) << QString::number(round + 1) << QString::number(d.pid()));
    }
    last = memoryOf(d.pid());
    rss.push_back(last.rss);
    pss.push_back(last.pss);
    if (round == 0) first = last;
    ++round;
  }
  const auto mb = [](long kb) { return double(kb) / 1024; };
  state.counters["launch_rss_MB"] = mb(launched.rss);
  state.counters["launch_pss_MB"] = mb(launched.pss);
  state.counters["round1_rss_MB"] = mb(first.rss);
  state.counters["round1_pss_MB"] = mb(first.pss);
  state.counters["last_rss_MB"] = mb(last.rss);
  state.counters["last_pss_MB"] = mb(last.pss);
  if (round > 1) {
    state.counters["rss_growth_kB_per_round"] = double(last.rss - first.rss) / (round - 1);
    state.counters["pss_growth_kB_per_round"] = double(last.pss - first.pss) / (round - 1);
  }
  // The trend of the later rounds (the last half, at most 20): near zero once the memory has stopped growing.
  const std::size_t late = std::min<std::size_t>(20, rss.size() / 2);
  if (late >= 2) {
    state.counters["late_rss_growth_kB_per_round"] = lateSlope(rss, late);
    state.counters["late_pss_growth_kB_per_round"] = lateSlope(pss, late);
  }
  if (const QString kept = qEnvironmentVariable("PICTAVO_BENCH_SERIES"); !kept.isEmpty()) {
    std::ofstream series(kept.toStdString());
    series << "round\trss_kB\tpss_kB\n";
    for (std::size_t i = 0; i < rss.size(); ++i) series << i + 1 << '\t' << rss[i] << '\t' << pss[i] << '\n';
  }
  // PICTAVO_BENCH_SMAPS keeps the application's map of its memory after the last round, to see where it lies.
  if (const QString kept = qEnvironmentVariable("PICTAVO_BENCH_SMAPS"); !kept.isEmpty()) {
    QFile::remove(kept);
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(d.pid()));
    QFile out(kept);
    if (smaps.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) out.write(smaps.readAll());
  }
  state.counters["high_water_rss_MB"] = mb(residentHighWater(d.pid()));
  // What the application holds once the user has left it alone after the last round (PICTAVO_BENCH_IDLE_SECONDS,
  // 60): the pause in which it gives its freed memory back.
  const int idle = qEnvironmentVariableIsSet("PICTAVO_BENCH_IDLE_SECONDS")
                       ? qEnvironmentVariableIntValue("PICTAVO_BENCH_IDLE_SECONDS")
                       : 60;
  if (idle > 0) {
    QThread::sleep(static_cast<unsigned long>(idle));
    const Memory rested = memoryOf(d.pid());
    state.counters["idle_rss_MB"] = mb(rested.rss);
    state.counters["idle_pss_MB"] = mb(rested.pss);
  }
  if (const QString command = qEnvironmentVariable("PICTAVO_BENCH_AT_END"); !command.isEmpty()) {
    QStringList parts = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString program = parts.takeFirst();
    QProcess::execute(program, parts << QString::number(d.pid()));
  }
  state.counters["missed_area"] = missed.area;
  state.counters["missed_full_screen"] = missed.fullScreen;
  state.counters["missed_command"] = missed.command;
  state.counters["missed_editor"] = missed.editor;
  state.counters["missed_history"] = missed.history;
  state.counters["missed_recording"] = missed.recording;
  d.quitApplication();
}

// Quit (SIGTERM, as Quit in the tray and the session's end run it) right after a long session: the rounds of
// the hour (PICTAVO_BENCH_QUIT_ROUNDS, 10), its recordings among them, then the time until the process is gone.
void BM_QuitAfterLongSession(benchmark::State& state) {
  if (builtApplication().isEmpty()) return state.SkipWithError("the Pictavo executable is not built");
  Desk& d = desk();
  if (!d.ok()) return state.SkipWithError("no X server (xvfb, openbox)");
  const int asked = qEnvironmentVariableIntValue("PICTAVO_BENCH_QUIT_ROUNDS");
  const int sessionRounds = asked > 0 ? asked : 10;
  std::vector<double> samples;
  Missed missed;
  for (auto _ : state) {
    state.PauseTiming();
    if (!launch(d)) return state.SkipWithError("the application did not start or listen");
    for (int round = 0; round < sessionRounds; ++round) oneRound(d, round, missed);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    d.quitApplication();
    samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    state.SetIterationTime(samples.back() / 1000);
  }
  std::sort(samples.begin(), samples.end());
  if (!samples.empty()) {
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["max_ms"] = samples.back();
  }
  state.counters["missed_steps"] =
      missed.area + missed.fullScreen + missed.command + missed.editor + missed.history + missed.recording;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("BM_HourOfUse", BM_HourOfUse)->Iterations(rounds())->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("BM_QuitAfterLongSession", BM_QuitAfterLongSession)
      ->Iterations(3)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
