#include "capture/delivery/quickpanel/quick_capture_panel.h"

#include "capture/delivery/delivery_hooks.h"
#include "capture/delivery/quick_drag.h"
#include "capture/delivery/quickpanel/capture_drag_view.h"
#include "capture/delivery/quickpanel/quick_card_button.h"
#include "capture/delivery/quickpanel/quick_compact_row.h"
#include "capture/delivery/quickpanel/quick_delete_question.h"
#include "capture/delivery/quickpanel/quick_images.h"
#include "capture/delivery/quickpanel/quick_look_window.h"
#include "capture/delivery/quickpanel/quick_more_row.h"
#include "capture/delivery/quickpanel/quick_panel_window.h"
#include "capture/delivery/quickpanel/quick_root_view.h"
#include "capture/delivery/quickpanel/quick_summary.h"
#include "capture/delivery/quickpanel/quick_video_card.h"
#include "capture/delivery/quickpanel/quick_video_preview.h"
#include "capture/store/capture_document.h"
#include "capture/store/capture_store.h"
#include "capture/store/recording_media.h"
#include "capture/store/step_timeline.h"
#include "foundation/clipboard/clipboard_request.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/progress/progress_line.h"
#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "foundation/widgets/symbols/symbol_image.h"
#include "imagelib/bridge/image_compressor.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

DispatchQueue& quickPreviewQueue() {
  static DispatchQueue queue(QStringLiteral("com.tessarine.quensor.quick-preview"));
  return queue;
}

constexpr int quickPreviewMaxSide = 900;
constexpr double largePixelCount = 4'000'000;

}  // namespace

QuickCapturePanel& QuickCapturePanel::shared() {
  static QuickCapturePanel* panel = new QuickCapturePanel(CaptureStore::shared(), AppSettings::shared());
  return *panel;
}

QuickCapturePanel::QuickCapturePanel(CaptureStore& store, AppSettings& settings)
    : pointer([] { return QCursor::pos(); }), store_(store), settings_(settings) {
  window_ = new QuickPanelWindow();
  buildViews();
  window_->setContentView(root_);
  pointerPoll_ = new QTimer(this);
  pointerPoll_->setInterval(150);
  connect(pointerPoll_, &QTimer::timeout, this, [this] { pollPointer(); });
  scrollEnd_ = new QTimer(this);
  scrollEnd_->setSingleShot(true);
  connect(scrollEnd_, &QTimer::timeout, this, [this] {
    if (!scrollBurst_.isActive()) return;
    scrollBurst_ = ScrollBurst();
    handleScrollPhase(ScrollPhase::ended, 0, 0, {}, 0);
  });
  observe();
}

QuickCapturePanel::~QuickCapturePanel() {
  *alive_ = false;
  countdown_.cancel();
  deleteTimer_.cancel();
  observers_.clear();
  hoverKeys_.unregisterAll();
  delete lookWindow_.data();
  delete window_.data();
}

void QuickCapturePanel::observe() {
  std::weak_ptr<bool> alive = alive_;
  NotificationCenter& center = NotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(CaptureStore::changedNotification, [this, alive](const Notification& n) {
    if (n.object.value<CaptureStore*>() != &store_) return;
    MainQueue::async([this, alive] {
      if (alive.lock()) refreshFromStore();
    });
  }));
  observers_.push_back(center.addObserver(AppSettings::didChangeNotification(), [this, alive](const Notification& n) {
    if (n.object.value<AppSettings*>() != &settings_) return;
    MainQueue::async([this, alive] {
      if (!alive.lock() || !window_ || !window_->isVisible() || slidingOut_) return;
      layout(false);
      if (deadline_ || autoHide() > 0) restartCountdown();
    });
  }));
  observers_.push_back(center.addObserver(
      ImageCompressor::clipboardCompressedNotification(), [this, alive](const Notification& n) {
        if (!n.object.canConvert<ImageCompressor::ClipboardCompression>()) return;
        const auto report = n.object.value<ImageCompressor::ClipboardCompression>();
        const std::optional<QString> text =
            report.saving ? ImageCompressor::savingText(report.saving->data, report.saving->originalSize) : std::nullopt;
        MainQueue::async([this, alive, text, count = report.changeCount] {
          if (alive.lock()) applySaving(text, count);
        });
      }));
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
    QTimer::singleShot(0, this, [this] { afterKeyWindowChange(); });
  });
}

double QuickCapturePanel::autoHide() const { return settings_.overlayAutoHide(); }

QuickPanelMetrics QuickCapturePanel::metrics() const { return QuickPanelMetrics::of(settings_.overlaySize()); }

void QuickCapturePanel::notAvailable(const QString& feature) const {
  Toast::show(L10n::localized(QStringLiteral("Not available yet")), L10n::localized(feature),
              QStringLiteral("exclamationmark.triangle"));
}

void QuickCapturePanel::buildViews() {
  root_ = new QuickRootView();
  root_->onHover = [this](bool inside) { setHovered(inside); };
  root_->onScroll = [this](QWheelEvent* event, QPointF at) { return handleScroll(event, at); };

  header_ = new CardView(Theme::translucent(0x212121, 0.86), std::nullopt, 9, root_);
  forceAppearance(header_, Appearance{.dark = true});
  header_->setObjectName(QStringLiteral("quick.header"));
  headerLabel_ = makeLabel(QString(), 12, Theme::hudText());
  headerLabel_->setParent(header_);
  closeAllButton_ = new OBButton(L10n::localized(QStringLiteral("Close All")), OBButton::Style::hud, OBButton::Size::small,
                                 std::nullopt, header_);
  setIdentifier(closeAllButton_, QStringLiteral("quick.closeAll"));
  closeAllButton_->setFocusPolicy(Qt::NoFocus);
  connect(closeAllButton_, &QAbstractButton::clicked, this, [this] { closeAll(); });

  moreRow_ = new QuickMoreRow(root_);
  moreRow_->hide();
  connect(moreRow_, &QAbstractButton::clicked, this, [this] { showHistory(); });

  card_ = new CardView(Theme::controlSurface(), ThemeColor::fixed(QColor(0, 0, 0, 51)), 12, root_);
  card_->setBorderWidth(0.5);
  card_->setObjectName(QStringLiteral("quick.card"));
  progress_ = new ProgressLine(card_);
  progress_->trackColor = Theme::separator();
  progress_->barColor = Theme::accentAdaptive();
  titleLabel_ = makeLabel(QString(), 13, Theme::textPrimary(), 1, false, Theme::FontWeight::semibold);
  titleLabel_->setParent(card_);
  metaLabel_ = makeLabel(QString(), 11, Theme::textSecondary());
  metaLabel_->setParent(card_);
  metaLabel_->setFont(Theme::monoFont(11));
  copiedChip_ = new Chip(L10n::localized(QStringLiteral("Copied")), Chip::Kind::success, 12, card_);

  preview_ = new CaptureDragView(root_);
  preview_->preparePasteboardWriter = [this] {
    const auto id = newestID();
    return id ? pasteboardWriter(*id) : nullptr;
  };
  preview_->onClick = [this] { edit(newestID()); };
  preview_->onDragEnded = [this](bool accepted) {
    if (const auto id = newestID(); id && accepted) close(*id);
  };
  preview_->onShowMenu = [this] {
    if (const auto id = newestID()) showMenu(*id, preview_, QPoint(12, 12));
  };

  using Kind = QuickCardButton::Kind;
  addOverlayButton(int(Kind::circle), QStringLiteral("xmark"), {}, QStringLiteral("Close"), 13,
                   QStringLiteral("quick.close"), [this] { closeNewest(); });
  addOverlayButton(int(Kind::circle), QStringLiteral("pencil"), {}, QStringLiteral("Open Editor"), 14,
                   QStringLiteral("quick.edit"), [this] { edit(newestID()); });
  QuickCardButton* more = addOverlayButton(int(Kind::circle), QStringLiteral("ellipsis"), {},
                                           QStringLiteral("More Actions"), std::nullopt, QStringLiteral("quick.more"), {});
  connect(more, &QAbstractButton::clicked, this, [this, more] {
    if (const auto id = newestID()) showMenu(*id, more, QPoint(0, more->height() + 4));
  });
  addOverlayButton(int(Kind::primary), std::nullopt, L10n::localized(QStringLiteral("Copy")),
                   QStringLiteral("Copy Image"), 8, QStringLiteral("quick.copy"), [this] { copy(newestID()); });
  addOverlayButton(int(Kind::plain), std::nullopt, L10n::localized(QStringLiteral("Save")),
                   QStringLiteral("Save to Folder"), 1, QStringLiteral("quick.save"), [this] { save(newestID()); });
  addOverlayButton(int(Kind::square), QStringLiteral("pin"), {}, QStringLiteral("Pin to Screen"), 35,
                   QStringLiteral("quick.pin"), [this] { pin(newestID()); });
  addOverlayButton(int(Kind::square), QStringLiteral("text.viewfinder"), {}, QStringLiteral("Recognize Text & QR Codes"),
                   17, QStringLiteral("quick.recognize"), [this] { recognize(newestID()); });
  addOverlayButton(int(Kind::square), QStringLiteral("square.on.square"), {}, QStringLiteral("Beautify"), 11,
                   QStringLiteral("quick.beautify"), [this] { edit(newestID(), EditorPane::beautify); });
  addOverlayButton(int(Kind::square), QStringLiteral("link"), {}, QStringLiteral("Copy Link"), 37,
                   QStringLiteral("quick.link"), [this] { copyLink(newestID()); });

  auto* hint = makeLabel(L10n::localized(QStringLiteral("Drag to deliver")), 12, ThemeColor::fixed(Qt::white), 1, false,
                         Theme::FontWeight::semibold);
  hint->setParent(preview_->overlay());
  setIdentifier(hint, QStringLiteral("quick.dragHint"));
  hint->setAttribute(Qt::WA_TransparentForMouseEvents);
  dragHintLabel_ = hint;
  auto* hand = new QLabel(preview_->overlay());
  setIdentifier(hand, QStringLiteral("quick.dragIcon"));
  if (const auto symbol = symbolImage(QStringLiteral("hand.draw"), 13, Theme::FontWeight::semibold))
    hand->setPixmap(QPixmap::fromImage(symbol->rendered(Qt::white, hand->devicePixelRatioF())));
  hand->setAlignment(Qt::AlignCenter);
  dragHintIcon_ = hand;

  QuickVideoCard::Actions actions;
  actions.close = [this] { closeNewest(); };
  actions.link = [this] { copyLink(newestID()); };
  actions.copy = [this] { copy(newestID()); };
  actions.save = [this] { save(newestID()); };
  actions.edit = [this] { edit(newestID()); };
  actions.gif = [this] {
    if (const auto id = newestID()) saveGIF(*id);
  };
  actions.more = [this](QWidget* sender) {
    if (const auto id = newestID()) showMenu(*id, sender, QPoint(0, sender->height() + 4));
  };
  videoCard_ = new QuickVideoCard(std::move(actions), root_);
  videoCard_->hide();
  videoCard_->preparePasteboardWriter = preview_->preparePasteboardWriter;
  videoCard_->onClick = preview_->onClick;
  videoCard_->onDragEnded = preview_->onDragEnded;
  videoCard_->onShowMenu = [this] {
    if (const auto id = newestID()) showMenu(*id, videoCard_, QPoint(12, videoCard_->preview()->height()));
  };
  videoCard_->preview()->onScrubStart = [this] {
    if (const auto id = newestID()) loadScrubFrames(*id);
  };
  addAccessibleActions();
}

// Each acts on the newest card, as its button or menu item does; on an empty panel it does nothing.
void QuickCapturePanel::addAccessibleActions() {
  const auto onNewest = [this](std::function<void(const QUuid&)> act) {
    return [this, act = std::move(act)] {
      if (const auto id = newestID()) act(*id);
    };
  };
  const auto named = [](const char* name) { return L10n::localized(QString::fromUtf8(name)); };
  const AccessibleAction quickLook{named("Preview"), onNewest([this](const QUuid& id) { this->quickLook(id); })};
  const AccessibleAction link{named("Copy Link"), onNewest([this](const QUuid& id) { copyLink(id); })};
  const AccessibleAction share{named("Share…"), onNewest([this](const QUuid& id) { showSharePicker(id); })};
  const AccessibleAction close{named("Close"), [this] { closeNewest(); }};
  setAccessibleActions(
      preview_, {{named("Copy Image"), onNewest([this](const QUuid& id) { copy(id); })},
                 {named("Save to Folder"), onNewest([this](const QUuid& id) { save(id); })},
                 {named("Open Editor"), onNewest([this](const QUuid& id) { edit(id); })},
                 {named("Pin to Screen"), onNewest([this](const QUuid& id) { pin(id); })},
                 {named("Recognize Text & QR Codes"), onNewest([this](const QUuid& id) { recognize(id); })},
                 {named("Beautify"), onNewest([this](const QUuid& id) { edit(id, EditorPane::beautify); })},
                 quickLook, link, share, close,
                 {QAccessibleActionInterface::showMenuAction(), [this] { preview_->onShowMenu(); }}});
  setAccessibleActions(
      videoCard_, {{named("Copy Video"), onNewest([this](const QUuid& id) { copy(id); })},
                   {named("Save to Recordings Folder"), onNewest([this](const QUuid& id) { save(id); })},
                   {named("Edit & Export…"), onNewest([this](const QUuid& id) { edit(id); })},
                   {named("Save as GIF"), onNewest([this](const QUuid& id) { saveGIF(id); })},
                   quickLook, link, share, close,
                   {QAccessibleActionInterface::showMenuAction(), [this] { videoCard_->onShowMenu(); }}});
}

QuickCardButton* QuickCapturePanel::addOverlayButton(int kind, const std::optional<QString>& symbol,
                                                     const QString& title, const QString& label,
                                                     std::optional<std::uint32_t> key, const QString& identifier,
                                                     std::function<void()> action) {
  auto* button = new QuickCardButton(QuickCardButton::Kind(kind), symbol, preview_->overlay());
  button->setText(title);
  button->setToolTip(quickTooltip(label, key));
  button->setAccessibleName(L10n::localized(label));
  button->setObjectName(identifier);
  button->dragSource = preview_;
  if (symbol) {
    button->resize(28, 28);
  } else {
    const QFontMetricsF metrics(Theme::font(13, Theme::FontWeight::bold));
    button->resize(int(std::ceil(metrics.horizontalAdvance(title))) + 36, 34);
  }
  if (action) connect(button, &QAbstractButton::clicked, this, std::move(action));
  overlayButtons_.push_back(button);
  return button;
}

QuickCardButton* QuickCapturePanel::overlayButton(const QString& identifier) const {
  for (QuickCardButton* button : overlayButtons_)
    if (button->objectName() == identifier) return button;
  return nullptr;
}

QuickCompactRow* QuickCapturePanel::row(const QUuid& id) const {
  const auto found = rows_.find(id);
  return found == rows_.end() ? nullptr : found->second;
}

QuickCompactRow* QuickCapturePanel::makeRow(const QUuid& id) {
  auto* made = new QuickCompactRow(id, root_);
  made->onSelect = [this, id] { bringToFront(id); };
  made->onMenu = [this, id, made](QPoint at) { showMenu(id, made, at); };
  made->onShowMenu = [this, id, made] { showMenu(id, made, QPoint(12, made->height() / 2)); };
  made->preparePasteboardWriter = [this, id] { return pasteboardWriter(id); };
  made->onDragEnded = [this, id](bool accepted) {
    if (accepted) close(id);
  };
  rows_[id] = made;
  return made;
}

std::optional<QUuid> QuickCapturePanel::newestID() const {
  if (list_.isEmpty()) return std::nullopt;
  return list_.items().front().id;
}

std::unique_ptr<QMimeData> QuickCapturePanel::pasteboardWriter(const QUuid& id) const {
  return QuickDrag::pasteboardWriter(id, store_, settings_);
}

bool QuickCapturePanel::pointerInsideWindow() const {
  return window_ && window_->isVisible() && window_->frameGeometry().contains(pointer());
}

QuickPanelWindow* QuickCapturePanel::window() const { return window_; }
QuickLookWindow* QuickCapturePanel::quickLookWindow() const { return lookWindow_; }
QuickDeleteQuestion* QuickCapturePanel::deleteQuestion() const { return deleting_ ? deleting_->second.data() : nullptr; }

std::optional<QUuid> QuickCapturePanel::deletingID() const {
  if (!deleting_) return std::nullopt;
  return deleting_->first;
}

// Showing captures.

void QuickCapturePanel::show(const CaptureDocument& document, bool copied, const std::optional<QImage>& preview) {
  if (warmingUp_) {
    shownWhileWarmingUp_.push_back([this, document, copied, preview] { show(document, copied, preview); });
    return;
  }
  const bool animated = cancelSlideOut();
  const auto entry = store_.entry(document.id);
  QuickCaptureItem item = QuickPanelItems::documentItem(
      document, entry, copied, preview,
      [this](const QUuid& id, const std::optional<QDateTime>& updated, bool isLong) { return previewImage(id, updated, isLong); });
  present(std::move(item), animated);
  if (copied) noteCopied(document.id);
  DeliveryLatency::mark("quick");
  DeliveryLatency::quickPanelShown();
}

void QuickCapturePanel::show(const CaptureEntry& entry) {
  if (warmingUp_) {
    shownWhileWarmingUp_.push_back([this, entry] { show(entry); });
    return;
  }
  const bool animated = cancelSlideOut();
  present(QuickPanelItems::recordingItem(entry, store_), animated);
}

void QuickCapturePanel::present(QuickCaptureItem item, bool animated) {
  list_.present(std::move(item), !window_->isVisible());
  pruneScrubFrames();
  layout(true);
  presentVisual(animated);
}

bool QuickCapturePanel::restoreRecentlyClosed() {
  const auto entries = list_.takeRestorableGroup(store_);
  if (!entries) return false;
  for (const CaptureEntry& entry : *entries) {
    if (entry.isRecording()) {
      show(entry);
      continue;
    }
    const bool animated = cancelSlideOut();
    present(QuickPanelItems::imageItem(entry,
                                       [this](const QUuid& id, const std::optional<QDateTime>& updated, bool isLong) {
                                         return previewImage(id, updated, isLong);
                                       }),
            animated);
  }
  return true;
}

void QuickCapturePanel::close(const QUuid& id) {
  if (!list_.close(id)) return;
  scrubFrames_.erase(id);
  if (swipe_ && swipe_->first == id) swipe_.reset();
  if (list_.isEmpty()) return hide();
  layout(false);
  restartCountdown();
}

void QuickCapturePanel::refreshFromStore() {
  // Only the warm-up's placeholder is listed, which no store holds.
  if (warmingUp_) return;
  const bool changed = list_.refresh(store_, [this](const QUuid& id, const std::optional<QDateTime>& updated, bool isLong) {
    return previewImage(id, updated, isLong);
  });
  const int shownCount = moreRow_->isVisibleTo(root_) ? moreRow_->count() : 0;
  if (!changed && shownCount == list_.overflowCount(store_)) return;
  pruneScrubFrames();
  if (list_.isEmpty()) return hide();
  layout(false);
}

void QuickCapturePanel::noteCopied(const QUuid& id) {
  const std::int64_t count = ClipboardRequest::clipboardChangeCount();
  list_.noteCopied(id, count);
  applySaving(ImageCompressor::clipboardSavingText(), count);
}

void QuickCapturePanel::applySaving(const std::optional<QString>& text, std::int64_t changeCount) {
  if (list_.applySaving(text, changeCount) && window_->isVisible() && !slidingOut_) layout(false);
}

void QuickCapturePanel::pruneScrubFrames() {
  std::erase_if(scrubFrames_, [this](const auto& entry) { return !list_.item(entry.first); });
}

std::optional<QImage> QuickCapturePanel::previewImage(const QUuid& id, const std::optional<QDateTime>& updatedAt,
                                                      bool isLong) {
  const auto entry = store_.entry(id);
  const double pixels = entry ? double(entry->pixelWidth) * double(entry->pixelHeight) : 0;
  const std::filesystem::path file = store_.imageURL(id);
  if (pixels <= largePixelCount && !isLong) return QuickImages::thumbnail(file, quickPreviewMaxSide);
  int side = quickPreviewMaxSide;
  if (isLong && entry)
    side = int(std::clamp(double(entry->pixelHeight) / std::max<double>(double(entry->pixelWidth), 1) * 240, 900.0, 6000.0));
  std::weak_ptr<bool> alive = alive_;
  quickPreviewQueue().async([this, alive, id, updatedAt, file, side] {
    auto decoded = QuickImages::thumbnail(file, side);
    if (!decoded) return;
    MainQueue::async([this, alive, id, updatedAt, image = std::move(*decoded)] {
      if (!alive.lock()) return;
      QuickCaptureItem* shown = list_.item(id);
      // A result for an older version of the capture is dropped.
      if (!shown || shown->updatedAt != updatedAt) return;
      shown->image = image;
      layout(false);
    });
  });
  return store_.thumbnail(id);
}

void QuickCapturePanel::loadScrubFrames(const QUuid& id) {
  if (scrubFrames_.contains(id) || loadingFrames_.contains(id)) return;
  const QuickCaptureItem* shown = list_.item(id);
  const auto media = store_.mediaURL(id);
  if (!shown || !media) return;
  loadingFrames_.insert(id);
  std::weak_ptr<bool> alive = alive_;
  RecordingMedia::frames(*media, 16, shown->duration.value_or(0), 480,
                         [this, alive, id](std::vector<std::optional<QImage>> frames) {
                           if (!alive.lock()) return;
                           loadingFrames_.erase(id);
                           if (!list_.item(id)) return;
                           scrubFrames_[id] = frames;
                           if (newestID() == id) {
                             videoCard_->preview()->frames = std::move(frames);
                             videoCard_->preview()->update();
                           }
                         });
}

}  // namespace pictavo
