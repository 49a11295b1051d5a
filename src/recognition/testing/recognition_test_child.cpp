// A recognition helper child built from the server code with a scripted engine, for the client's tests.
// PICTAVO_TEST_CHILD_SCRIPT: "echo" (one line naming the image size), "hang" (until cancelled), "deaf"
// (forever), "crowded" (echo after 1.5 s of six threads on one processor), "mute" (never says hello);
// "stall-first:<folder>" hangs in the first child only. PICTAVO_TEST_CHILD_BUILD: the build to
// announce. PICTAVO_TEST_CHILD_AT_WORK: a file made when the engine is given a picture (or a mute child starts),
// holding the child's pid, for a test that acts once the child is at work.
#include "recognition/recognition_helper_server.h"
#include "recognition/recognition_wire.h"
#include "recognition/testing/scripted_vision_engine.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace pictavo;

namespace {

// This thread and five more share one processor for `seconds`, as an engine at idle priority does on a busy machine:
// it runs a sixth of the time.
void crowdOneProcessor(double seconds) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(::sched_getcpu(), &one);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  const auto spin = [&] {
    (void)::sched_setaffinity(0, sizeof one, &one);
    while (std::chrono::steady_clock::now() < until) {
    }
  };
  std::vector<std::thread> others;
  for (int i = 0; i < 5; ++i) others.emplace_back(spin);
  spin();
  for (std::thread& other : others) other.join();
}

}  // namespace

int main() {
  const char* script = std::getenv("PICTAVO_TEST_CHILD_SCRIPT");
  std::string mode = script ? script : "echo";
  if (mode.starts_with("stall-first:")) {
    const std::string marker = mode.substr(12) + "/first";
    const int fd = ::open(marker.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    mode = fd >= 0 ? "deaf" : "echo";
    if (fd >= 0) ::close(fd);
  }
  const char* atWorkPath = std::getenv("PICTAVO_TEST_CHILD_AT_WORK");
  const std::string atWork = atWorkPath ? atWorkPath : "";
  // The marker holds the child's pid.
  const auto markAtWork = [atWork] {
    const int made = ::open(atWork.c_str(), O_CREAT | O_WRONLY, 0600);
    const std::string pid = std::to_string(::getpid());
    if (made >= 0) {
      (void)!::write(made, pid.data(), pid.size());
      ::close(made);
    }
  };
  // A child still starting, as one at idle priority on a busy machine is for seconds.
  if (mode == "mute") {
    markAtWork();
    for (;;) ::pause();
  }
  pictavo::testing::ScriptedVisionEngine::install([mode, atWork, markAtWork](const QImage& image, const VisionRequests&,
                                                                             VisionMonitor& monitor)
                                             -> std::expected<VisionResults, QString> {
    if (!atWork.empty()) markAtWork();
    if (mode == "hang" || mode == "deaf") pictavo::testing::ScriptedVisionEngine::blockUntilCancelled(monitor, mode == "hang");
    if (mode == "crowded") crowdOneProcessor(1.5);
    if (mode == "fail") return std::unexpected(QStringLiteral("the scripted recogniser failed"));
    VisionResults results;
    results.lines.push_back({QStringLiteral("%1x%2 %3").arg(image.width()).arg(image.height()).arg(image.pixel(0, 0), 0, 16),
                             QRectF(0.1, 0.5, 0.5, 0.1), {}});
    return results;
  });
  if (const char* build = std::getenv("PICTAVO_TEST_CHILD_BUILD")) RecognitionHelper::setBuildForTesting(build);
  return RecognitionHelper::runServer();
}
