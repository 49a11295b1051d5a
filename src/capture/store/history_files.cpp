#include "capture/store/history_files.h"

#include "foundation/image/pixel_budget.h"

#include <QFile>
#include <QImageReader>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo::HistoryFiles {
namespace {

// A picture file bigger than this does not hold a picture within the pixel budget.
constexpr std::uint64_t maxPictureBytes = std::uint64_t(PixelBudget::maxEncodedBytes);

PosixError failure(const char* operation, const std::filesystem::path& file) { return {errno, operation, file}; }

// The item folder, not followed when it is a link.
PosixResult<Descriptor> openFolder(const std::filesystem::path& file) {
  Descriptor folder(::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) return std::unexpected(failure("open", file.parent_path()));
  return folder;
}

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

PosixResult<Descriptor> open(const std::filesystem::path& file, std::uint64_t maxBytes) {
  auto opened = FileOps::openUnlinked(file, maxBytes);
  if (!opened) return std::unexpected(opened.error());
  return Descriptor(*opened);
}

PosixResult<QByteArray> read(const std::filesystem::path& file, std::uint64_t maxBytes) {
  auto opened = open(file, maxBytes);
  if (!opened) return std::unexpected(opened.error());
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(opened->get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(failure("read", file));
    }
    if (got == 0) return bytes;
    // A file that grew since it was measured is still read no further than the bound.
    if (std::uint64_t(bytes.size()) + std::uint64_t(got) > maxBytes)
      return std::unexpected(PosixError{EFBIG, "read", file});
    bytes.append(buffer, got);
  }
}

namespace {

// A file whose reads fail once `stop` is true: a decoder reading it ends at its next read.
class StoppableFile final : public QFile {
 public:
  explicit StoppableFile(const std::function<bool()>& stop) : stop_(stop) {}

 protected:
  qint64 readData(char* data, qint64 size) override {
    if (stop_ && stop_()) return -1;
    return QFile::readData(data, size);
  }

 private:
  const std::function<bool()>& stop_;
};

// Runs `use` on a reader of the picture file; false when the file is refused.
bool withReader(const std::filesystem::path& file, const std::function<void(QImageReader&)>& use,
                const std::function<bool()>& stop = {}) {
  auto opened = open(file, maxPictureBytes);
  if (!opened) return false;
  StoppableFile input(stop);
  if (!input.open(opened->release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return false;
  QImageReader reader(&input);
  use(reader);
  return true;
}

}  // namespace

QImage readImage(const std::filesystem::path& file, const std::function<void(QImageReader&)>& prepare,
                 const std::function<bool()>& stop) {
  QImage image;
  withReader(file, [&](QImageReader& reader) {
    if (!reader.canRead()) return;
    if (prepare) prepare(reader);
    image = PixelBudget::read(reader);
  }, stop);
  // A decoder may keep what it had before the reads failed.
  if (stop && stop()) return {};
  return image;
}

QSize imageSize(const std::filesystem::path& file) {
  QSize size;
  withReader(file, [&](QImageReader& reader) { size = reader.size(); });
  return size;
}

bool isRegularFile(const std::filesystem::path& file) {
  const auto folder = openFolder(file);
  if (!folder) return false;
  struct stat info {};
  return ::fstatat(folder->get(), file.filename().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

QThreadPool& pool() {
  static QThreadPool* readers = [] {
    auto* made = new QThreadPool;
    made->setObjectName(QStringLiteral("Orbeni.HistoryReads"));
    made->setMaxThreadCount(4);
    return made;
  }();
  return *readers;
}

}  // namespace pictavo::HistoryFiles
