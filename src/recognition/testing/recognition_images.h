#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <vector>

namespace pictavo::testing {

// Lines of text drawn as a desktop draws its interface text: `pixelSize` px, dark on light or light on dark.
QImage renderedLines(const QStringList& lines, int pixelSize, bool dark, int width, int lineSpacing = 0);
// A QR code made by the real encoder (qrencode), `module` pixels per module; null when it cannot run.
QImage encodedQRCode(const QString& payload, int module = 4);
// `code` drawn onto a white image of `size` at `at`.
QImage placed(const QImage& code, QSize size, QPoint at);

}  // namespace pictavo::testing

namespace pictavo::testing {

// How many characters of `truth` a reading got right: its length less the edit distance, never below 0.
qsizetype charactersRight(const QString& truth, const QString& read);
// How many words of `truth` a reading holds, each counted as often as it stands in both; a word with a character
// misread still counts (a dropped word is what this measures).
qsizetype wordsRead(const QStringList& truth, const QString& read);
// The lines of a reading that are no stretch of any line of `page`: over half their characters would have to change
// to make them one (what a cut line or a frame reads as).
QStringList junkLines(const QStringList& page, const QStringList& lines);
// What the recogniser's own command line reads in `image` (empty when it cannot run).
QString commandLineReading(const QImage& image);
// What it reads in each of `images`, in one run (none when it cannot run).
QStringList commandLineReadings(const std::vector<QImage>& images);
// Grabs of xterm (src/recognition/testdata/xterm-<font>.png) in the bitmap fonts it starts with ("fixed" is 6x13) and its
// neighbours: eleven lines of a log under a 2 px border, `lineHeight` px apart.
struct TerminalFont {
  QString name;
  int lineHeight;
};
std::vector<TerminalFont> terminalFonts();
// A terminal grab with its first line (`atTop`) or its last cut `cut` px into it, as a region's edge cuts it, and
// the lines it shows whole, of all the page's.
struct TerminalGrab {
  QImage image;
  QStringList shown;
  QStringList page;
};
TerminalGrab terminalGrab(const std::filesystem::path& testdata, const TerminalFont& font, int cut, bool atTop);
// The interface texts the peer comparison and the benchmark read.
QStringList interfaceTexts();

}  // namespace pictavo::testing
