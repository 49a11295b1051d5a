#include "editor/window/panes/editor_beautify_pane.h"

#include "annotate/beautify_renderer.h"
#include "editor/window/editor_canvas.h"
#include "editor/window/editor_colors.h"
#include "foundation/widgets/buttons/editor_pill_button.h"
#include "editor/window/editor_text.h"
#include "editor/window/pane_scroll.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/color/color_panel_owner.h"
#include "editor/window/panes/editor_alignment_button.h"
#include "editor/window/panes/editor_background_swatch.h"
#include "foundation/raw_value.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/buttons/themed_check_box.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/fields/themed_fields.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/card_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace pictavo {
namespace {

Label* beautifySectionTitle(const char* text) { return makeLabel(editorText(text), 12, Theme::textSecondary()); }

Label* beautifyRowTitle(const char* text) {
  return makeLabel(editorText(text), 13, Theme::textPrimary(), 1, false, Theme::FontWeight::bold);
}

// Rows of six; a short last row keeps its cells empty.
QWidget* beautifySwatchGrid(const std::vector<QWidget*>& cells) {
  auto* holder = new QWidget;
  auto* grid = new QGridLayout(holder);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  for (int i = 0; i < int(cells.size()); ++i) grid->addWidget(cells[std::size_t(i)], i / 6, i % 6);
  for (int column = 0; column < 6; ++column) grid->setColumnMinimumWidth(column, 36);
  grid->setColumnStretch(6, 1);
  return holder;
}

QColor beautifyHexColor(const QString& hex) {
  const auto parsed = RgbaColor::fromColorCode(hex);
  return parsed ? parsed->toQColor() : QColor(Qt::white);
}

bool sameBeautifyHex(const std::optional<QString>& a, const std::optional<QString>& b) {
  if (!a || !b) return !a && !b;
  return a->compare(*b, Qt::CaseInsensitive) == 0;
}

const char* const beautifyAlignmentTitles[] = {"Top Left", "Top",         "Top Right", "Left",        "Center",
                                       "Right",    "Bottom Left", "Bottom",    "Bottom Right"};

void setBeautifyAlpha(QWidget* view, double alpha) {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(view);
    view->setGraphicsEffect(effect);
  }
  effect->setOpacity(alpha);
}

void markBeautifySelected(QWidget* view, bool chosen) {
  view->setAccessibleDescription(chosen ? editorText("Selected") : QString());
}

}  // namespace

EditorBeautifyPane::EditorBeautifyPane(EditorCanvas& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
  enabledSwitch_ = new SwitchControl;
  windowShadowSwitch_ = new SwitchControl;
  windowShadowNote_ = makeLabel(editorText("A background frames the window on its own, without its shadow."), 12,
                                Theme::textSecondary(), 2);
  customBackground_ = new SymbolButton(QStringLiteral("plus"), editorText("Custom Color…"), SymbolButton::Style::toolbar, 36);
  customBackground_->setToolTip(editorText("Custom Color…"));
  imageBackground_ = new EditorBackgroundSwatch(editorText("Choose Image…"), nullptr, 36);
  desktopBackground_ = new EditorBackgroundSwatch(editorText("Desktop Picture"), nullptr, 36);
  pictureNote_ = makeLabel(editorText("The background picture can't be shown: it's damaged or too large to open. "
                                      "Choose another background."),
                           12, Theme::textSecondary(), 4);
  ratioPopup_ = new ThemedComboBox;
  autoApply_ = new ThemedCheckBox(editorText("Apply to new captures automatically"));
  autoWindowsOnly_ = new ThemedCheckBox(editorText("Only window captures"));
  presetRows_ = vStack({}, 8);
  build();
}

EditorBeautifyPane::~EditorBeautifyPane() { releaseColorPanel(); }

void EditorBeautifyPane::releaseColorPanel() { ColorPanel::release(this); }

void EditorBeautifyPane::build() {
  // Background switch.
  connect(enabledSwitch_, &QAbstractButton::clicked, this, [this] { toggleEnabled(); });
  enabledSwitch_->setAccessibleName(editorText("Add Background"));
  enabledSwitch_->setObjectName(QStringLiteral("editor.beautify.enabled"));
  QWidget* switchRow = hStack({beautifyRowTitle("Add Background"), new Spacer, enabledSwitch_}, 8);

  // Window shadow.
  connect(windowShadowSwitch_, &QAbstractButton::clicked, this, [this] { windowShadowToggled(); });
  windowShadowSwitch_->setAccessibleName(editorText("Window Shadow"));
  windowShadowSwitch_->setObjectName(QStringLiteral("editor.beautify.windowShadow"));
  windowShadowNote_->setPreferredMaxLayoutWidth(260);
  windowShadowNote_->setObjectName(QStringLiteral("editor.beautify.windowShadowNote"));
  StackView* shadowColumn = vStack({}, 6);
  shadowColumn->addFullBreadthView(hStack({beautifyRowTitle("Window Shadow"), new Spacer, windowShadowSwitch_}, 8));
  shadowColumn->addArrangedView(windowShadowNote_);
  windowShadowRow_ = shadowColumn;

  QWidget* background = buildBackgroundSection();

  // Ratio.
  for (const BeautifyRatio ratio : allCases<BeautifyRatio>()) ratioPopup_->addItem(BeautifyRatios::title(ratio));
  ratioPopup_->setFont(Theme::font(12));
  ratioPopup_->setAccessibleName(editorText("Aspect Ratio"));
  ratioPopup_->setObjectName(QStringLiteral("editor.beautify.ratio"));
  connect(ratioPopup_, &QComboBox::activated, this, [this] { ratioChosen(); });
  QWidget* ratioRow = hStack({beautifySectionTitle("Aspect Ratio"), new Spacer, ratioPopup_}, 12);

  QWidget* paddingRow = buildSliderRow(paddingSlider_, paddingValue_, "Padding", "editor.beautify.padding", 200, 64);
  QWidget* radiusRow = buildSliderRow(radiusSlider_, radiusValue_, "Corner Radius", "editor.beautify.radius", 40, 12);
  QWidget* shadowRow = buildSliderRow(shadowSlider_, shadowValue_, "Shadow", "editor.beautify.shadow", 100, 40);
  QWidget* alignmentRow = buildAlignmentRow();
  QWidget* presets = buildPresetsSection();

  controls_ = {background, ratioRow, paddingRow, radiusRow, shadowRow, alignmentRow};

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  // The scroller takes its own room on the right: the six swatch columns still fit beside it.
  column->setContentsMargins(16, 16, 12, 16);
  column->setSpacing(18);
  for (QWidget* view : {windowShadowRow_, switchRow, background, ratioRow, paddingRow, radiusRow, shadowRow, alignmentRow, presets})
    column->addWidget(view);
  column->addStretch(1);

  QScrollArea* scroll = fillPaneWithScrollingBody(this, body);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->viewport()->setFocusPolicy(Qt::NoFocus);
  // A click on a control gives the pane the keys, so Ctrl+Z reaches it whatever was clicked; the keyboard
  // still reaches every control by Tab.
  for (QWidget* control : body->findChildren<QWidget*>()) {
    if (control->focusPolicy() & Qt::ClickFocus) control->setFocusPolicy(Qt::TabFocus);
  }
  setFocusPolicy(Qt::ClickFocus);
}

bool EditorBeautifyPane::isUndoKey(const QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  return event->key() == Qt::Key_Z &&
         (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier));
}

bool EditorBeautifyPane::event(QEvent* event) {
  // The application's Edit menu would take the key before the pane sees it.
  if (event->type() == QEvent::ShortcutOverride && isUndoKey(static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void EditorBeautifyPane::keyPressEvent(QKeyEvent* event) {
  if (!isUndoKey(event)) return QWidget::keyPressEvent(event);
  event->modifiers().testFlag(Qt::ShiftModifier) ? canvas_.redo() : canvas_.undo();
  refresh();
}

QWidget* EditorBeautifyPane::buildBackgroundSection() {
  std::vector<QWidget*> colors;
  const auto entries = BeautifyStyle::backgroundSwatches();
  for (int i = 0; i < int(entries.size()); ++i) {
    const BeautifyStyle::Swatch& entry = entries[std::size_t(i)];
    auto* swatch = new SwatchButton(beautifyHexColor(entry.background), entry.title, 36);
    if (entry.gradientEnd) swatch->setGradientEnd(beautifyHexColor(*entry.gradientEnd));
    swatch->setSquared(true);
    swatch->setObjectName(QStringLiteral("editor.beautify.background.%1").arg(i));
    connect(swatch, &QAbstractButton::clicked, this, [this, i] { backgroundChosen(i); });
    backgroundSwatches_.push_back(swatch);
    colors.push_back(swatch);
  }
  customBackground_->setObjectName(QStringLiteral("editor.beautify.background.custom"));
  connect(customBackground_, &QAbstractButton::clicked, this, [this] { openBackgroundPanel(); });
  colors.push_back(customBackground_);

  std::vector<QWidget*> pictures;
  int position = 0;
  for (const BeautifyWallpaper wallpaper : allCases<BeautifyWallpaper>()) {
    auto* swatch = new EditorBackgroundSwatch(
        BeautifyWallpapers::title(wallpaper),
        [wallpaper](QPainter& painter, const QRectF& rect) {
          // The wallpaper paints y up.
          painter.translate(0, rect.top() + rect.bottom());
          painter.scale(1, -1);
          BeautifyWallpapers::draw(wallpaper, painter, rect);
        },
        36);
    swatch->setObjectName(QStringLiteral("editor.beautify.wallpaper.%1").arg(position));
    connect(swatch, &QAbstractButton::clicked, this, [this, position] { wallpaperChosen(position); });
    wallpaperSwatches_.push_back(swatch);
    pictures.push_back(swatch);
    ++position;
  }
  connect(imageBackground_, &QAbstractButton::clicked, this, [this] { chooseBackgroundImage(); });
  imageBackground_->setSymbol(QStringLiteral("photo"));
  imageBackground_->setObjectName(QStringLiteral("editor.beautify.image"));
  connect(desktopBackground_, &QAbstractButton::clicked, this, [this] { desktopChosen(); });
  desktopBackground_->setSymbol(QStringLiteral("menubar.dock.rectangle"));
  desktopBackground_->setObjectName(QStringLiteral("editor.beautify.desktop"));
  loadDesktopThumbnail();
  pictures.push_back(desktopBackground_);
  pictures.push_back(imageBackground_);
  pictureNote_->setPreferredMaxLayoutWidth(260);
  pictureNote_->setObjectName(QStringLiteral("editor.beautify.pictureNote"));
  pictureNote_->setVisible(false);

  return vStack({beautifySectionTitle("Background"), beautifySwatchGrid(colors), beautifySectionTitle("Wallpaper"),
                 beautifySwatchGrid(pictures), pictureNote_},
                8);
}

QWidget* EditorBeautifyPane::buildSliderRow(QSlider*& slider, Label*& value, const char* title, const char* identifier,
                                            int maximum, int initial) {
  slider = new QSlider(Qt::Horizontal);
  slider->setRange(0, maximum * sliderSteps);
  slider->setValue(initial * sliderSteps);
  slider->setSingleStep(sliderSteps);
  slider->setPageStep(10 * sliderSteps);
  slider->setTracking(true);
  slider->setAccessibleName(editorText(title));
  slider->setObjectName(QString::fromLatin1(identifier));
  QSlider* made = slider;
  connect(slider, &QSlider::valueChanged, this, [this, made] { sliderMoved(made); });
  connect(slider, &QSlider::sliderReleased, this, [this] { sliderReleased(); });
  value = makeLabel(QString(), 12, Theme::textPrimary());
  value->setFont(Theme::monoFont(12));
  StackView* column = vStack({}, 6);
  column->addFullBreadthView(hStack({beautifySectionTitle(title), new Spacer, value}, 8));
  column->addFullBreadthView(slider);
  return column;
}

QWidget* EditorBeautifyPane::buildAlignmentRow() {
  auto* card = new CardView(Theme::fillSecondary(), std::nullopt, 8);
  card->setAccessibleName(editorText("Alignment"));
  auto* grid = new QGridLayout(card);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setSpacing(4);
  for (int i = 0; i < 9; ++i) {
    auto* button = new EditorAlignmentButton;
    button->setToolTip(editorText(beautifyAlignmentTitles[i]));
    button->setAccessibleName(editorText(beautifyAlignmentTitles[i]));
    button->setObjectName(QStringLiteral("editor.beautify.align.%1").arg(i));
    connect(button, &QAbstractButton::clicked, this, [this, i] { alignmentChosen(i); });
    alignmentButtons_.push_back(button);
    grid->addWidget(button, i / 3, i % 3);
  }
  auto* balance = new OBButton(editorText("Auto Balance"), OBButton::Style::secondary, OBButton::Size::small);
  balance->setToolTip(editorText("Crops to what the screenshot shows, with even margins, and centers it"));
  balance->setObjectName(QStringLiteral("editor.beautify.balance"));
  connect(balance, &QAbstractButton::clicked, this, [this] { autoBalance(); });
  StackView* trailing = vStack({card, balance}, 8, StackView::Alignment::trailing);
  StackView* row = hStack({beautifySectionTitle("Alignment"), new Spacer, trailing}, 12);
  row->setAlignment(StackView::Alignment::leading);
  return row;
}

BeautifyStyle EditorBeautifyPane::currentStyle() const {
  if (const auto& style = canvas_.document().beautify) return *style;
  return AppSettings::shared().beautify<BeautifyPreset>();
}

bool EditorBeautifyPane::backgroundOn() const {
  const auto& style = canvas_.document().beautify;
  return style && style->enabled;
}

void EditorBeautifyPane::refresh() {
  const CaptureDocument& document = canvas_.document();
  const BeautifyStyle style = currentStyle();
  const bool on = backgroundOn();
  enabledSwitch_->setChecked(on);

  windowShadowRow_->setVisible(document.windowShadow.has_value());
  if (document.windowShadow) {
    windowShadowSwitch_->setChecked(document.windowShadow->shown && !on);
    windowShadowSwitch_->setEnabled(!on);
    windowShadowNote_->setVisible(on);
  }

  const bool plainColor = !style.wallpaper && !style.image;
  const auto entries = BeautifyStyle::backgroundSwatches();
  for (std::size_t i = 0; i < backgroundSwatches_.size(); ++i) {
    const bool chosen = plainColor && entries[i].background.compare(style.background, Qt::CaseInsensitive) == 0 &&
                        sameBeautifyHex(entries[i].gradientEnd, style.gradientEnd);
    backgroundSwatches_[i]->setChosen(chosen);
    markBeautifySelected(backgroundSwatches_[i], chosen);
  }
  const auto wallpapers = allCases<BeautifyWallpaper>();
  for (std::size_t p = 0; p < wallpaperSwatches_.size(); ++p) {
    const bool chosen = !style.image && style.wallpaper == wallpapers[p];
    wallpaperSwatches_[p]->setChosen(chosen);
    markBeautifySelected(wallpaperSwatches_[p], chosen);
  }
  refreshPictureSwatches(style);

  const auto ratios = allCases<BeautifyRatio>();
  const auto found = std::ranges::find(ratios, style.ratio);
  ratioPopup_->setCurrentIndex(found == ratios.end() ? 0 : int(found - ratios.begin()));

  {
    const QSignalBlocker padding(paddingSlider_), radius(radiusSlider_), shadow(shadowSlider_);
    paddingSlider_->setValue(int(std::lround(style.padding * sliderSteps)));
    radiusSlider_->setValue(int(std::lround(style.cornerRadius * sliderSteps)));
    shadowSlider_->setValue(int(std::lround(style.shadow * 100 * sliderSteps)));
  }
  paddingValue_->setText(L10n::localized(QStringLiteral("%d px"), {int(std::lround(style.padding))}));
  radiusValue_->setText(L10n::localized(QStringLiteral("%d px"), {int(std::lround(style.cornerRadius))}));
  shadowValue_->setText(QString::number(std::lround(style.shadow * 100)) + QLatin1Char('%'));

  for (std::size_t i = 0; i < alignmentButtons_.size(); ++i) {
    const bool chosen = int(i) == style.alignment;
    alignmentButtons_[i]->setChosen(chosen);
    markBeautifySelected(alignmentButtons_[i], chosen);
  }

  refreshPresets(on, document.beautify);

  AppSettings& settings = AppSettings::shared();
  autoApply_->setChecked(settings.autoApplyBeautify());
  autoWindowsOnly_->setChecked(settings.autoApplyBeautifyWindowsOnly());
  autoWindowsOnly_->setEnabled(autoApply_->isChecked());

  // Dimmed, not disabled: using a control turns the background on.
  for (QWidget* view : controls_) setBeautifyAlpha(view, on ? 1.0 : 0.45);
}

void EditorBeautifyPane::apply(const std::optional<BeautifyStyle>& style, bool merge) {
  canvas_.applyBeautify(style, merge);
  refresh();
}

void EditorBeautifyPane::applyChanged(const std::function<void(BeautifyStyle&)>& change, bool merge) {
  BeautifyStyle style = currentStyle();
  change(style);
  style.enabled = true;
  apply(style, merge);
}

void EditorBeautifyPane::toggleEnabled() {
  if (enabledSwitch_->isChecked()) {
    BeautifyStyle style = currentStyle();
    style.enabled = true;
    return apply(style);
  }
  const auto& style = canvas_.document().beautify;
  if (!style) return;
  BeautifyStyle off = *style;
  off.enabled = false;
  apply(off);
}

void EditorBeautifyPane::windowShadowToggled() {
  canvas_.setWindowShadow(windowShadowSwitch_->isChecked());
  refresh();
}

void EditorBeautifyPane::backgroundChosen(int index) {
  const auto entries = BeautifyStyle::backgroundSwatches();
  if (index < 0 || index >= int(entries.size())) return;
  const BeautifyStyle::Swatch& entry = entries[std::size_t(index)];
  applyChanged([&](BeautifyStyle& style) {
    style.background = entry.background;
    style.gradientEnd = entry.gradientEnd;
    style.wallpaper.reset();
    style.image.reset();
  });
}

void EditorBeautifyPane::openBackgroundPanel() {
  const QColor color = currentStyle().backgroundColor().toQColor();
  QPointer<EditorBeautifyPane> self(this);
  ColorPanel::open(this, color, [self](const QColor& chosen) {
    if (self) self->customBackgroundChosen(chosen);
  });
}

void EditorBeautifyPane::customBackgroundChosen(const QColor& color) {
  const QColor srgb = color.toRgb();
  applyChanged([&](BeautifyStyle& style) {
    if (srgb.isValid()) style.background = QString::asprintf("#%02X%02X%02X", srgb.red(), srgb.green(), srgb.blue());
    style.gradientEnd.reset();
    style.wallpaper.reset();
    style.image.reset();
  });
}

void EditorBeautifyPane::wallpaperChosen(int position) {
  const auto wallpapers = allCases<BeautifyWallpaper>();
  if (position < 0 || position >= int(wallpapers.size())) return;
  BeautifyStyle style = currentStyle().withWallpaper(wallpapers[std::size_t(position)]);
  style.enabled = true;
  apply(style);
}

void EditorBeautifyPane::ratioChosen() {
  const auto ratios = allCases<BeautifyRatio>();
  const int index = std::clamp(ratioPopup_->currentIndex(), 0, int(ratios.size()) - 1);
  applyChanged([&](BeautifyStyle& style) { style.ratio = ratios[std::size_t(index)]; });
}

void EditorBeautifyPane::sliderMoved(QSlider* slider) {
  const double value = std::round(double(slider->value()) / sliderSteps);
  applyChanged(
      [&](BeautifyStyle& style) {
        if (slider == paddingSlider_) style.padding = value;
        else if (slider == radiusSlider_) style.cornerRadius = value;
        else style.shadow = value / 100;
      },
      true);
}

void EditorBeautifyPane::sliderReleased() { canvas_.stopCoalescing(); }

void EditorBeautifyPane::alignmentChosen(int tag) {
  applyChanged([&](BeautifyStyle& style) { style.alignment = tag; });
}

void EditorBeautifyPane::autoBalance() {
  if (!canvas_.autoBalance(currentStyle())) {
    Toast::show(editorText("Centered. Its edges aren't one color, so there are no margins to even out."));
  }
  refresh();
}

}  // namespace pictavo
