#pragma once

#include "app/built_application.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

#include <cstdint>
#include <string>

namespace pictavo::testsupport {

// A window of another toolkit for end-to-end tests: wish runs a Tk script the test writes, and with `answers`
// evaluates each line the test sends and prints the result on one line; or Python runs a tkinter script.
class TkWindow {
 public:
  TkWindow() = default;
  TkWindow(const TkWindow&) = delete;
  TkWindow& operator=(const TkWindow&) = delete;
  ~TkWindow() {
    process_.kill();
    process_.waitForFinished();
  }

  // Starts wish on `script`, whose window is titled `title`, and waits until that window is shown. Its X id, or
  // 0 with `error` saying why.
  std::uint32_t start(const QString& title, QByteArray script, bool answers = true) {
    if (answers)
      script += R"(
proc answer {} {
  if {[gets stdin line] < 0} { exit }
  puts [eval $line]
  flush stdout
}
fileevent stdin readable answer
)";
    return launch(title, script, QStringLiteral("wish"), QStringLiteral(".tcl"), "wish (Debian's tk)");
  }

  // The same with a Python script that makes its window through tkinter, as a Python program does.
  std::uint32_t startPython(const QString& title, const QByteArray& script) {
    return launch(title, script, QStringLiteral("python3"), QStringLiteral(".py"), "python3 with tkinter (python3-tk)");
  }

  // The result of one Tcl command.
  QString ask(const QByteArray& command) {
    process_.write(command + '\n');
    QByteArray said;
    eventually([&] {
      process_.waitForReadyRead(100);
      said += process_.readAllStandardOutput();
      return said.contains('\n');
    });
    return QString::fromUtf8(said).trimmed();
  }

  // What the script printed by itself, for scripts that report without being asked.
  QProcess& process() { return process_; }

  std::string error;

 private:
  std::uint32_t launch(const QString& title, const QByteArray& script, const QString& program,
                       const QString& extension, const std::string& needed) {
    const QString path = QString::fromLocal8Bit(qgetenv("TMPDIR")) + u'/' + QString(title).replace(u' ', u'-') +
                         extension;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size()) {
      error = "cannot write " + path.toStdString();
      return 0;
    }
    file.close();
    process_.start(program, {path});
    if (!process_.waitForStarted()) {
      error = needed + " is needed";
      return 0;
    }
    const ToolRun found = runTool(QStringLiteral("xdotool"),
                                  {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--name"), u'^' + title + u'$'});
    if (!found.ok) {
      error = "no window titled " + title.toStdString() + ": " + found.output.toStdString();
      return 0;
    }
    return found.output.trimmed().split('\n').front().toUInt();
  }

  QProcess process_;
};

}  // namespace pictavo::testsupport
