#include "capture/delivery/quickpanel/quick_video_card.h"

#include "capture/delivery/quickpanel/quick_card_button.h"
#include "capture/delivery/quickpanel/quick_panel_geometry.h"
#include "capture/delivery/quickpanel/quick_summary.h"
#include "capture/delivery/quickpanel/quick_tool_button.h"
#include "capture/delivery/quickpanel/quick_video_preview.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QStringList>

namespace pictavo {
namespace {

QuickCardButton* makeVideoCardButton(const QString& symbol, const QString& label, std::uint32_t key,
                                     const QString& identifier, std::function<void()> action, QWidget* parent) {
  auto* button = new QuickCardButton(QuickCardButton::Kind::darkCircle, symbol, parent);
  button->setToolTip(quickTooltip(label, key));
  button->setAccessibleName(L10n::localized(label));
  button->setObjectName(identifier);
  button->resize(24, 24);
  QObject::connect(button, &QAbstractButton::clicked, parent, [action = std::move(action)] {
    if (action) action();
  });
  return button;
}

}  // namespace

QuickVideoCard::QuickVideoCard(Actions actions, QWidget* parent)
    : CardView(Theme::controlSurface(), ThemeColor::fixed(QColor(0, 0, 0, 51)), 12, parent),
      preview_(new QuickVideoPreview(this)),
      titleLabel_(makeLabel(QString(), 13, Theme::textPrimary(), 1, false, Theme::FontWeight::semibold)),
      metaLabel_(makeLabel(QString(), 11, Theme::textSecondary())),
      copiedChip_(new Chip(L10n::localized(QStringLiteral("Copied")), Chip::Kind::success, 12, this)) {
  setBorderWidth(0.5);
  setIdentifier(this, QStringLiteral("quick.video"));
  // A group to a screen reader: its tools stay reachable, and its actions act on the recording.
  setAccessibleRole(this, QAccessible::Grouping);
  titleLabel_->setParent(this);
  metaLabel_->setParent(this);
  metaLabel_->setFont(Theme::monoFont(11));
  closeButton_ = makeVideoCardButton(QStringLiteral("xmark"), QStringLiteral("Close"), 13,
                                     QStringLiteral("quick.video.close"), actions.close, this);
  linkButton_ = makeVideoCardButton(QStringLiteral("link"), QStringLiteral("Copy Link"), 37,
                                    QStringLiteral("quick.video.link"), actions.link, this);
  closeButton_->videoDragSource = this;
  linkButton_->videoDragSource = this;
  struct Tool {
    const char* title;
    std::optional<QString> symbol;
    std::optional<QString> glyph;
    std::function<void()> action;
    const char* tooltip;
    std::optional<std::uint32_t> key;
    const char* identifier;
  };
  const std::function<void()> more = [this, more = actions.more] {
    if (more && tools_.size() == 5) more(tools_.back());
  };
  const Tool tools[] = {
      {"Copy", QStringLiteral("doc.on.doc"), std::nullopt, actions.copy, "Copy Video", 8, "quick.video.copy"},
      {"Save", QStringLiteral("square.and.arrow.down"), std::nullopt, actions.save, "Save to Recordings Folder", 1,
       "quick.video.save"},
      {"Edit", QStringLiteral("scissors"), std::nullopt, actions.edit, "Edit & Export…", 14, "quick.video.edit"},
      {"To GIF", std::nullopt, QStringLiteral("GIF"), actions.gif, "Save as GIF", std::nullopt, "quick.video.gif"},
      {"More", QStringLiteral("ellipsis"), std::nullopt, more, "More Actions", std::nullopt, "quick.video.more"},
  };
  for (const Tool& tool : tools) {
    auto* button = new QuickToolButton(tool.symbol, tool.glyph, this);
    button->setText(L10n::localized(QString::fromUtf8(tool.title)));
    button->setToolTip(quickTooltip(QString::fromUtf8(tool.tooltip), tool.key));
    button->setAccessibleName(L10n::localized(QString::fromUtf8(tool.tooltip)));
    button->setObjectName(QString::fromUtf8(tool.identifier));
    button->dragSource = this;
    connect(button, &QAbstractButton::clicked, this, [action = tool.action] {
      if (action) action();
    });
    tools_.push_back(button);
  }
  setToolTip(L10n::localized(QStringLiteral("Move the pointer across to preview · Drag the card to deliver")));
}

void QuickVideoCard::setCompact(bool compact) {
  if (compact == compact_) return;
  compact_ = compact;
  for (QuickToolButton* tool : tools_) tool->setShowsTitle(!compact);
  relayout();
}

void QuickVideoCard::updateWith(const QuickCaptureItem& item,
                            const std::optional<std::vector<std::optional<QImage>>>& frames, bool canMakeGIF) {
  preview_->image = item.image;
  preview_->frames = frames;
  preview_->duration = item.duration.value_or(0);
  preview_->badge = item.mediaBadge;
  preview_->update();
  titleLabel_->setText(item.title);
  QStringList facts{Format::duration(item.duration.value_or(0))};
  if (item.pixelSize.width() > 0 && item.pixelSize.height() > 0) facts << Format::pixelSize(item.pixelSize);
  if (item.byteCount) facts << Format::bytes(*item.byteCount);
  const QString meta = facts.join(QStringLiteral(" · "));
  metaLabel_->setText(meta);
  copiedChip_->setVisible(item.copied);
  for (QuickToolButton* tool : tools_)
    if (tool->objectName() == QLatin1String("quick.video.gif")) {
      tool->setEnabled(canMakeGIF && item.mediaBadge != QLatin1String("GIF"));
      break;
    }
  setAccessibleName(L10n::localized(QStringLiteral("Recording %@, %@. Drag to deliver the video."), {item.title, meta}));
  relayout();
}

void QuickVideoCard::relayout() {
  const int chipWidth = copiedChip_->isVisibleTo(this) ? copiedChip_->sizeHint().width() : 0;
  const auto parts = QuickPanelGeometry::videoCard(size(), compact_, QSize(24, 24), chipWidth, int(tools_.size()));
  preview_->setGeometry(parts.preview);
  closeButton_->setGeometry(parts.close);
  linkButton_->setGeometry(parts.link);
  closeButton_->raise();
  linkButton_->raise();
  titleLabel_->setGeometry(parts.title);
  metaLabel_->setGeometry(parts.meta);
  copiedChip_->setGeometry(parts.chip);
  for (std::size_t i = 0; i < tools_.size(); ++i) tools_[i]->setGeometry(parts.tools[i]);
}

void QuickVideoCard::resizeEvent(QResizeEvent*) { relayout(); }

void QuickVideoCard::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return event->ignore();
  press_ = event->scenePosition();
}

void QuickVideoCard::mouseMoveEvent(QMouseEvent* event) {
  if (!press_ || !QuickCaptureDrag::movedBeyond(*press_, event->scenePosition())) return;
  press_.reset();
  beginDrag();
}

void QuickVideoCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const bool pressed = press_.has_value();
  press_.reset();
  // Only the poster opens the recording; the title and tools area does not.
  if (pressed && preview_->geometry().contains(event->position().toPoint()) && onClick) onClick();
}

void QuickVideoCard::contextMenuEvent(QContextMenuEvent* event) {
  if (!onShowMenu) return event->ignore();
  onShowMenu();
}

void QuickVideoCard::beginDrag() {
  std::unique_ptr<QMimeData> writer = preparePasteboardWriter ? preparePasteboardWriter() : nullptr;
  if (!writer) return;
  preview_->endScrub();
  const bool accepted = QuickCaptureDrag::begin(this, std::move(writer), preview_->image);
  if (onDragEnded) onDragEnded(accepted);
}

}  // namespace pictavo
