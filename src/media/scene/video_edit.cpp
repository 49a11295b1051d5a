#include "media/scene/video_edit.h"

#include "capture/engine/recording/events/recording_events.h"
#include "media/scene/video_crop.h"
#include "media/scene/video_json_fields.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

using namespace video_json;

VideoEdit VideoEdit::withLook(std::optional<VideoLook> look, std::optional<VideoDevice> device) {
  VideoEdit edit;
  edit.look = look.value_or(VideoLook{}.normalized());
  edit.look->device = std::move(device);
  return edit;
}

std::optional<VideoEdit> VideoEdit::initial(const RecordingEvents& events, bool showsPointer,
                                            const std::optional<QString>& clickColor) {
  VideoEdit edit;
  if (!events.inVideo.cursor && !events.cursor.empty()) {
    edit.cursor = VideoCursorStyle::forRecording(events.source.cursorScale);
    edit.cursor->shows = showsPointer;
  }
  if (clickColor && !events.inVideo.clicks && events.shows && events.shows->clicks && !events.clicks.empty())
    edit.clicks = VideoClickStyle{*clickColor};
  if (!events.inVideo.keys && events.shows && events.shows->keys && !events.keys.empty())
    edit.keys = VideoKeysStyle::standard();
  if (events.camera && !events.inVideo.camera) edit.bubble = VideoBubble::recorded(events);
  if (edit == VideoEdit{}) return std::nullopt;
  return edit;
}

std::optional<VideoEdit> VideoEdit::initial(const std::optional<RecordingEvents>& events) {
  if (!events) return std::nullopt;
  const bool showsPointer = !events->shows || events->shows->cursor;
  return initial(*events, showsPointer, events->clickColor.value_or(VideoClickStyle::defaultColor));
}

VideoSourceRange VideoEdit::keptRange(double duration) const {
  const double d = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
  const double e0 = end && std::isfinite(*end) ? *end : d;
  const double s0 = std::isfinite(start) ? start : 0.0;
  const double lower = std::min(std::max(s0, 0.0), std::max(d - shortestKeptRange, 0.0));
  return {lower, std::max(std::min(d, e0), lower + shortestKeptRange)};
}

std::vector<VideoSourceRange> VideoEdit::normalizedCuts(VideoSourceRange kept) const {
  std::vector<VideoSourceRange> sorted;
  for (const VideoCut& cut : cuts)
    if (std::isfinite(cut.start) && std::isfinite(cut.end)) sorted.push_back({cut.start, cut.end});
  std::ranges::stable_sort(sorted, {}, &VideoSourceRange::lower);
  std::vector<VideoSourceRange> out;
  for (const VideoSourceRange& cut : sorted) {
    const double s = std::max(cut.lower, kept.lower), e = std::min(cut.upper, kept.upper);
    if (e <= s) continue;
    if (!out.empty() && out.back().upper >= s)
      out.back().upper = std::max(out.back().upper, e);
    else
      out.push_back({s, e});
  }
  return out;
}

QSizeF VideoEdit::croppedSize(QSizeF size) const {
  if (!crop) return size;
  return VideoCrop::pixelRect(crop, size).size();
}

Json VideoEdit::toJson() const {
  Json out = Json::object();
  out["start"] = start;
  json::putOptional(out, "end", end);
  out["mutesMicrophone"] = mutesMicrophone;
  out["mutesSystemAudio"] = mutesSystemAudio;
  out["cuts"] = array(cuts);
  if (zooms) out["zooms"] = array(*zooms);
  if (look) out["look"] = look->toJson();
  if (cursor) out["cursor"] = cursor->toJson();
  if (clicks) out["clicks"] = clicks->toJson();
  out["speeds"] = array(speeds);
  out["zoomMotion"] = rawValue(zoomMotion).toStdString();
  out["clickSounds"] = clickSounds;
  out["pointerHides"] = array(pointerHides);
  out["motionBlur"] = motionBlur;
  if (keys) out["keys"] = keys->toJson();
  out["hiddenKeys"] = hiddenKeys;
  out["microphoneVolume"] = microphoneVolume;
  out["systemVolume"] = systemVolume;
  out["evensOutVoice"] = evensOutVoice;
  out["reducesNoise"] = reducesNoise;
  if (bubble) out["bubble"] = bubble->toJson();
  out["masks"] = array(masks);
  json::putOptional(out, "crop", crop);
  if (captions) out["captions"] = captions->toJson();
  return out;
}

QByteArray VideoEdit::toJsonText() const { return QByteArray::fromStdString(json::dump(toJson())); }

namespace {

template <typename Member>
std::optional<Member> memberOf(const Json& object, const char* key) {
  const Json* value = field(object, key);
  return value ? Member::fromJson(*value) : std::nullopt;
}

double volumeOf(const Json& object, const char* key) {
  return clampedOr(number(object, key), 1.0, VideoEdit::minimumVolume, VideoEdit::maximumVolume);
}

}  // namespace

std::optional<VideoEdit> VideoEdit::fromJson(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  VideoEdit edit;
  edit.start = number(object, "start").value_or(0);
  edit.end = number(object, "end");
  edit.mutesMicrophone = boolean(object, "mutesMicrophone").value_or(false);
  edit.mutesSystemAudio = boolean(object, "mutesSystemAudio").value_or(false);
  edit.cuts = list<VideoCut>(object, "cuts").value_or(std::vector<VideoCut>{});
  edit.zooms = list<VideoZoom>(object, "zooms");
  if (const Json* look = field(object, "look")) edit.look = VideoLook::fromLenientJson(*look);
  edit.cursor = memberOf<VideoCursorStyle>(object, "cursor");
  edit.clicks = memberOf<VideoClickStyle>(object, "clicks");
  edit.speeds = list<VideoSpeed>(object, "speeds").value_or(std::vector<VideoSpeed>{});
  edit.zoomMotion = choice<VideoZoomMotion>(object, "zoomMotion").value_or(VideoZoomMotion::focused);
  edit.clickSounds = boolean(object, "clickSounds").value_or(false);
  edit.pointerHides = list<VideoPointerHide>(object, "pointerHides").value_or(std::vector<VideoPointerHide>{});
  edit.motionBlur = number(object, "motionBlur").value_or(0.5);
  edit.keys = memberOf<VideoKeysStyle>(object, "keys");
  if (const Json* hidden = field(object, "hiddenKeys"); hidden && hidden->is_array())
    for (const Json& time : *hidden)
      if (time.is_number() && std::isfinite(time.get<double>())) edit.hiddenKeys.push_back(time.get<double>());
  edit.microphoneVolume = volumeOf(object, "microphoneVolume");
  edit.systemVolume = volumeOf(object, "systemVolume");
  edit.evensOutVoice = boolean(object, "evensOutVoice").value_or(false);
  edit.reducesNoise = boolean(object, "reducesNoise").value_or(false);
  edit.bubble = memberOf<VideoBubble>(object, "bubble");
  edit.masks = list<VideoMask>(object, "masks").value_or(std::vector<VideoMask>{});
  if (edit.masks.size() > VideoMask::maxCount) edit.masks.resize(VideoMask::maxCount);
  edit.crop = VideoCrop::normalized(rect(object, "crop"));
  edit.captions = memberOf<VideoCaptionOptions>(object, "captions");
  return edit;
}

std::optional<VideoEdit> VideoEdit::fromJsonText(const QByteArray& text) {
  return fromJson(json::parse(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))));
}

}  // namespace pictavo
