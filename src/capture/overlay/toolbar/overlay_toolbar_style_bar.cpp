// The style bar of the annotation tool bar: sizes, colours, options and strength of the style tool, the
// spoken-labels toggle, and the selected state of every button of both strips.

#include "annotate/spoken_label_look.h"
#include "capture/overlay/hud/overlay_hud_bar.h"
#include "capture/overlay/toolbar/overlay_toolbar_delegate.h"
#include "capture/overlay/toolbar/overlay_toolbar_view.h"
#include "capture/overlay/toolbar/screen_color_sampler.h"
#include "capture/overlay/toolbar/style_option_glyphs.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"

#include <QPointer>

#include <cmath>

namespace pictavo {

namespace {

using Kind = OverlayHUDButton::Kind;
using OptionKind = OverlayToolbarOption::Kind;

constexpr std::size_t favoriteLimit = 8;

struct OptionButtonSpec {
  OptionKind kind;
  const char* labelFormat;  // localised, then filled with the payload's title; none: the title alone
  const char* identifierPrefix;
};

QString optionTitle(const OverlayToolbarOption& option) {
  switch (option.kind) {
    case OptionKind::fill: return title(FillStyle(option.value));
    case OptionKind::arrow: return title(ArrowStyle(option.value));
    case OptionKind::text: return title(TextStyle(option.value));
    case OptionKind::step: return title(StepStyle(option.value));
    case OptionKind::mosaic: return title(MosaicShape(option.value));
    case OptionKind::spotlight: return title(SpotlightShape(option.value));
    case OptionKind::snapToText: return L10n::localized(QStringLiteral("Snap to text lines"));
    case OptionKind::strength: return title(RedactionStrength(option.value));
  }
  return {};
}

QString optionIdentifier(const OverlayToolbarOption& option) {
  static const char* const fills[] = {"overlay.style.stroke", "overlay.style.fill", "overlay.style.solid"};
  switch (option.kind) {
    case OptionKind::fill: return QString::fromLatin1(fills[option.value]);
    case OptionKind::arrow: return QStringLiteral("overlay.style.arrow.%1").arg(option.value);
    case OptionKind::text: return QStringLiteral("overlay.style.textStyle.%1").arg(option.value);
    case OptionKind::step: return QStringLiteral("overlay.style.step.%1").arg(option.value);
    case OptionKind::mosaic: return QStringLiteral("overlay.style.mosaic.%1").arg(option.value);
    case OptionKind::spotlight: return QStringLiteral("overlay.style.spotlight.%1").arg(option.value);
    case OptionKind::snapToText: return QStringLiteral("overlay.style.snapToText");
    case OptionKind::strength: return QStringLiteral("overlay.style.strength.%1").arg(option.value);
  }
  return {};
}

QString optionLabel(const OverlayToolbarOption& option) {
  const QString title = optionTitle(option);
  switch (option.kind) {
    case OptionKind::text: return L10n::localized(QStringLiteral("Text Style: %@"), {title});
    case OptionKind::step: return L10n::localized(QStringLiteral("Counter: %@"), {title});
    case OptionKind::spotlight: return L10n::localized(QStringLiteral("Spotlight: %@"), {title});
    case OptionKind::strength: return L10n::localized(QStringLiteral("Strength: %@"), {title});
    default: return title;
  }
}

// The style bar's option groups, in creation order.
constexpr OptionKind optionCreationOrder[] = {OptionKind::fill,      OptionKind::arrow,      OptionKind::text,
                                              OptionKind::step,      OptionKind::spotlight,  OptionKind::snapToText,
                                              OptionKind::mosaic,    OptionKind::strength};

}  // namespace

bool OverlayToolbarView::colorsMatch(const QColor& a, const QColor& b) {
  if (!a.isValid() || !b.isValid()) return a == b;
  const QColor x = a.toRgb(), y = b.toRgb();
  return std::abs(x.redF() - y.redF()) < 0.02 && std::abs(x.greenF() - y.greenF()) < 0.02 &&
         std::abs(x.blueF() - y.blueF()) < 0.02;
}

void OverlayToolbarView::buildStyleButtons() {
  for (StrokeSize size : allCases<StrokeSize>()) {
    auto* button = makeButton(Kind::dot, std::nullopt, title(size),
                              QStringLiteral("overlay.style.size.%1").arg(rawValue(size)), std::nullopt);
    button->setTag(rawValue(size));
    button->setDotDiameter(6 + 4 * rawValue(size));
    connect(button, &QAbstractButton::clicked, this, [this, button] {
      const auto size = enumFromRaw<StrokeSize>(button->tag());
      if (!size) return;
      setSelectedSize(*size);
      report([&](OverlayToolbarDelegate& d) { d.toolbarDidSelectSize(*size); });
    });
    sizeButtons_[size] = button;
  }
  const auto& palette = Theme::annotationPalette();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    auto* button = makeButton(Kind::swatch, std::nullopt, palette[i].name,
                              QStringLiteral("overlay.style.color.%1").arg(i), std::nullopt);
    button->setTag(int(i));
    button->setSwatchColor(palette[i].color);
    connect(button, &QAbstractButton::clicked, this, [this, button] {
      chooseColor(Theme::annotationPalette()[std::size_t(button->tag())].color);
    });
    colorButtons_.push_back(button);
  }
  sampleButton_ = makeButton(Kind::icon, QStringLiteral("eyedropper"),
                             L10n::localized(QStringLiteral("Pick a Color from the Screen")),
                             QStringLiteral("overlay.style.color.sample"), std::nullopt);
  connect(sampleButton_, &QAbstractButton::clicked, this, [this] { sampleColor(); });
  spokenLabelsButton_ = makeButton(Kind::icon, QStringLiteral("mic"), L10n::localized(QStringLiteral("Speak After Each Shape")),
                                   QStringLiteral("overlay.spokenLabels"), std::nullopt);
  connect(spokenLabelsButton_, &QAbstractButton::clicked, this,
          [this] { report([](OverlayToolbarDelegate& d) { d.toolbarDidToggleSpokenLabels(); }); });

  QPointer<OverlayToolbarView> bar(this);
  const auto chosenColor = [bar]() -> std::optional<QColor> {
    return bar ? std::optional(bar->selectedColor()) : std::nullopt;
  };
  for (OptionKind kind : optionCreationOrder) {
    for (const Option& option : Option::all(kind)) {
      auto* button = makeButton(Kind::icon, std::nullopt, optionLabel(option), optionIdentifier(option), std::nullopt);
      button->setGlyph(StyleOptionGlyphs::glyph(option, chosenColor));
      connect(button, &QAbstractButton::clicked, this, [this, option] { setOption(option); });
      optionButtons_[option] = button;
    }
  }
}

OverlayHUDButton* OverlayToolbarView::sizeButton(StrokeSize size) const {
  const auto found = sizeButtons_.find(size);
  return found == sizeButtons_.end() ? nullptr : found->second;
}

OverlayHUDButton* OverlayToolbarView::optionButton(const Option& option) const {
  const auto found = optionButtons_.find(option);
  return found == optionButtons_.end() ? nullptr : found->second;
}

bool OverlayToolbarView::showsSizes() const {
  if (!styleTool_) return false;
  switch (*styleTool_) {
    case AnnotationTool::blur:
    case AnnotationTool::spotlight: return false;
    case AnnotationTool::mosaic:
      return (selectedTool_ == AnnotationTool::mosaic ? mosaicShape_ : selectedMosaicShape_) == MosaicShape::brush;
    default: return true;
  }
}

bool OverlayToolbarView::showsStrength() const {
  return styleTool_ == AnnotationTool::blur || styleTool_ == AnnotationTool::mosaic;
}

int OverlayToolbarView::fillStyleBar() {
  std::vector<std::vector<OverlayHUDButton*>> groups;
  if (showsSizes()) groups.push_back({sizeButtons_.at(StrokeSize::small), sizeButtons_.at(StrokeSize::medium),
                                      sizeButtons_.at(StrokeSize::large)});
  if (AnnotationTools::usesColor(styleTool_)) {
    std::vector<OverlayHUDButton*> colors = colorButtons_;
    colors.insert(colors.end(), favoriteButtons_.begin(), favoriteButtons_.end());
    colors.push_back(sampleButton_);
    groups.push_back(colors);
  }
  std::vector<Option> options;
  const auto addAll = [&options](OptionKind kind) {
    const auto all = Option::all(kind);
    options.insert(options.end(), all.begin(), all.end());
  };
  switch (*styleTool_) {
    case AnnotationTool::rectangle:
    case AnnotationTool::ellipse: addAll(OptionKind::fill); break;
    case AnnotationTool::arrow: addAll(OptionKind::arrow); break;
    case AnnotationTool::mosaic:
      if (selectedTool_ == AnnotationTool::mosaic) addAll(OptionKind::mosaic);
      break;
    case AnnotationTool::text: addAll(OptionKind::text); break;
    case AnnotationTool::step: addAll(OptionKind::step); break;
    case AnnotationTool::highlighter:
      if (selectedTool_ == AnnotationTool::highlighter) addAll(OptionKind::snapToText);
      break;
    case AnnotationTool::spotlight: addAll(OptionKind::spotlight); break;
    default: break;
  }
  if (!options.empty()) {
    std::vector<OverlayHUDButton*> group;
    for (const Option& option : options) group.push_back(optionButtons_.at(option));
    groups.push_back(group);
  }
  if (showsStrength()) {
    std::vector<OverlayHUDButton*> group;
    for (const Option& option : Option::all(OptionKind::strength)) group.push_back(optionButtons_.at(option));
    groups.push_back(group);
  }

  int x = 10;
  std::vector<double> dividers;
  for (const auto& group : groups) {
    if (x > 10) {
      x -= 4;
      dividers.push_back(x + 2);
      x += 9;
    }
    for (auto* button : group) place(button, styleBar_, x, QSize(26, 24), 6);
  }
  styleBar_->setDividers(std::move(dividers));
  return x - 6 + 10;
}

void OverlayToolbarView::refreshSelection() {
  for (auto& [tool, button] : toolButtons_) button->setOn(tool == selectedTool_);
  for (auto& [size, button] : sizeButtons_) button->setOn(size == selectedSize_);
  const auto& palette = Theme::annotationPalette();
  for (std::size_t i = 0; i < colorButtons_.size(); ++i) colorButtons_[i]->setOn(colorsMatch(palette[i].color, selectedColor_));
  for (auto* button : favoriteButtons_) button->setOn(colorsMatch(button->swatchColor(), selectedColor_));
  for (auto& [option, button] : optionButtons_) {
    bool on = false;
    switch (option.kind) {
      case OptionKind::fill: on = option.value == rawValue(fill_); break;
      case OptionKind::arrow: on = option.value == rawValue(arrowStyle_); break;
      case OptionKind::text: on = option.value == rawValue(textStyle_); break;
      case OptionKind::step: on = option.value == rawValue(stepStyle_); break;
      case OptionKind::mosaic: on = option.value == rawValue(mosaicShape_); break;
      case OptionKind::spotlight: on = option.value == rawValue(spotlightShape_); break;
      case OptionKind::snapToText: on = snapsToText_; break;
      case OptionKind::strength: on = option.value == rawValue(strength_); break;
    }
    button->setOn(on);
    button->update();
  }
}

void OverlayToolbarView::setOption(const Option& option) {
  switch (option.kind) {
    case OptionKind::fill: fill_ = FillStyle(option.value); break;
    case OptionKind::arrow: arrowStyle_ = ArrowStyle(option.value); break;
    case OptionKind::text: textStyle_ = TextStyle(option.value); break;
    case OptionKind::step: stepStyle_ = StepStyle(option.value); break;
    case OptionKind::spotlight: spotlightShape_ = SpotlightShape(option.value); break;
    case OptionKind::strength: strength_ = RedactionStrength(option.value); break;
    case OptionKind::snapToText: snapsToText_ = !snapsToText_; break;
    case OptionKind::mosaic:
      if (MosaicShape(option.value) != mosaicShape_) {
        mosaicShape_ = MosaicShape(option.value);
        layoutBars();  // the size group comes or goes
      }
      break;
  }
  if (option.kind != OptionKind::mosaic) refreshSelection();
  report([&](OverlayToolbarDelegate& d) { d.toolbarDidSelectOption(option); });
}

void OverlayToolbarView::setSelectedSize(StrokeSize size) {
  selectedSize_ = size;
  refreshSelection();
}

void OverlayToolbarView::setSelectedColor(const QColor& color) {
  selectedColor_ = color;
  refreshSelection();
}

#define PICTAVO_TOOLBAR_SETTER(SETTER, TYPE, FIELD) \
  void OverlayToolbarView::SETTER(TYPE value) {     \
    FIELD = value;                                  \
    refreshSelection();                             \
  }
PICTAVO_TOOLBAR_SETTER(setFill, FillStyle, fill_)
PICTAVO_TOOLBAR_SETTER(setArrowStyle, ArrowStyle, arrowStyle_)
PICTAVO_TOOLBAR_SETTER(setTextStyle, TextStyle, textStyle_)
PICTAVO_TOOLBAR_SETTER(setStepStyle, StepStyle, stepStyle_)
PICTAVO_TOOLBAR_SETTER(setSpotlightShape, SpotlightShape, spotlightShape_)
PICTAVO_TOOLBAR_SETTER(setStrength, RedactionStrength, strength_)
PICTAVO_TOOLBAR_SETTER(setSnapsToText, bool, snapsToText_)
#undef PICTAVO_TOOLBAR_SETTER

void OverlayToolbarView::setSelectedMosaicShape(MosaicShape shape) {
  if (shape == selectedMosaicShape_) return;
  selectedMosaicShape_ = shape;
  layoutBars();
}

void OverlayToolbarView::chooseColor(const QColor& color) {
  selectedColor_ = color;
  refreshSelection();
  report([&](OverlayToolbarDelegate& d) { d.toolbarDidSelectColor(color); });
}

void OverlayToolbarView::sampleColor() {
  QPointer<OverlayToolbarView> bar(this);
  ScreenColorSampler::sample([bar](std::optional<QColor> color) {
    if (!bar || !color) return;
    bar->colorSettings().addRecentColor(ColorCode::hexString(*color));
    bar->chooseColor(*color);
  });
}

void OverlayToolbarView::setColorSettings(AppSettings& settings) {
  colorSettings_ = &settings;
  favoriteColors_.clear();
  for (const QString& text : settings.favoriteColors()) {
    if (auto color = ColorCode::parse(text)) favoriteColors_.push_back(*color);
  }
  rebuildFavorites();
  layoutBars();
}

void OverlayToolbarView::rebuildFavorites() {
  for (auto* button : favoriteButtons_) button->deleteLater();
  favoriteButtons_.clear();
  const auto& palette = Theme::annotationPalette();
  for (const QColor& color : favoriteColors_) {
    if (favoriteButtons_.size() == favoriteLimit) break;
    const bool inPalette = std::any_of(palette.begin(), palette.end(),
                                       [&](const auto& entry) { return colorsMatch(entry.color, color); });
    if (inPalette) continue;
    const int index = int(favoriteButtons_.size());
    auto* button = makeButton(Kind::swatch, std::nullopt, ColorCode::hexString(color),
                              QStringLiteral("overlay.style.favorite.%1").arg(index), std::nullopt);
    button->setTag(index);
    button->setSwatchColor(color);
    connect(button, &QAbstractButton::clicked, this, [this, button] { chooseColor(button->swatchColor()); });
    favoriteButtons_.push_back(button);
  }
}

void OverlayToolbarView::setSpokenLabels(const std::optional<SpokenLabelAvailability>& availability) {
  const bool presenceChanged = availability.has_value() != spokenLabels_.has_value();
  spokenLabels_ = availability;
  if (availability) {
    const SpokenLabelLook look = SpokenLabelLook::of(*availability);
    spokenLabelsButton_->setSymbol(look.symbol);
    spokenLabelsButton_->setIconTint(look.accent ? std::optional(Theme::hudAccent().resolve(Appearance{.dark = true})) : std::nullopt);
    spokenLabelsDot_->setVisible(look.warningDot);
    spokenLabelsButton_->setLabel(look.toolTip);
    spokenLabelsButton_->setAccessibilityValue(look.value);
  }
  if (presenceChanged) layoutBars();
}

}  // namespace pictavo
