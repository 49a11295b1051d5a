#pragma once

#include "capture/delivery/quickpanel/quick_hover_key.h"
#include "capture/delivery/quickpanel/quick_panel_geometry.h"
#include "capture/delivery/quickpanel/quick_panel_items.h"
#include "capture/delivery/quickpanel/quick_swipe.h"
#include "foundation/actions/recording_hot_keys.h"
#include "foundation/widgets/timing/main_timers.h"
#include "platform/notifications/notification_center.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QMenu;
class QMimeData;
class QTimer;
class QWheelEvent;

namespace pictavo {

class AppSettings;
class CaptureDragView;
class CaptureStore;
class CardView;
class Chip;
class Label;
class OBButton;
class ProgressLine;
class QuickCardButton;
class QuickCompactRow;
class QuickDeleteQuestion;
class QuickLookWindow;
class QuickMoreRow;
class QuickPanelWindow;
class QuickRootView;
class QuickVideoCard;
struct CaptureDocument;
struct CaptureEntry;

// The floating panel of recent captures in a screen corner: the newest as a large card, up to five older
// ones as rows, a countdown that hides it, keys that act on the card under the pointer and a swipe that
// throws a card away. It never takes the keyboard from the application the user works in, except while
// its own preview is open. Main thread only.
class QuickCapturePanel : public QObject {
  Q_OBJECT

 public:
  enum class EditorPane { beautify };

  // Where the panel hands work it does not do itself; an empty hook says "Not available yet".
  struct Hooks {
    std::function<void(const CaptureDocument&, std::optional<EditorPane>)> openEditor;
    // The recognised-text window is delivery's own hook (DeliveryHooks::showRecognizedText), one road for all.
    std::function<void()> openHistory;
    std::function<void(const QUuid&)> copyLink;
    // The share menu for a capture, anchored at a view; empty: a menu of our own.
    std::function<void(const QUuid&, QWidget* anchor, std::function<void()> ended)> share;
    // A badge of the link upload of the capture it is told, made inside `parent` (the large preview, or the
    // video card's poster).
    struct UploadBadge {
      QWidget* view = nullptr;
      std::function<void(const std::optional<QUuid>&)> showCapture;
    };
    std::function<UploadBadge(QWidget* parent)> uploadBadge;

    // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
    template <class V>
    void forEachHook(V&& visit) {
      visit("openEditor", openEditor);
      visit("openHistory", openHistory);
      visit("copyLink", copyLink);
      visit("share", share);
      visit("uploadBadge", uploadBadge);
    }
  };

  static QuickCapturePanel& shared();
  QuickCapturePanel(CaptureStore& store, AppSettings& settings);
  ~QuickCapturePanel() override;

  Hooks hooks;
  // The pointer in global coordinates; tests move it themselves.
  std::function<QPoint()> pointer;

  // Showing, closing, restoring.
  void show(const CaptureDocument& document, bool copied, const std::optional<QImage>& preview);
  void show(const CaptureEntry& entry);
  bool restoreRecentlyClosed();
  bool canRestore() const { return list_.canRestore(); }
  void warmUp();
  void close(const QUuid& id);
  void hide();
  void layout(bool reposition);

  // Card actions, each on a card id.
  void copy(const std::optional<QUuid>& id);
  void copyText(const QUuid& id);
  void save(const std::optional<QUuid>& id);
  void saveAs(const QUuid& id);
  void edit(const std::optional<QUuid>& id, std::optional<EditorPane> pane = std::nullopt);
  void pin(const std::optional<QUuid>& id);
  void recognize(const std::optional<QUuid>& id);
  void copyLink(const std::optional<QUuid>& id);
  void showSharePicker(const QUuid& id);
  void copyAsFile(const QUuid& id);
  void copyGIF(const QUuid& id);
  void copyMuted(const QUuid& id);
  void saveGIF(const QUuid& id);
  void askDelete(const QUuid& id);
  void confirmDelete();
  void cancelDelete();
  void bringToFront(const QUuid& id);
  bool isRecording(const QUuid& id) const;
  // The buttons of the newest card.
  void closeNewest();
  void closeAll();
  void showHistory();

  // The menu of a card; built anew each time.
  std::unique_ptr<QMenu> makeMenu(const QUuid& id);
  void showMenu(const QUuid& id, QWidget* view, QPoint at);

  // Quick Look, hover keys.
  void quickLook(const QUuid& id);
  void endQuickLook();
  std::optional<QUuid> hoveredCardID() const;
  void handleHoverKey(QuickHoverKey key);
  void setHovered(bool hovered);
  void updateHoverKeys();

  // Scrolling and swiping. `now` in seconds.
  bool handleScroll(QWheelEvent* event, QPointF at);
  enum class ScrollPhase { began, changed, ended, cancelled };
  bool handleScrollPhase(ScrollPhase phase, double dx, double dy, QPointF at, double now);
  std::optional<QUuid> cardID(QPointF at) const;
  std::vector<QWidget*> views(const QUuid& id) const;
  void applySwipe();
  void endSwipe(bool cancelled);

  void pauseCountdown();
  void restartCountdown();

  // State, for the application and tests.
  const QuickPanelItems& list() const { return list_; }
  QuickPanelWindow* window() const;
  QuickRootView* root() const { return root_; }
  CardView* header() const { return header_; }
  Label* headerLabel() const { return headerLabel_; }
  CardView* card() const { return card_; }
  CaptureDragView* preview() const { return preview_; }
  QuickVideoCard* videoCard() const { return videoCard_; }
  QuickMoreRow* moreRow() const { return moreRow_; }
  ProgressLine* progress() const { return progress_; }
  Label* titleLabel() const { return titleLabel_; }
  Label* metaLabel() const { return metaLabel_; }
  Chip* copiedChip() const { return copiedChip_; }
  QuickCompactRow* row(const QUuid& id) const;
  QuickCardButton* overlayButton(const QString& identifier) const;
  QuickDeleteQuestion* deleteQuestion() const;
  std::optional<QUuid> deletingID() const;
  const std::optional<MainTimers::Clock::time_point>& deadline() const { return deadline_; }
  bool isHovered() const { return hovered_; }
  bool hoverKeysOn() const { return hoverKeysOn_; }
  bool isSlidingOut() const { return slidingOut_; }
  const std::optional<QUuid>& quickLookID() const { return quickLookID_; }
  QuickLookWindow* quickLookWindow() const;
  const std::optional<std::pair<QUuid, QuickSwipe>>& swipe() const { return swipe_; }
  const std::optional<QUuid>& swipeLeavingID() const { return swipeLeavingID_; }
  double autoHide() const;
  QuickPanelMetrics metrics() const;

 private:
  void buildViews();
  void observe();
  QuickCardButton* addOverlayButton(int kind, const std::optional<QString>& symbol, const QString& title,
                                    const QString& label, std::optional<std::uint32_t> key, const QString& identifier,
                                    std::function<void()> action);
  QuickCompactRow* makeRow(const QUuid& id);
  void present(QuickCaptureItem item, bool animated);
  void presentVisual(bool animated);
  bool cancelSlideOut();
  void slideOut();
  void endSlideOut();
  void refreshFromStore();
  void applySaving(const std::optional<QString>& text, std::int64_t changeCount);
  void noteCopied(const QUuid& id);
  void afterKeyWindowChange();
  void pollPointer();
  void scheduleTick(double seconds);
  void dismissDeleteQuestion();
  void layoutDeleteQuestion();
  void pruneScrubFrames();
  void loadScrubFrames(const QUuid& id);
  void layoutNewestCard(const QuickCaptureItem& newest, const QRect& cardFrame, const QRect& previewFrame);
  // The badge centred on the preview, its top edge `top` below the preview's.
  void placeUploadBadge(const Hooks::UploadBadge& badge, QSize preview, int top, const QUuid& capture);
  void layoutRows(const QuickPanelGeometry::Frames& frames);
  std::optional<QImage> previewImage(const QUuid& id, const std::optional<QDateTime>& updatedAt, bool isLong);
  std::unique_ptr<QMimeData> pasteboardWriter(const QUuid& id) const;
  std::optional<QUuid> newestID() const;
  bool pointerInsideWindow() const;
  QWidget* anchorView(const QUuid& id) const;
  void notAvailable(const QString& feature) const;
  // What a screen reader can do with the newest card.
  void addAccessibleActions();
  // Reads the project off the interface thread, then runs `then` on it while the panel lives; errors are shown.
  void withDocument(const QUuid& id, std::function<void(const CaptureDocument&)> then);

  CaptureStore& store_;
  AppSettings& settings_;
  QuickPanelItems list_;
  std::vector<NotificationCenter::Observation> observers_;
  QPointer<QuickPanelWindow> window_;
  QuickRootView* root_ = nullptr;
  CardView* header_ = nullptr;
  Label* headerLabel_ = nullptr;
  OBButton* closeAllButton_ = nullptr;
  CardView* card_ = nullptr;
  CaptureDragView* preview_ = nullptr;
  Hooks::UploadBadge uploadBadge_;
  Hooks::UploadBadge videoUploadBadge_;
  ProgressLine* progress_ = nullptr;
  Label* titleLabel_ = nullptr;
  Label* metaLabel_ = nullptr;
  Chip* copiedChip_ = nullptr;
  QWidget* dragHintLabel_ = nullptr;
  QWidget* dragHintIcon_ = nullptr;
  std::map<QUuid, QuickCompactRow*> rows_;
  std::vector<QuickCardButton*> overlayButtons_;
  QuickVideoCard* videoCard_ = nullptr;
  QuickMoreRow* moreRow_ = nullptr;
  std::map<QUuid, std::vector<std::optional<QImage>>> scrubFrames_;
  std::set<QUuid> loadingFrames_;
  std::optional<MainTimers::Clock::time_point> deadline_;
  MainTimers::Handle countdown_;
  bool hovered_ = false;
  bool closedUnderPointer_ = false;
  bool menuOpen_ = false;
  std::optional<std::pair<QUuid, QPointer<QuickDeleteQuestion>>> deleting_;
  MainTimers::Handle deleteTimer_;
  RecordingHotKeys hoverKeys_;
  bool hoverKeysOn_ = false;
  bool hoverKeysAnswer_ = false;
  QTimer* pointerPoll_ = nullptr;
  std::optional<QUuid> quickLookID_;
  std::optional<std::uint32_t> windowBeforeQuickLook_;
  QPointer<QuickLookWindow> lookWindow_;
  std::optional<QUuid> sharingID_;
  int slideOutGeneration_ = 0;
  bool slidingOut_ = false;
  // Warm-up runs pending events; a capture shown then waits for it, or its end would hide and clear it.
  bool warmingUp_ = false;
  std::vector<std::function<void()>> shownWhileWarmingUp_;
  std::optional<std::pair<QUuid, QuickSwipe>> swipe_;
  struct SwipeStart {
    std::optional<QUuid> id;
    double dx = 0;
    double dy = 0;
  };
  std::optional<SwipeStart> swipeStart_;
  bool swipeMomentum_ = false;
  std::optional<QUuid> swipeLeavingID_;
  ScrollBurst scrollBurst_;
  QTimer* scrollEnd_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pictavo
