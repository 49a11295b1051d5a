#include "editor/window/panes/annotate_pane.h"

#include "annotate/annotation_renderer.h"
#include "editor/canvas/project_canvas_view.h"
#include "editor/window/editor_text.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "editor/window/panes/export_resize_choice.h"
#include "foundation/raw_value.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/themed_check_box.h"
#include "foundation/widgets/fields/themed_fields.h"
#include "foundation/widgets/label/label.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSpinBox>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <string>

namespace pictavo {
namespace {

constexpr QSize styleIconSize(22, 16);

QImage blankStyleIcon() {
  QImage image(styleIconSize * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  return image;
}

// Icons are drawn in black and take the text colour, as template images do.
QImage finishStyleIcon(const QImage& black) {
  QImage tinted = black;
  QPainter painter(&tinted);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(QRectF(QPointF(0, 0), QSizeF(styleIconSize)), QColor(Theme::textPrimary()));
  return tinted;
}

QImage arrowStyleIcon(ArrowStyle style) {
  QImage image = blankStyleIcon();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  AnnotationItem::Options options;
  options.arrowStyle = style;
  AnnotationItem arrow(AnnotationTool::arrow, RgbaColor::fromRgb(0x000000), StrokeSize::small, QPointF(4, 6),
                       QPointF(40, 26), options);
  if (style == ArrowStyle::curved) arrow.curve = -0.3;
  painter.save();
  painter.scale(0.5, 0.5);
  AnnotationRenderer::draw(painter, arrow, RenderAssets(), QRectF(0, 0, styleIconSize.width() * 2.0, styleIconSize.height() * 2.0));
  painter.restore();
  painter.end();
  return finishStyleIcon(image);
}

QImage textStyleIcon(TextStyle style) {
  QImage image = blankStyleIcon();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(QPointF(0, 0), QSizeF(styleIconSize));
  const QRectF box = bounds.adjusted(3, 0.5, -3, -0.5);
  const auto letterPath = [&](const QString& text, const QFont& font) {
    QPainterPath path;
    const QFontMetricsF metrics(font);
    const QRectF tight = metrics.tightBoundingRect(text);
    const QPointF origin(bounds.center().x() - tight.width() / 2 - tight.left(),
                         bounds.center().y() - tight.height() / 2 - tight.top());
    path.addText(origin, font, text);
    return path;
  };
  const QFont bold = Theme::font(12, Theme::FontWeight::bold);
  const QPainterPath letter = letterPath(QStringLiteral("A"), bold);
  const QColor black(Qt::black);
  switch (style) {
    case TextStyle::plain:
      painter.fillPath(letter, black);
      break;
    case TextStyle::white: {
      painter.setPen(QPen(black, 1));
      painter.drawRoundedRect(bounds.adjusted(3.5, 1, -3.5, -1), 2.5, 2.5);
      painter.fillPath(letter, black);
      break;
    }
    case TextStyle::block:
    case TextStyle::mono: {
      QPainterPath filled;
      filled.addRoundedRect(box, 3, 3);
      painter.fillPath(filled, black);
      painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
      painter.fillPath(style == TextStyle::mono ? letterPath(QStringLiteral("A_"), Theme::monoFont(10, Theme::FontWeight::bold))
                                                : letter,
                       black);
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      break;
    }
    case TextStyle::outline:
      painter.strokePath(letter, QPen(black, 12 * 0.07));
      break;
    case TextStyle::shadow: {
      QColor shade = black;
      shade.setAlphaF(0.35);
      painter.fillPath(letter.translated(1.2, 1.2), shade);
      painter.fillPath(letter, black);
      break;
    }
    case TextStyle::marker: {
      QColor band = black;
      band.setAlphaF(0.35);
      QPainterPath marker;
      marker.addRoundedRect(QRectF(bounds.left() + 3, bounds.center().y() - 5 + 2, bounds.width() - 6, 8), 1.5, 1.5);
      painter.fillPath(marker, band);
      painter.fillPath(letter, black);
      break;
    }
  }
  painter.end();
  return finishStyleIcon(image);
}

QWidget* titledRow(const QString& title, QWidget* control) {
  auto* row = new QWidget;
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(makeLabel(title, 12, Theme::textSecondary()));
  column->addWidget(control);
  return row;
}

}  // namespace

QWidget* EditorAnnotatePane::makePart(Part which) {
  const auto segments = [this, which](const QStringList& titles, const QStringList& tips, const QString& name,
                                      const QString& id) {
    auto* control = new SegmentedControl(titles);
    for (int i = 0; i < tips.size(); ++i) control->setSegmentToolTip(i, tips[i]);
    control->setAccessibleName(name);
    control->setObjectName(id);
    control->onChosen = [this, which] { styleSegmentChosen(which); };
    views_.segments[which] = control;
    return control;
  };
  switch (which) {
    case Part::fontSize: {
      auto* field = new ThemedLineEdit;
      field->setFill(Theme::fillSecondary());
      field->setFont(Theme::monoFont(12));
      field->setAlignment(Qt::AlignRight);
      field->setFixedWidth(48);
      field->setAccessibleName(editorText("Font Size"));
      field->setObjectName(QStringLiteral("editor.style.fontSize"));
      connect(field, &QLineEdit::editingFinished, this, [this] { fontSizeTyped(); });
      auto* stepper = new ThemedSpinBox;
      stepper->setRange(8, 160);
      stepper->setSingleStep(1);
      stepper->setWrapping(false);
      stepper->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
      // Only its arrows: the field beside it shows the number.
      stepper->setFixedWidth(22);
      stepper->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; selection-color: transparent;"
                                            " selection-background-color: transparent; }"));
      stepper->setAccessibleName(editorText("Font Size"));
      stepper->setObjectName(QStringLiteral("editor.style.fontSizeStepper"));
      connect(stepper, &QSpinBox::valueChanged, this, [this] { fontSizeStepped(); });
      views_.fontSizeField = field;
      views_.fontSizeStepper = stepper;
      auto* row = new QWidget;
      auto* layout = new QHBoxLayout(row);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(6);
      layout->addStretch(1);
      layout->addWidget(field);
      layout->addWidget(makeLabel(QStringLiteral("pt"), 12, Theme::textSecondary()));
      layout->addWidget(stepper);
      return row;
    }
    case Part::fill:
      return titledRow(editorText("Fill"),
                       segments({editorText("Outline"), editorText("Translucent"), editorText("Solid")},
                                {title(FillStyle::none), title(FillStyle::translucent), title(FillStyle::solid)},
                                editorText("Fill"), QStringLiteral("editor.style.fill")));
    case Part::arrow: {
      QStringList tips;
      for (const ArrowStyle style : allCases<ArrowStyle>()) tips << title(style);
      SegmentedControl* control = segments(QStringList(tips.size(), QString()), tips, editorText("Arrow Style"),
                                           QStringLiteral("editor.style.arrow"));
      for (const ArrowStyle style : allCases<ArrowStyle>()) {
        control->setSegmentIcon(static_cast<int>(rawValue(style)), arrowStyleIcon(style));
      }
      return titledRow(editorText("Arrow Style"), control);
    }
    case Part::textStyle: {
      QStringList tips;
      for (const TextStyle style : allCases<TextStyle>()) tips << title(style);
      SegmentedControl* control = segments(QStringList(tips.size(), QString()), tips, editorText("Text Style"),
                                           QStringLiteral("editor.style.textStyle"));
      for (const TextStyle style : allCases<TextStyle>()) {
        control->setSegmentIcon(static_cast<int>(rawValue(style)), textStyleIcon(style));
      }
      return titledRow(editorText("Text Style"), control);
    }
    case Part::step: {
      QStringList tips;
      for (const StepStyle style : allCases<StepStyle>()) tips << title(style);
      return titledRow(editorText("Counter"), segments({QStringLiteral("123"), QStringLiteral("ABC"), QStringLiteral("abc")},
                                                       tips, editorText("Counter"), QStringLiteral("editor.style.step")));
    }
    case Part::mosaic:
      return titledRow(editorText("Shape"),
                       segments({editorText("Brush"), editorText("Rectangle")},
                                {title(MosaicShape::brush), title(MosaicShape::rectangle)}, editorText("Shape"),
                                QStringLiteral("editor.style.mosaic")));
    case Part::strength: {
      QStringList titles;
      for (const RedactionStrength strength : allCases<RedactionStrength>()) titles << title(strength);
      SegmentedControl* control = segments(titles, {}, editorText("Strength"), QStringLiteral("editor.style.strength"));
      control->setToolTip(editorText("[ and ] change the strength"));
      return titledRow(editorText("Strength"), control);
    }
    case Part::spotlight: {
      QStringList titles;
      for (const SpotlightShape shape : allCases<SpotlightShape>()) titles << title(shape);
      return titledRow(editorText("Shape"), segments(titles, {}, editorText("Shape"), QStringLiteral("editor.style.spotlight")));
    }
    case Part::snap: {
      auto* box = new ThemedCheckBox(editorText("Snap to text lines"));
      box->setFont(Theme::font(12));
      box->setToolTip(editorText("A highlighter stroke drawn along a line of text becomes a band over its words."));
      box->setObjectName(QStringLiteral("editor.style.snapToText"));
      connect(box, &QCheckBox::toggled, this, [this] { snapChosen(); });
      views_.snapCheckbox = box;
      return box;
    }
    case Part::actions: {
      auto* front = new OBButton(editorText("Bring to Front"), OBButton::Style::secondary, OBButton::Size::small);
      front->setObjectName(QStringLiteral("editor.bringToFront"));
      connect(front, &QAbstractButton::clicked, this, [this] { bringToFront(); });
      auto* duplicate = new OBButton(editorText("Duplicate"), OBButton::Style::secondary, OBButton::Size::small);
      duplicate->setToolTip(QStringLiteral("Ctrl+D"));
      duplicate->setObjectName(QStringLiteral("editor.duplicate"));
      connect(duplicate, &QAbstractButton::clicked, this, [this] { duplicateSelection(); });
      auto* remove = new OBButton(editorText("Delete"), OBButton::Style::danger, OBButton::Size::small);
      remove->setObjectName(QStringLiteral("editor.delete"));
      connect(remove, &QAbstractButton::clicked, this, [this] { deleteSelection(); });
      auto* row = new QWidget;
      auto* layout = new QHBoxLayout(row);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(8);
      for (QWidget* button : {static_cast<QWidget*>(front), static_cast<QWidget*>(duplicate), static_cast<QWidget*>(remove)}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout->addWidget(button, 1);
      }
      return row;
    }
    case Part::crop:
      return makeCropPart();
  }
  return new QWidget;
}

void EditorAnnotatePane::sizeChosen() {
  const int index = views_.sizeControl->selectedSegment();
  ProjectCanvasView::StyleChange change;
  change.size = enumFromRaw<StrokeSize>(index).value_or(StrokeSize::medium);
  canvas_.applyStyle(change);
  refresh();
}

void EditorAnnotatePane::styleSegmentChosen(Part which) {
  const int index = views_.segments.at(which)->selectedSegment();
  ProjectCanvasView::StyleChange change;
  switch (which) {
    case Part::fill: change.fill = enumFromRaw<FillStyle>(index).value_or(FillStyle::none); break;
    case Part::arrow: change.arrow = enumFromRaw<ArrowStyle>(index).value_or(ArrowStyle::tapered); break;
    case Part::textStyle: change.text = enumFromRaw<TextStyle>(index).value_or(TextStyle::plain); break;
    case Part::step: change.step = enumFromRaw<StepStyle>(index).value_or(StepStyle::numbers); break;
    case Part::mosaic: change.mosaic = enumFromRaw<MosaicShape>(index).value_or(MosaicShape::brush); break;
    case Part::strength: change.strength = enumFromRaw<RedactionStrength>(index).value_or(RedactionStrength::medium); break;
    case Part::spotlight: change.spotlight = enumFromRaw<SpotlightShape>(index).value_or(SpotlightShape::rectangle); break;
    default: return;
  }
  canvas_.applyStyle(change);
  refresh();
}

void EditorAnnotatePane::fontSizeStepped() {
  canvas_.setFontSize(views_.fontSizeStepper->value());
  refresh();
}

void EditorAnnotatePane::fontSizeTyped() {
  QLineEdit* field = views_.fontSizeField;
  if (const std::optional<double> size = readDecimal(field->text()); size && std::isfinite(*size)) {
    canvas_.setFontSize(*size);
  }
  refresh();
  // Out of range or not a number: the field shows what the canvas holds.
  field->setText(QString::number(views_.fontSizeStepper->value()));
}

void EditorAnnotatePane::snapChosen() {
  canvas_.setSnapsHighlighterToText(views_.snapCheckbox->isChecked());
  AppSettings::shared().setHighlighterSnapsToText(canvas_.snapsHighlighterToText());
}

void EditorAnnotatePane::bringToFront() {
  applyToSelection([](ProjectCanvasView& canvas) {
    if (const std::optional<AnnotationItem> selected = canvas.selectedItem()) {
      canvas.moveItem(selected->id, int(canvas.document().annotations.size()) - 1);
    }
  });
}

void EditorAnnotatePane::duplicateSelection() {
  applyToSelection([](ProjectCanvasView& canvas) { canvas.duplicateSelection(); });
}

void EditorAnnotatePane::deleteSelection() {
  applyToSelection([](ProjectCanvasView& canvas) { canvas.deleteSelection(); });
}

void EditorAnnotatePane::applyToSelection(const std::function<void(ProjectCanvasView&)>& command) {
  command(canvas_);
  refresh();
}

}  // namespace pictavo
