// Another program with a password field and a plain one, moving the keyboard focus between them, so that the
// password check can be watched over a private accessibility bus.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("pictavo-password-host"));
  QWidget window;
  auto* box = new QVBoxLayout(&window);
  auto* plain = new QLineEdit(&window);
  auto* password = new QLineEdit(&window);
  password->setEchoMode(QLineEdit::Password);
  box->addWidget(plain);
  box->addWidget(password);
  window.show();
  window.activateWindow();
  std::printf("ready %d\n", int(::getpid()));
  std::fflush(stdout);
  bool onPassword = false;
  QTimer flip;
  QObject::connect(&flip, &QTimer::timeout, [&] {
    onPassword = !onPassword;
    // Without a window manager nobody else activates the window.
    if (!window.isActiveWindow()) window.activateWindow();
    (onPassword ? password : plain)->setFocus();
  });
  flip.start(400);
  QTimer::singleShot(60000, &app, &QApplication::quit);  // never outlives its check
  return app.exec();
}
