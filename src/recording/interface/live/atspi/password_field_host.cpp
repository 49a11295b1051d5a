// Another program with a password field and a plain one, so that the password check can be watched over a
// private accessibility bus. By default the focus moves between them by itself; with "--on-command" it stays
// where the lines read on standard input put it ("password" or "plain"), for a test that types into them.
#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("pictavo-password-host"));
  const bool onCommand = argc > 1 && std::strcmp(argv[1], "--on-command") == 0;
  QWidget window;
  auto* box = new QVBoxLayout(&window);
  auto* plain = new QLineEdit(&window);
  auto* password = new QLineEdit(&window);
  password->setEchoMode(QLineEdit::Password);
  box->addWidget(plain);
  box->addWidget(password);
  window.setGeometry(40, 40, 360, 120);
  window.show();
  window.activateWindow();
  std::printf("ready %d\n", int(::getpid()));
  std::printf("window %llu\n", static_cast<unsigned long long>(window.winId()));
  std::fflush(stdout);
  bool onPassword = false;
  QTimer flip;
  QObject::connect(&flip, &QTimer::timeout, [&] {
    onPassword = !onPassword;
    // Without a window manager nobody else activates the window.
    if (!window.isActiveWindow()) window.activateWindow();
    (onPassword ? password : plain)->setFocus();
  });
  QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
  std::string pending;
  QObject::connect(&commands, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) return commands.setEnabled(false);
    pending.append(buffer, std::size_t(n));
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!window.isActiveWindow()) window.activateWindow();
      if (line == "password") password->setFocus(Qt::OtherFocusReason);
      if (line == "plain") plain->setFocus(Qt::OtherFocusReason);
      std::printf("focus %s\n", line.c_str());
      std::fflush(stdout);
    }
  });
  if (onCommand) {
    plain->setFocus();
  } else {
    commands.setEnabled(false);
    flip.start(400);
  }
  QTimer::singleShot(onCommand ? 180000 : 60000, &app, &QApplication::quit);  // never outlives its check
  return app.exec();
}
