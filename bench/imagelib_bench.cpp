// Image library benchmarks. With PICTAVO_IMAGELIB_CORPUS pointing at a folder of PNG screenshots, each mode
// runs over that corpus. `imagelib_bench --table CORPUS OUT.tsv` writes one line per file and mode (file, mode,
// bytes, seconds, blurred PSNR in dB) for scripts/imagelib-peer-benchmark, and `imagelib_bench --psnr ORIGINAL
// OTHER` prints the blurred PSNR of any other file against its original, so peers are measured alike.
#include "imagelib/image_codec.h"
#include "imagelib/image_fidelity.h"
#include "imagelib/imagelib.h"
#include "imagelib/jpeg_parts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Mode {
  const char* name;
  bool convert;            // through c_convert (JPEG and WebP output) instead of in-memory PNG compression
  std::uint32_t target;
  std::uint32_t quality;
  bool lossless;
};

const Mode kModes[] = {
    {"png-lossy", false, 1, 80, false},   {"png-lossless", false, 1, 80, true},
    {"webp-lossy", true, 3, 80, false},   {"webp-lossless", true, 3, 100, true},
    {"jpeg", true, 0, 80, false},
};

CompressionParameters parametersFor(const Mode& m) {
  CompressionParameters p{};
  p.keep_metadata = m.convert ? 0 : 1;
  p.jpeg_quality = p.png_quality = p.reserved_28 = p.webp_quality = m.quality;
  p.jpeg_progressive = 1;
  p.png_lossless = p.webp_lossless = m.lossless;
  p.keep_icc_profile = 1;
  p.png_preset = 3;
  p.reserved_44 = 6;
  p.keep_orientation = 1;
  return p;
}

Bytes readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Runs one mode on one file; returns the output (empty on failure).
Bytes runMode(const Mode& m, const std::filesystem::path& file, const Bytes& bytes,
              const std::filesystem::path& scratch) {
  const CompressionParameters p = parametersFor(m);
  if (m.convert) {
    const CompressionResult r = c_convert(file.c_str(), scratch.c_str(), m.target, p);
    c_free_string(r.message);
    return r.success ? readAll(scratch) : Bytes();
  }
  ByteArray out{nullptr, 0};
  const CompressionResult r = c_compress_in_memory(bytes.data(), bytes.size(), &out, p);
  c_free_string(r.message);
  Bytes result = r.success ? Bytes(out.data, out.data + out.len) : Bytes();
  c_free_byte_array(out);
  return result;
}

// The blurred PSNR of `output` against `original` (both encoded files); NaN when either does not decode.
double fidelity(const Bytes& original, const Bytes& output) {
  namespace lib = pictavo::imagelib;
  const auto a = lib::decodeImage(original);
  const auto b = lib::decodeImage(output);
  if (!a || !b || a->width != b->width || a->height != b->height) return std::numeric_limits<double>::quiet_NaN();
  return lib::blurredPsnr(*a, *b);
}

std::vector<std::filesystem::path> corpus(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".png") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

int writeTable(const std::filesystem::path& folder, const std::filesystem::path& outFile) {
  std::ofstream out(outFile);
  const auto scratch = std::filesystem::temp_directory_path() / ("imagelib-bench-" + std::to_string(::getpid()));
  for (const auto& file : corpus(folder)) {
    const Bytes bytes = readAll(file);
    for (const auto& m : kModes) {
      const auto start = std::chrono::steady_clock::now();
      const Bytes output = runMode(m, file, bytes, scratch);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const double psnr = output.empty() ? std::numeric_limits<double>::quiet_NaN() : fidelity(bytes, output);
      out << file.filename().string() << '\t' << m.name << '\t' << output.size() << '\t' << seconds << '\t' << psnr
          << '\n';
    }
  }
  std::filesystem::remove(scratch);
  return 0;
}

void BM_Mode(benchmark::State& state, Mode m) {
  const char* folder = std::getenv("PICTAVO_IMAGELIB_CORPUS");
  std::vector<std::filesystem::path> files;
  if (folder) files = corpus(folder);
  if (files.empty()) {
    state.SkipWithError("set PICTAVO_IMAGELIB_CORPUS to a folder of PNG screenshots");
    return;
  }
  std::vector<Bytes> inputs;
  std::size_t inputBytes = 0;
  for (const auto& f : files) inputs.push_back(readAll(f)), inputBytes += inputs.back().size();
  const auto scratch = std::filesystem::temp_directory_path() / ("imagelib-bench-" + std::to_string(::getpid()));
  std::size_t outputBytes = 0;
  std::vector<Bytes> outputs(files.size());
  for (auto _ : state) {
    outputBytes = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      outputs[i] = runMode(m, files[i], inputs[i], scratch);
      outputBytes += outputs[i].size();
    }
  }
  std::filesystem::remove(scratch);
  state.counters["size_ratio"] = double(outputBytes) / double(inputBytes);
  // Lossless modes are exact: their PSNR is infinite and says nothing.
  if (!m.lossless) {
    double sum = 0;
    for (std::size_t i = 0; i < files.size(); ++i) sum += fidelity(inputs[i], outputs[i]);
    state.counters["blurred_psnr_db"] = sum / double(files.size());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(inputBytes));
}

// The conversion's progressive encode alone over the corpus' decoded pictures: by one compressor, or in parts
// over the pool's threads (the figure to read beside the cores the process may use).
void BM_JpegEncode(benchmark::State& state, int parts) {
  namespace lib = pictavo::imagelib;
  const char* folder = std::getenv("PICTAVO_IMAGELIB_CORPUS");
  std::vector<lib::Image> pictures;
  if (folder)
    for (const auto& f : corpus(folder))
      if (auto image = lib::decodeImage(readAll(f)); image && !image->hasAlpha()) pictures.push_back(std::move(*image));
  if (pictures.empty()) {
    state.SkipWithError("set PICTAVO_IMAGELIB_CORPUS to a folder of opaque PNG screenshots");
    return;
  }
  const il_jpeg_encode_options options{80, 0, 1, 2};
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& picture : pictures) {
      if (parts > 1) {
        bytes += lib::encodeJpegInParts(picture, options, parts).value().value().size();
        continue;
      }
      std::uint8_t* out = nullptr;
      std::size_t length = 0;
      il_jpeg_error_info error{};
      il_jpeg_encode(picture.pixels.data(), picture.width, picture.height, picture.channels, &options, &out, &length,
                     &error);
      std::free(out);
      bytes += length;
    }
  }
  state.counters["bytes"] = double(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--table") == 0) return writeTable(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "--psnr") == 0) {
    std::printf("%.4f\n", fidelity(readAll(argv[2]), readAll(argv[3])));
    return 0;
  }
  for (const auto& m : kModes) benchmark::RegisterBenchmark(m.name, BM_Mode, m)->Unit(benchmark::kMillisecond)->Iterations(1);
  for (int parts : {1, 2, 3})
    benchmark::RegisterBenchmark(("jpeg-encode/parts:" + std::to_string(parts)).c_str(), BM_JpegEncode, parts)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
