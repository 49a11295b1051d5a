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
// The lines the bottom cuts go through (the lines above them shown whole).
constexpr int bottomCutLine = 20;
constexpr int shortCutLine = 6;

}  // namespace

std::vector<XtermFont> xtermFonts() {
  return {{QStringLiteral("6x13"), 13}, {QStringLiteral("7x13"), 13}, {QStringLiteral("8x13"), 13},
          {QStringLiteral("6x10"), 10}, {QStringLiteral("5x8"), 8}};
}

QString xtermPrompt() { return QStringLiteral("maria@atlas:~$"); }

Xterm::Xterm(const XtermFont& font, const QStringList& page) {
  const QString text = folder_.filePath(QStringLiteral("page.txt"));
  QFile written(text);
  if (!written.open(QIODevice::WriteOnly) || written.write((page.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0) {
    error_ = "the page could not be written";
    return;
  }
  written.close();
  const QString title = QStringLiteral("Terminal in %1").arg(font.name);
  process_.start(QStringLiteral("xterm"),
                 {QStringLiteral("-fn"), font.name, QStringLiteral("-title"), title, QStringLiteral("-geometry"),
                  QStringLiteral("72x%1+40+40").arg(page.size() + 2), QStringLiteral("-e"), QStringLiteral("sh"),
                  QStringLiteral("-c"), QStringLiteral("cat \"$0\"; printf '%s ' \"$1\"; exec sleep 600"), text,
                  xtermPrompt()});
  if (!process_.waitForStarted(10000)) {
    error_ = "xterm did not start";
    return;
  }
  // A search fails at once when a window it walks goes meanwhile (another program's closing): it is asked again.
  QString window;
  QElapsedTimer searched;
  searched.start();
  while (window.isEmpty() && searched.elapsed() < 20000) {
    window = output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')})
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                 .value(0);
    if (window.isEmpty()) QThread::msleep(100);
  }
  if (window.isEmpty()) {
    error_ = "xterm's window did not show";
    return;
  }
  const QString info = output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
  const auto field = [&](const char* name) {
    return QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name))).match(info).captured(1).toInt();
  };
  client_ = QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
  const QStringList extents = output(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")})
                                  .section(QLatin1Char('='), 1)
                                  .split(QLatin1Char(','));
  if (client_.isEmpty() || extents.size() != 4) {
    error_ = "xterm's frame is not known";
    return;
  }
  const int left = extents[0].trimmed().toInt(), right = extents[1].trimmed().toInt();
  const int top = extents[2].trimmed().toInt(), bottom = extents[3].trimmed().toInt();
  frame_ = client_.adjusted(-left, -top, right, bottom);

  // Grabbed once the prompt is drawn and two grabs agree.
  const QString grabFile = folder_.filePath(QStringLiteral("grab.png"));
  const int promptTop = top + innerBorder + int(page.size()) * font.lineHeight;
  QImage previous;
  QElapsedTimer waited;
  waited.start();
  const auto promptDrawn = [&] {
    for (int y = promptTop; y < promptTop + font.lineHeight; ++y)
      for (int x = left + innerBorder; x < left + innerBorder + 8 * font.lineHeight; ++x)
        if (qGray(window_.pixel(x, y)) < 128) return true;
    return false;
  };
  for (;;) {
    output(QStringLiteral("maim"), {QStringLiteral("-u"), QStringLiteral("-g"),
                                    QStringLiteral("%1x%2+%3+%4").arg(frame_.width()).arg(frame_.height()).arg(frame_.x()).arg(frame_.y()),
                                    grabFile});
    window_ = QImage(grabFile).convertToFormat(QImage::Format_RGB32);
    if (window_.size() == frame_.size() && promptDrawn() && window_ == previous) break;
    if (waited.elapsed() > 30000) {
      error_ = "xterm's page was not drawn";
      return;
    }
    previous = window_;
    QThread::msleep(100);
  }
}

Xterm::~Xterm() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished(5000);
}

QImage Xterm::screen() const {
  const QString file = folder_.filePath(QStringLiteral("screen.png"));
  output(QStringLiteral("maim"), {QStringLiteral("-u"), file});
  return QImage(file).convertToFormat(QImage::Format_RGB32);
}

std::vector<XtermPicture> xtermPictures(const XtermFont& font, const QStringList& page, std::string* error,
                                        bool withScreen) {
  const Xterm xterm(font, page);
  const QImage screen = withScreen && xterm.error().empty() ? xterm.screen() : QImage();
  if (!xterm.error().empty() || (withScreen && screen.isNull())) {
    if (error) *error = xterm.error().empty() ? "the screen was not grabbed" : xterm.error();
    return {};
  }
  const QImage& grab = xterm.window();
  const int left = xterm.client().left() - xterm.frame().left(), top = xterm.client().top() - xterm.frame().top();
  const QRect& client = xterm.client();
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
  // A few lines above a half line: what is read above the cut, read whole.
  const int shortCut = top + innerBorder + shortCutLine * font.lineHeight + font.lineHeight / 2;
  pictures.push_back({grab.copy(QRect(QPoint(inside.left(), inside.top()), QPoint(inside.right(), shortCut - 1))),
                      page.mid(0, shortCutLine), (font.name + QStringLiteral(", line %1 cut").arg(shortCutLine + 1)).toStdString()});
  pictures.push_back({grab, prompted, (font.name + QStringLiteral(", the window with its title bar")).toStdString()});
  if (withScreen) pictures.push_back({screen, prompted, (font.name + QStringLiteral(", the whole screen")).toStdString()});
  return pictures;
}

}  // namespace pictavo::testing
