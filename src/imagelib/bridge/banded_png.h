#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace pictavo::BandedPng {

// Whether `encode` writes pictures of this format: 8-bit RGB, ARGB and premultiplied ARGB.
bool writes(QImage::Format format);

// The picture as a PNG with the general writer's filters and chunks, its rows filtered and deflated in
// bands on up to `threads` threads into one stream: a 4K screenshot otherwise waits a quarter of a second for
// one core. `chunks` are the ancillary chunks to carry (whole, as they stand between IHDR and IDAT in another
// PNG). Nothing for a format it does not write, or an empty picture.
std::optional<QByteArray> encode(const QImage& image, const QByteArray& chunks, int threads);

// The chunks of a PNG between its header chunk and its first picture data, as `encode` takes them; nothing
// from a damaged PNG.
QByteArray ancillaryChunks(const QByteArray& png);

}  // namespace pictavo::BandedPng
