#include "media/export/view/video_export_sheet.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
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
const QColor panelColor(24, 26, 31);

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

  icon_ = new QLabel;
  if (const auto mark = symbolImage(QStringLiteral("checkmark.circle.fill"), 18, Theme::FontWeight::semibold))
    icon_->setPixmap(QPixmap::fromImage(mark->rendered(Theme::successText().resolve(Appearance{.dark = true}), 2)));
  icon_->setFixedSize(18, 18);
  icon_->setScaledContents(true);
  icon_->hide();

  progressLine_ = new ProgressLine;
  progressLine_->trackColor = Theme::fillSecondary();
  progressLine_->setFixedHeight(6);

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

  auto* headRow = sheetRow(8);
  headRow->addWidget(icon_, 0, Qt::AlignVCenter);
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
  // The gap after the detail, which shows only with it.
  finishedLayout->setContentsMargins(0, 18 - 8, 0, 0);
  finishedRow->setLayout(finishedLayout);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 20, 22, 18);
  column->setSpacing(8);
  column->setSizeConstraint(QLayout::SetFixedSize);
  column->addLayout(headRow);
  column->addWidget(fileName_);
  column->addSpacing(14 - 8);  // spacers take no layout spacing of their own
  column->addWidget(progressLine_);
  column->addWidget(percentRow);
  column->addSpacing(18 - 8);
  column->addWidget(detail_);
  column->addWidget(cancelRow);
  column->addWidget(finishedRow);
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
  progressLine_->setAccessibleDescription(percent);
  const double elapsed = std::chrono::duration<double>(Clock::now() - started_).count();
  remaining_->setText(timeLeftText(fraction, elapsed));
}

void VideoExportSheet::finish(const QString& title, const QString& detail) {
  finished_ = true;
  setWindowTitle(title);
  heading_->setText(title);
  detail_->setText(detail);
  icon_->show();
  progressLine_->setIndeterminate(false);
  for (QWidget* view : progressViews_) view->hide();
  for (QWidget* view : finishedViews_) view->show();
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
}

}  // namespace pictavo
