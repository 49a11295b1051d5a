#include "editor/window/panes/annotate_pane.h"

#include "editor/canvas/project_canvas_view.h"
#include "editor/window/editor_text.h"
#include "editor/window/panes/export_resize_alerts.h"
#include "editor/window/panes/export_resize_choice.h"
#include "editor/window/panes/pane_alert.h"
#include "foundation/format/format.h"
#include "foundation/raw_value.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/fields/themed_fields.h"
#include "foundation/widgets/label/label.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace pictavo {
namespace {

Label* cropLabel(const QString& text) { return makeLabel(text, 12, Theme::textSecondary()); }

QWidget* cropRow(const QList<QWidget*>& before, const QList<QWidget*>& after, int spacing) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* view : before) layout->addWidget(view);
  layout->addStretch(1);
  for (QWidget* view : after) layout->addWidget(view);
  return row;
}

}  // namespace

QWidget* EditorAnnotatePane::makeCropPart() {
  auto* ratio = new ThemedComboBox;
  for (const CropRatio each : allCases<CropRatio>()) ratio->addItem(title(each));
  ratio->setFont(Theme::font(12));
  ratio->setAccessibleName(editorText("Aspect Ratio"));
  ratio->setObjectName(QStringLiteral("editor.crop.ratio"));
  connect(ratio, &QComboBox::activated, this, [this] { cropRatioChosen(); });
  views_.cropRatioPopup = ratio;

  struct Turn {
    const char* symbol;
    QString label;
    const char* id;
  };
  const Turn turns[] = {
      {"rotate.left", L10n::localized(QStringLiteral("Rotate Left %@"), {"Ctrl+L"}), "editor.crop.rotateLeft"},
      {"rotate.right", L10n::localized(QStringLiteral("Rotate Right %@"), {"Ctrl+R"}), "editor.crop.rotateRight"},
      {"arrow.left.and.right.righttriangle.left.righttriangle.right", editorText("Flip Horizontal"),
       "editor.crop.flipHorizontal"},
      {"arrow.up.and.down.righttriangle.up.righttriangle.down", editorText("Flip Vertical"), "editor.crop.flipVertical"},
  };
  QList<QWidget*> turnButtons;
  for (int tag = 0; tag < 4; ++tag) {
    auto* button = new SymbolButton(QString::fromLatin1(turns[tag].symbol), turns[tag].label, SymbolButton::Style::toolbar, 30);
    button->setToolTip(turns[tag].label);
    button->setAccessibleName(turns[tag].label);
    button->setObjectName(QString::fromLatin1(turns[tag].id));
    connect(button, &QAbstractButton::clicked, this, [this, tag] { turnChosen(tag); });
    turnButtons << button;
  }
  auto* resize = new OBButton(editorText("Resize…"), OBButton::Style::secondary, OBButton::Size::small);
  resize->setToolTip(editorText("Resamples the image to a new size in pixels. The annotations and the crop follow."));
  resize->setObjectName(QStringLiteral("editor.crop.resize"));
  connect(resize, &QAbstractButton::clicked, this, [this] { resizeChosen(); });

  auto* output = new ThemedComboBox;
  output->setFont(Theme::font(12));
  output->setAccessibleName(editorText("Image Size"));
  output->setObjectName(QStringLiteral("editor.crop.size"));
  connect(output, &QComboBox::activated, this, [this] { outputChosen(); });
  views_.outputPopup = output;
  views_.outputValue = makeLabel(QString(), 12, Theme::textPrimary());
  views_.outputValue->setFont(Theme::monoFont(12));
  views_.outputValue->setObjectName(QStringLiteral("editor.crop.sizeValue"));

  auto* turnBlock = new QWidget;
  auto* turnColumn = new QVBoxLayout(turnBlock);
  turnColumn->setContentsMargins(0, 0, 0, 0);
  turnColumn->setSpacing(8);
  turnColumn->addWidget(cropRow({cropLabel(editorText("Rotate & Flip"))}, turnButtons, 4));
  turnColumn->addWidget(resize, 0, Qt::AlignRight);

  auto* sizeBlock = new QWidget;
  auto* sizeColumn = new QVBoxLayout(sizeBlock);
  sizeColumn->setContentsMargins(0, 0, 0, 0);
  sizeColumn->setSpacing(8);
  sizeColumn->addWidget(cropRow({cropLabel(editorText("Image Size"))}, {views_.outputValue}, 8));
  sizeColumn->addWidget(output);

  auto* part = new QWidget;
  auto* column = new QVBoxLayout(part);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(cropRow({cropLabel(editorText("Aspect Ratio"))}, {ratio}, 12));
  column->addWidget(turnBlock);
  column->addWidget(sizeBlock);
  return part;
}

void EditorAnnotatePane::refreshCropControls() {
  const auto ratios = allCases<CropRatio>();
  const auto found = std::find(ratios.begin(), ratios.end(), canvas_.cropRatio());
  views_.cropRatioPopup->setCurrentIndex(found == ratios.end() ? 0 : int(found - ratios.begin()));

  const CaptureDocument& document = canvas_.document();
  const double scale = document.outputScale.value_or(1);
  QComboBox* output = views_.outputPopup;
  output->clear();
  int chosen = -1;
  for (const double each : ExportScale::choices(scale)) {
    output->addItem(ExportScale::title(each), each);
    if (chosen < 0 && ExportScale::same(each, scale)) chosen = output->count() - 1;
  }
  output->insertSeparator(output->count());
  output->addItem(editorText("Custom Width…"));
  output->setCurrentIndex(std::max(chosen, 0));
  views_.outputValue->setText(Format::pixelSize(QSizeF(document.outputPixelSize())) + QStringLiteral(" px"));
}

void EditorAnnotatePane::cropRatioChosen() {
  const auto ratios = allCases<CropRatio>();
  const int index = std::max(views_.cropRatioPopup->currentIndex(), 0);
  if (index < int(ratios.size())) canvas_.setCropRatio(ratios[std::size_t(index)]);
  refresh();
}

void EditorAnnotatePane::turnChosen(int tag) {
  const auto turns = allCases<ImageTurn>();
  if (tag < 0 || tag >= int(turns.size())) return;
  canvas_.turnImage(turns[std::size_t(tag)]);
  refresh();
}

void EditorAnnotatePane::outputChosen() {
  const QVariant scale = views_.outputPopup->currentData();
  if (scale.isValid()) {
    canvas_.setOutputScale(scale.toDouble());
    refresh();
    return;
  }
  refresh();
  askCustomWidth();
}

QDialog* EditorAnnotatePane::askCustomWidth() {
  const CaptureDocument& document = canvas_.document();
  QPointer<EditorAnnotatePane> self(this);
  return ExportResizeAlerts::askCustomWidth(window(), document.outputPixelSize().width(), document.outputScale.value_or(1),
                                            [self](double scale) {
                                              if (!self) return;
                                              self->canvas_.setOutputScale(scale);
                                              self->refresh();
                                            });
}

QDialog* EditorAnnotatePane::resizeChosen() {
  QPointer<EditorAnnotatePane> self(this);
  // The canvas resamples off the main thread and reports the change when done: no refresh here.
  return ExportResizeAlerts::askResize(window(), canvas_.imagePixelSize(), canvas_.document().pixelScale(),
                                       [self](QSizeF size) {
                                         if (self) self->canvas_.resizeImage(size);
                                       });
}

}  // namespace pictavo
