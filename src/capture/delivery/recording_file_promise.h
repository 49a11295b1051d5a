#pragma once

#include <QMimeData>
#include <QString>
#include <QUuid>

#include <filesystem>
#include <optional>

namespace pictavo {

class CaptureStore;

// A movie recording offered to a drop target or the clipboard, when it has an edit to render or sits on another
// file system than the drag folder: nothing is rendered or copied until the target asks for the data; then the
// recording is rendered (or taken as it is), copied into the drag folder under `name` off the interface thread
// and handed out as that file, copy only.
class RecordingFilePromise final : public QMimeData {
 public:
  RecordingFilePromise(const QUuid& id, QString name, CaptureStore& store);

  const QUuid& id() const { return id_; }
  const QString& name() const { return name_; }

  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;
  // The file once made, none before or when it failed.
  const std::optional<std::filesystem::path>& file() const { return file_; }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  // Renders and copies once; waits for the render and the copy on a local event loop.
  void materialise() const;

  QUuid id_;
  QString name_;
  CaptureStore& store_;
  mutable bool tried_ = false;
  mutable std::optional<std::filesystem::path> file_;
};

}  // namespace pictavo
