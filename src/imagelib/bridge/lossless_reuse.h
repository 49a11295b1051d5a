#pragma once

#include <QByteArray>

#include <optional>

namespace pictavo::LosslessReuse {

// The library's lossless PNG output depends on the picture, its header and its other chunks only, not on how its
// rows were filtered and deflated. A capture copied and saved at once is the same picture in two encodings (the
// capture's own PNG, the saved file's): the saved file takes the copy's output instead of optimising it again.
// Outputs are kept only while a file compression waits, so an idle application holds none.

// Held by a file compression from when it is queued until it ends; the last one to end drops what was kept.
class Waiting {
 public:
  Waiting();
  ~Waiting();
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;
};

// Keeps the library's output for `input` (a PNG it made smaller losslessly at `quality`) while a file waits.
void keep(const QByteArray& input, int quality, const QByteArray& output);

// A kept output for an input that shows the same picture with the same header and chunks.
std::optional<QByteArray> find(const QByteArray& input, int quality);

}  // namespace pictavo::LosslessReuse
