// Catalogue entries of the recording, video and phone tools.
#include "assistant/server/mcp_tools.h"

namespace pictavo::MCPTools {

namespace {

MCPValue recordingChoice(const char* description, std::vector<std::string> values,
                         std::optional<std::string> defaultValue = std::nullopt) {
  MCPValue value = property("string", description);
  value["enum"] = std::move(values);
  if (defaultValue) value["default"] = *defaultValue;
  return value;
}

}  // namespace

std::vector<MCPValue> recordingVideoAndPhoneEntries() {
  std::vector<MCPValue> entries;

  {
    MCPValue maxDuration =
        property("integer", "Recording stops by itself after this many seconds.");
    maxDuration["minimum"] = 1;
    maxDuration["maximum"] = 3600;
    maxDuration["default"] = 300;
    entries.push_back(entry(
        "start_screen_recording", "Start Screen Recording", false,
        "Starts recording a display, window or region to a video. The user sees Pictavo's recording frame and "
        "controls the whole time and can stop it. Needs \"Allow screen recording from AI assistants\" in "
        "Pictavo Settings. Call stop_screen_recording to finish and get the file.",
        objectSchema(
            merged({targetProperties(),
                    {{"microphone", property("boolean", "Record the microphone chosen in Pictavo Settings (or the "
                                                        "default one). Omit to follow the user's settings.")},
                     {"system_audio",
                      property("boolean", "Record the sound the computer plays. Omit to follow the user's settings.")},
                     {"camera",
                      property("boolean", "Show the camera in a bubble. Omit to follow the user's settings.")},
                     {"clicks", property("boolean", "Highlight mouse clicks. Omit to follow the user's settings.")},
                     {"keystrokes", property("boolean", "Show the keys pressed (needs an X11 session). Omit "
                                                                 "to follow the user's settings.")},
                     {"format", recordingChoice("video (MP4) or an animated GIF (at most 30 seconds).",
                                                {"video", "gif"}, "video")},
                     {"max_duration_seconds", maxDuration}}}),
            {"target"})));
  }

  entries.push_back(entry(
      "stop_screen_recording", "Stop Screen Recording", false,
      "Stops the recording started with start_screen_recording and returns the saved video's path, duration and "
      "capture id once it is in Pictavo's history. The video at path has the pointer drawn in; master_path, when "
      "given, is the video as captured, with the pointer kept beside it for Pictavo's editor.",
      objectSchema(MCPValue::object())));

  entries.push_back(entry("get_recording_status", "Get Recording Status", true,
                          "Tells whether a screen recording is running: its state, elapsed seconds, the recorded "
                          "frame, and whether an assistant or the user started it.",
                          objectSchema(MCPValue::object())));

  entries.push_back(entry("get_video_edit", "Get Video Edit", true,
                          "Reads a recording's saved edit, duration, source size and revision. Use the returned "
                          "Codable edit keys with set_video_edit. Does not capture or start recording.",
                          objectSchema({{"capture_id", captureIDProperty()}}, {"capture_id"})));

  {
    MCPValue edit = property(
        "object",
        "Partial Codable VideoEdit: start, end, cuts, zooms, speeds, look, cursor, clicks, keys, masks, crop, "
        "captions, bubble, mutesMicrophone, mutesSystemAudio, microphoneVolume, systemVolume, evensOutVoice, "
        "reducesNoise, motionBlur, pointerHides, hiddenKeys, zoomMotion or clickSounds. Unknown keys and invalid "
        "values are rejected.");
    edit["additionalProperties"] = true;
    entries.push_back(entry(
        "set_video_edit", "Set Video Edit", false,
        "Applies a partial JSON edit to a recording. Omitted fields stay unchanged, arrays are replaced and null "
        "clears optional fields. Get the edit first; pass its revision to reject stale writes. Trim uses "
        "start/end seconds; cuts and zooms use start/end; look supports aspect and framing (fit, fill, "
        "followPointer). The source video is kept.",
        objectSchema({{"capture_id", captureIDProperty()},
                      {"edit", edit},
                      {"expected_revision",
                       property("string", "Revision returned by get_video_edit; fails without writing if "
                                                   "the edit changed meanwhile.")}},
                     {"capture_id", "edit"})));
  }

  entries.push_back(entry(
      "export_recording", "Export Recording", false,
      "Exports a recording with its latest saved edit applied, including trim, zooms, masks, sound and captions. "
      "Returns a local MP4 or GIF path; never changes the recording or uploads it. May take several minutes.",
      objectSchema(
          {{"capture_id", captureIDProperty()},
           {"format", recordingChoice("Output format; mp4 by default.", {"mp4", "gif"})},
           {"resolution", recordingChoice("Output resolution, never larger than the recording; original by default.",
                                          {"original", "1080p", "720p", "480p"})},
           {"fps", property("integer", "Frame rate: 15, 30, 60 or 120. GIF is limited to 30; 120 requires "
                                                "a 120 fps recording.")},
           {"codec", recordingChoice("MP4 codec; h264 by default.", {"h264", "hevc"})},
           {"quality", recordingChoice("Encoding quality; standard by default.", {"high", "standard", "small"})}},
          {"capture_id"})));

  entries.push_back(entry("list_phones", "List Phones", true,
                          "Lists the phones connected to the computer whose screen Pictavo can capture: iPhones and "
                          "iPads over USB (unlocked and trusting this computer), and Android phones with USB debugging "
                          "when adb is installed. Each has an id, name, kind and screen size.",
                          objectSchema(MCPValue::object())));

  entries.push_back(entry(
      "capture_phone_screenshot", "Capture Phone Screenshot", false,
      "Takes a screenshot of a connected phone's screen at its full resolution and returns it as an image, plus a "
      "text block with its capture id and size. Use a device id or name from list_phones; without one, the only "
      "(or first) phone is used.",
      objectSchema(merged(
          {imageProperties(),
           {{"device", property("string", "A phone's id from list_phones, or part of its name "
                                                   "(case-insensitive).")},
            {"device_frame", property("boolean", "Draw a device frame around the screen (with transparent "
                                                          "corners). Omit to follow the user's setting in the Phone "
                                                          "window.")},
            {"save_to_history", MCPValue{{"type", "boolean"},
                                         {"description", "Keep the screenshot in Pictavo's history, where the user "
                                                         "can see, edit and delete it."},
                                         {"default", true}}},
            {"copy_to_clipboard", MCPValue{{"type", "boolean"},
                                           {"description", "Also put the screenshot on the clipboard. This replaces "
                                                           "what the user copied."},
                                           {"default", false}}}}}))));

  return entries;
}

}  // namespace pictavo::MCPTools
