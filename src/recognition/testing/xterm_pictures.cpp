#include "recognition/testing/xterm_pictures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

namespace pictavo::testing {

namespace {

QString output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(20000) || process.exitCode() != 0) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

// xterm's border inside its window, above the first line.
constexpr int innerBorder = 2;
// The line the bottom cut goes through (the lines above it shown whole).
constexpr int bottomCutLine = 20;

}  // namespace

std::vector<XtermFont> xtermFonts() {
  return {{QStringLiteral("6x13"), 13}, {QStringLiteral("7x13"), 13}, {QStringLiteral("8x13"), 13},
          {QStringLiteral("6x10"), 10}, {QStringLiteral("5x8"), 8}};
}

QString xtermPrompt() { return QStringLiteral("maria@atlas:~$"); }

std::vector<XtermPicture> xtermPictures(const XtermFont& font, const QStringList& page, std::string* error,
                                        bool withScreen) {
  const auto fail = [&](const QString& why) {
    if (error) *error = why.toStdString();
    return std::vector<XtermPicture>{};
  };
  QTemporaryDir folder;
  const QString text = folder.filePath(QStringLiteral("page.txt"));
  QFile written(text);
  if (!written.open(QIODevice::WriteOnly) || written.write((page.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0)
    return fail(QStringLiteral("the page could not be written"));
  written.close();
  const QString title = QStringLiteral("Terminal in %1").arg(font.name);
  QProcess xterm;
  xterm.start(QStringLiteral("xterm"),
              {QStringLiteral("-fn"), font.name, QStringLiteral("-title"), title, QStringLiteral("-geometry"),
               QStringLiteral("72x%1+40+40").arg(page.size() + 2), QStringLiteral("-e"), QStringLiteral("sh"),
               QStringLiteral("-c"), QStringLiteral("cat \"$0\"; printf '%s ' \"$1\"; exec sleep 600"), text,
               xtermPrompt()});
  if (!xterm.waitForStarted(10000)) return fail(QStringLiteral("xterm did not start"));
  const auto stop = [&] {
    xterm.kill();
    xterm.waitForFinished(5000);
  };
  const QString window = output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                             QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                                             QLatin1Char('^') + title + QLatin1Char('$')})
                             .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                             .value(0);
  if (window.isEmpty()) return stop(), fail(QStringLiteral("xterm's window did not show"));
  const QString info = output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
  const auto field = [&](const char* name) {
    return QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name))).match(info).captured(1).toInt();
  };
  const QRect client(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
  const QStringList extents = output(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")})
                                  .section(QLatin1Char('='), 1)
                                  .split(QLatin1Char(','));
  if (client.isEmpty() || extents.size() != 4) return stop(), fail(QStringLiteral("xterm's frame is not known"));
  const int left = extents[0].trimmed().toInt(), right = extents[1].trimmed().toInt();
  const int top = extents[2].trimmed().toInt(), bottom = extents[3].trimmed().toInt();
  const QRect frame = client.adjusted(-left, -top, right, bottom);

  // Grabbed once the prompt is drawn and two grabs agree.
  const QString grabFile = folder.filePath(QStringLiteral("grab.png"));
  const int promptTop = top + innerBorder + int(page.size()) * font.lineHeight;
  QImage grab, previous;
  QElapsedTimer waited;
  waited.start();
  const auto promptDrawn = [&] {
    for (int y = promptTop; y < promptTop + font.lineHeight; ++y)
      for (int x = left + innerBorder; x < left + innerBorder + 8 * font.lineHeight; ++x)
        if (qGray(grab.pixel(x, y)) < 128) return true;
    return false;
  };
  for (;;) {
    output(QStringLiteral("maim"), {QStringLiteral("-u"), QStringLiteral("-g"),
                                    QStringLiteral("%1x%2+%3+%4").arg(frame.width()).arg(frame.height()).arg(frame.x()).arg(frame.y()),
                                    grabFile});
    grab = QImage(grabFile).convertToFormat(QImage::Format_RGB32);
    if (grab.size() == frame.size() && promptDrawn() && grab == previous) break;
    if (waited.elapsed() > 30000) return stop(), fail(QStringLiteral("xterm's page was not drawn"));
    previous = grab;
    QThread::msleep(100);
  }
  QImage screen;
  if (withScreen) {
    output(QStringLiteral("maim"), {QStringLiteral("-u"), grabFile});
    screen = QImage(grabFile).convertToFormat(QImage::Format_RGB32);
    if (screen.isNull()) return stop(), fail(QStringLiteral("the screen was not grabbed"));
  }
  stop();

  QStringList prompted = page;
  prompted << xtermPrompt();
  const QRect inside(left, top, client.width(), client.height());
  const int firstCut = top + innerBorder + font.lineHeight / 2;
  const int lastCut = top + innerBorder + bottomCutLine * font.lineHeight + font.lineHeight / 3;
  std::vector<XtermPicture> pictures;
  for (const bool framed : {false, true}) {
    const int x0 = framed ? 0 : inside.left(), x1 = framed ? grab.width() : inside.right() + 1;
    const QString sides = framed ? QStringLiteral(" through the frame") : QString();
    pictures.push_back({grab.copy(QRect(QPoint(x0, firstCut), QPoint(x1 - 1, (framed ? grab.height() : inside.bottom() + 1) - 1))),
                        prompted.mid(1),
                        (font.name + QStringLiteral(", first line cut") + sides).toStdString()});
    pictures.push_back({grab.copy(QRect(QPoint(x0, inside.top()), QPoint(x1 - 1, lastCut - 1))), page.mid(0, bottomCutLine),
                        (font.name + QStringLiteral(", line %1 cut").arg(bottomCutLine + 1) + sides).toStdString()});
  }
  pictures.push_back({grab, prompted, (font.name + QStringLiteral(", the window with its title bar")).toStdString()});
  if (withScreen) pictures.push_back({screen, prompted, (font.name + QStringLiteral(", the whole screen")).toStdString()});
  return pictures;
}

}  // namespace pictavo::testing
