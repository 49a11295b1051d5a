#pragma once

#include "captions/recording_captions.h"
#include "media/export/video_export_settings.h"
#include "media/export/video_file_info.h"
#include "video/editor/editing/video_edit_host.h"

#include <QString>

#include <filesystem>
#include <memory>
#include <optional>

class QWidget;

namespace pictavo {

// What the editor's exports need of the window beyond the edit: the file, its facts, the settings, the captions,
// and the window the sheets hang on.
class VideoExportHost : public VideoEditHost {
 public:
  // The editor's window; null once it has closed, so that no sheet is shown any more.
  virtual QWidget* window() const = 0;
  virtual std::optional<VideoFileInfo> info() const = 0;
  virtual std::filesystem::path videoURL() const = 0;
  virtual std::optional<QUuid> entryID() const = 0;
  virtual QString title() const = 0;
  virtual std::shared_ptr<const RecordingEvents> sharedEvents() const = 0;
  virtual VideoExportSettings exportSettings() const = 0;
  // The editor's own: a long recording's lines are not copied for a look.
  virtual const std::optional<RecordingCaptions>& captions() const = 0;
  // Their lines as the views keep them; none without captions.
  virtual SharedCaptionLines captionLines() const = 0;
  // The events' frame rate when it is one of 120, 60, 30, 15, else the file's, else 30.
  virtual double recordedFrameRate() const = 0;
  // An export began or ended: the pane's and the header's commands follow.
  virtual void exportStateChanged() = 0;
};

}  // namespace pictavo
