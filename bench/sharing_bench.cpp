// A 1 GiB upload to a sharing service on loopback, whole and in 64 MiB parts, beside curl --upload-file of the
// same file in the same run: wall time and the process's peak resident memory during the upload.
#include "peak_memory.h"
#include "offscreen_main.h"

#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "sharing/share_test_support.h"
#include "sharing/share_upload.h"

#include <QApplication>
#include <QFile>
#include <QProcess>

#include <chrono>
#include <fstream>

namespace pictavo {
namespace {

constexpr qint64 fileSize = qint64(1) << 30;
constexpr qint64 partSize = qint64(64) << 20;

const std::filesystem::path& uploadFile() {
  static const std::filesystem::path file = [] {
    const std::filesystem::path path = AppPaths::caches() / "share-bench.bin";
    std::filesystem::create_directories(path.parent_path());
    std::error_code error;
    if (std::filesystem::file_size(path, error) != std::uintmax_t(fileSize)) {
      QFile out(QString::fromStdString(path.string()));
      out.open(QIODevice::WriteOnly);
      QByteArray block(1 << 20, '\0');
      for (int i = 0; i < block.size(); ++i) block[i] = char(i * 31);
      for (qint64 written = 0; written < fileSize; written += block.size()) out.write(block);
    }
    return path;
  }();
  return file;
}

testing::FakeResponse answer(const testing::FakeRequest& request, bool parts) {
  if (request.path == "/api/v1/shares") {
    const QByteArray upload = parts ? R"({"method":"multipart","partSize":)" + QByteArray::number(partSize) +
                                          R"(,"parts":)" + QByteArray::number(fileSize / partSize) + "}"
                                    : QByteArray("{}");
    return testing::jsonResponse(201, R"({"id":"b","token":"t","url":"http://127.0.0.1/s/b",)"
                                      R"("expiresAt":"2030-01-01T00:00:00Z","upload":)" + upload + "}");
  }
  if (request.path.contains("/parts/")) return testing::jsonResponse(200, R"({"etag":"e"})");
  return testing::FakeResponse{200};
}

void BM_ShareUpload(benchmark::State& state) {
  const bool parts = state.range(0) == 1;
  testing::FakeShareService service([parts](const testing::FakeRequest& request) { return answer(request, parts); });
  service.keepBodies = false;
  ShareClient client(service.url(), std::make_shared<MemorySecrets>());
  const auto& file = uploadFile();
  long peak = 0;
  for (auto _ : state) {
    bench::resetResidentPeak();
    bool done = false;
    ShareUpload upload(client, {file, QStringLiteral("video/mp4")}, 1, [&](auto result) {
      done = true;
      if (!result) state.SkipWithError("upload failed");
    });
    upload.start();
    processEventsUntil([&] { return done; }, std::chrono::minutes(10));
    peak = std::max(peak, bench::residentPeakKilobytes());
  }
  state.counters["peak_MB"] = double(peak) / 1024;
  state.SetBytesProcessed(state.iterations() * fileSize);
}
BENCHMARK(BM_ShareUpload)->Arg(0)->Arg(1)->ArgNames({"parts"})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The same file through curl to the same kind of service, for comparison.
void BM_CurlUploadFile(benchmark::State& state) {
  testing::FakeShareService service([](const testing::FakeRequest&) { return testing::FakeResponse{200}; });
  service.keepBodies = false;
  const auto& file = uploadFile();
  for (auto _ : state) {
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                        QStringLiteral("--upload-file"), QString::fromStdString(file.string()),
                                        service.url().toString() + QStringLiteral("api/v1/shares/b/file")});
    processEventsUntil([&] { return curl.state() == QProcess::NotRunning; }, std::chrono::minutes(10));
    if (curl.exitCode() != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(state.iterations() * fileSize);
}
BENCHMARK(BM_CurlUploadFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace pictavo

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QApplication>(argc, argv); }
