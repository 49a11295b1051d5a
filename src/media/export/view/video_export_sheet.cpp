#include "media/export/view/video_export_sheet.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/accessibility/announcement.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/progress/progress_line.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

constexpr int sheetWidth = 400;
constexpr int markSide = 18;
constexpr int markGap = 8;
const QColor panelColor(24, 26, 31);

QSpacerItem* sheetGap(QBoxLayout* column, int height) {
  auto* gap = new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
  column->addSpacerItem(gap);
  return gap;
}

QHBoxLayout* sheetRow(int spacing) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  return row;
}

}  // namespace

VideoExportSheet::VideoExportSheet(const QString& heading, const QString& fileName, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::Sheet) {
  setWindowModality(Qt::WindowModal);
  setAttribute(Qt::WA_DeleteOnClose, false);
  forceAppearance(this, Appearance{.dark = true});
  setFixedWidth(sheetWidth);
  setWindowTitle(heading);

  heading_ = makeLabel(heading, 15, Theme::textPrimary(), 1, false, Theme::FontWeight::bold);
  fileName_ = makeLabel(fileName, 12, Theme::textSecondary());
  fileName_->setTruncation(Qt::ElideMiddle);
  fileName_->setToolTip(fileName);
  percent_ = makeLabel(QString(), 12, Theme::textPrimary());
  percent_->setFont(Theme::monoFont(12, Theme::FontWeight::semibold));
  remaining_ = makeLabel(QString(), 12, Theme::textSecondary());
  detail_ = makeLabel(QString(), 12, Theme::textSecondary());
  detail_->setFont(Theme::monoFont(12, Theme::FontWeight::regular));
  setIdentifier(heading_, QStringLiteral("video.exportSheet.title"));
  setIdentifier(fileName_, QStringLiteral("video.exportSheet.name"));
  setIdentifier(percent_, QStringLiteral("video.exportSheet.percent"));
  setIdentifier(remaining_, QStringLiteral("video.exportSheet.remaining"));
  setIdentifier(detail_, QStringLiteral("video.exportSheet.detail"));

  if (const auto mark = symbolImage(QStringLiteral("checkmark.circle.fill"), markSide, Theme::FontWeight::semibold))
    mark_ = QPixmap::fromImage(mark->rendered(Theme::successText().resolve(Appearance{.dark = true}), 2));

  progressLine_ = new ProgressLine;
  progressLine_->trackColor = Theme::fillSecondary();
  progressLine_->setFixedHeight(6);
  setAccessibleRole(progressLine_, QAccessible::ProgressBar);

  cancelButton_ = new OBButton(L10n::localized(QStringLiteral("Cancel")), OBButton::Style::secondary);
  revealButton_ = new OBButton(L10n::localized(QStringLiteral("Show in Folder")), OBButton::Style::secondary,
                               OBButton::Size::regular, QStringLiteral("folder"));
  copyButton_ = new OBButton(L10n::localized(QStringLiteral("Copy")), OBButton::Style::secondary,
                             OBButton::Size::regular, QStringLiteral("doc.on.doc"));
  copyButton_->setToolTip(L10n::localized(QStringLiteral("Copies the file, to paste into a message or another app")));
  doneButton_ = new OBButton(L10n::localized(QStringLiteral("Done")), OBButton::Style::primary);
  doneButton_->setKeyEquivalent(QKeySequence(Qt::Key_Return));
  setIdentifier(cancelButton_, QStringLiteral("video.exportSheet.cancel"));
  setIdentifier(revealButton_, QStringLiteral("video.exportSheet.reveal"));
  setIdentifier(copyButton_, QStringLiteral("video.exportSheet.copy"));
  setIdentifier(doneButton_, QStringLiteral("video.exportSheet.done"));
  const auto runs = [this](OBButton* button, std::function<void()> VideoExportSheet::*handler) {
    connect(button, &QAbstractButton::clicked, this, [this, handler] {
      if (const auto& run = this->*handler) run();
    });
  };
  runs(cancelButton_, &VideoExportSheet::onCancel);
  runs(revealButton_, &VideoExportSheet::onReveal);
  runs(copyButton_, &VideoExportSheet::onCopy);
  runs(doneButton_, &VideoExportSheet::onDone);

  auto* headRow = sheetRow(0);
  markRoom_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  headRow->addSpacerItem(markRoom_);
  headRow->addWidget(heading_, 1, Qt::AlignVCenter);
  auto* percentRow = new QWidget;
  auto* percentLayout = sheetRow(0);
  percentLayout->addWidget(percent_);
  percentLayout->addSpacing(12);
  percentLayout->addStretch(1);
  percentLayout->addWidget(remaining_);
  percentRow->setLayout(percentLayout);
  auto* cancelRow = new QWidget;
  auto* cancelLayout = sheetRow(8);
  cancelLayout->addStretch(1);
  cancelLayout->addWidget(cancelButton_);
  cancelRow->setLayout(cancelLayout);
  auto* finishedRow = new QWidget;
  auto* finishedLayout = sheetRow(8);
  finishedLayout->addWidget(revealButton_);
  finishedLayout->addWidget(copyButton_);
  finishedLayout->addSpacing(12);
  finishedLayout->addStretch(1);
  finishedLayout->addWidget(doneButton_);
  finishedRow->setLayout(finishedLayout);

  // Every gap is its own item, so a hidden row leaves none behind: 8 between rows, 14 after the file name, 18
  // after the percent row and after the summary.
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(22, 20, 22, 18);
  column_->setSpacing(0);
  column_->setSizeConstraint(QLayout::SetFixedSize);
  column_->addLayout(headRow);
  sheetGap(column_, 8);
  column_->addWidget(fileName_);
  sheetGap(column_, 14);
  column_->addWidget(progressLine_);
  beforePercent_ = sheetGap(column_, 8);
  column_->addWidget(percentRow);
  afterPercent_ = sheetGap(column_, 18);
  column_->addWidget(detail_);
  afterDetail_ = sheetGap(column_, 0);
  column_->addWidget(cancelRow);
  column_->addWidget(finishedRow);
  for (QWidget* wide : {static_cast<QWidget*>(fileName_), static_cast<QWidget*>(progressLine_), percentRow,
                        static_cast<QWidget*>(detail_), cancelRow, finishedRow})
    wide->setFixedWidth(sheetWidth - 44);

  progressViews_ = {progressLine_, percentRow, cancelRow};
  finishedViews_ = {detail_, finishedRow};
  for (QWidget* view : finishedViews_) view->hide();
  started_ = Clock::now();
  updateTimeLeft(0);
}

QString VideoExportSheet::percentText(double fraction) {
  if (!std::isfinite(fraction)) fraction = 0;
  fraction = std::clamp(fraction, 0.0, 1.0);
  if (fraction >= 1) return L10n::localized(QStringLiteral("Finishing…"));
  return QString::number(std::lround(100 * fraction)) + QLatin1Char('%');
}

QString VideoExportSheet::timeLeftText(double fraction, double elapsed) {
  if (!std::isfinite(fraction)) fraction = 0;
  fraction = std::clamp(fraction, 0.0, 1.0);
  const QString estimating = L10n::localized(QStringLiteral("Estimating time left…"));
  if (fraction < 0.05) return estimating;
  if (fraction >= 1) return {};
  if (elapsed < 1) return estimating;
  const double left = (1 - fraction) * elapsed / fraction;
  if (left < 60) return L10n::localized(QStringLiteral("About %d s left"), {int(std::max(1L, std::lround(left)))});
  return L10n::localized(QStringLiteral("About %d min left"), {int(std::lround(left / 60))});
}

void VideoExportSheet::updateTimeLeft(double fraction) {
  if (!std::isfinite(fraction)) fraction = 0;
  fraction = std::clamp(fraction, 0.0, 1.0);
  progressLine_->setFraction(fraction);
  progressLine_->setIndeterminate(fraction >= 1);
  const QString percent = percentText(fraction);
  percent_->setText(percent);
  setAccessibleProgress(progressLine_, 100 * fraction, percent);
  const double elapsed = std::chrono::duration<double>(Clock::now() - started_).count();
  remaining_->setText(timeLeftText(fraction, elapsed));
}

void VideoExportSheet::finish(const QString& title, const QString& detail) {
  finished_ = true;
  setWindowTitle(title);
  heading_->setText(title);
  detail_->setText(detail);
  markRoom_->changeSize(markSide + markGap, markSide, QSizePolicy::Fixed, QSizePolicy::Fixed);
  beforePercent_->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  afterPercent_->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  afterDetail_->changeSize(0, 18, QSizePolicy::Minimum, QSizePolicy::Fixed);
  column_->invalidate();
  progressLine_->setIndeterminate(false);
  for (QWidget* view : progressViews_) view->hide();
  for (QWidget* view : finishedViews_) view->show();
  update();
  doneButton_->setFocus();
  announce(this, title + QStringLiteral(", ") + detail, AnnouncementPriority::high);
}

void VideoExportSheet::keyPressEvent(QKeyEvent* event) {
  const auto held = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (event->key() == Qt::Key_Escape && !held) {
    const auto& handler = finished_ ? onDone : onCancel;
    if (handler) handler();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void VideoExportSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), panelColor);
  if (!finished_ || mark_.isNull()) return;
  const QRect room = markRoom_->geometry();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(QRect(room.left(), room.center().y() - markSide / 2, markSide, markSide), mark_);
}

}  // namespace pictavo
