#pragma once

#include "capture/store/capture_entry.h"
#include "capture/store/thumbnail_loader.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pictavo {

class CaptureStore;
class Label;
class LibraryCheckMark;
class LibraryHoverButton;
class LibraryThumbBadge;
class ThumbnailView;

// One capture's tile in the History grid: a 4:3 thumbnail, title, meta line, badges, the selection ring, a
// check mark in selecting mode and hover buttons. Tiles exist only for what is in view and are reused.
// Mouse presses go on to the grid, which owns selection and drags.
class LibraryItem : public QWidget {
  Q_OBJECT

 public:
  explicit LibraryItem(QWidget* parent = nullptr);
  ~LibraryItem() override;

  std::function<void()> onOpen;
  std::function<void()> onCopy;
  std::function<void()> onPin;
  std::function<void()> onQuickLook;

  void configure(const CaptureEntry& entry, bool isPinned, bool showsDate, CaptureStore& store);
  void prepareForReuse();
  // Shows the image only while the tile still shows `entryID`.
  void thumbnailDidLoad(const QImage& image, const std::optional<QUuid>& entryID);

  const std::optional<QUuid>& entryID() const { return entryID_; }
  // What the tile was last configured for (empty once recycled): a reload that keeps the tile and shows the
  // same capture, unchanged, formatted alike and pinned alike, leaves it as it is.
  struct Look {
    CaptureEntry entry;
    int formatGeneration = 0;
    bool pinned = false;
    friend bool operator==(const Look&, const Look&) = default;
  };
  std::optional<Look> configuredFor;
  bool isSelected() const { return isSelected_; }
  void setSelected(bool selected);
  bool showsCheckMark() const { return showsCheckMark_; }
  void setShowsCheckMark(bool shows);
  void setHovered(bool hovered);
  bool isRecording() const { return isRecording_; }

  ThumbnailView* thumb() const { return thumb_; }
  LibraryCheckMark* checkMark() const { return checkMark_; }
  LibraryThumbBadge* badge() const { return badge_; }
  LibraryThumbBadge* durationBadge() const { return durationBadge_; }
  Label* titleLabel() const { return titleLabel_; }
  Label* metaLabel() const { return metaLabel_; }
  // The hover buttons, once a hover built them.
  QWidget* actions() const { return actions_; }
  LibraryHoverButton* pinAction() const { return pinAction_; }
  QList<LibraryHoverButton*> actionButtons() const;
  // Screen readers' actions, in order; none without a capture or in selecting mode.
  QStringList accessibilityActionNames() const;
  void performAccessibilityAction(const QString& name);

  QRect thumbFrame() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void layoutViews();
  // The longer side, in pixels, of the picture the thumbnail frame draws now; 0 when not known.
  int neededPixels() const;
  void loadThumbnail();
  void loadThumbnail(bool fromPicture);
  void updateActionLabels();
  void hideActions();
  void cancelThumbnailLoad();

  std::optional<QUuid> entryID_;
  std::shared_ptr<ThumbnailLoader::Operation> thumbnailLoad_;
  CaptureStore* store_ = nullptr;
  QDateTime thumbnailModified_;
  QSize shownSize_;      // the capture's pixel size, whose shape the thumbnail has
  int loadedPixels_ = 0;  // what the last load asked for
  bool showsCheckMark_ = false;
  bool isSelected_ = false;
  bool isRecording_ = false;
  ThumbnailView* thumb_;
  LibraryCheckMark* checkMark_;
  LibraryThumbBadge* badge_;
  LibraryThumbBadge* durationBadge_;
  Label* titleLabel_;
  Label* metaLabel_;
  QWidget* actions_ = nullptr;
  LibraryHoverButton* pinAction_ = nullptr;
};

}  // namespace pictavo
