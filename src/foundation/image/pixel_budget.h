#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

class QImageReader;

// The one bound on pictures from outside: the size a header declares is checked against it before anything
// is allocated, whichever decoder reads it.
namespace pictavo::PixelBudget {

inline constexpr qint64 maxPixels = 100'000'000;
inline constexpr qint64 maxSide = 60'000;
// The most encoded bytes read whole for a decoder that takes no stream (HEIC).
inline constexpr qint64 maxEncodedBytes = 404'000'000;

bool fits(qint64 width, qint64 height);
inline bool fits(QSize size) { return size.isValid() && fits(size.width(), size.height()); }

// The picture `reader` stands on, when the size its header declares fits; a null image otherwise. Qt's own
// allocation limit is set once to the budget's bytes, so the check here is what bounds the read.
QImage read(QImageReader& reader);
// A file of any readable type, HEIC included.
QImage read(const QString& file);
// Encoded bytes of any readable type, HEIC included.
QImage decode(const QByteArray& bytes);

}  // namespace pictavo::PixelBudget
