#include "video/editor/video_movie_preview.h"

#include "media/export/movie_reader.h"
#include "media/export/video_edit_composition.h"
#include "media/export/video_scene_source.h"
#include "platform/dispatch/dispatch_queue.h"
#include "video/editor/video_editor_stage.h"
#include "video/editor/video_preview_player.h"

#include <QPointer>
#include <QThreadPool>

namespace pictavo {

VideoMoviePreview::VideoMoviePreview(const std::filesystem::path& movie, QWidget* parent)
    : QWidget(parent), surface_(new VideoPlayerSurface(this)), player_(new VideoPreviewPlayer(this)) {
  setObjectName(QStringLiteral("quick.look.movie"));
  player_->onFrame = [this](const QImage& frame, double) { surface_->setImage(frame); };
  QPointer self(this);
  QThreadPool::globalInstance()->start([self, movie] {
    auto reader = MovieReader::open(movie);
    if (!reader) return;
    const VideoFileInfo info = (*reader)->info();
    const QTransform orientation = (*reader)->orientation();
    reader->reset();
    MainQueue::async([self, movie, info, orientation] {
      if (!self) return;
      const VideoEdit edit;
      const VideoTimeMap map(edit, info.duration);
      VideoEditComposition::Inputs inputs;
      inputs.audioRoles = info.audioRoles;
      auto made = VideoEditComposition::make(inputs, map);
      if (!made) return;
      VideoSceneRenderer::Source source;
      source.size = info.pixelSize;
      source.duration = info.duration;
      auto renderer = std::make_shared<const VideoSceneRenderer>(edit, source);
      VideoPreviewPlayer::Item item;
      item.movie = movie;
      item.composition = std::make_shared<const VideoEditComposition>(std::move(*made));
      item.scene = std::make_shared<VideoSceneSource>(renderer, map, orientation, 1);
      item.framesPerSecond = info.framesPerSecond;
      for (const auto& track : item.composition->audio) item.audioSources.push_back({movie, track.sourceTrack});
      item.gain = [](RecordingAudioRole) { return 1.0; };
      self->pixels_ = renderer->canvasSize().toSize();
      self->updateGeometry();
      self->player_->setItem(std::move(item));
      self->player_->play();
    });
  });
}

VideoMoviePreview::~VideoMoviePreview() { player_->pause(); }

QSize VideoMoviePreview::sizeHint() const { return pixels_; }

void VideoMoviePreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  surface_->setGeometry(rect());
  player_->setDisplaySize(size() * devicePixelRatioF());
}

}  // namespace pictavo
