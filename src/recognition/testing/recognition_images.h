#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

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
// What the recogniser's own command line reads in `image` (empty when it cannot run).
QString commandLineReading(const QImage& image);
// The interface texts the peer comparison and the benchmark read.
QStringList interfaceTexts();

}  // namespace pictavo::testing
