#include "assistant/video/video_edit_json.h"

#include "capture/engine/recording/events/recording_events.h"
#include "capture/store/capture_store.h"
#include "foundation/errors/platform_error.h"
#include "capture/store/capture_work.h"
#include "assistant/video/exclusive_copy.h"
#include "assistant/video/video_edit_patch.h"
#include "media/export/quick_export.h"
#include "media/export/video_edit_export.h"
#include "media/export/video_export.h"
#include "media/export/video_file_info.h"
#include "media/scene/video_edit_ranges.h"
#include "media/scene/video_mask.h"
#include "media/scene/video_scene_renderer.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/json/json_depth.h"
#include "platform/json/json_qt.h"

#include <QCryptographicHash>
#include <QThreadPool>

#include <cerrno>
#include <cmath>
#include <memory>

namespace pictavo {

using Json = nlohmann::json;

namespace {

const std::string notARecording = "This capture isn't an available recording.";
const std::string noSuchFile = "The file doesn't exist.";
const std::string outputExists =
    "The output file already exists. Choose another path; existing files are never overwritten.";

struct FoundRecording {
  VideoFileInfo info;
  std::filesystem::path media;
  // Read beside the movie's facts for an export of an edit that draws them; a million samples take a while.
  VideoExport::Events events;
  bool eventsRead = false;
};

void runInBackground(std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); }

bool isRecording(const CaptureStore& store, const QUuid& id) {
  const auto entry = store.entry(id);
  return entry && entry->isRecording();
}

VideoEdit exportedEdit(const std::optional<Json>& stored, double duration) {
  const VideoEdit edit = stored ? VideoEdit::fromJson(*stored).value_or(VideoEdit{}) : VideoEdit{};
  return VideoEditExport::normalized(edit, duration);
}

VideoExport::Events readEvents(const CaptureStore& store, const QUuid& id) {
  if (const auto json = store.recordingEvents(id))
    if (auto read = RecordingEvents::fromJson(*json)) return std::make_shared<const RecordingEvents>(std::move(*read));
  return nullptr;
}

// Reads the item's entry (repaired as the history's listing repairs it), its movie facts and, `forExport`, the
// events its stored edit draws, off the main thread; `then` runs on the main queue only while the item is still a
// recording, otherwise the failure is delivered.
void findRecording(CaptureStore& store, const QUuid& id, VideoEditJSON::Completion completion,
                   std::function<void(FoundRecording)> then, bool forExport = false) {
  runInBackground([&store, id, completion = std::move(completion), then = std::move(then), forExport] {
    const auto entry = store.loadEntry(id);
    const auto media = entry && entry->isRecording() ? store.mediaURL(id, &*entry) : std::nullopt;
    if (!media) {
      return MainQueue::async([completion] { completion(MCPToolResult::error(notARecording, MCPErrorKind::failed)); });
    }
    auto loaded = std::make_shared<std::expected<VideoFileInfo, VideoExportError>>(VideoFileInfo::load(*media));
    auto found = std::make_shared<FoundRecording>();
    if (*loaded && forExport && VideoEditExport::usesRecordedEvents(exportedEdit(entry->videoEdit, (*loaded)->duration))) {
      found->events = readEvents(store, id);
      found->eventsRead = true;
    }
    MainQueue::async([&store, id, media = *media, loaded, found, completion, then] {
      if (!*loaded)
        return completion(MCPToolResult::error(loaded->error().errorDescription().toStdString(), MCPErrorKind::failed));
      if (!isRecording(store, id)) return completion(MCPToolResult::error(noSuchFile, MCPErrorKind::failed));
      found->info = **loaded;
      found->media = media;
      then(std::move(*found));
    });
  });
}

VideoEdit storedEdit(const CaptureStore& store, const QUuid& id) {
  return VideoEdit::fromJson(store.videoEdit(id)).value_or(VideoEdit{});
}

Json editPayload(const QUuid& id, const VideoEdit& edit, const VideoFileInfo& info) {
  return {{"capture_id", json::uuidString(id).toStdString()},
          {"edit", edit.toJson()},
          {"revision", VideoEditJSON::revision(edit)},
          {"duration", info.duration},
          {"pixel_width", std::int64_t(info.pixelSize.width())},
          {"pixel_height", std::int64_t(info.pixelSize.height())}};
}

VideoResolution resolutionOption(const std::string& text) {
  if (text == "1080p") return VideoResolution::hd1080;
  if (text == "720p") return VideoResolution::hd720;
  if (text == "480p") return VideoResolution::sd480;
  return VideoResolution::original;
}

VideoQuality qualityOption(const std::string& text) {
  return enumFromRaw<VideoQuality>(std::string_view(text)).value_or(VideoQuality::standard);
}

}  // namespace

void VideoEditJSON::perform(const MCPToolCall& call, Completion completion) {
  if (const auto* get = std::get_if<MCPToolCall::GetVideoEdit>(&call.kind))
    return videoEdit(get->captureID, std::nullopt, std::nullopt, std::move(completion));
  if (const auto* set = std::get_if<MCPToolCall::SetVideoEdit>(&call.kind))
    return videoEdit(set->captureID, set->patch, set->expectedRevision, std::move(completion));
  if (const auto* exported = std::get_if<MCPToolCall::ExportRecording>(&call.kind))
    return exportRecording(exported->captureID, exported->options, std::move(completion));
  completion(MCPToolResult::error("The request couldn't be read.", MCPErrorKind::usage));
}

std::string VideoEditJSON::revision(const VideoEdit& edit) {
  const std::string encoded = json::dumpEscapingSlashes(edit.toJson());
  return QCryptographicHash::hash(QByteArrayView(encoded.data(), qsizetype(encoded.size())),
                                  QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

std::expected<VideoEdit, std::string> VideoEditJSON::apply(std::string_view patchText, const VideoEdit& current,
                                                           double duration) {
  // Checked before anything recursive reads the text: a deeply nested patch would exhaust the stack.
  if (!json::nestsWithin(patchText, VideoEditPatch::maximumDepth))
    return std::unexpected("\"edit\" nests deeper than " + std::to_string(VideoEditPatch::maximumDepth) + " levels.");
  const Json patch = json::parse(patchText);
  if (patch.is_discarded()) return std::unexpected(std::string("The edit isn't valid JSON."));
  if (!patch.is_object()) return std::unexpected(std::string("\"edit\" must be an object."));
  if (const auto masks = patch.find("masks");
      masks != patch.end() && masks->is_array() && masks->size() > VideoMask::maxCount)
    return std::unexpected("edit.masks has " + std::to_string(masks->size()) + " masks; a recording can have at most " +
                           std::to_string(VideoMask::maxCount) + ".");
  const Json merged = VideoEditPatch::merge(current.toJson(), patch);
  const auto decoded = VideoEdit::fromJson(merged);
  if (!decoded) return std::unexpected(std::string("The edit couldn't be read."));
  VideoEdit normalised = VideoEditExport::normalized(*decoded, duration);
  // The edit's own normalisation leaves zooms to the renderer, which would clamp a scale of 1e308 silently: here
  // they are made valid too, so the check refuses what would not be kept as given.
  if (normalised.zooms) normalised.zooms = VideoZoom::normalized(*normalised.zooms, duration);
  Json actual = normalised.toJson();
  // Normalisation drops an end at the recording's end; such a patch still asks for what the edit now holds.
  if (const auto end = patch.find("end"); end != patch.end() && end->is_number()) {
    const double e = end->get<double>();
    if (std::abs(e - duration) < 0.0005) actual["end"] = *end;
  }
  if (auto refused = VideoEditPatch::check(patch, actual)) return std::unexpected(std::move(*refused));
  return normalised;
}

void VideoEditJSON::videoEdit(const QUuid& id, const std::optional<std::string>& patch,
                              const std::optional<std::string>& expectedRevision, Completion completion) {
  CaptureStore* store = &store_;
  findRecording(store_, id, completion, [store, id, patch, expectedRevision, completion](FoundRecording found) {
    const VideoEdit current = storedEdit(*store, id);
    if (expectedRevision && *expectedRevision != revision(current))
      return completion(MCPToolResult::error(
          "The edit changed since it was read. Call get_video_edit again, then apply the change to that revision.",
          MCPErrorKind::usage));
    VideoEdit edit = current;
    if (patch) {
      auto applied = apply(*patch, current, found.info.duration);
      if (!applied) return completion(MCPToolResult::error(applied.error(), MCPErrorKind::usage));
      if (auto stored = store->setVideoEdit(applied->toJson(), id); !stored)
        return completion(MCPToolResult::error(stored.error().message().toStdString(), MCPErrorKind::failed));
      edit = std::move(*applied);
    }
    completion(MCPToolResult::json(editPayload(id, edit, found.info)));
  });
}

void VideoEditJSON::exportRecording(const QUuid& id, const MCPVideoExportOptions& options, Completion completion) {
  CaptureStore* store = &store_;
  findRecording(store_, id, completion, [store, id, options, completion](FoundRecording found) {
    const auto usage = [&](const std::string& message) {
      completion(MCPToolResult::error(message, MCPErrorKind::usage));
    };
    if (options.fps == 120 && found.info.framesPerSecond < 90)
      return usage("120 fps export needs a recording made at 120 fps.");
    const double duration = found.info.duration;
    const VideoEdit edit = VideoEditExport::normalized(storedEdit(*store, id), duration);
    const std::string editRevision = revision(edit);
    VideoExport::Events events = found.events;
    // Only when the edit changed to one that draws them while they were being read.
    if (!found.eventsRead && VideoEditExport::usesRecordedEvents(edit)) events = readEvents(*store, id);
    VideoExportSettings settings;
    settings.format = options.format == "gif" ? RecordingFormat::gif : RecordingFormat::video;
    settings.resolution = resolutionOption(options.resolution);
    settings.codec = options.codec == "hevc" ? VideoCodec::hevc : VideoCodec::h264;
    settings.quality = qualityOption(options.quality);
    settings.keepsHDR = VideoExportSettings::standard().keepsHDR;
    if (options.fps) {
      settings.framesPerSecond = int(*options.fps);
    } else if (settings.format == RecordingFormat::gif) {
      settings.framesPerSecond = 15;
    } else {
      const VideoSceneRenderer renderer(edit, {.events = events, .size = found.info.pixelSize, .duration = duration});
      settings.framesPerSecond = VideoExportSettings::suggestedFrameRate(renderer.isAnimated(), found.info.framesPerSecond);
    }
    std::optional<std::filesystem::path> output;
    if (options.outputPath) {
      output = std::filesystem::path(*options.outputPath);
      std::error_code error;
      // A dangling link counts as taken, too.
      if (std::filesystem::exists(std::filesystem::symlink_status(*output, error)))
        return usage(outputExists);
    }
    const auto entry = store->entry(id);
    const QString title = entry ? entry->title : QStringLiteral("Recording");
    const auto destination = QuickExport::quickExportURL(title, QString::fromStdString(options.format));
    auto release = CaptureWork::hold();
    const double outputDuration = VideoEditExport::outputDuration(edit, duration);
    VideoExport::export_(
        found.media, edit, events, settings, destination, {},
        [id, output, release, completion, editRevision, outputDuration,
         format = options.format](VideoExport::Result result) {
          if (!result) {
            release();
            return completion(
                MCPToolResult::error(result.error().errorDescription().toStdString(), MCPErrorKind::failed));
          }
          const std::filesystem::path exported = *result;
          runInBackground([=] {
            std::optional<std::string> copyFailure;
            if (output)
              if (auto copied = ExclusiveCopy::copy(exported, *output); !copied)
                copyFailure = copied.error().code == EEXIST ? outputExists
                                                           : PlatformError::fromPosix(copied.error()).message().toStdString();
            MainQueue::async([=] {
              release();
              if (copyFailure) return completion(MCPToolResult::error(*copyFailure, MCPErrorKind::failed));
              completion(MCPToolResult::json({{"capture_id", json::uuidString(id).toStdString()},
                                              {"path", (output ? *output : exported).string()},
                                              {"format", format},
                                              {"duration", outputDuration},
                                              {"revision", editRevision}}));
            });
          });
        });
  }, true);
}

}  // namespace pictavo
