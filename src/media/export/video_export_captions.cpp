#include "media/export/video_export_captions.h"

#include "media/scene/video_edit.h"

namespace pictavo {

namespace VideoExportCaptions {

Loader& loader() {
  static Loader installed;
  return installed;
}

std::shared_ptr<const VideoSceneCaptions> load(const std::filesystem::path& movie, const VideoEdit& edit,
                                               double sourceDuration) {
  if (!edit.captions || !edit.captions->burnsCaptions() || !loader()) return nullptr;
  return loader()(movie, edit, sourceDuration);
}

}  // namespace VideoExportCaptions

}  // namespace pictavo
