#pragma once

#include <QImage>

#include <functional>

namespace pictavo {

// Gaussian blur with edges clamped, approximated by three box passes per axis (exact enough for redaction
// and linear in the image size whatever the radius). Works in place on 8-bit premultiplied RGBA, or on alpha alone
// (Format_Alpha8, a quarter of the work for a shadow of one colour).
namespace GaussianBlur {
void apply(QImage& image, double sigma);
// Runs work(i) for every i in [0, parts), on whichever threads the caller keeps; returns when all have run.
using InParts = std::function<void(int parts, const std::function<void(int)>& work)>;
// The same blur with each pass's rows, then its columns, split into `parts` run through `inParts`: every row and
// column is worked out alone, so the pixels are those of apply().
void apply(QImage& image, double sigma, int parts, const InParts& inParts);
}

}  // namespace pictavo
