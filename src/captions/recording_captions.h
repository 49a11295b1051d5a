#pragma once

#include "captions/caption_error.h"
#include "captions/caption_format.h"
#include "captions/caption_grouping.h"
#include "captions/caption_line.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pictavo {

class CaptureStore;
struct VideoTimeMap;

// The captions of one recording: its recognised words, the lines shown over the video and how they were made,
// kept as "captions.json" in the recording's history folder. Times are source seconds.
struct RecordingCaptions {
  static constexpr int currentVersion = 1;
  static inline const QString fileName = QStringLiteral("captions.json");
  static inline const QString changedNotification = QStringLiteral("Orbeni.RecordingCaptionsChanged");
  // More than any real recording's captions; a larger file is neither read nor written.
  static constexpr std::size_t maximumFileBytes = 64u << 20;

  int version = currentVersion;
  QString language;  // BCP-47; may be empty
  std::vector<CaptionWord> words;  // by start
  std::vector<CaptionLine> lines;  // by start
  bool edited = false;
  CaptionGrouping grouping;
  std::optional<QString> engine;
  std::optional<QDateTime> createdAt;

  bool operator==(const RecordingCaptions&) const = default;
  // A copy of the lines for the views.
  SharedCaptionLines sharedLines() const { return std::make_shared<const std::vector<CaptionLine>>(lines); }

  RecordingCaptions() = default;
  // A new document: the words normalised and grouped into lines.
  RecordingCaptions(const QString& language, const std::vector<CaptionWord>& words, const CaptionGrouping& grouping,
                    std::optional<double> duration, std::optional<QString> engine = std::nullopt,
                    std::optional<QDateTime> createdAt = std::nullopt);

  // Lenient: bad members take their defaults, bad elements are skipped. None when the text is no JSON object.
  static std::optional<RecordingCaptions> fromJson(std::string_view text);
  // Indented, one array element a line, keys sorted, dates in ISO 8601.
  std::string toJson() const;

  static std::filesystem::path fileURL(const CaptureStore& store, const QUuid& id);
  // None when the file is missing, unreadable, too large or no JSON object, or it (or its folder) is a link or
  // anything but a regular file.
  static std::optional<RecordingCaptions> load(const std::filesystem::path& file);
  // The captions kept beside a recording's movie in its history folder.
  static std::optional<RecordingCaptions> loadForVideo(const std::filesystem::path& movie);
  // Atomic. Refuses a document of a newer format, whose members this version would drop.
  std::expected<void, CaptionError> write(const std::filesystem::path& file) const;

  // Line editing: every change sets `edited`; a bad index or time changes nothing.
  std::optional<int> lineIndex(double time) const;
  // The words of `text` that did not fit the rows a line holds, left out; empty when all were kept.
  QString setText(const QString& text, int line);
  void moveLine(int line, double start, double end);
  void removeLine(int line);

  // The subtitle file's text, the lines re-timed through the edit when a map is given.
  QString subtitleText(CaptionFormat format, const VideoTimeMap* timeMap = nullptr) const;
  // The same for a recording that may have no captions: then an empty SRT, or the WebVTT header alone (an empty
  // file is no WebVTT file).
  static QString subtitleText(const std::optional<RecordingCaptions>& captions, CaptionFormat format,
                              const VideoTimeMap* timeMap = nullptr);
  // Beside an exported movie: its name with the format's extension (Demo.mp4 gets Demo.srt and Demo.vtt).
  static std::filesystem::path subtitleURL(const std::filesystem::path& movie, CaptionFormat format);
};

}  // namespace pictavo
