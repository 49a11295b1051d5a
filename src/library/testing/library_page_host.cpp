// The History page in a process of its own, for the end-to-end test that reads it as a screen reader does: the
// history of the private home it inherits, on the display it inherits, with the accessibility bridge on. Prints
// "ready <pid>" once the history is listed.
#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/feedback/capture_ui_presenter.h"
#include "library/library_page.h"
#include "library/library_view_controller.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <unistd.h>

using namespace pictavo;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("pictavo-history-host"));
  CaptureUI::setPresenter(widgetPresenter());
  CaptureStore store{CaptureStore::defaultDirectory()};
  const std::shared_ptr<CaptureIndex> index = CaptureIndex::create(store);
  LibraryViewController controller(LibraryViewController::Main{store, index, AppSettings::shared(), {}, {}});
  QWidget window;
  window.setWindowTitle(QStringLiteral("History host"));
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(controller.view());
  window.resize(1200, 820);
  window.show();
  QTimer listed;
  QObject::connect(&listed, &QTimer::timeout, [&] {
    if (controller.page()->model().allCount() == 0) return;
    listed.stop();
    std::printf("ready %d\n", int(::getpid()));
    std::fflush(stdout);
  });
  listed.start(50);
  return app.exec();
}
