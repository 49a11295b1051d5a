#pragma once

#include <QMimeData>
#include <QString>
#include <QUuid>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

class CaptureStore;

// Files offered to a drop target or the clipboard while some are still being made: recordings with an edit to
// render, or on another file system than the drag folder. Making them starts with the promise (the drag's
// start), as one media job that ends once the last copy into the drag folder has, off the interface thread. The
// promise going (a cancelled drag) takes its renders back and ends the job once copies in flight have. A request
// for the data never waits: it answers with every file made so far, copy only. On X11 a drop target's request
// that comes before the files are made is held and answered once they are (`HeldDropRequests`); a recording that
// could not be made is told to the user once a drop has asked for it. Main thread.
class RecordingFilePromise final : public QMimeData {
 public:
  // A file that is there already, or a recording to make as `name` (with its extension).
  struct Part {
    std::optional<std::filesystem::path> file;
    QUuid id;
    QString name;
  };
  RecordingFilePromise(std::vector<Part> parts, CaptureStore& store);
  ~RecordingFilePromise() override;

  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;
  // Whether every recording has been made or has failed.
  bool isDone() const;
  // The names the recordings will have, in order.
  QStringList promisedNames() const;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  struct Making;
  std::shared_ptr<Making> making_;
};

}  // namespace pictavo
