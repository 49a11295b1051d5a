// Shows a timeline with a few segments in a window and prints what its callbacks report, so that a screen
// reader's view of it can be checked.
#include "video/timeline/video_timeline_view.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("pictavo-timeline"));
  QWidget window;
  auto* view = new pictavo::VideoTimelineView(&window);
  window.resize(1000, int(view->preferredHeight()));
  view->resize(window.size());
  view->setDuration(60);
  view->setStart(0);
  view->setEnd(60);
  pictavo::VideoZoom zoom;
  zoom.start = 10, zoom.end = 20;
  pictavo::VideoSpeed speed;
  speed.start = 30, speed.end = 40;
  pictavo::VideoCut cut;
  cut.start = 45, cut.end = 47;
  view->setZooms({zoom});
  view->setSpeeds({speed});
  view->setCuts({cut});
  view->setCaptionLines({pictavo::CaptionLine{2, 5, {QStringLiteral("Hello there")}, std::nullopt}});
  const auto report = [](const QString& line) {
    std::puts(line.toUtf8().constData());
    std::fflush(stdout);
  };
  view->onTrim = [report](double s, double e, bool final, pictavo::VideoTimelineView::TrimHandle) {
    report(QStringLiteral("trim %1 %2%3").arg(s).arg(e).arg(final ? QStringLiteral(" final") : QString()));
  };
  view->onSpeedRate = [report](const QUuid&, double rate) { report(QStringLiteral("rate %1").arg(rate)); };
  view->onSelectZoom = [report](std::optional<QUuid>) { report(QStringLiteral("selectZoom")); };
  view->onEditCaption = [report](int index) { report(QStringLiteral("editCaption %1").arg(index)); };
  window.show();
  QTimer::singleShot(300, [report] { report(QStringLiteral("ready")); });
  // Never outlives its check.
  QTimer::singleShot(60000, &app, &QApplication::quit);
  return app.exec();
}
