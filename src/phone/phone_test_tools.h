#pragma once

// Fake phone tools for the tests: shell scripts in a private folder, each logging its arguments.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace pictavo::testing {

struct FakeTools {
  QTemporaryDir folder;

  QString path(const QString& name) const { return folder.filePath(name); }

  // A script `name` that appends its arguments, one call a line, to "<name>.log", then runs `body`.
  void write(const QString& name, const QString& body) const {
    QFile script(path(name));
    script.open(QIODevice::WriteOnly);
    script.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1.log'\n%2\n").arg(path(name), body).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  QStringList calls(const QString& name) const {
    QFile log(path(name) + QStringLiteral(".log"));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  // An environment whose search path is the fake tools' folder and the system's own (for sh, sleep, cp).
  QProcessEnvironment environment() const {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), folder.path() + QStringLiteral(":/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), folder.path());
    return environment;
  }
};

}  // namespace pictavo::testing
