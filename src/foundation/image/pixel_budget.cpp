#include "foundation/image/pixel_budget.h"

#include "foundation/image/heic_decoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace pictavo::PixelBudget {

bool fits(qint64 width, qint64 height) {
  return width > 0 && height > 0 && width <= maxSide && height <= maxSide && width * height <= maxPixels;
}

QImage read(QImageReader& reader) {
  // Once, before the first read: eight bytes a pixel covers the widest format Qt decodes into (16 bits a channel).
  [[maybe_unused]] static const bool limited = [] {
    QImageReader::setAllocationLimit(int(maxPixels * 8 / (1 << 20)) + 1);
    return true;
  }();
  if (!fits(reader.size())) return {};
  return reader.read();
}

QImage read(const QString& file) {
  QFile input(file);
  if (!input.open(QIODevice::ReadOnly)) return {};
  if (HeicDecoder::recognizes(input.peek(64)))
    return input.size() <= maxEncodedBytes ? HeicDecoder::decode(input.read(maxEncodedBytes)) : QImage();
  QImageReader reader(&input);
  return read(reader);
}

QImage decode(const QByteArray& bytes) {
  if (HeicDecoder::recognizes(bytes)) return HeicDecoder::decode(bytes);
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  return read(reader);
}

}  // namespace pictavo::PixelBudget
