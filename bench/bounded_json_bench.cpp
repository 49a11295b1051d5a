// Reads of outside JSON with the limits the application puts on them: a captions file of 400,000 lines (about
// 24 MB), a guide-shaped document of about 100 MB, and the text of one caption line of 10,000 rows as the video
// timeline shows it. Each reports its time and the peak resident memory of the read beside the size of the text.
#include "peak_memory.h"
#include "captions/caption_text.h"
#include "captions/recording_captions.h"
#include "platform/json/json_qt.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

using namespace pictavo;

const std::string& captionsText() {
  static const std::string text = [] {
    std::string made = R"({"version":1,"language":"en-US","edited":true,"words":[],"lines":[)";
    for (int i = 0; i < 400'000; ++i) {
      if (i) made += ',';
      made += R"({"start":)" + std::to_string(i * 2) + R"(,"end":)" + std::to_string(i * 2 + 1.5) +
              R"(,"rows":["Line )" + std::to_string(i) + R"( of the talk","and its second row"]})";
    }
    return made + "]}";
  }();
  return text;
}

// 200 steps, each with a picture of half a megabyte of Base64, a note, names and 200 redaction rectangles.
const std::string& guideText() {
  static const std::string text = [] {
    std::string made = R"({"version":1,"title":"A long guide","steps":[)";
    const std::string picture(500'000, 'A');
    for (int i = 0; i < 200; ++i) {
      if (i) made += ',';
      made += R"({"id":)" + std::to_string(i) + R"(,"appName":"Settings","windowTitle":"Display","note":")" +
              std::string(2'000, 'n') + R"(","picture":")" + picture + R"(","redactions":[)";
      for (int r = 0; r < 200; ++r) made += (r ? ",[[" : "[[") + std::to_string(r) + ",20],[40,12]]";
      made += "]}";
    }
    return made + "]}";
  }();
  return text;
}

void report(benchmark::State& state, long peak, std::size_t textBytes) {
  state.counters["peak_MB"] = double(peak) / 1024;
  state.counters["text_MB"] = double(textBytes) / (1024 * 1024);
  state.SetBytesProcessed(std::int64_t(state.iterations() * textBytes));
}

void BM_CaptionsOf400000Lines(benchmark::State& state) {
  const std::string& text = captionsText();
  long peak = 0;
  for (auto _ : state) {
    bench::resetResidentPeak();
    const auto captions = RecordingCaptions::fromJson(text);
    if (!captions || captions->lines.size() != 400'000) return state.SkipWithError("the captions did not read");
    peak = std::max(peak, bench::residentPeakKilobytes());
  }
  report(state, peak, text.size());
}
BENCHMARK(BM_CaptionsOf400000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GuideShapedDocumentOf100MB(benchmark::State& state) {
  const std::string& text = guideText();
  json::ParseLimits limits;
  limits.depth = 16;
  limits.values = 2'000'000;
  long peak = 0;
  for (auto _ : state) {
    bench::resetResidentPeak();
    const auto parsed = json::parse(text, limits);
    if (!parsed) return state.SkipWithError("the document did not read");
    benchmark::DoNotOptimize(parsed->size());
    peak = std::max(peak, bench::residentPeakKilobytes());
  }
  report(state, peak, text.size());
}
BENCHMARK(BM_GuideShapedDocumentOf100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextOfACaptionLineOf10000Rows(benchmark::State& state) {
  QStringList rows;
  for (int i = 0; i < 10'000; ++i) rows << QStringLiteral("row %1 of words").arg(i);
  for (auto _ : state) benchmark::DoNotOptimize(CaptionText::joined(rows).size());
}
BENCHMARK(BM_TextOfACaptionLineOf10000Rows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
