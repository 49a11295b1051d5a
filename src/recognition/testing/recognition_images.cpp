#include "recognition/testing/recognition_images.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>

namespace pictavo::testing {

QImage renderedLines(const QStringList& lines, int pixelSize, bool dark, int width, int lineSpacing) {
  const int step = lineSpacing > 0 ? lineSpacing : pixelSize * 2;
  QImage image(width, step * int(lines.size()) + pixelSize * 2, QImage::Format_RGB32);
  image.fill(dark ? QColor(30, 30, 32) : QColor(250, 250, 250));
  QPainter painter(&image);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  painter.setFont(font);
  painter.setPen(dark ? QColor(230, 230, 230) : QColor(20, 20, 20));
  for (qsizetype i = 0; i < lines.size(); ++i) painter.drawText(QPoint(pixelSize, pixelSize * 2 + int(i) * step), lines[i]);
  painter.end();
  return image;
}

QImage encodedQRCode(const QString& payload, int module) {
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("code.png"));
  QProcess encoder;
  encoder.start(QStringLiteral("qrencode"),
                {QStringLiteral("-o"), file, QStringLiteral("-s"), QString::number(module), QStringLiteral("-m"),
                 QStringLiteral("4"), payload});
  if (!encoder.waitForFinished(10000) || encoder.exitCode() != 0) return {};
  return QImage(file).convertToFormat(QImage::Format_RGB32);
}

QImage placed(const QImage& code, QSize size, QPoint at) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.drawImage(at, code);
  painter.end();
  return image;
}

}  // namespace pictavo::testing

namespace pictavo::testing {

qsizetype charactersRight(const QString& truth, const QString& read) {
  const QString a = truth.simplified(), b = read.simplified();
  std::vector<qsizetype> previous(std::size_t(b.size()) + 1), current(previous.size());
  for (qsizetype j = 0; j <= b.size(); ++j) previous[std::size_t(j)] = j;
  for (qsizetype i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (qsizetype j = 1; j <= b.size(); ++j) {
      const qsizetype substitution = previous[std::size_t(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[std::size_t(j)] = std::min({previous[std::size_t(j)] + 1, current[std::size_t(j - 1)] + 1, substitution});
    }
    std::swap(previous, current);
  }
  return std::max<qsizetype>(0, a.size() - previous[std::size_t(b.size())]);
}

qsizetype wordsRead(const QStringList& truth, const QString& read) {
  std::vector<QString> wanted;
  for (const QString& line : truth)
    for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) wanted.push_back(word);
  qsizetype found = 0;
  for (const QString& word : read.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const auto near = std::ranges::find_if(
        wanted, [&](const QString& w) { return charactersRight(w.toLower(), word.toLower()) * 5 >= w.size() * 4; });
    if (near == wanted.end()) continue;
    wanted.erase(near);
    ++found;
  }
  return found;
}

QStringList commandLineReadings(const std::vector<QImage>& images) {
  QTemporaryDir folder;
  QStringList files;
  for (std::size_t i = 0; i < images.size(); ++i) {
    files << folder.filePath(QStringLiteral("image-%1.png").arg(i));
    if (!images[i].save(files.back())) return {};
  }
  // One run reads them all, as pages of a list: each run would load its model again first.
  const QString list = folder.filePath(QStringLiteral("images.txt"));
  QFile listed(list);
  if (!listed.open(QIODevice::WriteOnly) || listed.write((files.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0)
    return {};
  listed.close();
  QProcess peer;
  // Its OpenMP teams spin on a busy machine; one thread, as Pictavo's own engine runs.
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
  peer.setProcessEnvironment(environment);
  peer.start(QStringLiteral("tesseract"), {list, QStringLiteral("-"), QStringLiteral("-l"), QStringLiteral("eng")});
  if (!peer.waitForFinished(120000 + 10000 * int(images.size()))) return {};
  // A form feed stands between pages.
  const QStringList pages = QString::fromUtf8(peer.readAllStandardOutput()).split(QLatin1Char('\f'));
  return pages.size() == qsizetype(images.size()) ? pages : QStringList();
}

QStringList junkLines(const QStringList& page, const QStringList& lines) {
  // The edit distance from `line` to the nearest stretch of `truth`: starting and ending anywhere in it is free.
  const auto nearest = [](const QString& line, const QString& truth) {
    std::vector<qsizetype> previous(std::size_t(truth.size()) + 1, 0), current(previous.size());
    for (qsizetype i = 1; i <= line.size(); ++i) {
      current[0] = i;
      for (qsizetype j = 1; j <= truth.size(); ++j)
        current[std::size_t(j)] = std::min({previous[std::size_t(j)] + 1, current[std::size_t(j - 1)] + 1,
                                            previous[std::size_t(j - 1)] + (line[i - 1] == truth[j - 1] ? 0 : 1)});
      std::swap(previous, current);
    }
    return *std::ranges::min_element(previous);
  };
  QStringList junk;
  for (const QString& read : lines) {
    const QString line = read.simplified();
    if (line.isEmpty()) continue;
    const bool fits = std::ranges::any_of(page, [&](const QString& truth) { return 2 * nearest(line, truth.simplified()) <= line.size(); });
    if (!fits) junk << line;
  }
  return junk;
}

QString commandLineReading(const QImage& image) {
  const QStringList read = commandLineReadings({image});
  return read.isEmpty() ? QString() : read.front();
}

std::vector<TerminalFont> terminalFonts() {
  return {{QStringLiteral("6x13"), 13}, {QStringLiteral("6x10"), 10}, {QStringLiteral("7x14"), 14},
          {QStringLiteral("8x13"), 13}};
}

TerminalGrab terminalGrab(const std::filesystem::path& testdata, const TerminalFont& font, int cut, bool atTop) {
  QFile text(QString::fromStdString((testdata / "xterm-page.txt").string()));
  if (!text.open(QIODevice::ReadOnly)) return {};
  const QStringList page = QString::fromUtf8(text.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const QImage whole(QString::fromStdString((testdata / ("xterm-" + font.name.toStdString() + ".png")).string()));
  constexpr int border = 2;
  if (atTop) return {whole.copy(0, border + cut, whole.width(), whole.height() - border - cut), page.mid(1), page};
  const int lastLine = border + int(page.size() - 1) * font.lineHeight;
  return {whole.copy(0, 0, whole.width(), lastLine + cut), page.mid(0, page.size() - 1), page};
}

QStringList interfaceTexts() {
  return {QStringLiteral("File Edit View Window Help"),
          QStringLiteral("Save the capture to the Pictures folder"),
          QStringLiteral("Recent captures: 12 items, 3.4 MB"),
          QStringLiteral("Copy text from the image and paste it anywhere"),
          QStringLiteral("Settings > Shortcuts > Capture Area"),
          QStringLiteral("Quick brown foxes jump over 27 lazy dogs.")};
}

}  // namespace pictavo::testing
