#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

namespace pictavo {

class Label;

// What the preview shows: a capture's file and its title.
struct QuickLookItem {
  std::optional<std::filesystem::path> previewItemURL;
  std::optional<QString> previewItemTitle;
};

// The preview of one capture, opened with Space over the quick panel and closed with Space or Escape. A
// recording plays in the view that `moviePlayer` makes; without one it says that its preview is not available yet.
class QuickLookWindow : public QWidget {
  Q_OBJECT

 public:
  QuickLookWindow();

  // Makes the view that plays a movie; filled by the application with the video editor's player.
  static std::function<QWidget*(const std::filesystem::path& movie, QWidget* parent)>& moviePlayer();
  QWidget* movieView() const { return movie_; }

  void showItem(const QuickLookItem& item, bool isMovie);
  const QImage& picture() const { return picture_; }
  QString message() const;

 Q_SIGNALS:
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage picture_;
  Label* message_;
  QWidget* movie_ = nullptr;
};

}  // namespace pictavo
