#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <optional>

namespace pictavo {

class Label;

// What the preview shows: a capture's file and its title.
struct QuickLookItem {
  std::optional<std::filesystem::path> previewItemURL;
  std::optional<QString> previewItemTitle;
};

// The preview of one capture, opened with Space over the quick panel and closed with Space or Escape.
// Pictures only: a recording says that its preview is not available yet.
class QuickLookWindow : public QWidget {
  Q_OBJECT

 public:
  QuickLookWindow();

  void showItem(const QuickLookItem& item, bool isMovie);
  const QImage& picture() const { return picture_; }
  QString message() const;

 Q_SIGNALS:
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QImage picture_;
  Label* message_;
};

}  // namespace pictavo
