#include "platform/wayland/wayland_clipboard.h"

#include "platform/display/session_kind.h"
#include "platform/log/log.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>

#include <deque>

namespace pictavo::wayland::WaylandClipboard {
namespace {

using namespace std::chrono_literals;

constexpr auto runBound = 5s;
// After wl-copy set the Wayland clipboard, the compositor's take-back of the X clipboard follows at once.
constexpr auto takeBackGrace = 2s;

const Log& log() {
  static const Log category(QStringLiteral("Clipboard"));
  return category;
}

struct Mirror {
  QPointer<QThreadPool> runs;
  // One deadline per wl-copy run whose take-back has not come yet.
  std::deque<QDeadlineTimer> takeBacks;

  void dropExpired() {
    while (!takeBacks.empty() && takeBacks.front().hasExpired()) takeBacks.pop_front();
  }
};

Mirror& mirror() {
  static Mirror state;
  return state;
}

void dropOneTakeBack() {
  if (!mirror().takeBacks.empty()) mirror().takeBacks.pop_front();
}

void clipboardChanged(QClipboard::Mode mode) {
  if (mode != QClipboard::Clipboard) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  Mirror& state = mirror();
  if (!clipboard->ownsClipboard()) {
    // Dropped after every listener of this change has asked.
    if (isTakeBack()) QTimer::singleShot(0, qApp, dropOneTakeBack);
    return;
  }
  const QMimeData* data = clipboard->mimeData();
  std::optional<Offer> offer = data ? richestOffer(*data) : std::nullopt;
  if (!offer || !state.runs) return;
  state.takeBacks.emplace_back(QDeadlineTimer(2 * runBound + takeBackGrace));
  state.runs->start([offer = std::move(*offer)] {
    const auto copied = copy(offer, runBound);
    if (copied) return;
    log().warning(QStringLiteral("wl-copy did not take the copy (%1): %2").arg(offer.type, copied.error()));
    if (QCoreApplication* application = QCoreApplication::instance())
      QMetaObject::invokeMethod(application, dropOneTakeBack, Qt::QueuedConnection);
  });
}

}  // namespace

void install() {
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!application || display::sessionKind() != display::SessionKind::wayland ||
      QGuiApplication::platformName() != QLatin1String("xcb"))
    return;
  Mirror& state = mirror();
  if (state.runs) return;
  // One run at a time, in the order of the copies: the last copy is the one that stays.
  state.runs = new QThreadPool(application);
  state.runs->setMaxThreadCount(1);
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, application, clipboardChanged);
}

bool isTakeBack() {
  Mirror& state = mirror();
  state.dropExpired();
  if (state.takeBacks.empty()) return false;
  QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
  return clipboard && !clipboard->ownsClipboard();
}

std::optional<Offer> richestOffer(const QMimeData& data) {
  const QStringList formats = data.formats();
  for (const char* type : {"image/png", "text/uri-list"}) {
    const QString name = QString::fromLatin1(type);
    if (formats.contains(name) && !data.data(name).isEmpty()) return Offer{name, data.data(name)};
  }
  if (data.hasText() && !data.text().isEmpty())
    return Offer{QStringLiteral("text/plain;charset=utf-8"), data.text().toUtf8()};
  for (const QString& format : formats)
    if (QByteArray bytes = data.data(format); !bytes.isEmpty()) return Offer{format, std::move(bytes)};
  return std::nullopt;
}

std::expected<void, QString> copy(const Offer& offer, std::chrono::milliseconds bound, const QString& program) {
  QProcess run;
  run.setStandardOutputFile(QProcess::nullDevice());
  run.start(program, {QStringLiteral("--type"), offer.type});
  if (!run.waitForStarted(int(bound.count()))) return std::unexpected(run.errorString());
  run.write(offer.bytes);
  run.closeWriteChannel();
  if (!run.waitForFinished(int(bound.count()))) {
    run.kill();
    run.waitForFinished(1000);
    return std::unexpected(QStringLiteral("no answer within %1 ms").arg(bound.count()));
  }
  if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
    const QString said = QString::fromUtf8(run.readAllStandardError()).trimmed();
    return std::unexpected(said.isEmpty() ? QStringLiteral("exit code %1").arg(run.exitCode()) : said);
  }
  return {};
}

}  // namespace pictavo::wayland::WaylandClipboard
