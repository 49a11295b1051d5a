#include "phone/adb_runner.h"

#include "foundation/l10n/l10n.h"
#include "phone/tool_process.h"

#include <QDir>
#include <QStringDecoder>

#include <cmath>

namespace pictavo {

namespace {

QString joined(const QString& folder, const QString& component) {
  return folder.endsWith(QLatin1Char('/')) ? folder + component : folder + QLatin1Char('/') + component;
}

class ProcessAdbTask final : public AdbTask {
 public:
  explicit ProcessAdbTask(std::shared_ptr<ToolTask> task) : task_(std::move(task)) {}
  bool isRunning() const override { return task_->isRunning(); }
  void interrupt() override { task_->interrupt(); }

 private:
  std::shared_ptr<ToolTask> task_;
};

std::expected<QByteArray, AdbError> adbResult(std::expected<ToolOutput, ToolError> ran) {
  if (!ran) {
    switch (ran.error().kind) {
      case ToolError::Kind::timedOut: return std::unexpected(AdbError{AdbError::Kind::timedOut, {}});
      case ToolError::Kind::tooMuchOutput:
        return std::unexpected(AdbError::failed(L10n::localized(QStringLiteral("adb sent far more than expected and was stopped."))));
      case ToolError::Kind::launch: break;
    }
    return std::unexpected(AdbError::failed(ran.error().text));
  }
  if (ran->status == 0) return std::move(ran->output);
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = QString(utf8.decode(ran->error)).trimmed();
  if (utf8.hasError() || text.isEmpty()) {
    return std::unexpected(AdbError::failed(L10n::localized(QStringLiteral("adb stopped with an error."))));
  }
  return std::unexpected(AdbError::failed(text));
}

}  // namespace

QString AdbError::description() const {
  switch (kind) {
    case Kind::missing: return L10n::localized(QStringLiteral("adb isn't installed."));
    case Kind::timedOut: return L10n::localized(QStringLiteral("The phone didn't answer in time."));
    case Kind::failed: break;
  }
  return text;
}

QStringList ProcessAdbRunner::adbCandidates(const QProcessEnvironment& environment) {
  QStringList candidates;
  for (const char* variable : {"ANDROID_HOME", "ANDROID_SDK_ROOT"}) {
    const QString value = environment.value(QString::fromLatin1(variable));
    if (!value.isEmpty()) candidates << joined(value, QStringLiteral("platform-tools/adb"));
  }
  candidates << inSearchPath(environment.value(QStringLiteral("PATH")), QStringLiteral("adb"));
  const QString home =
      environment.contains(QStringLiteral("HOME")) ? environment.value(QStringLiteral("HOME")) : QDir::homePath();
  candidates << joined(home, QStringLiteral("Android/Sdk/platform-tools/adb"))
             << QStringLiteral("/usr/lib/android-sdk/platform-tools/adb");
  return candidates;
}

ProcessAdbRunner::ProcessAdbRunner(const QProcessEnvironment& environment)
    : adbPath_(firstExecutable(adbCandidates(environment))) {}

std::shared_ptr<AdbRunner> ProcessAdbRunner::makeDefault() {
  return std::make_shared<ProcessAdbRunner>(QProcessEnvironment::systemEnvironment());
}

void ProcessAdbRunner::run(const QStringList& arguments, double timeoutSeconds, std::size_t maxBytes,
                           Completion completion) {
  if (!adbPath_) return completion(std::unexpected(AdbError{AdbError::Kind::missing, {}}));
  const auto timeout = std::chrono::milliseconds(std::llround(timeoutSeconds * 1000));
  runToolAsync(
      *adbPath_, arguments, timeout,
      [completion = std::move(completion)](std::expected<ToolOutput, ToolError> ran) {
        completion(adbResult(std::move(ran)));
      },
      maxBytes);
}

std::expected<std::shared_ptr<AdbTask>, AdbError> ProcessAdbRunner::start(const QStringList& arguments,
                                                                          std::function<void(int status)> onExit) {
  if (!adbPath_) return std::unexpected(AdbError{AdbError::Kind::missing, {}});
  auto task = ToolTask::start(*adbPath_, arguments, std::move(onExit));
  if (!task) return std::unexpected(AdbError::failed(task.error()));
  return std::make_shared<ProcessAdbTask>(std::move(*task));
}

}  // namespace pictavo
