// Another program with a "Save" button and a text field that holds typed text, for the step titles check and
// the step recorder's end-to-end test. Prints its process and the centres of both on the root window.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("pictavo-step-host"));
  QWidget window;
  window.setWindowTitle(QStringLiteral("Step host"));
  auto* box = new QVBoxLayout(&window);
  auto* save = new QPushButton(QStringLiteral("Save"), &window);
  auto* field = new QLineEdit(&window);
  field->setPlaceholderText(QStringLiteral("Search"));
  field->setText(QStringLiteral("typed words"));
  box->addWidget(save);
  box->addWidget(field);
  window.setGeometry(80, 120, 360, 140);
  window.show();
  // Once mapped and placed (a window manager may move it), the centres as the pointer would reach them.
  QTimer::singleShot(500, [&] {
    const auto centre = [](QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); };
    const QPoint a = centre(save), b = centre(field);
    std::printf("save %d %d\nfield %d %d\nready %d\n", a.x(), a.y(), b.x(), b.y(), int(::getpid()));
    std::fflush(stdout);
  });
  return app.exec();
}
