#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace pictavo {

// A backdrop of the look, resolved from its background text: its id (a built-in id, or the colour in upper case)
// and its colours.
struct VideoBackdropChoice {
  QString id;
  std::vector<QColor> colors;

  // None for no background or a text that names neither a built-in backdrop nor a colour.
  static std::optional<VideoBackdropChoice> forBackground(const std::optional<QString>& background);
};

// The square button of one backdrop (none: "No Background"), a gradient of its colours in a rounded square.
class VideoBackdropSwatch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit VideoBackdropSwatch(std::optional<VideoBackdropChoice> backdrop, QWidget* parent = nullptr);

  const std::optional<VideoBackdropChoice>& backdrop() const { return backdrop_; }
  bool isChosen() const { return chosen_; }
  // Redraws and says "Selected" to accessibility while chosen.
  void setChosen(bool chosen);
  QSize sizeHint() const override { return {30, 30}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<VideoBackdropChoice> backdrop_;
  bool chosen_ = false;
};

// The tall button of one export preset: a title over the estimated size.
class VideoPresetButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit VideoPresetButton(const QString& title, QWidget* parent = nullptr);

  bool isChosen() const { return chosen_; }
  void setChosen(bool chosen);
  const QString& byteSize() const { return byteSize_; }
  void setByteSize(const QString& size);
  QSize sizeHint() const override { return {0, 44}; }
  QSize minimumSizeHint() const override { return {0, 44}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateAccessibilityValue();

  bool chosen_ = false;
  QString byteSize_;
};

}  // namespace pictavo
