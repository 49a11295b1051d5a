#include "capture/session/view/overlay_size_menu.h"

#include "capture/overlay/style/rec_surface_style.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/session/view/overlay_menu_row.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "platform/sound/alert_sound.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

constexpr int rowHeight = 30;
constexpr int rowStep = 32;
constexpr int removeSide = 24;
constexpr int fieldWidth = 64;
constexpr int fieldHeight = 22;
constexpr int numberRowHeight = 26;

QFont rowTitleFont() { return Theme::font(12, Theme::FontWeight::semibold); }

bool isCustom(const SelectionPreset& preset, const std::vector<SelectionPreset>& customSizes) {
  return std::find(customSizes.begin(), customSizes.end(), preset) != customSizes.end();
}

QLabel* smallLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(Theme::font(12, Theme::FontWeight::regular));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, RecordingBarStyle::secondaryText());
  label->setPalette(palette);
  label->adjustSize();
  return label;
}

}  // namespace

double OverlaySizeMenu::menuWidth(const std::vector<SelectionPreset>& customSizes, double scale) {
  std::vector<SelectionPreset> all{SelectionPreset::free()};
  all.insert(all.end(), SelectionPreset::fixedSizes().begin(), SelectionPreset::fixedSizes().end());
  all.insert(all.end(), customSizes.begin(), customSizes.end());
  const QFontMetricsF title(rowTitleFont());
  const QFontMetricsF note(OverlayMenuRow::noteFont());
  double widest = 0;
  for (const SelectionPreset& preset : all) {
    const auto text = preset.note(scale);
    const double row = title.horizontalAdvance(preset.title()) + 32 + 12 + (text ? note.horizontalAdvance(*text) : 0) +
                       (isCustom(preset, customSizes) ? 34 : 10);
    widest = std::max(widest, std::ceil(row));
  }
  return std::max(widest + 8, minimumWidth);
}

OverlaySizeMenu::OverlaySizeMenu(const SelectionPreset& selected, const std::vector<SelectionPreset>& customSizes,
                                 std::optional<QSizeF> fieldSize, double scale, QWidget* parent)
    : OverlayHUDBar(parent) {
  applyFloatingStyle(RecSurfaceStyle::raisedBackground(), 14);
  setIdentifier(this, QStringLiteral("overlay.sizeMenu"));
  setAccessibleName(L10n::localized(QStringLiteral("Selection Size")));
  const double w = menuWidth(customSizes, scale);
  const double inner = w - 8;
  int top = 4;
  addRow(SelectionPreset::free(), selected, scale, top, inner);
  top = 36;
  addHeader(L10n::localized(QStringLiteral("Aspect Ratio")), top, inner);
  const int cell = int(std::floor((inner - 16) / 5));
  int index = 0;
  for (const SelectionPreset& ratio : SelectionPreset::ratios()) {
    auto* button = new OverlayHUDButton(OverlayHUDButton::Kind::iconText, std::nullopt, ratio.title(),
                                        L10n::localized(QStringLiteral("Aspect Ratio %1")).arg(ratio.title()),
                                        QStringLiteral("overlay.size.") + ratio.storedValue(), this);
    button->setOn(ratio == selected);
    button->setAnimatesStates(true);
    button->setFillRadius(8);
    button->setGeometry(index * (cell + 4) + 4, top, cell, 28);
    presets_.emplace(button, ratio);
    QObject::connect(button, &QAbstractButton::clicked, this, [this, ratio] {
      if (onSelect) onSelect(ratio);
    });
    ++index;
  }
  top += 32;
  addHeader(L10n::localized(QStringLiteral("Size")), top, inner);
  for (const SelectionPreset& size : SelectionPreset::fixedSizes()) {
    addRow(size, selected, scale, top, inner);
    top += rowStep;
  }
  for (const SelectionPreset& size : customSizes) {
    static_cast<OverlayMenuRow*>(addRow(size, selected, scale, top, inner))->setTrailingInset(34);
    auto* remove = new OverlayHUDButton(OverlayHUDButton::Kind::icon, QStringLiteral("xmark"), QString(),
                                        L10n::localized(QStringLiteral("Remove %1")).arg(size.title()),
                                        QStringLiteral("overlay.size.remove.") + size.storedValue(), this);
    remove->setAnimatesStates(true);
    remove->setFillRadius(7);
    remove->setGeometry(int(inner) - 3 - removeSide, top + 3, removeSide, removeSide);
    removals_.emplace(remove, size);
    QObject::connect(remove, &QAbstractButton::clicked, this, [this, size] {
      if (onRemove) onRemove(size);
    });
    top += rowStep;
  }
  top += 4;
  auto* divider = new QWidget(this);
  divider->setAutoFillBackground(true);
  QPalette dividerPalette = divider->palette();
  dividerPalette.setColor(QPalette::Window, RecordingBarStyle::border());
  divider->setPalette(dividerPalette);
  divider->setGeometry(10, top, int(inner) - 12, 1);
  top += 8;

  const double prefillWidth = fieldSize ? fieldSize->width() : 1280;
  const double prefillHeight = fieldSize ? fieldSize->height() : 720;
  widthField_ = makeField(L10n::localized(QStringLiteral("Width")), QStringLiteral("overlay.size.width"), prefillWidth);
  heightField_ = makeField(L10n::localized(QStringLiteral("Height")), QStringLiteral("overlay.size.height"), prefillHeight);
  auto* times = smallLabel(QStringLiteral("×"), this);
  auto* unit = smallLabel(L10n::localized(QStringLiteral("pt")), this);
  int x = 10;
  for (QWidget* view : {static_cast<QWidget*>(widthField_), static_cast<QWidget*>(times),
                        static_cast<QWidget*>(heightField_), static_cast<QWidget*>(unit)}) {
    view->move(x, top + (numberRowHeight - view->height()) / 2);
    x += view->width() + 6;
  }
  auto* apply = new OverlayHUDButton(OverlayHUDButton::Kind::iconText, std::nullopt,
                                     L10n::localized(QStringLiteral("Apply")),
                                     L10n::localized(QStringLiteral("Apply Size")), QStringLiteral("overlay.size.apply"),
                                     this);
  apply->setAnimatesStates(true);
  apply->setFillRadius(8);
  const int applyWidth = std::max(apply->naturalSize().width(), 56);
  apply->setGeometry(int(inner) - applyWidth, top, applyWidth, numberRowHeight);
  QObject::connect(apply, &QAbstractButton::clicked, this, [this] { applyFields(); });
  resize(int(w), top + 32);
}

OverlayHUDButton* OverlaySizeMenu::addRow(const SelectionPreset& preset, const SelectionPreset& selected,
                                          double scale, int top, double innerWidth) {
  const bool on = preset == selected;
  const auto note = preset.isFree() ? std::nullopt : preset.note(scale);
  const QString label = note ? preset.title() + QStringLiteral(", ") + *note : preset.title();
  auto* row = new OverlayMenuRow(OverlayHUDButton::Kind::iconText,
                                 on ? std::optional(QStringLiteral("checkmark")) : std::nullopt, preset.title(), label,
                                 QStringLiteral("overlay.size.") + preset.storedValue(), this);
  if (!on) row->setGlyph([](QPainter&, const QRectF&, const QColor&) {});
  row->setLeadingAligned(true);
  row->setNote(note);
  row->setOn(on);
  row->setAnimatesStates(true);
  row->setFillRadius(10);
  row->setGeometry(4, top, int(innerWidth), rowHeight);
  presets_.emplace(row, preset);
  QObject::connect(row, &QAbstractButton::clicked, this, [this, preset] {
    if (onSelect) onSelect(preset);
  });
  return row;
}

void OverlaySizeMenu::addHeader(const QString& text, int& top, double innerWidth) {
  auto* header = new QLabel(text, this);
  header->setFont(Theme::font(11, Theme::FontWeight::semibold));
  QPalette palette = header->palette();
  palette.setColor(QPalette::WindowText, RecordingBarStyle::tertiaryText());
  header->setPalette(palette);
  header->setGeometry(14, top + 4, int(innerWidth) - 20, 16);
  top += 22;
}

QLineEdit* OverlaySizeMenu::makeField(const QString& placeholder, const QString& identifier, double prefill) {
  auto* field = new QLineEdit(QString::number(std::lround(prefill)), this);
  field->setPlaceholderText(placeholder);
  field->setFont(Theme::monoFont(12, Theme::FontWeight::medium));
  field->setAlignment(Qt::AlignCenter);
  field->setFrame(false);
  setIdentifier(field, identifier);
  field->setAccessibleName(L10n::localized(QStringLiteral("%1 in points")).arg(placeholder));
  field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border-radius: 6px; }")
                           .arg(RecordingBarStyle::wellFill().name(QColor::HexArgb),
                                RecordingBarStyle::text().name(QColor::HexArgb)));
  field->resize(fieldWidth, fieldHeight);
  field->installEventFilter(this);
  QObject::connect(field, &QLineEdit::textChanged, this, [field](const QString& text) {
    QString digits;
    for (QChar c : text) {
      if (c >= u'0' && c <= u'9' && digits.size() < maximumDigits) digits.append(c);
    }
    if (digits != text) field->setText(digits);
  });
  return field;
}

std::optional<int> OverlaySizeMenu::typedSide(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value < minimumTypedSide || value > maximumTypedSide) return std::nullopt;
  return value;
}

void OverlaySizeMenu::applyFields() {
  const auto w = typedSide(widthField_->text());
  const auto h = typedSide(heightField_->text());
  if (w && h) {
    if (onSelect) onSelect(SelectionPreset::size(*w, *h));
    return;
  }
  platform::alertSound();
  (w ? heightField_ : widthField_)->setFocus(Qt::OtherFocusReason);
}

bool OverlaySizeMenu::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == widthField_ || watched == heightField_) && event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        applyFields();
        return true;
      case Qt::Key_Escape:
        if (onCancel) onCancel();
        return true;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        (watched == widthField_ ? heightField_ : widthField_)->setFocus(Qt::TabFocusReason);
        return true;
      default:
        break;
    }
  }
  return OverlayHUDBar::eventFilter(watched, event);
}

OverlayHUDButton* OverlaySizeMenu::button(const SelectionPreset& preset, bool remove) const {
  const auto& views = remove ? removals_ : presets_;
  for (const auto& [view, value] : views) {
    if (value == preset) return view;
  }
  return nullptr;
}

}  // namespace pictavo
