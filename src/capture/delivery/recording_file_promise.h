#pragma once

#include <QMimeData>
#include <QString>
#include <QUuid>

#include <chrono>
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
// for the data waits, at most `requestWait`, for the renders and copies it promised (each reports from its own
// thread, so nothing runs on the interface thread meanwhile), and answers with every file made, copy only; a
// recording that could not be made in time is left out, and only the drop target hears of it. Main thread.
class RecordingFilePromise final : public QMimeData {
 public:
  // A file that is there already, or a recording to make as `name` (with its extension).
  struct Part {
    std::optional<std::filesystem::path> file;
    QUuid id;
    QString name;
  };
  static constexpr std::chrono::seconds requestWait{10};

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
