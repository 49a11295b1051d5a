#include "pins/pin_toolbar.h"

#include "foundation/l10n/l10n.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "pins/pin_geometry.h"
#include "pins/pin_window_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include <cmath>

namespace pictavo {
namespace {

// The slider works in whole per cent.
constexpr int sliderScale = 100;

QWidget* makePinDivider() {
  auto* container = new QWidget;
  container->setFixedSize(13, 18);
  auto* line = new QWidget(container);
  line->setGeometry(6, 0, 1, 18);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, Theme::hudControl().resolve());
  line->setPalette(palette);
  return container;
}

SymbolButton* makePinButton(const QString& symbol, const QString& label, const QString& identifier) {
  auto* button = new SymbolButton(symbol, L10n::localized(label), SymbolButton::Style::hud, 28);
  button->setPointSize(13);
  button->setAnimatesStates(true);
  button->setToolTip(L10n::localized(label));
  button->setAccessibleName(L10n::localized(label));
  button->setObjectName(identifier);
  return button;
}

}  // namespace

QString pinPercentText(double value) { return QString::number(std::lround(value * 100)) + QLatin1Char('%'); }

PinToolbar::PinToolbar(PinWindowController* owner)
    : PinHUDSurface(14), owner_(owner),
      zoomLabel_(makeLabel(QStringLiteral("100%"), 12, Theme::hudText())),
      opacityLabel_(makeLabel(QStringLiteral("100%"), 12, Theme::hudText())),
      slider_(new QSlider(Qt::Horizontal)) {
  zoomLabel_->setFont(Theme::monoFont(12));
  zoomLabel_->setAlignment(Qt::AlignCenter);
  zoomLabel_->setFixedWidth(44);
  zoomLabel_->setObjectName(QStringLiteral("pin.zoomLevel"));
  opacityLabel_->setFont(Theme::monoFont(12));
  opacityLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  opacityLabel_->setFixedWidth(38);
  slider_->setRange(int(0.2 * sliderScale), sliderScale);
  slider_->setValue(sliderScale);
  slider_->setFixedWidth(76);
  slider_->setTracking(true);
  slider_->setFocusPolicy(Qt::NoFocus);
  slider_->setObjectName(QStringLiteral("pin.opacity"));
  slider_->setAccessibleName(L10n::localized(QStringLiteral("Opacity")));
  QLabel* caption = makeLabel(L10n::localized(QStringLiteral("Opacity")), 12, Theme::hudTextSecondary());

  zoomOutButton_ = makePinButton(QStringLiteral("minus"), QStringLiteral("Zoom Out (Ctrl+\u2212)"), QStringLiteral("pin.zoomOut"));
  zoomInButton_ = makePinButton(QStringLiteral("plus"), QStringLiteral("Zoom In (Ctrl++)"), QStringLiteral("pin.zoomIn"));
  lockButton_ = makePinButton(QStringLiteral("lock"), QStringLiteral("Lock and Click Through (Ctrl+L)"), QStringLiteral("pin.lock"));
  SymbolButton* copy = makePinButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy (Ctrl+C)"), QStringLiteral("pin.copy"));
  SymbolButton* recognize = makePinButton(QStringLiteral("text.viewfinder"), QStringLiteral("Recognize Text"), QStringLiteral("pin.ocr"));
  SymbolButton* close = makePinButton(QStringLiteral("xmark"), QStringLiteral("Close Pin (Esc)"), QStringLiteral("pin.close"));
  close->setTint(ThemeColor::fixed(QColor(0xFF, 0x8A, 0x8A)));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 6, 8, 6);
  row->setSpacing(2);
  const QList<QWidget*> items{zoomOutButton_, zoomLabel_, zoomInButton_, makePinDivider(), caption, slider_,
                              opacityLabel_, makePinDivider(), lockButton_, copy, recognize, close};
  for (QWidget* item : items) {
    row->addWidget(item, 0, Qt::AlignVCenter);
    if (item == caption) row->addSpacing(4);
  }
  setAccessibleRole(this, QAccessible::ToolBar);
  setAccessibleName(L10n::localized(QStringLiteral("Pin toolbar")));
  setObjectName(QStringLiteral("pin.toolbar"));

  // Every action does nothing once the pin is gone.
  connect(zoomOutButton_, &QAbstractButton::clicked, this, [this] {
    if (owner_) owner_->setZoom(PinGeometry::nextStepDown(owner_->zoomScale()));
  });
  connect(zoomInButton_, &QAbstractButton::clicked, this, [this] {
    if (owner_) owner_->setZoom(PinGeometry::nextStepUp(owner_->zoomScale()));
  });
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    if (owner_) owner_->setOpacity(double(value) / sliderScale);
  });
  connect(lockButton_, &QAbstractButton::clicked, this, [this] {
    if (owner_) owner_->setLocked(!owner_->isLocked());
  });
  connect(copy, &QAbstractButton::clicked, this, [this] {
    if (owner_) owner_->copyImage();
  });
  connect(recognize, &QAbstractButton::clicked, this, [this] {
    if (owner_) owner_->recognizeText();
  });
  connect(close, &QAbstractButton::clicked, this, [this] {
    if (owner_) owner_->closePin();
  });
  adjustSize();
}

void PinToolbar::refresh() {
  if (!owner_) return;
  const double zoom = owner_->zoomScale();
  zoomLabel_->setText(pinPercentText(zoom));
  zoomOutButton_->setEnabled(zoom > 0.251);
  zoomInButton_->setEnabled(zoom < 3.999);
  {
    const QSignalBlocker quiet(slider_);
    slider_->setValue(int(std::lround(owner_->storedOpacity() * sliderScale)));
  }
  opacityLabel_->setText(pinPercentText(owner_->storedOpacity()));
  lockButton_->setSelectedState(owner_->isLocked());
}

}  // namespace pictavo
