#pragma once

#include <QByteArray>
#include <QImage>

// HEIC and other HEIF pictures through libheif, which Qt cannot read here.
namespace pictavo::HeicDecoder {

// True when the bytes start like a HEIF file libheif can read.
bool recognizes(const QByteArray& head);
// The primary picture, upright, when its declared size fits the pixel budget; a null image otherwise.
QImage decode(const QByteArray& bytes);

}  // namespace pictavo::HeicDecoder
