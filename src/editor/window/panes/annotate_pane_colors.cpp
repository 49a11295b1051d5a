#include "editor/window/panes/annotate_pane.h"

#include "editor/canvas/project_canvas_view.h"
#include "editor/window/editor_text.h"
#include "editor/window/panes/annotate_color_rows.h"
#include "foundation/widgets/color/color_panel_owner.h"
#include "foundation/format/format.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/color_code.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "pins/favorite_colors.h"

#include <QColorSpace>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace pictavo {
namespace {

SymbolButton* colorButton(const QString& symbol, const QString& label, const QString& id) {
  auto* button = new SymbolButton(symbol, label, SymbolButton::Style::toolbar, 24);
  button->setToolTip(label);
  button->setAccessibleName(label);
  button->setObjectName(id);
  return button;
}

QWidget* colorLine(const QList<QWidget*>& views, int spacing, bool stretch) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* view : views) layout->addWidget(view, 0, Qt::AlignVCenter);
  if (stretch) layout->addStretch(1);
  return row;
}

QSet<QString> paletteHexes() {
  QSet<QString> set;
  for (const Theme::PaletteEntry& entry : Theme::annotationPalette()) set.insert(ColorCode::hexString(entry.color));
  return set;
}

}  // namespace

void EditorAnnotatePane::buildColorBlock() {
  int index = 0;
  QList<QWidget*> swatchRow;
  for (const Theme::PaletteEntry& entry : Theme::annotationPalette()) {
    auto* swatch = new SwatchButton(entry.color, entry.name, 24);
    swatch->setAccessibleName(entry.name);
    // The tool tip names the digit key that picks the same colour on the canvas.
    swatch->setToolTip(entry.name + QLatin1Char(' ') + QString::number(index + 1));
    swatch->setObjectName(QStringLiteral("editor.style.color.%1").arg(index));
    connect(swatch, &QAbstractButton::clicked, this, [this, swatch] { paletteChosen(*swatch); });
    views_.swatches.push_back(swatch);
    swatchRow << swatch;
    ++index;
  }
  views_.customColor = colorButton(QStringLiteral("plus"), editorText("Custom Color…"), QStringLiteral("editor.style.color.custom"));
  connect(views_.customColor, &QAbstractButton::clicked, this, [this] { openColorPanel(); });
  swatchRow << views_.customColor;
  views_.sampleColor = colorButton(QStringLiteral("eyedropper"), editorText("Pick a Color from the Screen"),
                                   QStringLiteral("editor.style.color.sample"));
  connect(views_.sampleColor, &QAbstractButton::clicked, this, [this] { sampleScreenColor(); });
  views_.favoriteToggle = colorButton(QStringLiteral("star"), editorText("Add to Favorites"), QStringLiteral("editor.style.color.favorite"));
  connect(views_.favoriteToggle, &QAbstractButton::clicked, this, [this] { favoriteToggled(); });

  auto* header = new QWidget;
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(0, 0, 0, 0);
  headerLayout->setSpacing(4);
  headerLayout->addWidget(makeLabel(editorText("Color"), 12, Theme::textSecondary()));
  headerLayout->addStretch(1);
  headerLayout->addWidget(views_.favoriteToggle);
  headerLayout->addWidget(views_.sampleColor);

  views_.favoriteRow = colorLine({}, 6, false);
  views_.recentRow = colorLine({}, 6, false);
  views_.favoriteLine = colorLine({makeLabel(editorText("Favorites"), 12, Theme::textSecondary()), views_.favoriteRow}, 8, true);
  views_.recentLine = colorLine({makeLabel(editorText("Recent"), 12, Theme::textSecondary()), views_.recentRow}, 8, true);

  auto* block = new QWidget;
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(header);
  column->addWidget(colorLine(swatchRow, 8, true));
  column->addWidget(views_.favoriteLine);
  column->addWidget(views_.recentLine);
  views_.colorBlock = block;
}

void EditorAnnotatePane::refreshColors(const QString& currentHex) {
  for (SwatchButton* swatch : views_.swatches) swatch->setChosen(ColorCode::hexString(swatch->color()) == currentHex);
  const AppSettings& settings = AppSettings::shared();
  const AnnotateColorRows rows =
      AnnotateColorRows::make(currentHex, settings.favoriteColors(), settings.recentColors(), paletteHexes());
  rebuildColorRow(views_.favoriteRow, views_.favoriteLine, rows.favorites, QStringLiteral("favorite"),
                  editorText("Remove from Favorites"), true, currentHex);
  rebuildColorRow(views_.recentRow, views_.recentLine, rows.recents, QStringLiteral("recent"),
                  editorText("Add to Favorites"), rows.canAddFavorite(), currentHex);
  const AnnotateColorRows::StarLook look = AnnotateColorRows::look(rows.star);
  views_.favoriteToggle->setSymbolName(look.symbol);
  views_.favoriteToggle->setEnabled(look.enabled);
  views_.favoriteToggle->setAccessibleName(look.accessibleName);
  views_.favoriteToggle->setToolTip(look.toolTip);
}

void EditorAnnotatePane::rebuildColorRow(QWidget* row, QWidget* line, const QStringList& colors, const QString& kind,
                                         const QString& menuTitle, bool menuEnabled, const QString& currentHex) {
  QLayout* layout = row->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      // The swatch may be the sender of the click that got here.
      old->hide();
      old->setParent(nullptr);
      old->deleteLater();
    }
    delete item;
  }
  for (int k = 0; k < colors.size(); ++k) {
    const QString hex = colors[k];
    const std::optional<QColor> color = ColorCode::parse(hex);
    if (!color) continue;
    auto* swatch = new SwatchButton(*color, hex, 20);
    swatch->setToolTip(hex);
    swatch->setAccessibleName(hex);
    swatch->setChosen(hex == currentHex);
    swatch->setObjectName(QStringLiteral("editor.style.%1.%2").arg(kind).arg(k));
    connect(swatch, &QAbstractButton::clicked, this, [this, swatch] { paletteChosen(*swatch); });
    auto* menu = new QMenu(swatch);
    QAction* item = menu->addAction(Format::actionLabel(menuTitle));
    item->setEnabled(menuEnabled);
    connect(item, &QAction::triggered, this, [this, hex] { favoriteMenuChosen(hex); });
    swatch->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(swatch, &QWidget::customContextMenuRequested, swatch,
            [swatch, menu](const QPoint& at) { menu->popup(swatch->mapToGlobal(at)); });
    layout->addWidget(swatch);
  }
  line->setVisible(!colors.isEmpty());
}

void EditorAnnotatePane::applyColor(const QColor& color) {
  ProjectCanvasView::StyleChange change;
  change.color = color;
  canvas_.applyStyle(change);
}

void EditorAnnotatePane::paletteChosen(const SwatchButton& swatch) {
  applyColor(swatch.color());
  refresh();
}

void EditorAnnotatePane::openColorPanel() {
  QPointer<EditorAnnotatePane> self(this);
  ColorPanel::open(this, subjectColor(), [self](const QColor& color) {
    if (self) self->customColorChosen(color);
  });
}

void EditorAnnotatePane::customColorChosen(const QColor& chosen) {
  QColor color = chosen;
  const QColor converted = chosen.toRgb();
  if (converted.isValid()) color = converted;
  AppSettings::shared().addRecentColor(ColorCode::hexString(color));
  applyColor(color);
  refresh();
}

void EditorAnnotatePane::sampleScreenColor() {
  if (!sampler) return;
  QPointer<EditorAnnotatePane> self(this);
  sampler([self](std::optional<QColor> color) {
    if (!self || !color) return;
    AppSettings::shared().addRecentColor(ColorCode::hexString(*color));
    self->applyColor(*color);
    self->refresh();
  });
}

void EditorAnnotatePane::favoriteToggled() {
  toggleFavoriteColor(AppSettings::shared(), ColorCode::hexString(subjectColor()));
  refresh();
}

void EditorAnnotatePane::favoriteMenuChosen(const QString& hex) {
  toggleFavoriteColor(AppSettings::shared(), hex);
  refresh();
}

void EditorAnnotatePane::releaseColorPanel() { ColorPanel::release(this); }

}  // namespace pictavo
