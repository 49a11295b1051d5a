#pragma once

#include "foundation/actions/app_action.h"
#include "platform/files/short_socket_path.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace pictavo {

// One running application per user. The first instance holds a lock file in the private runtime folder
// and listens on a socket beside it; a later start hands its links and files to it and exits, waiting for a holder
// that is still starting.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // What a later start asks for: links and files to open, or (with none) to bring the application back.
  struct Request {
    QList<QUrl> urls;
  };

  static std::filesystem::path lockPath();
  static std::filesystem::path socketPath();

  // The instance when this process is the first; nothing when another one runs.
  static std::unique_ptr<SingleInstance> acquire();
  // Sends `urls` to the running instance, which takes as many as it opens pictures at once (OpenImage::maxPictures)
  // and tells the user how many it left out; for a file-manager entry when `service` names one; true once it
  // confirmed.
  static bool handOver(const QList<QUrl>& urls, const QString& service = {});
  // Asks the running instance to perform `action` as its shortcut would, the press made at `uptime` seconds
  // of monotonic uptime; true once it confirmed.
  static bool handOverAction(AppAction action, double uptime);

  // The links and files among the arguments: words that are not options, links as given, paths made
  // absolute against `workingFolder`.
  static QList<QUrl> urlsFromArguments(const QStringList& arguments, const QString& workingFolder);

  // The first of `urls`, as many as one start or hand-over opens; a toast says how many of the `offered` were
  // left out.
  static QList<QUrl> firstLinks(QList<QUrl> urls, qsizetype offered);

  ~SingleInstance() override;

  // Connections waiting for their line at once; when one more comes, the oldest of them is closed. Each holds a
  // descriptor until it is answered.
  static constexpr int maxPendingConnections = 32;
  // How long a connection may take to send its whole line before it is closed: a peer that sends half a line
  // must not hold a descriptor.
  void setLineTimeLimit(std::chrono::milliseconds limit) { lineTimeLimit_ = limit; }

  // Starts listening; false when the socket could not be made.
  bool listen();

 Q_SIGNALS:
  void requested(const QList<QUrl>& urls);
  // A file-manager entry's request; the mode is checked by its receiver.
  void serviceRequested(const QString& mode, const QList<QUrl>& urls);
  // A desktop's key binding ran "--shortcut"; `uptime` is when, on the monotonic clock.
  void actionRequested(pictavo::AppAction action, double uptime);

 private:
  explicit SingleInstance(int lockFd) : lockFd_(lockFd) {}
  void accept();
  void serve(QLocalSocket* socket);
  static bool send(const std::string& line);

  int lockFd_ = -1;
  // Held while the server listens: Qt removes the socket by the name it listened on.
  std::optional<ShortSocketPath> listenedAt_;
  QLocalServer* server_ = nullptr;
  // The connections that have not sent their whole line yet, oldest first.
  std::deque<QPointer<QLocalSocket>> halfOpen_;
  std::chrono::milliseconds lineTimeLimit_{10'000};
};

}  // namespace pictavo
