#include "platform/wayland/wayland_clipboard.h"

#include "platform/wayland/wayland_selection_watch.h"

#include "platform/testing/event_loop.h"
#include "platform/testing/kept_environment.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRasterWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace pictavo::wayland {
namespace {

// A picture no other copy on this machine holds, larger than a pipe takes at once.
QByteArray noisePicture() {
  QImage image(320, 240, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), image.width());
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return buffer.data();
}

QByteArray pasted() {
  QProcess paste;
  paste.start(QStringLiteral("wl-paste"), {QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("image/png")});
  if (!paste.waitForFinished(10'000) || paste.exitStatus() != QProcess::NormalExit || paste.exitCode() != 0) return {};
  return paste.readAllStandardOutput();
}

// The files of wl-copy's folders in /tmp holding `picture` or a start of it longer than the header all PNGs share.
std::vector<std::string> leftHolding(const QByteArray& picture) {
  std::vector<std::string> found;
  std::error_code ignored;
  for (const auto& folder : std::filesystem::directory_iterator("/tmp", ignored)) {
    if (!folder.path().filename().string().starts_with("wl-copy-buffer-")) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path(), ignored)) {
      const auto size = entry.file_size(ignored);
      if (ignored || size <= 64 || size > std::uintmax_t(picture.size())) continue;
      QFile file(QString::fromStdString(entry.path().string()));
      if (file.open(QIODevice::ReadOnly) && picture.startsWith(file.readAll())) found.push_back(entry.path().string());
    }
  }
  return found;
}

// A copy replaced by a newer one and the last copy, ended as the application quits, leave nothing of
// themselves in /tmp; the clipboard holds each copy while its run serves.
TEST(WaylandClipboardWaylandTest, EndedCopiesLeaveNoPictureBehind) {
  WaylandClipboard::install();
  const QByteArray first = noisePicture();
  const QByteArray second = noisePicture();

  QMimeData one;
  one.setData(QStringLiteral("image/png"), first);
  ASSERT_TRUE(WaylandClipboard::handOver(one));
  ASSERT_TRUE(processEventsUntil([&] { return pasted() == first; })) << "the first copy never served";
  QMimeData two;
  two.setData(QStringLiteral("image/png"), second);
  ASSERT_TRUE(WaylandClipboard::handOver(two));
  ASSERT_TRUE(processEventsUntil([&] { return pasted() == second; })) << "the second copy never served";
  EXPECT_EQ(leftHolding(first), std::vector<std::string>{});
  // The serving run's own file is seen: the look finds what it looks for.
  EXPECT_EQ(leftHolding(second).size(), 1u);

  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  QCoreApplication::exec();
  EXPECT_EQ(leftHolding(second), std::vector<std::string>{});
}

class Shown : public QRasterWindow {
 public:
  explicit Shown(const QString& title) {
    setTitle(title);
    resize(200, 150);
    show();
  }

 private:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkCyan); }
};

bool swaymsg(const QStringList& arguments, QByteArray* output = nullptr) {
  QProcess run;
  run.start(QStringLiteral("swaymsg"), arguments);
  const bool ok = run.waitForFinished(10'000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
  if (output) *output = run.readAllStandardOutput();
  return ok;
}

// sway puts its own clipboard back into X whenever its focus moves to an X window (a window shown, the overlay
// closed). Where that comes before sway has asked for the types of our newer X copy, the copy still reaches the
// clipboard, through wl-copy.
TEST(WaylandClipboardWaylandTest, AnXCopyTheDesktopReplacedBeforeTakingItStillReachesTheClipboard) {
  QProcess other;
  other.start(QStringLiteral("wl-copy"), {QStringLiteral("someone else's words")});
  ASSERT_TRUE(other.waitForFinished(10'000));
  WaylandClipboard::install();
  Shown first(QStringLiteral("first-window"));
  Shown second(QStringLiteral("second-window"));
  ASSERT_TRUE(processEventsUntil([] {
    QByteArray tree;
    return swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")}, &tree) && tree.contains("first-window") &&
           tree.contains("second-window");
  }));
  ASSERT_TRUE(swaymsg({QStringLiteral("[title=first-window] focus")}));
  // X gives us the clipboard once Qt has seen an event newer than the compositor's own hold of it.
  const QByteArray picture = noisePicture();
  ASSERT_TRUE(processEventsUntil([&] {
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), picture);
    QGuiApplication::clipboard()->setMimeData(data);
    return WaylandClipboard::holdsXClipboard();
  }));
  // The focus moves while this process answers nothing, as a busy one does: the compositor takes the X
  // clipboard back before it has asked for our copy.
  ASSERT_TRUE(swaymsg({QStringLiteral("[title=second-window] focus")}));
  QElapsedTimer busy;
  busy.start();
  while (WaylandClipboard::holdsXClipboard() && busy.elapsed() < 10'000) QThread::msleep(10);
  ASSERT_FALSE(WaylandClipboard::holdsXClipboard());

  EXPECT_TRUE(processEventsUntil([&] { return pasted() == picture; }, std::chrono::seconds(10)))
      << "the copy never reached the clipboard";
  // The run serving the copy ends with the application.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  QCoreApplication::exec();
}

// wl-copy, started slowly as on a busy machine, sets our copy long after X has reported the loss of the claim we
// dropped: that copy is still ours, not a change someone else made.
TEST(WaylandClipboardWaylandTest, AHandOverWlCopyTakesSlowlyIsNoOneElsesChange) {
  QProcess other;
  other.start(QStringLiteral("wl-copy"), {QStringLiteral("someone else's words")});
  ASSERT_TRUE(other.waitForFinished(10'000));
  const testing::KeptEnvironment path{"PATH"};
  const QString real = QStandardPaths::findExecutable(QStringLiteral("wl-copy"));
  ASSERT_FALSE(real.isEmpty());
  const QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QFile script(folder.filePath(QStringLiteral("wl-copy")));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QStringLiteral("#!/bin/sh\nsleep 1.5\nexec '%1' \"$@\"\n").arg(real).toUtf8());
  script.close();
  ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  qputenv("PATH", QFile::encodeName(folder.path()) + ':' + qgetenv("PATH"));

  WaylandClipboard::install();
  ASSERT_TRUE(WaylandClipboard::countsChanges());
  // The compositor tells a new watch what the clipboard holds: the other program's copy, counted.
  ASSERT_TRUE(processEventsUntil([] { return WaylandClipboard::changeCount() == 1; }));
  const std::int64_t before = WaylandClipboard::changeCount();
  std::atomic<int> reports = 0;
  const auto watch = WaylandSelectionWatch::start([&] { ++reports; });
  ASSERT_TRUE(processEventsUntil([&] { return reports == 1; }));
  const QByteArray picture = noisePicture();
  QMimeData copy;
  copy.setData(QStringLiteral("image/png"), picture);
  ASSERT_TRUE(WaylandClipboard::handOver(copy));
  // X's report of the claim a refused copy leaves, dropped once the copy is handed over.
  Q_EMIT QGuiApplication::clipboard()->changed(QClipboard::Clipboard);

  ASSERT_TRUE(processEventsUntil([&] { return pasted() == picture; }, std::chrono::seconds(15)))
      << "the copy never reached the clipboard";
  // The compositor's report of it reaches a watch of the test's own too, as it does the application's.
  ASSERT_TRUE(processEventsUntil([&] { return reports >= 2; }));
  ASSERT_TRUE(processEventsUntil([] { return !WaylandClipboard::isTakeBack(); }, std::chrono::seconds(15)));
  EXPECT_EQ(WaylandClipboard::changeCount(), before);
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  QCoreApplication::exec();
}

}  // namespace
}  // namespace pictavo::wayland
