#include "phone/phone_message_views.h"

#include "capture/overlay/style/recording_bar_style.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/color_code.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/symbols/symbol_image.h"
#include "phone/phone_model.h"
#include "phone/phone_window_controls.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>

namespace pictavo {

namespace {

const QColor headingColour = ColorCode::fromRgb(0xF4F5F8);

Label* messageLabel(const QString& text, double size, const QColor& color, bool wraps, double weight,
                  int preferredWidth, QWidget* parent) {
  Label* label = makeLabel(text, size, ThemeColor::fixed(color), wraps ? 0 : 1, false, weight);
  label->setParent(parent);
  label->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
  if (wraps) label->setPreferredMaxLayoutWidth(preferredWidth);
  return label;
}

}  // namespace

PhoneIconTile::PhoneIconTile(QString symbol, QColor fill, QColor tint, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), fill_(fill), tint_(tint) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PhoneIconTile::setSymbol(QString symbol) {
  symbol_ = std::move(symbol);
  update();
}

void PhoneIconTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = width();
  QPainterPath tile;
  tile.addRoundedRect(QRectF(rect()), w * 0.25, w * 0.25);
  painter.fillPath(tile, fill_);
  if (const auto image = symbolImage(symbol_, w * 0.4, Theme::FontWeight::light)) {
    const QSizeF size = image->size();
    image->draw(painter, QPointF((w - size.width()) / 2, (height() - size.height()) / 2), tint_);
  }
}

PhoneOptionRow::PhoneOptionRow(QString badge, QColor badgeFill, QColor badgeText, QString title,
                               std::optional<QString> link, QWidget* parent)
    : QWidget(parent), badge_(std::move(badge)), badgeFill_(badgeFill), badgeText_(badgeText), title_(std::move(title)) {
  setAccessibleName(title_);
  if (!link) return;
  auto* button = new QPushButton(*link, this);
  button->setObjectName(QStringLiteral("phone.androidHelp"));
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(Theme::font(12));
  button->setStyleSheet(QStringLiteral("QPushButton { color: #8FB0FF; border: none; background: transparent; padding: 0; } "
                                       "QPushButton:hover { text-decoration: underline; }"));
  QObject::connect(button, &QPushButton::clicked, this, [this] {
    if (onLink) onLink();
  });
  link_ = button;
}

void PhoneOptionRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!link_) return;
  const QSize size = link_->sizeHint();
  link_->setGeometry(width() - 14 - size.width(), (height() - size.height()) / 2, size.width(), size.height());
}

void PhoneOptionRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = width();
  const double h = height();
  QPainterPath row;
  row.addRoundedRect(QRectF(rect()), 12, 12);
  painter.fillPath(row, QColor::fromRgbF(1, 1, 1, 0.05f));
  painter.setPen(Qt::NoPen);
  painter.setBrush(badgeFill_);
  const QRectF badge(14, (h - 24) / 2, 24, 24);
  painter.drawEllipse(badge);
  painter.setFont(Theme::font(12, Theme::FontWeight::bold));
  painter.setPen(badgeText_);
  painter.drawText(badge, Qt::AlignCenter, badge_);
  const QFont font = Theme::font(13);
  const QFontMetricsF metrics(font);
  const double room = w - 50 - 14 - (link_ ? link_->width() + 12 : 0);
  painter.setFont(font);
  painter.setPen(headingColour);
  painter.drawText(QRectF(50, (h - metrics.height()) / 2, std::max(room, 0.0), metrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(title_, Qt::ElideRight, std::max(room, 0.0)));
}

PhoneEmptyView::PhoneEmptyView(QWidget* parent, bool iPhoneTools) : QWidget(parent) {
  setObjectName(QStringLiteral("phone.empty"));
  icon_ = new PhoneIconTile(QStringLiteral("iphone"), PhoneStyle::accentFill(), PhoneStyle::accentText(), this);
  title_ = messageLabel(L10n::localized(QStringLiteral("Connect your phone")), 22, headingColour, false,
                      Theme::FontWeight::bold, 0, this);
  title_->setObjectName(QStringLiteral("phone.empty.title"));
  body_ = messageLabel(L10n::localized(QStringLiteral("Plug in an Android phone, iPhone or iPad with a cable, unlock it "
                                                    "and allow this computer. Its screen appears here, ready to capture "
                                                    "or record.")),
                     14, RecordingBarStyle::secondaryText(), true, Theme::FontWeight::regular, 420, this);
  iPhoneRow_ = iPhoneTools
                   ? new PhoneOptionRow(QStringLiteral("✓"), QColor(76, 194, 122, 46), ColorCode::fromRgb(0x6FD39A),
                                        L10n::localized(QStringLiteral("iPhone / iPad over USB, no app needed")),
                                        std::nullopt, this)
                   : new PhoneOptionRow(QStringLiteral("i"), QColor::fromRgbF(1, 1, 1, 0.08f),
                                        ColorCode::fromRgb(0xC9CDD6),
                                        L10n::localized(QStringLiteral("iPhone / iPad over USB needs "
                                                                       "libimobiledevice-utils")),
                                        std::nullopt, this);
  iPhoneRow_->setObjectName(QStringLiteral("phone.empty.iPhone"));
  androidRow_ = new PhoneOptionRow(QStringLiteral("A"), QColor::fromRgbF(1, 1, 1, 0.08f), ColorCode::fromRgb(0xC9CDD6),
                                   L10n::localized(QStringLiteral("Android with USB debugging")),
                                   L10n::localized(QStringLiteral("How to enable")), this);
  androidRow_->setObjectName(QStringLiteral("phone.empty.android"));
  androidRow_->onLink = [this] {
    if (onAndroidHelp) onAndroidHelp();
  };
}

int PhoneEmptyView::bodyHeight() const { return body_->heightForWidth(420); }

QSize PhoneEmptyView::sizeHint() const { return {420, bodyHeight() + 302}; }

void PhoneEmptyView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int b = bodyHeight();
  icon_->setGeometry((w - 112) / 2, 0, 112, 112);
  title_->setGeometry(0, 130, w, 28);
  body_->setGeometry(0, 176, w, b);
  androidRow_->setGeometry(0, 198 + b, w, 48);
  iPhoneRow_->setGeometry(0, 254 + b, w, 48);
}

PhoneFailureView::PhoneFailureView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("phone.failure"));
  icon_ = new PhoneIconTile(QStringLiteral("exclamationmark.triangle"), QColor(229, 72, 77, 36),
                            PhoneStyle::recordingText(), this);
  title_ = messageLabel(QString(), 20, headingColour, false, Theme::FontWeight::bold, 0, this);
  title_->setObjectName(QStringLiteral("phone.failure.title"));
  message_ = messageLabel(QString(), 13.5, RecordingBarStyle::secondaryText(), true, Theme::FontWeight::regular, 400, this);
  message_->setObjectName(QStringLiteral("phone.failure.message"));
  button_ = new PhoneBarButton(PhoneBarButton::Kind::neutral, QString(), std::nullopt, std::nullopt, this);
  button_->setObjectName(QStringLiteral("phone.failure.action"));
  QObject::connect(button_, &PhoneBarButton::clicked, this, [this] {
    if (onAction) onAction();
  });
}

void PhoneFailureView::configure(const PhoneError& error) {
  QString symbol = QStringLiteral("exclamationmark.triangle");
  if (error.kind == PhoneError::Kind::permissionDenied) symbol = QStringLiteral("lock");
  if (error.kind == PhoneError::Kind::lockedOrUntrusted) symbol = QStringLiteral("lock.iphone");
  icon_->setSymbol(hasSymbol(symbol) ? symbol : QStringLiteral("lock"));
  title_->setText(phoneErrorTitle(error));
  message_->setText(phoneErrorMessage(error));
  // No phone source here needs a permission the desktop grants, so every error is tried again.
  button_->setTitle(L10n::localized(QStringLiteral("Try Again")));
  resizeEvent(nullptr);
}

int PhoneFailureView::titleHeight() const { return title_->sizeHint().height(); }

int PhoneFailureView::messageHeight() const { return message_->heightForWidth(400); }

QSize PhoneFailureView::sizeHint() const { return {400, titleHeight() + messageHeight() + 180}; }

void PhoneFailureView::resizeEvent(QResizeEvent* event) {
  if (event) QWidget::resizeEvent(event);
  const int w = width();
  const int t = titleHeight();
  const int m = messageHeight();
  icon_->setGeometry((w - 88) / 2, 0, 88, 88);
  title_->setGeometry(0, 106, w, t);
  message_->setGeometry(0, 116 + t, w, m);
  const int b = button_->fittingWidth();
  button_->setGeometry(int(std::lround((w - b) / 2.0)), 136 + t + m, b, 44);
}

}  // namespace pictavo
