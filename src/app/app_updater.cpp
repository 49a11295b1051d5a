#include "app/app_updater.h"

#include "app/shell_services.h"
#include "app/shell_text.h"
#include "foundation/format/https_url.h"
#include "foundation/l10n/l10n.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/json/json_qt.h"
#include "platform/notifications/notification_center.h"
#include "platform/paths/app_paths.h"

#include <QApplication>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QVersionNumber>
#include <QWidget>

#include <nlohmann/json.hpp>


namespace pictavo {
namespace {

const QString automaticChecksKey = QStringLiteral("Orbeni.UpdaterAutomaticChecks");
const QString automaticDownloadsKey = QStringLiteral("Orbeni.UpdaterAutomaticDownloads");

bool storedFlag(const QString& key) {
  const auto value = UserDefaults::standard().value(key);
  return value && std::holds_alternative<bool>(*value) && std::get<bool>(*value);
}

void activateApplication() {
  if (QWidget* window = QApplication::activeWindow()) window->activateWindow();
}

}  // namespace

AppUpdater& AppUpdater::shared() {
  static AppUpdater updater(&AppUpdater::configuredFeed,
                            [](const QUrl& feed) { return std::make_unique<FeedUpdateController>(feed); });
  return updater;
}

AppUpdater::AppUpdater(FeedLookup feed, ControllerFactory factory)
    : feed_(std::move(feed)), factory_(std::move(factory)) {}

AppUpdater::~AppUpdater() = default;

std::optional<QUrl> AppUpdater::configuredFeed() {
  const auto feed = AppPaths::configuredText("Updater.json", "FeedURL");
  return feed ? httpsURL(QString::fromStdString(*feed)) : std::nullopt;
}

void AppUpdater::start() {
  if (controller_) return;
  const std::optional<QUrl> feed = feed_ ? feed_() : std::nullopt;
  if (!feed) return;
  controller_ = factory_(*feed);
  if (!controller_) return;
  controller_->stateChanged = [this] { postStateChanged(); };
  postStateChanged();
}

void AppUpdater::postStateChanged() {
  auto post = [this] { NotificationCenter::defaultCenter().post(stateChangedNotification, QVariant::fromValue<void*>(this)); };
  if (MainQueue::isMainThread()) post();
  else MainQueue::async(post);
}

bool AppUpdater::canCheckForUpdates() const { return controller_ && controller_->canCheckForUpdates(); }
bool AppUpdater::automaticallyChecksForUpdates() const {
  return controller_ && controller_->automaticallyChecksForUpdates();
}
void AppUpdater::setAutomaticallyChecksForUpdates(bool on) {
  if (controller_) controller_->setAutomaticallyChecksForUpdates(on);
}
bool AppUpdater::automaticallyDownloadsUpdates() const {
  return controller_ && controller_->automaticallyDownloadsUpdates();
}
void AppUpdater::setAutomaticallyDownloadsUpdates(bool on) {
  if (controller_) controller_->setAutomaticallyDownloadsUpdates(on);
}

void AppUpdater::checkForUpdates() {
  activateApplication();
  if (controller_) controller_->checkForUpdates();
}

FeedUpdateController::FeedUpdateController(QUrl feed)
    : feed_(std::move(feed)), network_(new QNetworkAccessManager(this)), schedule_(new QTimer(this)) {
  schedule_->setInterval(std::chrono::hours(24));
  connect(schedule_, &QTimer::timeout, this, [this] { check(false); });
  if (automaticallyChecksForUpdates()) schedule_->start();
}

FeedUpdateController::~FeedUpdateController() = default;

bool FeedUpdateController::automaticallyChecksForUpdates() const { return storedFlag(automaticChecksKey); }

void FeedUpdateController::setAutomaticallyChecksForUpdates(bool on) {
  UserDefaults::standard().set(UserDefaults::Value(on), automaticChecksKey);
  if (on) schedule_->start();
  else schedule_->stop();
  announce();
}

bool FeedUpdateController::automaticallyDownloadsUpdates() const { return storedFlag(automaticDownloadsKey); }

void FeedUpdateController::setAutomaticallyDownloadsUpdates(bool on) {
  UserDefaults::standard().set(UserDefaults::Value(on), automaticDownloadsKey);
  announce();
}

void FeedUpdateController::announce() const {
  if (stateChanged) stateChanged();
}

void FeedUpdateController::check(bool userInitiated) {
  if (checking_) return;
  checking_ = true;
  announce();
  QNetworkRequest request(feed_);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(30'000);
  QNetworkReply* reply = network_->get(request);
  // A feed is a short record: the reply buffers at most the limit, and a longer body is cut off as it comes
  // rather than held whole.
  reply->setReadBufferSize(feedLimitBytes);
  auto body = std::make_shared<QByteArray>();
  connect(reply, &QNetworkReply::metaDataChanged, this, [reply] {
    if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > feedLimitBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::readyRead, this, [reply, body] {
    body->append(reply->readAll());
    if (body->size() > feedLimitBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, body, userInitiated] {
    reply->deleteLater();
    checking_ = false;
    announce();
    if (body->size() <= feedLimitBytes) body->append(reply->read(feedLimitBytes + 1 - body->size()));
    const QByteArray& bytes = *body;
    const nlohmann::json json =
        json::parseOrDiscarded(std::string_view(bytes.constData(), std::size_t(bytes.size())), json::recordLimits);
    const bool readable = reply->error() == QNetworkReply::NoError && bytes.size() <= feedLimitBytes && json.is_object() &&
                          json.contains("version") && json["version"].is_string() && json.contains("url") &&
                          json["url"].is_string();
    const std::optional<QUrl> page = readable ? httpsURL(QString::fromStdString(json["url"].get<std::string>())) : std::nullopt;
    if (!readable || !page) {
      if (userInitiated)
        showToast({shellText("Couldn't check for updates"), shellText("Try again later."),
                   QStringLiteral("exclamationmark.triangle")});
      return;
    }
    const QVersionNumber offered = QVersionNumber::fromString(QString::fromStdString(json["version"].get<std::string>()));
    const QVersionNumber running = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    if (offered > running) {
      activateApplication();
      Notice notice;
      notice.style = Notice::Style::info;
      notice.title = shellText("A new version of Pictavo is available");
      notice.message = L10n::localized(QStringLiteral("Version %@ is ready to download."), {offered.toString()});
      notice.actions = {{shellText("Later"), false, [] {}},
                        {shellText("Download"), true, [url = *page] { QDesktopServices::openUrl(url); }}};
      notice.key = QStringLiteral("updater.available");
      showNotice(notice);
    } else if (userInitiated) {
      showToast({shellText("Pictavo is up to date"), QString(), QStringLiteral("checkmark")});
    }
  });
}

}  // namespace pictavo
