#include "imagelib/jpeg_parts.h"

#include "imagelib/work_pool.h"

#include <cstdlib>
#include <memory>

#include <sched.h>

namespace pictavo::imagelib {
namespace {

constexpr std::uint8_t kTablesMarker = 0xC4, kScanMarker = 0xDA, kEndMarker = 0xD9;

// Inside entropy-coded data only stuffed bytes (FF 00) and restart markers carry FF.
std::size_t endOfEntropyData(ByteView jpeg, std::size_t pos) {
  while (pos + 1 < jpeg.size()) {
    if (jpeg[pos] == 0xFF && jpeg[pos + 1] != 0 && (jpeg[pos + 1] < 0xD0 || jpeg[pos + 1] > 0xD7)) return pos;
    ++pos;
  }
  return jpeg.size();
}

struct Output {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  il_jpeg_error_info error{};
  int rc = 0;
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { std::free(data); }
};

struct PartsDeleter {
  void operator()(il_jpeg_parts* parts) const { il_jpeg_parts_end(parts); }
};

}  // namespace

std::optional<JpegScans> splitJpegScans(ByteView jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return std::nullopt;
  JpegScans out;
  std::size_t pos = 2;
  std::optional<std::size_t> scanStart;
  for (;;) {
    if (pos + 1 >= jpeg.size() || jpeg[pos] != 0xFF) return std::nullopt;
    const std::uint8_t marker = jpeg[pos + 1];
    if (marker == kEndMarker) break;
    if (pos + 3 >= jpeg.size()) return std::nullopt;
    const std::size_t end = pos + 2 + ((std::size_t{jpeg[pos + 2]} << 8) | jpeg[pos + 3]);
    if (end > jpeg.size() || end < pos + 4) return std::nullopt;
    if (marker == kTablesMarker || marker == kScanMarker) {
      if (!scanStart) {
        if (out.scans.empty()) out.header = jpeg.subspan(0, pos);
        scanStart = pos;
      }
    } else if (scanStart || !out.scans.empty()) {
      return std::nullopt;  // after the first scan, only tables and scans
    }
    pos = end;
    if (marker == kScanMarker) {
      pos = endOfEntropyData(jpeg, pos);
      out.scans.push_back(jpeg.subspan(*scanStart, pos - *scanStart));
      scanStart.reset();
    }
  }
  if (scanStart || out.scans.empty() || pos + 2 != jpeg.size()) return std::nullopt;
  return out;
}

int jpegPartsFor(const Image& image) {
  // Below this the threads' start and the parts' extra scans cost more than they spread.
  constexpr std::size_t kMinimumPixels = std::size_t{1} << 18;
  if (std::size_t{image.width} * image.height < kMinimumPixels || WorkPool::callerWorksAlone()) return 1;
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::min(CPU_COUNT(&set), 3);
}

std::expected<std::optional<Bytes>, il_jpeg_error_info> encodeJpegInParts(const Image& image,
                                                                          const il_jpeg_encode_options& options,
                                                                          int parts) {
  il_jpeg_parts* begun = nullptr;
  il_jpeg_error_info error{};
  if (il_jpeg_parts_begin(image.pixels.data(), image.width, image.height, image.channels, &options, parts, &begun,
                          &error) != 0)
    return std::unexpected(error);
  if (!begun) return std::optional<Bytes>();
  const std::unique_ptr<il_jpeg_parts, PartsDeleter> plan(begun);
  std::vector<Output> stripes(static_cast<std::size_t>(il_jpeg_parts_stripes(plan.get())));
  WorkPool::shared().parallelFor(stripes.size(), [&](std::size_t k) {
    stripes[k].rc = il_jpeg_parts_transform(plan.get(), static_cast<int>(k), &stripes[k].error);
  });
  for (const Output& o : stripes)
    if (o.rc != 0) return std::unexpected(o.error);

  const int count = il_jpeg_parts_count(plan.get());
  std::vector<Output> outputs(static_cast<std::size_t>(count));
  WorkPool::shared().parallelFor(outputs.size(), [&](std::size_t k) {
    Output& o = outputs[k];
    o.rc = il_jpeg_part_write(plan.get(), static_cast<int>(k), &o.data, &o.size, &o.error);
  });
  for (const Output& o : outputs)
    if (o.rc != 0) return std::unexpected(o.error);

  std::vector<ByteView> standard(static_cast<std::size_t>(il_jpeg_parts_standard_scans(plan.get())));
  ByteView header;
  il_jpeg_error_info broken{-1, 0, "The encoder's parts did not split into their scans"};
  for (int k = 0; k < count; ++k) {
    const auto split = splitJpegScans(ByteView(outputs[k].data, outputs[k].size));
    if (!split || split->scans.size() != static_cast<std::size_t>(il_jpeg_part_scans(plan.get(), k)))
      return std::unexpected(broken);
    if (k == 0) header = split->header;
    for (std::size_t j = 0; j < split->scans.size(); ++j) {
      const int role = il_jpeg_part_role(plan.get(), k, static_cast<int>(j));
      if (role >= 0) standard[static_cast<std::size_t>(role)] = split->scans[j];
    }
  }
  Bytes out(header.begin(), header.end());
  for (ByteView scan : standard) {
    if (scan.empty()) return std::unexpected(broken);
    out.insert(out.end(), scan.begin(), scan.end());
  }
  out.push_back(0xFF);
  out.push_back(kEndMarker);
  return std::optional<Bytes>(std::move(out));
}

}  // namespace pictavo::imagelib
