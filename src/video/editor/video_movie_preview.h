#pragma once

#include <QWidget>

#include <filesystem>

namespace pictavo {

class VideoPlayerSurface;
class VideoPreviewPlayer;

// A recording played as it was recorded, from its start, with its sound: the movie of a quick preview. It reads the
// movie off the main thread and starts playing once it is read; playback ends with the view.
class VideoMoviePreview : public QWidget {
  Q_OBJECT

 public:
  explicit VideoMoviePreview(const std::filesystem::path& movie, QWidget* parent = nullptr);
  ~VideoMoviePreview() override;

  VideoPreviewPlayer& player() const { return *player_; }
  VideoPlayerSurface* surface() const { return surface_; }
  // The movie's pixel size once read (16 by 9 before).
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  VideoPlayerSurface* surface_;
  VideoPreviewPlayer* player_;
  QSize pixels_{16, 9};
};

}  // namespace pictavo
