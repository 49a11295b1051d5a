#pragma once

// The one place adb is started: found once per runner, run with a time-out or started for as long as it runs.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace pictavo {

class ToolTask;

struct AdbError {
  enum class Kind { failed, missing, timedOut };
  Kind kind = Kind::failed;
  QString text;  // the sentence of `failed`, shown unchanged

  static AdbError failed(QString sentence) { return {Kind::failed, std::move(sentence)}; }
  QString description() const;
  bool operator==(const AdbError&) const = default;
};

class AdbTask {
 public:
  virtual ~AdbTask() = default;
  virtual bool isRunning() const = 0;
  virtual void interrupt() = 0;  // SIGINT
};

class AdbRunner {
 public:
  using Completion = std::function<void(std::expected<QByteArray, AdbError>)>;

  virtual ~AdbRunner() = default;
  virtual std::optional<QString> adbPath() const = 0;
  // Standard output, on the main thread; `missing` at once, before returning. adb is stopped, and the run
  // fails, when it prints more than `maxBytes`.
  virtual void run(const QStringList& arguments, double timeoutSeconds, std::size_t maxBytes,
                   Completion completion) = 0;
  // `onExit` gets the exit status on the main thread when the child ends.
  virtual std::expected<std::shared_ptr<AdbTask>, AdbError> start(const QStringList& arguments,
                                                                  std::function<void(int status)> onExit) = 0;
};

class ProcessAdbRunner final : public AdbRunner {
 public:
  explicit ProcessAdbRunner(const QProcessEnvironment& environment);
  static std::shared_ptr<AdbRunner> makeDefault();
  // The candidates in the order they are tried: the SDK variables, the search path, the usual install folders.
  static QStringList adbCandidates(const QProcessEnvironment& environment);

  std::optional<QString> adbPath() const override { return adbPath_; }
  void run(const QStringList& arguments, double timeoutSeconds, std::size_t maxBytes,
           Completion completion) override;
  std::expected<std::shared_ptr<AdbTask>, AdbError> start(const QStringList& arguments,
                                                          std::function<void(int status)> onExit) override;

 private:
  std::optional<QString> adbPath_;
};

}  // namespace pictavo
