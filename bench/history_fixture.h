#pragma once

// A large history written once per run (metadata only), and its listing: shared by the store and History page
// benchmarks so that they measure the same folder.

#include "capture/store/capture_store.h"
#include "platform/files/file_ops.h"
#include "platform/json/json_qt.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace pictavo::bench {

inline const char* words[] = {"invoice", "terminal", "error", "meeting", "diagram", "receipt", "build", "report"};

// The i-th area capture of a benchmark history (one second apart), its metadata written into its item
// folder, which is returned.
inline std::filesystem::path writeHistoryEntry(const std::filesystem::path& folder, CaptureEntry entry, int i) {
  entry.id = QUuid::createUuid();
  entry.createdAt = entry.updatedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC).addSecs(i);
  entry.kind = CaptureKind::area;
  const auto item = folder / json::uuidString(entry.id).toStdString();
  std::filesystem::create_directory(item);
  (void)FileOps::writeAtomically(item / CaptureFiles::metadata, entry.encoded().value());
  return item;
}

// One history folder per size, written once per run.
inline const std::filesystem::path& historyOf(int count) {
  static std::map<int, std::filesystem::path> made;
  if (auto found = made.find(count); found != made.end()) return found->second;
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base ? base : "/tmp") + "/store-bench-XXXXXX";
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  const std::filesystem::path root = ::mkdtemp(buffer.data());
  static std::vector<std::filesystem::path> roots;
  if (roots.empty()) std::atexit([] {
    std::error_code ignored;
    for (const auto& r : roots) std::filesystem::remove_all(r, ignored);
  });
  roots.push_back(root);
  const auto folder = root / "Captures";
  std::filesystem::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    CaptureEntry entry;
    entry.title = QStringLiteral("Screenshot %1 %2").arg(i).arg(QLatin1String(words[i % 8]));
    entry.pixelWidth = 2880;
    entry.pixelHeight = 1800;
    entry.recognizedText = QStringLiteral("%1 line of text %2").arg(QLatin1String(words[(i * 3) % 8])).arg(i);
    entry.annotationCount = i % 4;
    entry.qrCount = 0;
    entry.byteCount = 400'000;
    writeHistoryEntry(folder, entry, i);
  }
  return made.emplace(count, folder).first->second;
}

inline void BM_ListHistory(benchmark::State& state) {
  const auto& folder = historyOf(int(state.range(0)));
  for (auto _ : state) {
    CaptureStore store(folder, false);
    auto entries = store.allEntries();
    benchmark::DoNotOptimize(entries);
    if (!entries || entries->size() != std::size_t(state.range(0))) state.SkipWithError("listing failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace pictavo::bench
