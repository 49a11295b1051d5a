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

// One item of a preview and whether it plays as a movie.
struct QuickLookPreview {
  QuickLookItem item;
  bool isMovie = false;
};

// The preview of one capture or of several in turn, opened with Space and closed with Space or Escape; the arrows
// step through the items and stop at either end. With one item the arrows go to `onArrowKey` when it is set, so that
// the owner moves its selection and the preview follows. A recording plays in the view that `moviePlayer` makes; without
// one it says that its preview is not available yet.
class QuickLookWindow : public QWidget {
  Q_OBJECT

 public:
  QuickLookWindow();

  // Makes the view that plays a movie; filled by the application with the video editor's player.
  static std::function<QWidget*(const std::filesystem::path& movie, QWidget* parent)>& moviePlayer();
  QWidget* movieView() const { return movie_; }

  void showItem(const QuickLookItem& item, bool isMovie);
  // Shows the first of `count` items, each asked of `source` as it is reached; an index it has no item for
  // leaves the preview as it was.
  using Source = std::function<std::optional<QuickLookPreview>(int index)>;
  void showItems(int count, Source source);
  // The items changed under the open preview (a selection refreshed): it stays on the item it shows while that is
  // still at its place, else shows what is there now, the last item past the end.
  void reloadItems(int count);
  int currentIndex() const { return index_; }
  int itemCount() const { return count_; }
  const QImage& picture() const { return picture_; }
  std::function<void(QKeyEvent*)> onArrowKey;
  QString message() const;

 Q_SIGNALS:
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void showCurrent();

  QImage picture_;
  Label* message_;
  Source source_;
  int count_ = 0;
  int index_ = 0;
  std::optional<std::filesystem::path> shownFile_;
  // A long page (a scrolling capture) shows at the window's width from its top and scrolls: whole it would be a
  // sliver. How far it is scrolled, in points.
  bool longPage_ = false;
  double scrolled_ = 0;
  QWidget* movie_ = nullptr;
};

}  // namespace pictavo
