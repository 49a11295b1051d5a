#pragma once

// Running the phone tools (adb, the iPhone tools) as child processes: argument vectors only, nothing through a
// shell, the environment, working folder and standard input inherited.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace pictavo {

struct ToolOutput {
  int status = 0;  // the exit status, or 128 + the signal that ended the child
  QByteArray output;
  QByteArray error;
};

// What a tool that answers in words (a device list, a name, a density) may print; a picture is given more.
inline constexpr std::size_t toolTextLimit = 64 * 1024;
// A phone's screenshot: a PNG of the largest phone and tablet screens, with room to spare.
inline constexpr std::size_t phoneScreenshotLimit = 64 * 1024 * 1024;

struct ToolError {
  enum class Kind { launch, timedOut, tooMuchOutput };
  Kind kind = Kind::launch;
  QString text;  // the system's sentence for a launch failure
};

// Blocks until the child has ended and both of its outputs are read, or the deadline passed; the child is
// always reaped. Once the child has ended, what it left in the pipes is taken without waiting for a
// descendant that inherited them (adb's server does). At the deadline the child gets SIGTERM, then SIGKILL
// when it ignores that; the pipes are closed at once. A child that writes more than `maxBytes` to either output
// is ended the same way (`tooMuchOutput`). A launch failure is the system's sentence.
std::expected<ToolOutput, ToolError> runTool(const QString& program, const QStringList& arguments,
                                             std::chrono::milliseconds timeout,
                                             std::size_t maxBytes = toolTextLimit);

// A child that runs until it ends by itself or is interrupted; its outputs go to the null device.
class ToolTask {
 public:
  // `onExit` gets the exit status on the main thread, once.
  static std::expected<std::shared_ptr<ToolTask>, QString> start(const QString& program, const QStringList& arguments,
                                                                 std::function<void(int status)> onExit);
  ~ToolTask();
  bool isRunning() const;
  void interrupt();

 private:
  struct State;
  explicit ToolTask(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// The first of `candidates` that is an executable file.
std::optional<QString> firstExecutable(const QStringList& candidates);
// `name` in each folder of a search path (":"-separated, empty parts left out).
QStringList inSearchPath(const QString& searchPath, const QString& name);

// Runs phone-tool work side by side, off the main thread.
void runOnToolQueue(std::function<void()> work);
// runTool on the tool queue; the completion runs on the main thread.
void runToolAsync(const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout,
                  std::function<void(std::expected<ToolOutput, ToolError>)> completion,
                  std::size_t maxBytes = toolTextLimit);

}  // namespace pictavo
