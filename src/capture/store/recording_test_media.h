#pragma once

// Real recordings for the tests: movies and GIFs made with the ffmpeg tool, facts read back with ffprobe, and
// GIFs with chosen frame delays written through giflib.

#include <QProcess>
#include <QStringList>

#include <gif_lib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pictavo::testsupport {

inline bool runTool(const QString& tool, const QStringList& arguments, QByteArray* output = nullptr) {
  QProcess process;
  process.start(tool, arguments);
  if (!process.waitForFinished(60'000)) return false;
  if (output) *output = process.readAllStandardOutput();
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline QString pathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// A test-pattern movie (H.264 in MPEG-4 unless the name says otherwise) of the given size, rate and length.
inline bool makeMovie(const std::filesystem::path& file, int width, int height, int rate, double seconds) {
  std::filesystem::create_directories(file.parent_path());
  return runTool(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4").arg(width).arg(height).arg(rate).arg(seconds),
                  "-pix_fmt", "yuv420p", "-f", "mp4", pathText(file)});
}

inline bool makeSoundOnlyMovie(const std::filesystem::path& file, double seconds) {
  std::filesystem::create_directories(file.parent_path());
  return runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                            QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:a",
                                            "aac", "-f", "mp4", pathText(file)});
}

inline bool makeFFmpegGIF(const std::filesystem::path& file, int width, int height, int rate, double seconds) {
  std::filesystem::create_directories(file.parent_path());
  return runTool(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4").arg(width).arg(height).arg(rate).arg(seconds),
                  "-f", "gif", pathText(file)});
}

// One ffprobe answer for the first video stream (or the container for "duration").
inline std::optional<double> probe(const std::filesystem::path& file, const QString& entry) {
  QByteArray out;
  const bool container = entry == QLatin1String("duration");
  QStringList arguments{"-v", "error"};
  if (!container) arguments << "-select_streams" << "v:0";
  arguments << "-show_entries" << (container ? QStringLiteral("format=duration") : QStringLiteral("stream=") + entry)
            << "-of" << "default=noprint_wrappers=1:nokey=1" << pathText(file);
  if (!runTool(QStringLiteral("ffprobe"), arguments, &out)) return std::nullopt;
  const QString text = QString::fromUtf8(out).trimmed();
  if (text.isEmpty()) return std::nullopt;
  if (const qsizetype slash = text.indexOf('/'); slash > 0)
    return text.left(slash).toDouble() / text.mid(slash + 1).toDouble();
  bool ok = false;
  const double value = text.toDouble(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

// A GIF of solid frames: colours[i] (0xRRGGBB) with delays[i] in hundredths of a second, or no graphics
// control block at all when that delay is negative.
inline bool writeSolidGIF(const std::filesystem::path& file, int width, int height, const std::vector<unsigned>& colours,
                          const std::vector<int>& delays) {
  std::filesystem::create_directories(file.parent_path());
  int error = 0;
  GifFileType* gif = EGifOpenFileName(file.c_str(), false, &error);
  if (!gif) return false;
  bool ok = true;
  GifColorType palette[256] = {};
  for (std::size_t i = 0; i < colours.size() && i < 256; ++i)
    palette[i] = {GifByteType(colours[i] >> 16), GifByteType(colours[i] >> 8), GifByteType(colours[i])};
  ColorMapObject* map = GifMakeMapObject(256, palette);
  EGifSetGifVersion(gif, true);
  ok = ok && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
  std::vector<GifPixelType> line(static_cast<std::size_t>(width));
  for (std::size_t i = 0; ok && i < colours.size(); ++i) {
    if (delays[i] >= 0) {
      GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, delays[i], NO_TRANSPARENT_COLOR};
      GifByteType bytes[4];
      const std::size_t length = EGifGCBToExtension(&control, bytes);
      ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), bytes) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    std::fill(line.begin(), line.end(), GifPixelType(i));
    for (int row = 0; ok && row < height; ++row) ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
  }
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

}  // namespace pictavo::testsupport
