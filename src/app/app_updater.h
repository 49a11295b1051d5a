#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QTimer;

namespace pictavo {

// What the updater driver asks of the component that checks the feed.
class UpdateController {
 public:
  virtual ~UpdateController() = default;
  virtual bool canCheckForUpdates() const = 0;
  virtual bool automaticallyChecksForUpdates() const = 0;
  virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
  virtual bool automaticallyDownloadsUpdates() const = 0;
  virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
  virtual void checkForUpdates() = 0;
  // Called (on any thread) whenever one of the three states changes.
  std::function<void()> stateChanged;
};

// The thin driver around updates: runs only when this build names an update feed, and otherwise answers
// false to every question (no "Check for Updates…" item, no checks).
class AppUpdater {
 public:
  static inline const QString stateChangedNotification = QStringLiteral("Orbeni.UpdaterStateChanged");

  using FeedLookup = std::function<std::optional<QUrl>()>;
  using ControllerFactory = std::function<std::unique_ptr<UpdateController>(const QUrl& feed)>;

  static AppUpdater& shared();
  AppUpdater(FeedLookup feed, ControllerFactory factory);
  ~AppUpdater();

  // The feed named by "Updater.json" ({"FeedURL": "https://…"}) beside the executable or in
  // ../share/pictavo; nothing when absent or not an https address.
  static std::optional<QUrl> configuredFeed();

  void start();
  bool isAvailable() const { return controller_ != nullptr; }
  bool canCheckForUpdates() const;
  bool automaticallyChecksForUpdates() const;
  void setAutomaticallyChecksForUpdates(bool on);
  bool automaticallyDownloadsUpdates() const;
  void setAutomaticallyDownloadsUpdates(bool on);
  // Brings the application forward, then asks for a user-initiated check when there is an updater.
  void checkForUpdates();

 private:
  void postStateChanged();

  FeedLookup feed_;
  ControllerFactory factory_;
  std::unique_ptr<UpdateController> controller_;
};

// A small feed check: the feed is a JSON document {"version": "1.4", "url": "https://…"}; a newer version
// than this build's is offered in a notice that opens its page. Nothing is downloaded or installed.
class FeedUpdateController final : public QObject, public UpdateController {
  Q_OBJECT

 public:
  // The longest feed read; a longer answer is cut off and reads as no answer.
  static constexpr qint64 feedLimitBytes = 64 * 1024;

  explicit FeedUpdateController(QUrl feed);
  ~FeedUpdateController() override;

  bool canCheckForUpdates() const override { return !checking_; }
  bool automaticallyChecksForUpdates() const override;
  void setAutomaticallyChecksForUpdates(bool on) override;
  bool automaticallyDownloadsUpdates() const override;
  void setAutomaticallyDownloadsUpdates(bool on) override;
  void checkForUpdates() override { check(true); }

 private:
  void check(bool userInitiated);
  void announce() const;

  QUrl feed_;
  bool checking_ = false;
  QNetworkAccessManager* network_ = nullptr;
  QTimer* schedule_ = nullptr;
};

}  // namespace pictavo
