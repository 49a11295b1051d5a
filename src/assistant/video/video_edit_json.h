#pragma once

#include "assistant/server/mcp_tool_call.h"
#include "assistant/server/mcp_tool_result.h"
#include "media/scene/video_edit.h"

#include <QUuid>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pictavo {

class CaptureStore;

// How assistants read, change and export the edit of a recording in the history. Main thread; every call ends in
// exactly one result, at once or from the main queue.
class VideoEditJSON {
 public:
  using Completion = std::function<void(const MCPToolResult&)>;

  explicit VideoEditJSON(CaptureStore& store) : store_(store) {}

  // get_video_edit, set_video_edit and export_recording; any other call is refused.
  void perform(const MCPToolCall& call, Completion completion);
  // Without a patch the stored edit; with one, the patched edit once it passes the strict check and is stored.
  void videoEdit(const QUuid& id, const std::optional<std::string>& patch,
                 const std::optional<std::string>& expectedRevision, Completion completion);
  void exportRecording(const QUuid& id, const MCPVideoExportOptions& options, Completion completion);

  // 64 lower-case hexadecimal digits naming one exact state of an edit.
  static std::string revision(const VideoEdit& edit);
  // The patched, normalised edit, or the message that refuses the patch.
  static std::expected<VideoEdit, std::string> apply(std::string_view patch, const VideoEdit& current,
                                                     double duration);

 private:
  CaptureStore& store_;
};

}  // namespace pictavo
