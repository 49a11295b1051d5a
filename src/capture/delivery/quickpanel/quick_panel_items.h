#pragma once

#include "capture/delivery/quickpanel/quick_capture_item.h"

#include <QImage>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pictavo {

class CaptureStore;
struct CaptureDocument;
struct CaptureEntry;

// Which captures the quick panel shows: newest first, six at most; what fell off the end; the groups closed
// together, so they can be brought back; and which card a clipboard copy belongs to. No views.
class QuickPanelItems {
 public:
  static constexpr std::size_t maxShown = 6;
  static constexpr std::size_t maxClosedGroups = 10;
  // The card image of a stored capture: (id, update date, long) → image.
  using PreviewSource = std::function<std::optional<QImage>(const QUuid&, const std::optional<QDateTime>&, bool)>;

  const std::vector<QuickCaptureItem>& items() const { return items_; }
  std::vector<QuickCaptureItem>& items() { return items_; }
  const std::vector<QUuid>& overflow() const { return overflow_; }
  const std::vector<std::vector<QUuid>>& closings() const { return closings_; }
  bool isEmpty() const { return items_.empty(); }
  bool canRestore() const { return !closings_.empty(); }
  const QuickCaptureItem* item(const QUuid& id) const;
  QuickCaptureItem* item(const QUuid& id);
  int recordingCount() const;

  // The list part of showing a capture; `fresh` when the panel was hidden (the old list goes first).
  void present(QuickCaptureItem item, bool fresh);
  void rememberClosed(std::vector<QUuid> group);
  // Closes one card; false when it was not shown.
  bool close(const QUuid& id);
  // Closes every card as one group.
  void closeAll();
  // A deleted capture: gone from the cards and from every closed group.
  void forgetDeleted(const QUuid& id);
  bool bringToFront(const QUuid& id);

  // Takes closed groups off the stack until one still has captures to show; their entries in the order
  // they must be presented (the group's first capture last, so it ends on top). None when nothing is left.
  std::optional<std::vector<CaptureEntry>> takeRestorableGroup(const CaptureStore& store);
  // Pushed-out captures that are not shown and still in the history.
  int overflowCount(const CaptureStore& store) const;
  // Follows the history: changed cards are rebuilt, cards whose capture is gone are dropped. True when
  // anything changed.
  bool refresh(const CaptureStore& store, const PreviewSource& preview);

  void noteCopied(const QUuid& id, std::int64_t changeCount);
  // Gives the saving text to the cards copied at `changeCount`; true when one changed.
  bool applySaving(const std::optional<QString>& text, std::int64_t changeCount);

  // Cards built from a stored entry or a delivered document.
  static QuickCaptureItem recordingItem(const CaptureEntry& entry, const CaptureStore& store);
  static QuickCaptureItem imageItem(const CaptureEntry& entry, const PreviewSource& preview);
  static QuickCaptureItem documentItem(const CaptureDocument& document, const std::optional<CaptureEntry>& entry,
                                       bool copied, const std::optional<QImage>& preview,
                                       const PreviewSource& previewSource);
  // The entry when the capture can be shown again: in the history with its files, and not shown now.
  std::optional<CaptureEntry> restorableEntry(const QUuid& id, const CaptureStore& store) const;
  static bool hasFiles(const CaptureEntry& entry, const CaptureStore& store);

 private:
  std::vector<QuickCaptureItem> items_;
  std::vector<QUuid> overflow_;
  std::vector<std::vector<QUuid>> closings_;
  std::map<QUuid, std::int64_t> copyCounts_;
};

}  // namespace pictavo
