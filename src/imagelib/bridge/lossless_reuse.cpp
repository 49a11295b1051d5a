#include "imagelib/bridge/lossless_reuse.h"

#include "imagelib/image_codec.h"
#include "imagelib/png_chunks.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace pictavo::LosslessReuse {
namespace {

// A copy and its saved file, with room for a second copy made before the first one's file was compressed.
constexpr std::size_t kKept = 4;

struct Kept {
  QByteArray input;
  int quality = 0;
  QByteArray output;
};

struct State {
  std::mutex lock;
  int waiting = 0;
  std::deque<Kept> kept;
};

State& state() {
  static auto* s = new State;
  return *s;
}

imagelib::ByteView view(const QByteArray& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

// The chunks with each run of image data as one empty IDAT: what the optimiser carries over, in its place.
std::optional<std::vector<imagelib::PngChunk>> layoutOf(const QByteArray& png) {
  auto chunks = imagelib::parsePngChunks(view(png));
  if (!chunks) return std::nullopt;
  std::vector<imagelib::PngChunk> layout;
  for (auto& chunk : *chunks) {
    if (chunk.is("IDAT")) {
      if (!layout.empty() && layout.back().is("IDAT")) continue;
      chunk.data.clear();
    }
    layout.push_back(std::move(chunk));
  }
  return layout;
}

bool sameLayout(const std::vector<imagelib::PngChunk>& a, const std::vector<imagelib::PngChunk>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.type == y.type && x.data == y.data; });
}

// One side of the comparison, decoded only when the layouts agree.
class Picture {
 public:
  explicit Picture(const QByteArray& png) : png_(png), layout_(layoutOf(png)) {}

  bool operator==(Picture& other) {
    if (png_ == other.png_) return true;
    if (!layout_ || !other.layout_ || !sameLayout(*layout_, *other.layout_)) return false;
    const imagelib::Image* a = pixels();
    const imagelib::Image* b = other.pixels();
    return a && b && a->width == b->width && a->height == b->height && a->channels == b->channels &&
           a->pixels == b->pixels;
  }

 private:
  const imagelib::Image* pixels() {
    if (!decoded_) decoded_ = imagelib::decodePngRgba(view(png_));
    return *decoded_ ? &**decoded_ : nullptr;
  }

  QByteArray png_;
  std::optional<std::vector<imagelib::PngChunk>> layout_;
  std::optional<std::expected<imagelib::Image, std::string>> decoded_;
};

}  // namespace

Waiting::Waiting() {
  const std::lock_guard guard(state().lock);
  ++state().waiting;
}

Waiting::~Waiting() {
  const std::lock_guard guard(state().lock);
  if (--state().waiting == 0) state().kept.clear();
}

void keep(const QByteArray& input, int quality, const QByteArray& output) {
  const std::lock_guard guard(state().lock);
  if (state().waiting == 0) return;
  state().kept.push_back({input, quality, output});
  if (state().kept.size() > kKept) state().kept.pop_front();
}

std::optional<QByteArray> find(const QByteArray& input, int quality) {
  std::deque<Kept> kept;
  {
    const std::lock_guard guard(state().lock);
    kept = state().kept;  // shallow: the byte arrays are shared
  }
  if (kept.empty()) return std::nullopt;
  Picture wanted(input);
  // Newest first: a saved file follows the copy just made.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    if (it->quality != quality) continue;
    Picture candidate(it->input);
    if (candidate == wanted) return it->output;
  }
  return std::nullopt;
}

}  // namespace pictavo::LosslessReuse
