#include "phone/phone_recorder.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace pictavo {

QString PhoneRecorder::temporaryFilePath() {
  const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("Pictavo Phone"));
  if (QDir().mkpath(folder)) {
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  return QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".mp4"));
}

}  // namespace pictavo
