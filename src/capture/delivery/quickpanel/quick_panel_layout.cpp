#include "capture/delivery/quickpanel/quick_capture_panel.h"

#include "capture/delivery/quickpanel/capture_drag_view.h"
#include "capture/delivery/quickpanel/quick_card_button.h"
#include "capture/delivery/quickpanel/quick_compact_row.h"
#include "capture/delivery/quickpanel/quick_delete_question.h"
#include "capture/delivery/quickpanel/quick_more_row.h"
#include "capture/delivery/quickpanel/quick_panel_window.h"
#include "capture/delivery/quickpanel/quick_root_view.h"
#include "capture/delivery/quickpanel/quick_row_thumbnail.h"
#include "capture/delivery/quickpanel/quick_summary.h"
#include "capture/delivery/quickpanel/quick_video_card.h"
#include "capture/delivery/quickpanel/quick_video_preview.h"
#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/progress/progress_line.h"
#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/surfaces/card_view.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace pictavo {
namespace {

QRect visibleFrameFor(QPoint pointer, QScreen* current) {
  QScreen* screen = current;
  if (!screen) screen = QGuiApplication::screenAt(pointer);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen && !QGuiApplication::screens().isEmpty()) screen = QGuiApplication::screens().front();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
}

}  // namespace

void QuickCapturePanel::layout(bool reposition) {
  if (list_.isEmpty() || !window_) return;
  const QuickCaptureItem& newest = list_.items().front();
  const QuickPanelMetrics m = metrics();
  const OverlayCorner corner = settings_.overlayCorner();
  const int overflow = list_.overflowCount(store_);
  const auto frames = QuickPanelGeometry::frames(
      {int(list_.items().size()), newest.isRecording, overflow > 0, m, corner});

  const bool stays = window_->isVisible() && !reposition;
  const QRect visible = visibleFrameFor(pointer(), stays ? window_->screen() : nullptr);
  const QPoint origin = stays ? window_->pos() : QuickPanelGeometry::windowOrigin(visible, corner, frames.window);
  window_->setGeometry(QRect(origin, frames.window));
  root_->resize(frames.window);

  header_->setVisible(frames.header.has_value());
  if (frames.header) {
    header_->setGeometry(*frames.header);
    const int recordings = list_.recordingCount();
    const QString summary = quickSummaryText(recordings, int(list_.items().size()) - recordings);
    headerLabel_->setText(summary);
    headerLabel_->setToolTip(summary);
    const int closeWidth = closeAllButton_->sizeHint().width();
    const int closeX = m.width - 6 - closeWidth;
    closeAllButton_->setGeometry(closeX, 4, closeWidth, 22);
    headerLabel_->setGeometry(12, 7, std::max(closeX - 8 - 12, 40), 16);
  }

  moreRow_->setVisible(frames.more.has_value());
  if (frames.more) {
    moreRow_->setCount(overflow);
    moreRow_->setGeometry(*frames.more);
  }
  layoutRows(frames);
  layoutNewestCard(newest, frames.card, frames.preview);
  QPainterPath cards;
  const auto add = [&cards](const QRect& frame, double radius) { cards.addRoundedRect(QRectF(frame), radius, radius); };
  add(frames.card, (newest.isRecording ? static_cast<CardView*>(videoCard_) : card_)->cornerRadius());
  if (frames.header) add(*frames.header, header_->cornerRadius());
  if (frames.more) add(*frames.more, QuickMoreRow::cornerRadius);
  for (const auto& [id, shown] : rows_) add(shown->geometry(), shown->cornerRadius());
  window_->setCardOutline(cards);
  root_->update();
  applySwipe();
  layoutDeleteQuestion();
}

void QuickCapturePanel::layoutRows(const QuickPanelGeometry::Frames& frames) {
  const QuickPanelMetrics m = metrics();
  const int metaWidth = m.width - (QuickPanelGeometry::rowThumbnailWidth(m.rowHeight) + 16) - 12;
  std::map<QUuid, QuickCompactRow*> kept;
  for (std::size_t i = 1; i < list_.items().size(); ++i) {
    const QuickCaptureItem& item = list_.items()[i];
    QuickCompactRow* shown = row(item.id);
    if (!shown) shown = makeRow(item.id);
    kept[item.id] = shown;
    shown->thumbnail()->image = item.image;
    shown->thumbnail()->isLong = item.isLong;
    shown->thumbnail()->isVideo = item.isRecording;
    shown->thumbnail()->update();
    shown->titleLabel()->setText(item.title);
    const QString meta = item.metaLine(shown->metaLabel()->font(), metaWidth);
    shown->metaLabel()->setText(meta);
    shown->setAccessibleName(L10n::localized(QStringLiteral("%@, %@. Click to show, drag to deliver."), {item.title, meta}));
    shown->setGeometry(frames.rows[i - 1]);
    shown->show();
  }
  for (const auto& [id, old] : rows_)
    if (!kept.contains(id)) {
      old->hide();
      old->deleteLater();
    }
  rows_ = std::move(kept);
}

void QuickCapturePanel::placeUploadBadge(const Hooks::UploadBadge& badge, QSize preview, int top,
                                         const QUuid& capture) {
  if (!badge.view) return;
  // Centred near the top edge, between the corner buttons: at the bottom it would cover the drag hint and the
  // link button.
  constexpr int badgeWidth = 104, badgeHeight = 22;
  badge.view->setGeometry(int(std::lround((preview.width() - badgeWidth) / 2.0)), top, badgeWidth, badgeHeight);
  badge.view->raise();
  badge.showCapture(capture);
}

void QuickCapturePanel::layoutNewestCard(const QuickCaptureItem& newest, const QRect& cardFrame,
                                         const QRect& previewFrame) {
  const QuickPanelMetrics m = metrics();
  const bool countdownShown = autoHide() > 0;
  card_->setVisible(!newest.isRecording);
  preview_->setVisible(!newest.isRecording);
  videoCard_->setVisible(newest.isRecording);
  if (newest.isRecording) {
    preview_->setHovered(false);
    videoCard_->setCompact(m.compact);
    videoCard_->setGeometry(cardFrame);
    const auto frames = scrubFrames_.find(newest.id);
    videoCard_->updateWith(newest,
                           frames == scrubFrames_.end() ? std::nullopt
                                                        : std::optional<std::vector<std::optional<QImage>>>(frames->second),
                           RecordingActions::canMakeGIF());
    if (!videoUploadBadge_.view && hooks.uploadBadge) videoUploadBadge_ = hooks.uploadBadge(videoCard_->preview());
    placeUploadBadge(videoUploadBadge_, videoCard_->preview()->size(), 9, newest.id);
    if (progress_->parentWidget() != videoCard_) progress_->setParent(videoCard_);
    progress_->setGeometry(0, 0, m.width, 3);
    progress_->setVisible(countdownShown);
    progress_->raise();
    return;
  }
  if (progress_->parentWidget() != card_) progress_->setParent(card_);
  card_->setGeometry(cardFrame);
  preview_->setGeometry(previewFrame);
  preview_->raise();
  preview_->image = newest.image;
  preview_->isLong = newest.isLong;
  preview_->fileURL = store_.imageURL(newest.id);
  if (!uploadBadge_.view && hooks.uploadBadge) uploadBadge_ = hooks.uploadBadge(preview_);
  placeUploadBadge(uploadBadge_, previewFrame.size(), 13, newest.id);
  preview_->setAccessibleName(L10n::localized(QStringLiteral("%@, %@. Drag to deliver the PNG."),
                                              {newest.title, Format::pixelSize(newest.pixelSize)}));
  preview_->update();

  const QSize size = previewFrame.size();
  QuickCardButton* copy = overlayButton(QStringLiteral("quick.copy"));
  QuickCardButton* save = overlayButton(QStringLiteral("quick.save"));
  const auto buttons = QuickPanelGeometry::overlayButtons(size, copy->width(), save->width());
  const std::pair<const char*, QRect> places[] = {
      {"quick.close", buttons.close}, {"quick.more", buttons.more},         {"quick.edit", buttons.edit},
      {"quick.copy", buttons.copy},   {"quick.save", buttons.save},         {"quick.pin", buttons.pin},
      {"quick.recognize", buttons.recognize}, {"quick.beautify", buttons.beautify}, {"quick.link", buttons.link},
  };
  for (const auto& [identifier, frame] : places)
    if (QuickCardButton* button = overlayButton(QString::fromUtf8(identifier))) button->setGeometry(frame);

  auto* hintLabel = qobject_cast<Label*>(dragHintLabel_);
  const int labelWidth =
      hintLabel ? int(std::ceil(QFontMetricsF(hintLabel->font()).horizontalAdvance(hintLabel->text()) + 6)) : 86;
  const QuickCardButton* link = overlayButton(QStringLiteral("quick.link"));
  const auto hint = QuickPanelGeometry::dragHint(size, labelWidth,
                                                 link ? std::optional<int>(link->geometry().right() + 1) : std::nullopt);
  dragHintLabel_->setVisible(hint.label.has_value());
  if (hint.label) dragHintLabel_->setGeometry(*hint.label);
  dragHintIcon_->setGeometry(hint.icon);
  dragHintIcon_->setToolTip(hint.label ? QString() : L10n::localized(QStringLiteral("Drag to deliver")));

  const int chipWidth = newest.copied ? copiedChip_->sizeHint().width() : 0;
  const auto footer = QuickPanelGeometry::footer(m, chipWidth);
  progress_->setGeometry(footer.progress);
  progress_->setVisible(countdownShown);
  titleLabel_->setText(newest.title);
  copiedChip_->setVisible(newest.copied);
  copiedChip_->setGeometry(footer.chip);
  titleLabel_->setGeometry(footer.title);
  metaLabel_->setGeometry(footer.meta);
  metaLabel_->setText(newest.metaLine(metaLabel_->font(), footer.meta.width()));
}

}  // namespace pictavo
