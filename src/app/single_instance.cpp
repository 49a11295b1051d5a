#include "app/single_instance.h"

#include "app/app_actions.h"
#include "app/open_image.h"
#include "app/shell_services.h"
#include "app/shell_text.h"
#include "foundation/l10n/l10n.h"
#include "platform/json/json_qt.h"
#include "platform/log/log.h"
#include "platform/paths/app_paths.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pictavo {
namespace {

constexpr qint64 requestLimitBytes = 1 << 20;
// A request is two levels deep; a line of brackets must not become a million nested values. The line's byte
// limit already bounds how many values it holds.
constexpr json::ParseLimits requestLimits{.depth = 4, .values = std::size_t(requestLimitBytes)};
constexpr int handOverTimeoutMs = 5000;
// How long a later start waits for a holder that took the lock but is not listening yet: a start on a busy
// machine takes seconds.
constexpr int startingHolderTimeoutMs = 30'000;
constexpr qsizetype maxLinksPerHandOver = OpenImage::maxPictures;

bool peerIsThisUser(qintptr fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  return ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
         credentials.uid == ::getuid();
}

// Whether another process holds the lock: a start that has not begun to listen yet.
// A link is kept when it reads, and when it is one of ours that does not (a stray "%", a name too long for a
// host): that one is refused aloud where it is opened instead of being dropped.
bool keepsLink(const QUrl& url) {
  if (url.isValid()) return !url.scheme().isEmpty();
  return AppActions::schemes().contains(url.scheme().toLower());
}

// An unreadable link of ours has no text of its own to hand over: it goes as one the running copy cannot read
// either.
std::string handedOverText(const QUrl& url) {
  if (url.isValid()) return url.toString(QUrl::FullyEncoded).toStdString();
  return (url.scheme().toLower() + QStringLiteral(":%")).toStdString();
}

bool lockIsHeld() {
  const int fd = ::open(SingleInstance::lockPath().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

}  // namespace

std::filesystem::path SingleInstance::lockPath() { return AppPaths::runtimeFolder() / "Pictavo.lock"; }
std::filesystem::path SingleInstance::socketPath() { return AppPaths::runtimeFolder() / "Pictavo.sock"; }

std::unique_ptr<SingleInstance> SingleInstance::acquire() {
  if (!AppPaths::ensurePrivateFolder(AppPaths::runtimeFolder())) return nullptr;
  const int fd = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<SingleInstance>(new SingleInstance(fd));
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool SingleInstance::listen() {
  // We hold the lock: whatever is there is stale.
  QLocalServer::removeServer(QString::fromStdString(socketPath().string()));
  // A deep runtime folder (a long data folder without a session runtime folder) is listened on through its alias.
  listenedAt_.emplace(socketPath());
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(QString::fromStdString(listenedAt_->path()))) {
    Log(QStringLiteral("App")).error(QStringLiteral("single instance: cannot listen: %1").arg(server_->errorString()));
    return false;
  }
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
  return true;
}

void SingleInstance::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // Past the bound the oldest connection still waiting for its line makes room: clients that hold connections
    // open must not turn every later start away.
    std::erase_if(halfOpen_, [](const QPointer<QLocalSocket>& held) { return held.isNull(); });
    halfOpen_.push_back(socket);
    if (halfOpen_.size() > std::size_t(maxPendingConnections)) {
      const QPointer<QLocalSocket> oldest = halfOpen_.front();
      halfOpen_.pop_front();
      if (oldest) {
        oldest->abort();
        oldest->deleteLater();
      }
    }
    serve(socket);
  }
}

void SingleInstance::serve(QLocalSocket* socket) {
  auto* deadline = new QTimer(socket);
  deadline->setSingleShot(true);
  connect(deadline, &QTimer::timeout, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
  deadline->start(lineTimeLimit_);
  connect(socket, &QLocalSocket::readyRead, this, [this, socket, deadline] {
    if (socket->bytesAvailable() > requestLimitBytes) {
      socket->abort();
      return;
    }
    if (!socket->canReadLine()) return;
    deadline->stop();
    std::erase(halfOpen_, QPointer<QLocalSocket>(socket));
    const QByteArray line = socket->readLine(requestLimitBytes);
    const nlohmann::json json =
        json::parseOrDiscarded(std::string_view(line.constData(), std::size_t(line.size())), requestLimits);
    if (!json.is_object() || !json.contains("urls") || !json["urls"].is_array()) {
      socket->abort();
      return;
    }
    // A request may carry a megabyte of links, and each one is work on the interface thread: the first few
    // are taken, as many as a start may open pictures, and the user hears how many were left out.
    QList<QUrl> urls;
    qsizetype offered = 0;
    for (const nlohmann::json& text : json["urls"]) {
      if (!text.is_string()) continue;
      ++offered;
      if (urls.size() == maxLinksPerHandOver) continue;
      const QUrl url(QString::fromStdString(text.get<std::string>()), QUrl::StrictMode);
      if (keepsLink(url)) urls.append(url);
    }
    urls = firstLinks(urls, offered);
    // Checked again here: any process of this user may write to the socket.
    std::optional<AppAction> action;
    double uptime = 0;
    if (const auto word = json.find("action"); word != json.end()) {
      if (word->is_string()) action = enumFromRaw<AppAction>(QString::fromStdString(word->get<std::string>()));
      if (!action) {
        socket->abort();
        return;
      }
      if (const auto at = json.find("uptime"); at != json.end() && at->is_number()) uptime = at->get<double>();
    }
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    if (action) Q_EMIT actionRequested(*action, uptime);
    else if (const auto service = json.find("service"); service != json.end() && service->is_string())
      Q_EMIT serviceRequested(QString::fromStdString(service->get<std::string>()), urls);
    else
      Q_EMIT requested(urls);
  });
}

QList<QUrl> SingleInstance::firstLinks(QList<QUrl> urls, qsizetype offered) {
  if (offered > maxLinksPerHandOver)
    showToast({L10n::localized(QStringLiteral("Opened %d of %d links and files"), {maxLinksPerHandOver, offered}),
               shellText("Open the others a few at a time."), QStringLiteral("exclamationmark.triangle")});
  if (urls.size() > maxLinksPerHandOver) urls.resize(maxLinksPerHandOver);
  return urls;
}

bool SingleInstance::send(const std::string& line) {
  QLocalSocket socket;
  // A holder takes the lock before it can listen: a start that lost the lock by a moment finds no socket yet, or
  // the last run's, and waits while the holder still holds it.
  const QDeadlineTimer starting(startingHolderTimeoutMs);
  const ShortSocketPath reachable(socketPath());
  for (;;) {
    socket.connectToServer(QString::fromStdString(reachable.path()));
    if (socket.waitForConnected(handOverTimeoutMs)) break;
    const bool notListening = socket.error() == QLocalSocket::ServerNotFoundError ||
                              socket.error() == QLocalSocket::ConnectionRefusedError;
    if (!notListening || starting.hasExpired() || !lockIsHeld()) return false;
    socket.abort();
    QThread::msleep(50);
  }
  socket.write(line.data(), static_cast<qint64>(line.size()));
  if (!socket.waitForBytesWritten(handOverTimeoutMs)) return false;
  // A holder that has just begun to listen answers once its launch is done.
  const QDeadlineTimer answering(startingHolderTimeoutMs);
  while (!socket.canReadLine())
    if (!socket.waitForReadyRead(int(answering.remainingTime()))) return false;
  return socket.readLine().trimmed() == "ok";
}

bool SingleInstance::handOver(const QList<QUrl>& urls, const QString& service) {
  nlohmann::json list = nlohmann::json::array();
  for (const QUrl& url : urls) list.push_back(handedOverText(url));
  nlohmann::json request{{"urls", list}};
  if (!service.isEmpty()) request["service"] = service.toStdString();
  return send(request.dump() + "\n");
}

bool SingleInstance::handOverAction(AppAction action, double uptime) {
  const nlohmann::json request{{"urls", nlohmann::json::array()}, {"action", rawValue(action).toStdString()}, {"uptime", uptime}};
  return send(request.dump() + "\n");
}

QList<QUrl> SingleInstance::urlsFromArguments(const QStringList& arguments, const QString& workingFolder) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
  QList<QUrl> urls;
  for (const QString& argument : arguments) {
    if (argument.isEmpty() || argument.startsWith(QLatin1Char('-'))) continue;
    if (scheme.match(argument).hasMatch() && !argument.startsWith(QLatin1Char('/'))) {
      const QUrl url(argument, QUrl::StrictMode);
      if (keepsLink(url)) urls.append(url);
      continue;
    }
    urls.append(QUrl::fromLocalFile(QDir(workingFolder).absoluteFilePath(argument)));
  }
  return urls;
}

}  // namespace pictavo
