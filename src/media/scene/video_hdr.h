#pragma once

#include <optional>
#include <span>

namespace pictavo {

// The colour handling of a render: an ordinary source, an HDR source made standard range, or one kept HDR.
enum class VideoColorRange { standard, toneMapped, hdr };

// Colour tags of a frame as ITU-T H.273 code points (the numbers movie files and FFmpeg carry).
struct VideoColorTags {
  static constexpr int bt709 = 1, bt2020 = 9, pq = 16, hlg = 18, bt2020Matrix = 9;

  int primaries = 2;  // 2: unspecified
  int transfer = 2;
  int matrix = 2;
  bool hasHDRMetadata = false;  // mastering display, content light level, ambient viewing environment

  bool operator==(const VideoColorTags&) const = default;
};

namespace VideoHDR {

VideoColorRange colorRange(bool sourceIsHDR, bool keepsHDR);
// PQ or HLG.
bool isHDRTransfer(int transfer);

// 4096 entries of (y, y, y) over linear inputs 0...8 (1 is standard-range white): the identity up to 0.99, then a
// roll-off that stays below 1.
std::span<const float> toneCurve();
// The curve at a linear value, interpolated between its entries.
float toneMapped(float linear);

// The tags a rendered frame carries for a range; none for standard, which keeps the source's own.
std::optional<VideoColorTags> tags(VideoColorRange range);
// A frame's tags after tagging for a range: standard leaves them; the others replace them, and standard range
// output drops HDR metadata.
VideoColorTags tagged(VideoColorTags source, VideoColorRange range);

}  // namespace VideoHDR

}  // namespace pictavo
