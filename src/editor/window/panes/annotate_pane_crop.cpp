#include "editor/window/panes/annotate_pane.h"

#include "editor/canvas/project_canvas_view.h"
#include "editor/window/editor_text.h"
#include "editor/window/panes/export_resize_choice.h"
#include "editor/window/panes/export_resize_fields.h"
#include "editor/window/panes/pane_alert.h"
#include "foundation/format/format.h"
#include "foundation/raw_value.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <memory>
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
  auto* ratio = new QComboBox;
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

  auto* output = new QComboBox;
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
  const QSize exportSize = canvas_.document().outputPixelSize();
  auto* field = new QLineEdit(QString::number(exportSize.width()));
  field->setFixedSize(120, 24);
  field->setAccessibleName(editorText("Width"));
  field->setObjectName(QStringLiteral("editor.crop.customWidth"));
  auto* alert = new PaneAlert(window(), editorText("Image Size"),
                              editorText("The exported image's width in pixels. Its height keeps the proportions."), field,
                              {editorText("Resize"), editorText("Cancel")});
  alert->setObjectName(QStringLiteral("editor.crop.customWidthAlert"));
  QPointer<EditorAnnotatePane> self(this);
  QPointer<QLineEdit> typed(field);
  alert->begin(field, [self, typed](int answer) {
    if (answer == 1000 && self && typed) self->applyCustomWidth(typed->text());
  });
  field->selectAll();
  return alert;
}

bool EditorAnnotatePane::applyCustomWidth(const QString& text) {
  const CaptureDocument& document = canvas_.document();
  const double scale = document.outputScale.value_or(1);
  const std::optional<double> custom = ExportScale::customScale(text, document.outputPixelSize().width(), scale);
  if (!custom) return false;
  canvas_.setOutputScale(*custom);
  refresh();
  return true;
}

QDialog* EditorAnnotatePane::resizeChosen() {
  const QSizeF pixels = canvas_.imagePixelSize();
  // The form belongs to its view, which the alert owns.
  auto* fields = new ResizeFields(pixels.width(), pixels.height(), canvas_.document().pixelScale());
  auto* alert = new PaneAlert(window(), editorText("Resize"),
                              editorText("The image is resampled to this size. The annotations and the crop follow."),
                              fields->view(), {editorText("Resize"), editorText("Cancel")});
  alert->setObjectName(QStringLiteral("editor.crop.resizeAlert"));
  QAbstractButton* confirm = alert->button(0);
  QPointer<ResizeFields> weakFields(fields);
  fields->onChange = [weakFields, confirm] {
    if (weakFields) confirm->setEnabled(weakFields->choice().isAcceptable());
  };
  fields->onChange();
  QPointer<EditorAnnotatePane> self(this);
  alert->begin(fields->percentField(), [self, weakFields](int answer) {
    if (answer != 1000 || !self || !weakFields || !weakFields->choice().isAcceptable()) return;
    // The canvas resamples off the main thread and reports the change when done.
    self->canvas_.resizeImage(weakFields->choice().size);
  });
  return alert;
}

}  // namespace pictavo
