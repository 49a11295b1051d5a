#include "app/session_end.h"

#include "app/shell_services.h"
#include "app/shell_settings.h"
#include "foundation/l10n/l10n.h"
#include "foundation/media_work/media_work.h"
#include "platform/log/log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSet>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <string>

namespace pictavo::SessionEnd {
namespace {

// Whether `fd` is connected to one of `addresses` ($SESSION_MANAGER: "local/host:/path" or "unix/host:@path",
// comma-separated; "@" for an abstract socket).
bool connectsTo(int fd, const QStringList& addresses) {
  sockaddr_un peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sun_family != AF_UNIX) return false;
  const std::size_t pathLength = length - offsetof(sockaddr_un, sun_path);
  if (pathLength == 0) return false;
  std::string path(peer.sun_path, pathLength);
  if (path[0] == '\0') path[0] = '@';
  else path = path.c_str();
  for (const QString& address : addresses) {
    if (!address.startsWith(QLatin1String("local/")) && !address.startsWith(QLatin1String("unix/"))) continue;
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon >= 0 && address.mid(colon + 1).toStdString() == path) return true;
  }
  return false;
}

// Qt has no signal for the session manager's Die: it asks the application to end as `quit()` does, from inside
// the reading of the session manager's socket. So a Quit counts as Die only while that reading runs.
class DieFilter : public QObject {
 public:
  DieFilter(std::function<void()> die, QObject* parent)
      : QObject(parent),
        die_(std::move(die)),
        addresses_(qEnvironmentVariable("SESSION_MANAGER").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    if (!addresses_.isEmpty()) qApp->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::SockAct && !readingSession_ && isSessionSocket(watched)) {
      readingSession_ = true;
      QCoreApplication::sendEvent(watched, event);  // comes back here, and goes through
      readingSession_ = false;
      return true;
    }
    if (watched != qApp || event->type() != QEvent::Quit || !readingSession_) return false;
    die_();
    return true;
  }

 private:
  // Each notifier is looked at once: Qt makes the session's before the application's first event, for good.
  bool isSessionSocket(QObject* watched) {
    if (watched == sessionNotifier_) return true;
    if (sessionNotifier_ || others_.contains(watched)) return false;
    const auto* notifier = qobject_cast<QSocketNotifier*>(watched);
    if (notifier && notifier->type() == QSocketNotifier::Read && connectsTo(int(notifier->socket()), addresses_)) {
      sessionNotifier_ = watched;
      return true;
    }
    if (others_.size() > 4096) others_.clear();  // sockets come and go (assistants' connections)
    others_.insert(watched);
    return false;
  }

  std::function<void()> die_;
  const QStringList addresses_;
  bool readingSession_ = false;
  const QObject* sessionNotifier_ = nullptr;
  QSet<const QObject*> others_;
};

QString quotedList(const QStringList& names) {
  QStringList quoted;
  for (const QString& name : names) quoted << QStringLiteral("“%1”").arg(name);
  return quoted.join(QStringLiteral(", "));
}

}  // namespace

void followDie(std::function<void()> die, QObject* parent) { new DieFilter(std::move(die), parent); }

bool exportsRunning() { return MediaWork::cancellableCount() > 0; }

void sayFinishingExports() {
  Notice notice;
  notice.title = L10n::localized(QStringLiteral("Finishing an export…"));
  notice.message = L10n::localized(
      QStringLiteral("The logout was stopped so that %@ isn't lost. Log out again once it's written, or cancel the "
                     "export."),
      {quotedList(MediaWork::cancellableSubjects())});
  notice.actions.push_back({L10n::localized(QStringLiteral("Cancel Export")), false, [] { MediaWork::cancelAll(); }});
  notice.key = QStringLiteral("session.finishingExport");
  showNotice(notice);
}

void recordCutExports(ShellSettings& settings) {
  const QStringList cut = MediaWork::cancellableSubjects();
  if (cut.isEmpty()) return;
  Log(QStringLiteral("App")).error(QStringLiteral("the session's end cuts %1 exports short").arg(cut.size()));
  settings.setExportsCutBySessionEnd(settings.exportsCutBySessionEnd() + cut);
}

void reportCutExports(ShellSettings& settings) {
  const QStringList cut = settings.exportsCutBySessionEnd();
  if (cut.isEmpty()) return;
  settings.setExportsCutBySessionEnd({});
  Notice notice;
  notice.style = Notice::Style::warning;
  notice.title = L10n::localized(QStringLiteral("The logout cut an export short"));
  notice.message = L10n::localized(
      QStringLiteral("%@ wasn't written: the session ended before the export finished. Export it again from the "
                     "recording."),
      {quotedList(cut)});
  notice.actions.push_back({L10n::localized(QStringLiteral("OK")), true, [] {}});
  notice.key = QStringLiteral("session.cutExports");
  showNotice(notice);
}

}  // namespace pictavo::SessionEnd
