#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

namespace pictavo {

// The direction frames stack in: top to bottom (the page scrolls down) or left to right.
enum class ScrollAxis { vertical, horizontal };

// Why a frame could not be stitched; each with its user-facing sentence.
struct StitchError {
  enum class Kind { noOverlap, sizeMismatch, limitReached, imageUnavailable };
  Kind kind = Kind::noOverlap;

  QString message() const;
  friend bool operator==(const StitchError&, const StitchError&) = default;
};

// A snapshot of the stitched result, for the worker's callers and the HUD.
struct ScrollStitchState {
  QImage image;
  int frameCount = 1;
  std::vector<double> overlaps;
  std::vector<int> frameBottoms;
  int header = 0;
  int footer = 0;
  int frameHeight = 0;
  int frameWidth = 0;
  double usage = 0;
  bool canRemoveLast = false;
  ScrollAxis axis = ScrollAxis::vertical;
  bool axisSettled = false;
};

// The growing long image of one scrolling capture. Each frame is matched against the one before it (or
// placed by an overlap the user typed) and only its new strip is appended; bands that stay put while the
// page scrolls (sticky headers, footers, side columns) end up once. One level of undo. Not thread-safe: one
// serial queue drives it.
class ScrollStitcher {
 public:
  // A frame reduced to 256 pixels across, its length kept; RGBA bytes, one row of 1,024 bytes per row along
  // the axis, the first row at the start of the axis.
  struct Samples {
    int length = 0;
    std::vector<std::uint8_t> pixels;
    const std::uint8_t* row(int r) const { return pixels.data() + std::size_t(r) * 1024; }
  };

  static constexpr double maxPixels = 100'000'000;

  ScrollStitcher(const QImage& first, int maxLength, std::optional<ScrollAxis> axis);

  // True when appended, false for a duplicate of the previous frame (nothing changes). A failure leaves
  // everything as it was.
  std::expected<bool, StitchError> append(const QImage& frame, std::optional<int> overlap = std::nullopt,
                                          std::optional<ScrollAxis> scrolled = std::nullopt);
  bool removeLast();
  // None when the last frame cannot be taken out; otherwise what appending it again with `overlap` gave.
  // A failure or a duplicate puts everything back.
  std::optional<std::expected<bool, StitchError>> restitchLast(int overlap);

  ScrollStitchState state() const;
  double usage() const;

  const QImage& image() const { return image_; }
  const QImage& previous() const { return previous_; }
  int frameCount() const { return frameCount_; }
  ScrollAxis axis() const { return axis_; }

  static Samples samples(const QImage& frame, ScrollAxis axis);
  // Whether a stitched image of `length` by `across` pixels stays within the length and pixel limits.
  static bool fitsLimits(int length, int across, int maxLength);
  // The longest shift a match is looked for at, in frames `length` long with these fixed bands: the page must
  // move less between two frames.
  static int largestShift(int length, int header, int footer);

 private:
  struct Undo {
    int length = 0;
    QImage previous;
    int footer = 0;
    int tail = 0;
  };
  struct Match {
    int shift = 0;
    int header = 0;
    int footer = 0;
  };
  // What one candidate axis gives: a match, a duplicate, or an error.
  struct Candidate {
    std::optional<Match> match;
    bool duplicate = false;
    StitchError error;
    Samples samples;  // of the new frame
  };
  struct Snapshot;

  Candidate tryAxis(const QImage& frame, ScrollAxis axis, std::optional<int> overlap);
  const Samples& previousSamples(ScrollAxis axis);
  int length() const;
  std::expected<bool, StitchError> compose(const QImage& frame, ScrollAxis axis, const Match& match,
                                           const Samples& frameSamples);

  QImage image_;
  QImage previous_;
  int frameCount_ = 1;
  int maxLength_;
  ScrollAxis axis_;
  bool isAxisSettled_;
  bool findsAxis_;
  std::vector<double> overlaps_;
  std::vector<int> frameBottoms_;
  int header_ = 0;
  int footer_ = 0;
  int tail_ = 0;
  std::optional<Undo> undo_;
  struct CachedSamples {
    qint64 frame = 0;
    ScrollAxis axis = ScrollAxis::vertical;
    Samples samples;
  };
  std::optional<CachedSamples> previousSamples_;
};

// Frame length along an axis and the size across it.
int lengthAlong(const QSize& size, ScrollAxis axis);
int sizeAcross(const QSize& size, ScrollAxis axis);

}  // namespace pictavo
