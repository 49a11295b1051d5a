#include "sharing/share_upload_badge.h"

#include "foundation/l10n/l10n.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/progress/progress_line.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "foundation/widgets/symbols/symbol_image.h"
#include "sharing/sharing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include <cmath>

namespace pictavo {

ShareUploadBadge::ShareUploadBadge(std::optional<QUuid> captureID, QWidget* parent)
    : QWidget(parent), captureID_(std::move(captureID)) {
  // One progress indicator to a screen reader, its percentage the value; set before anything asks for the
  // badge's accessible element, which is made once.
  setAccessibleRole(this, QAccessible::ProgressBar);
  resize(width, height);
  setFixedHeight(height);
  setIdentifier(this, QStringLiteral("share.upload.badge"));
  auto* fill = new HUDView(this);
  fill->setCornerRadius(11);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(fill);
  auto* icon = new QLabel;
  if (const auto link = symbolImage(QStringLiteral("link"), 10, Theme::FontWeight::bold))
    icon->setPixmap(QPixmap::fromImage(link->rendered(Theme::hudText().resolve(effectiveAppearance(fill)), 2)));
  icon->setAccessibleName(QString());
  bar_ = new ProgressLine;
  bar_->setFixedHeight(3);
  bar_->setMinimumWidth(12);
  bar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  percent_ = makeLabel(QString(), 11, Theme::hudText());
  percent_->setFont(Theme::digitsFont(11, Theme::FontWeight::regular));
  percent_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  percent_->setFixedWidth(30);
  auto* row = new QHBoxLayout(fill);
  row->setContentsMargins(8, 0, 7, 0);
  row->setSpacing(6);
  for (QWidget* view : std::initializer_list<QWidget*>{icon, bar_, percent_}) row->addWidget(view, 0, Qt::AlignVCenter);
  QPointer<ShareUploadBadge> self(this);
  observer_ = NotificationCenter::defaultCenter().addObserver(
      Sharing::progressChangedNotification, [self](const Notification& notification) {
        if (!self || !self->captureID_) return;
        const QVariant id = notification.userInfo.value(QStringLiteral("captureID"));
        if (id.typeId() == QMetaType::QUuid && id.toUuid() == *self->captureID_) self->refresh();
      });
  refresh();
}

QRect ShareUploadBadge::frame(double midX, double top) {
  return QRect(int(std::lround(midX - width / 2.0)), int(std::lround(top)), width, height);
}

void ShareUploadBadge::setCaptureID(const std::optional<QUuid>& id) {
  if (id == captureID_) return;
  captureID_ = id;
  refresh();
}

QString ShareUploadBadge::percentText() const { return percent_->text(); }
double ShareUploadBadge::barFraction() const { return bar_->fraction(); }
bool ShareUploadBadge::barIndeterminate() const { return bar_->isIndeterminate(); }

void ShareUploadBadge::refresh() {
  const std::optional<Sharing::CaptureUpload> progress =
      captureID_ ? Sharing::uploadProgress(*captureID_) : std::nullopt;
  if (!progress) return hide();
  show();
  const double fraction = progress->fraction.value_or(0);
  bar_->setFraction(fraction);
  bar_->setIndeterminate(!progress->fraction);
  const qint64 percent = qint64(std::floor(100 * fraction));
  if (progress->fraction && fraction > 0) percent_->setText(QString::number(percent) + QLatin1Char('%'));
  else percent_->setText(QString());
  setAccessibleName(progress->fraction == 0.0 ? L10n::localized(QStringLiteral("Preparing to share…"))
                                              : L10n::localized(QStringLiteral("Uploading…")));
  setAccessibleProgress(this, double(percent), percent_->text());
}

}  // namespace pictavo
