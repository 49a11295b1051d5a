#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

// The poster of the recording card; moving the pointer across it scrubs through the recording.
class QuickVideoPreview : public QWidget {
  Q_OBJECT

 public:
  explicit QuickVideoPreview(QWidget* parent = nullptr);

  std::optional<QImage> image;
  std::optional<std::vector<std::optional<QImage>>> frames;
  double duration = 0;
  QString badge = QStringLiteral("MP4");
  std::function<void()> onScrubStart;

  const std::optional<double>& scrubFraction() const { return scrubFraction_; }
  void scrub(double fraction);
  void endScrub();
  // The frame drawn now: the scrub frame under the pointer once loaded, else the poster.
  std::optional<QImage> shownImage() const;
  static std::size_t frameIndex(std::size_t count, double fraction);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::optional<double> scrubFraction_;
};

}  // namespace pictavo
