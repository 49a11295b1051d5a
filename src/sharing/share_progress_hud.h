#pragma once

#include "foundation/widgets/timing/main_timers.h"
#include "sharing/sharing.h"

#include <QDateTime>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>

namespace pictavo {

class HUDPanel;
class Label;
class ProgressLine;

// The one floating panel of the uploads in flight: status, time left, a bar, a percentage and a button that
// cancels them all. It shows only after a short delay and stays out while the recording share pill works
// alone. Main thread.
class ShareProgressHUD final : public ShareProgressReporting {
 public:
  static constexpr double showDelay = 0.4;
  static constexpr int minimumWidth = 340;
  static constexpr int maximumWidth = 480;
  static constexpr int height = 44;

  static ShareProgressHUD& shared();
  ShareProgressHUD() = default;
  ~ShareProgressHUD() override;

  std::int64_t begin(std::function<void()> cancel) override;
  void progress(std::int64_t job, std::optional<double> fraction) override;
  void stalled(std::int64_t job, ShareUpload::Stall stall) override;
  void linkCopied(std::int64_t job) override;
  void setCancel(std::int64_t job, std::function<void()> cancel) override;
  void end(std::int64_t job) override;
  void cancelAll();

  // The clock; tests set their own.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

  HUDPanel* panel() const { return panel_; }
  QString statusText() const;
  QString remainingText() const;
  QString percentText() const;
  double barFraction() const;
  // A sweep instead of a fraction while some job's amount is unknown.
  bool barIndeterminate() const;
  // "About %d s left" or "About %d min left" for the slowest job's estimate, or nothing.
  std::optional<QString> timeLeftText() const;

 private:
  struct Job {
    double fraction = 0;  // the last known one
    std::function<void()> cancel;
    std::optional<ShareUpload::Stall> stall;
    std::optional<std::pair<QDateTime, double>> sending;
    bool copied = false;
    bool uncounted = false;  // bytes go out, how many arrived is not known yet
  };

  void update();
  void build();
  void announce();

  std::map<std::int64_t, Job> jobs_;
  std::int64_t nextJob_ = 0;
  std::optional<QDateTime> began_;
  MainTimers::Handle recheck_;
  QPointer<HUDPanel> panel_;
  Label* label_ = nullptr;
  Label* remaining_ = nullptr;
  Label* percent_ = nullptr;
  ProgressLine* bar_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pictavo
