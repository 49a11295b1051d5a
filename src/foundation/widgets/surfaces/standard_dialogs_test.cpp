#include "foundation/widgets/surfaces/standard_dialogs.h"

#include "foundation/theme/theme_color.h"
#include "foundation/widgets/feedback/capture_ui_presenter.h"
#include "foundation/widgets/layout/layout_audit.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace pictavo {
namespace {

struct Shown {
  int backgroundLightness = -1;  // at a corner inside the frame, 0–255
  QStringList contrast;
};

// What the modal dialog `ask` opens paints, once it shows; then it is dismissed.
Shown shownBy(const std::function<void()>& ask) {
  Shown shown;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible()) return;
    shown = {dialog->grab().toImage().pixelColor(4, 4).lightness(), contrastProblems(dialog)};
    if (auto* modal = qobject_cast<QDialog*>(dialog)) modal->reject();
  });
  watch.start(20);
  ask();
  return shown;
}

// A question and the file dialog over a dark desktop are dark, with readable text; over a light one light.
TEST(StandardDialogs, QuestionsAndTheFileDialogTakeTheAppearance) {
  const SystemAppearance kept = SystemAppearance::current();
  StandardDialogs::followAppearance();
  for (const bool dark : {true, false}) {
    SystemAppearance::setCurrent({.dark = dark, .reduceMotion = true});
    const Shown question = shownBy([] {
      runDestructiveConfirmation(QStringLiteral("Delete 2 screenshots?"), QStringLiteral("You can't undo this."),
                                 QStringLiteral("Delete"), QStringLiteral("Cancel"));
    });
    const Shown files = shownBy([] { QFileDialog::getSaveFileName(nullptr, QString(), QStringLiteral("Screenshot.png")); });
    for (const auto& [what, shown] : {std::pair{"question", question}, std::pair{"file dialog", files}}) {
      if (dark) EXPECT_LT(shown.backgroundLightness, 90) << what;
      else EXPECT_GT(shown.backgroundLightness, 160) << what;
      EXPECT_EQ(shown.contrast.join(u'\n').toStdString(), "") << what << (dark ? ", dark" : ", light");
    }
  }
  SystemAppearance::setCurrent(kept);
}

}  // namespace
}  // namespace pictavo
