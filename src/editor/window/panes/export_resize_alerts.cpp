#include "editor/window/panes/export_resize_alerts.h"

#include "editor/window/editor_text.h"
#include "editor/window/panes/export_resize_choice.h"
#include "editor/window/panes/export_resize_fields.h"
#include "editor/window/panes/pane_alert.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>

#include <cmath>

namespace pictavo::ExportResizeAlerts {

PaneAlert* askResize(QWidget* window, QSizeF pixelSize, double pixelScale, std::function<void(QSizeF)> resize) {
  auto* fields = new ResizeFields(pixelSize.width(), pixelSize.height(), pixelScale);
  auto* alert = new PaneAlert(window, editorText("Resize"),
                              editorText("The image is resampled to this size. The annotations and the crop follow."),
                              fields->view(), {editorText("Resize"), editorText("Cancel")});
  alert->setObjectName(QStringLiteral("editor.resize.alert"));
  QPointer<ResizeFields> weakFields(fields);
  QAbstractButton* confirm = alert->button(0);
  fields->onChange = [weakFields, confirm] {
    if (weakFields) confirm->setEnabled(weakFields->choice().isAcceptable());
  };
  fields->onChange();
  alert->begin(fields->percentField(), [weakFields, resize = std::move(resize)](int answer) {
    if (answer != 1000 || !weakFields || !weakFields->choice().isAcceptable()) return;
    resize(weakFields->choice().size);
  });
  return alert;
}

PaneAlert* askCustomWidth(QWidget* window, double exportWidth, double scale, std::function<void(double)> setScale) {
  auto* field = new QLineEdit(QString::number(std::trunc(exportWidth), 'f', 0));
  field->setFixedSize(120, 24);
  field->setAccessibleName(editorText("Width"));
  field->setObjectName(QStringLiteral("editor.crop.customWidth"));
  auto* alert = new PaneAlert(window, editorText("Image Size"),
                              editorText("The exported image's width in pixels. Its height keeps the proportions."), field,
                              {editorText("Resize"), editorText("Cancel")});
  alert->setObjectName(QStringLiteral("editor.crop.customWidthAlert"));
  QPointer<QLineEdit> typed(field);
  alert->begin(field, [typed, exportWidth, scale, setScale = std::move(setScale)](int answer) {
    if (answer != 1000 || !typed) return;
    if (const std::optional<double> chosen = ExportScale::customScale(typed->text(), exportWidth, scale)) setScale(*chosen);
  });
  return alert;
}

}  // namespace pictavo::ExportResizeAlerts
