#include "mainui/permission_summary.h"

#include "foundation/l10n/l10n.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "foundation/widgets/symbols/symbol_view.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace pictavo::MainUI {
namespace {

PermissionSummary::System& summarySystem() {
  static PermissionSummary::System system;
  return system;
}

}  // namespace

const PermissionSummary::System& PermissionSummary::system() { return summarySystem(); }
void PermissionSummary::setSystem(System system) { summarySystem() = std::move(system); }

PermissionSummary::PermissionSummary(QWidget* parent) : PressableView(parent) {
  badge_ = new CardView(Theme::successSoft(), std::nullopt, 14);
  badge_->setFixedSize(28, 28);
  badgeIcon_ = new SymbolView(badge_);
  badgeIcon_->setSymbol(symbolImage(QStringLiteral("checkmark"), 13, Theme::FontWeight::bold));
  badgeIcon_->setTint(Theme::success());
  pinEdges(badgeIcon_, badge_);
  attentionIcon_ = new SymbolView;
  attentionIcon_->setSymbol(symbolImage(QStringLiteral("display"), 15, Theme::FontWeight::medium));
  attentionIcon_->setTint(Theme::warning());
  attentionIcon_->setFixedSize(18, 18);
  title_ = makeLabel(QString(), 13, Theme::textPrimary(), 1, false, Theme::FontWeight::semibold);
  detail_ = makeLabel(QString(), 11.5, Theme::textTertiary(), 5);
  allowButton_ = new OBButton(L10n::localized(QStringLiteral("Allow Access…")), OBButton::Style::primary);
  setIdentifier(allowButton_, QStringLiteral("main.permissions.allow"));
  connect(allowButton_, &QAbstractButton::clicked, this, [this] { allow(); });

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(title_);
  texts->addWidget(detail_);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->addWidget(badge_, 0, Qt::AlignTop);
  row->addWidget(attentionIcon_, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(10);
  column->addLayout(row);
  column->addWidget(allowButton_);
  setIdentifier(this, QStringLiteral("main.permissions"));
  setFocusRadius(10);

  const System& sys = system();
  update(sys.screenRecordingGranted ? sys.screenRecordingGranted() : true,
         sys.eventControlGranted ? sys.eventControlGranted() : true);
}

void PermissionSummary::update(bool screenRecording, bool eventControl) {
  ready_ = screenRecording;
  badge_->setVisible(ready_);
  attentionIcon_->setVisible(!ready_);
  allowButton_->setVisible(!ready_);
  if (ready_) {
    title_->setText(L10n::localized(QStringLiteral("Ready to capture")));
    detail_->setText(eventControl ? L10n::localized(QStringLiteral("All permissions granted"))
                                  : L10n::localized(QStringLiteral("%@ off"), {system().eventControlPaneName}));
    detail_->setFont(Theme::font(11.5));
  } else {
    title_->setText(L10n::localized(QStringLiteral("One step left")));
    detail_->setText(L10n::localized(QStringLiteral("Allow Screen Recording so Pictavo can see your screen.")));
    detail_->setFont(Theme::font(12));
    const bool askable = system().screenRecordingAskable ? system().screenRecordingAskable() : true;
    allowButton_->setTitle(askable ? L10n::localized(QStringLiteral("Allow Access…"))
                                   : L10n::localized(QStringLiteral("Open Settings")));
  }
  setProperty("pictavoAccessibleRole", int(ready_ ? QAccessible::Button : QAccessible::Grouping));
  setAccessibleName(title_->text() + QStringLiteral(", ") + detail_->text());
  setToolTip(ready_ ? L10n::localized(QStringLiteral("Open Permissions settings")) : QString());
  updateFocusPolicy();
  updateDetailWidth();
  QWidget::update();
}

QColor PermissionSummary::fillColor() const {
  return (ready_ ? Theme::surface() : Theme::warningSoft()).resolve(effectiveAppearance(this));
}

QColor PermissionSummary::borderColor() const {
  return (ready_ ? Theme::border() : Theme::warningBorder()).resolve(effectiveAppearance(this));
}

void PermissionSummary::activate() {
  if (ready_ && onClick) onClick();
}

void PermissionSummary::allow() {
  if (onAllow) onAllow();
}

void PermissionSummary::updateDetailWidth() {
  const int width = std::max(0, this->width() - 24 - (ready_ ? 28 : 18) - 10);
  if (detail_->preferredMaxLayoutWidth() != width) detail_->setPreferredMaxLayoutWidth(width);
}

void PermissionSummary::resizeEvent(QResizeEvent* event) {
  PressableView::resizeEvent(event);
  updateDetailWidth();
}

void PermissionSummary::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activate();
}

void PermissionSummary::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double r = cornerRadius();
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
  painter.fillPath(path, fillColor());
  painter.setPen(QPen(borderColor(), 1));
  painter.drawPath(path);
  paintFocusRing(painter);
}

}  // namespace pictavo::MainUI
