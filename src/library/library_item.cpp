#include "library/library_item.h"

#include "capture/delivery/capture_actions.h"
#include "capture/store/capture_store.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"
#include "library/library_accessibility.h"
#include "library/library_check_mark.h"
#include "library/library_hover_button.h"
#include "library/library_page_services.h"
#include "library/library_thumb_badge.h"
#include "library/library_view_controller.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>
#include <limits>

namespace pictavo {
namespace {

QString itemText(const char* key) { return L10n::localized(QString::fromUtf8(key)); }

}  // namespace

LibraryItem::LibraryItem(QWidget* parent) : QWidget(parent) {
  installLibraryAccessibility();
  thumb_ = new ThumbnailView(10, this);
  thumb_->setAttribute(Qt::WA_TransparentForMouseEvents);
  badge_ = new LibraryThumbBadge(this);
  durationBadge_ = new LibraryThumbBadge(this);
  checkMark_ = new LibraryCheckMark(20, this);
  checkMark_->hide();
  titleLabel_ = makeLabel(QString(), 12.5, Theme::textPrimary(), 1, false, Theme::FontWeight::semibold);
  titleLabel_->setParent(this);
  metaLabel_ = makeLabel(QString(), 11.5, Theme::textTertiary());
  metaLabel_->setFont(Theme::digitsFont(11.5));
  metaLabel_->setParent(this);
  for (QWidget* view : {static_cast<QWidget*>(titleLabel_), static_cast<QWidget*>(metaLabel_)})
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_Hover);
}

LibraryItem::~LibraryItem() { cancelThumbnailLoad(); }

void LibraryItem::cancelThumbnailLoad() {
  if (thumbnailLoad_) thumbnailLoad_->cancel();
  thumbnailLoad_.reset();
}

QRect LibraryItem::thumbFrame() const {
  const int w = std::max(0, width() - 6);
  return QRect(3, 3, w, int(std::lround(w * 0.75)));
}

void LibraryItem::layoutViews() {
  const QRect thumb = thumbFrame();
  thumb_->setGeometry(thumb);
  badge_->move(thumb.left() + 8, thumb.top() + 8);
  durationBadge_->move(thumb.right() + 1 - 8 - durationBadge_->width(), thumb.bottom() + 1 - 8 - durationBadge_->height());
  checkMark_->move(thumb.right() + 1 - 8 - checkMark_->width(), thumb.top() + 8);
  // One line each: their height is the font's, whatever the text (measuring the text costs a shaping).
  const int labelWidth = std::max(0, thumb.width() - 4);
  titleLabel_->setGeometry(thumb.left() + 2, thumb.bottom() + 1 + 8, labelWidth,
                           QFontMetrics(titleLabel_->font()).height());
  metaLabel_->setGeometry(thumb.left() + 2, titleLabel_->geometry().bottom() + 1 + 1, labelWidth,
                          QFontMetrics(metaLabel_->font()).height());
  if (actions_) {
    actions_->adjustSize();
    actions_->move(thumb.right() + 1 - 8 - actions_->width(), thumb.top() + 8);
  }
  // The type badge keeps clear of the hover buttons while they show.
  const int badgeRoom = (actions_ && actions_->isVisible() ? actions_->x() - 4 : thumb.right() + 1 - 8) - badge_->x();
  badge_->resize(std::min(badge_->sizeHint().width(), std::max(0, badgeRoom)), 18);
}

void LibraryItem::resizeEvent(QResizeEvent*) {
  layoutViews();
  // A tile grown past the picture it asked for asks again, so it never shows one scaled up.
  if (entryID_ && store_ && neededPixels() > loadedPixels_) loadThumbnail();
}

int LibraryItem::neededPixels() const {
  const QSize frame = thumbFrame().size();
  if (frame.isEmpty() || shownSize_.isEmpty()) return 0;
  // The picture fills the frame (cropped to it), so its longer side goes past the frame by the aspect.
  const double fill = std::max(double(frame.width()) / shownSize_.width(), double(frame.height()) / shownSize_.height());
  const double side = std::max(shownSize_.width(), shownSize_.height()) * fill * devicePixelRatioF();
  // In steps, so that tiles a little apart in size share the decoded picture.
  constexpr int step = 64;
  return (int(std::ceil(side)) + step - 1) / step * step;
}

void LibraryItem::loadThumbnail() {
  cancelThumbnailLoad();
  const int pixels = neededPixels();
  loadedPixels_ = pixels > 0 ? pixels : std::numeric_limits<int>::max();
  // The stored thumbnail is at most 480 pixels on its longer side: filling the tile, a tall or wide capture's
  // would be enlarged several times over, a blur. Such a tile draws from the capture's own picture instead.
  const int stored = std::min(480, std::max(shownSize_.width(), shownSize_.height()));
  loadThumbnail(!isRecording_ && pixels > 2 * stored);
}

void LibraryItem::loadThumbnail(bool fromPicture) {
  const int pixels = neededPixels();
  QPointer<LibraryItem> self(this);
  const QUuid id = *entryID_;
  // Decoded at the size the tile draws it, off the interface thread: the tile only copies it.
  thumbnailLoad_ = ThumbnailLoader::shared().load(fromPicture ? store_->imageURL(id) : store_->thumbnailURL(id),
                                                  thumbnailModified_, pixels > 0 ? std::optional(pixels) : std::nullopt,
                                                  [self, id, fromPicture](std::optional<QImage> image) {
                                                    if (!self) return;
                                                    if (image) return self->thumbnailDidLoad(*image, id);
                                                    // A picture that cannot be read still has its thumbnail.
                                                    if (fromPicture && self->entryID_ == id) self->loadThumbnail(false);
                                                  });
}

void LibraryItem::configure(const CaptureEntry& entry, bool isPinned, bool showsDate, CaptureStore& store) {
  cancelThumbnailLoad();
  if (entryID_ != entry.id) thumb_->setImage(QImage());
  entryID_ = entry.id;
  isRecording_ = entry.isRecording();
  if (isRecording_)
    if (const auto& warm = LibraryPageServices::shared().warmUpRecordingEditor) warm();
  titleLabel_->setText(entry.title);

  QStringList meta;
  if (entry.pixelWidth >= 1 && entry.pixelHeight >= 1) meta << Format::pixelSize(entry.pixelWidth, entry.pixelHeight);
  meta << (showsDate ? Format::dateTime(entry.createdAt) : Format::time(entry.createdAt));
  metaLabel_->setText(meta.join(QStringLiteral(" · ")));

  badge_->setText(LibraryViewController::typeLabel(entry).value_or(QString()));
  durationBadge_->setText(isRecording_ ? Format::duration(entry.duration.value_or(0)) : QString());

  QStringList spoken{entry.title};
  spoken << meta;
  if (isRecording_) {
    spoken << CaptureActions::summaryText(entry, false);
  } else {
    if (entry.kind == CaptureKind::scrolling) spoken << itemText("Long");
    if (entry.qrCount && *entry.qrCount >= 1) spoken << itemText("QR Code");
    if (entry.hasAnnotations()) spoken << itemText("Annotated");
  }
  if (entry.frameCount && *entry.frameCount > 1)
    spoken << L10n::localized(QStringLiteral("%d frames"), {int(*entry.frameCount)});
  if (isPinned) spoken << itemText("Pinned");
  setObjectName(QStringLiteral("library.item.") + entry.id.toString(QUuid::WithoutBraces).toUpper());
  setAccessibleName(spoken.join(QStringLiteral(", ")));
  setToolTip(Format::pixelSize(entry.pixelWidth, entry.pixelHeight) + QStringLiteral(" · ") +
             Format::dateTime(entry.createdAt));
  updateActionLabels();
  layoutViews();

  store_ = &store;
  thumbnailModified_ = entry.updatedAt;
  shownSize_ = QSize(int(entry.pixelWidth), int(entry.pixelHeight));
  loadThumbnail();
}

void LibraryItem::thumbnailDidLoad(const QImage& image, const std::optional<QUuid>& entryID) {
  if (entryID_ == entryID) thumb_->setImage(image);
}

void LibraryItem::prepareForReuse() {
  cancelThumbnailLoad();
  thumb_->setImage(QImage());
  entryID_.reset();
  configuredFor.reset();
  onOpen = {};
  onCopy = {};
  onPin = {};
  onQuickLook = {};
  hideActions();
}

void LibraryItem::setSelected(bool selected) {
  if (selected == isSelected_) return;
  isSelected_ = selected;
  checkMark_->setChecked(selected);
  update();
  if (QAccessible::isActive()) {
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
  }
}

void LibraryItem::setShowsCheckMark(bool shows) {
  showsCheckMark_ = shows;
  checkMark_->setVisible(shows);
  if (shows) hideActions();
}

void LibraryItem::hideActions() {
  if (!actions_) return;
  actions_->hide();
  layoutViews();
}

void LibraryItem::setHovered(bool hovered) {
  if (!hovered || showsCheckMark_ || !entryID_) return hideActions();
  if (!actions_) {
    actions_ = new QWidget(this);
    auto* row = new QHBoxLayout(actions_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* copy = new LibraryHoverButton(QStringLiteral("doc.on.doc"), itemText("Copy"));
    auto* edit = new LibraryHoverButton(QStringLiteral("pencil"), itemText("Edit"));
    pinAction_ = new LibraryHoverButton(QStringLiteral("pin"), itemText("Pin to Screen"));
    setIdentifier(copy, QStringLiteral("library.item.copy"));
    setIdentifier(edit, QStringLiteral("library.item.edit"));
    setIdentifier(pinAction_, QStringLiteral("library.item.pin"));
    connect(copy, &QAbstractButton::clicked, this, [this] { if (onCopy) onCopy(); });
    connect(edit, &QAbstractButton::clicked, this, [this] { if (onOpen) onOpen(); });
    connect(pinAction_, &QAbstractButton::clicked, this, [this] { if (onPin) onPin(); });
    row->addWidget(copy);
    row->addWidget(edit);
    row->addWidget(pinAction_);
    checkMark_->raise();
  }
  updateActionLabels();
  actions_->show();
  actions_->raise();
  layoutViews();
}

QList<LibraryHoverButton*> LibraryItem::actionButtons() const {
  return actions_ ? actions_->findChildren<LibraryHoverButton*>(Qt::FindDirectChildrenOnly) : QList<LibraryHoverButton*>{};
}

void LibraryItem::updateActionLabels() {
  const auto buttons = actionButtons();
  if (buttons.size() < 3) return;
  buttons[0]->setLabel(isRecording_ ? itemText("Copy Video") : itemText("Copy"));
  buttons[1]->setLabel(isRecording_ ? itemText("Edit & Export…") : itemText("Edit"));
  pinAction_->setVisible(!isRecording_);
}

QStringList LibraryItem::accessibilityActionNames() const {
  if (!entryID_ || showsCheckMark_) return {};
  QStringList names{isRecording_ ? itemText("Copy Video") : itemText("Copy"),
                    isRecording_ ? itemText("Edit & Export…") : itemText("Edit")};
  if (!isRecording_) names << itemText("Pin to Screen");
  names << itemText("Preview");
  return names;
}

void LibraryItem::performAccessibilityAction(const QString& name) {
  const QStringList names = accessibilityActionNames();
  const int index = int(names.indexOf(name));
  if (index < 0) return;
  const std::function<void()>* hooks[] = {&onCopy, &onOpen, isRecording_ ? &onQuickLook : &onPin, &onQuickLook};
  if (const auto& hook = *hooks[index]) hook();
}

void LibraryItem::paintEvent(QPaintEvent*) {
  if (!isSelected_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath ring;
  ring.addRoundedRect(QRectF(thumbFrame()).adjusted(-2, -2, 2, 2).adjusted(1, 1, -1, -1), 12, 12);
  painter.setPen(QPen(Theme::accentAdaptive().resolve(effectiveAppearance(this)), 2));
  painter.drawPath(ring);
}

void LibraryItem::enterEvent(QEnterEvent* event) {
  setHovered(true);
  QWidget::enterEvent(event);
}

void LibraryItem::leaveEvent(QEvent* event) {
  hideActions();
  QWidget::leaveEvent(event);
}

}  // namespace pictavo
