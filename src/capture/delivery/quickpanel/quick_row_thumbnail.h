#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

namespace pictavo {

// The picture of a compact row, with the "Long" badge of tall captures and a play badge for recordings.
class QuickRowThumbnail : public QWidget {
  Q_OBJECT

 public:
  explicit QuickRowThumbnail(QWidget* parent = nullptr);

  std::optional<QImage> image;
  bool isLong = false;
  bool isVideo = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pictavo
