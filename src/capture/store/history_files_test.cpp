#include "capture/store/history_files.h"

#include "capture/store/store_test_support.h"
#include "capture/store/thumbnail_loader.h"
#include "platform/files/file_ops.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo {
namespace {

using namespace testsupport;
namespace fs = std::filesystem;

fs::path elsewhere() { return fs::path(QDir::tempPath().toStdString()) / "elsewhere"; }

// A picture and a movie outside the history, which no history read may return.
void placeOutsideFiles() {
  fs::create_directories(elsewhere());
  const QByteArray png = CaptureDocument::pngData(coordinateImage(16, 12)).value();
  for (const char* name : {"image.png", "thumbnail.png"})
    ASSERT_TRUE(FileOps::writeAtomically(elsewhere() / name, std::string_view(png.constData(), png.size())));
  ASSERT_TRUE(FileOps::writeAtomically(elsewhere() / "video.mp4", std::string_view("outside movie")));
}

struct Hostile {
  const char* what;
  std::function<void(const fs::path& item)> make;  // makes the item's files hostile
  int refusal;
  bool regular = false;  // still a regular file, only too big to read
};

void eachFileOf(const fs::path& item, const std::function<void(const fs::path&)>& make) {
  for (const char* name : {"image.png", "thumbnail.png", "video.mp4", "project.orbeni"}) make(item / name);
}

TEST(HistoryFilesTest, HostileFilesOfAnItemAreRefusedAtOnceAndNothingOutsideIsRead) {
  placeOutsideFiles();
  CaptureStore store{historyFolder(), true};
  ASSERT_TRUE(store.ensureDirectory());
  const Hostile rows[] = {
      {"a FIFO",
       [](const fs::path& item) {
         eachFileOf(item, [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); });
       },
       EINVAL},
      {"a link out",
       [](const fs::path& item) {
         eachFileOf(item, [](const fs::path& file) { fs::create_symlink(elsewhere() / file.filename(), file); });
       },
       ELOOP},
      {"a folder",
       [](const fs::path& item) { eachFileOf(item, [](const fs::path& file) { fs::create_directory(file); }); },
       EINVAL},
      {"a huge sparse file",
       [](const fs::path& item) {
         eachFileOf(item, [](const fs::path& file) {
           const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
           ASSERT_GE(fd, 0);
           ASSERT_EQ(::ftruncate(fd, off_t(1) << 40), 0);
           ::close(fd);
         });
       },
       EFBIG, true},
  };
  for (const Hostile& row : rows) {
    SCOPED_TRACE(row.what);
    const QUuid id = QUuid::createUuid();
    fs::create_directories(store.folderURL(id));
    row.make(store.folderURL(id));
    const auto read = HistoryFiles::read(store.imageURL(id), 1 << 20);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, row.refusal);
    EXPECT_TRUE(HistoryFiles::readImage(store.imageURL(id)).isNull());
    EXPECT_FALSE(store.thumbnail(id));
    EXPECT_FALSE(ThumbnailLoader::decodeImage(store.thumbnailURL(id), 64).first);
    EXPECT_EQ(HistoryFiles::isRegularFile(store.fileURL(id, CaptureFiles::video)), row.regular);
    EXPECT_TRUE(store.document(id).error().is(CaptureError::Kind::invalidProject));
  }

  // An item folder that is itself a link out of the history.
  const QUuid linked = QUuid::createUuid();
  fs::create_directory_symlink(elsewhere(), store.folderURL(linked));
  EXPECT_EQ(HistoryFiles::read(store.imageURL(linked), 1 << 20).error().code, ENOTDIR);
  EXPECT_FALSE(store.thumbnail(linked));
  EXPECT_FALSE(HistoryFiles::isRegularFile(store.fileURL(linked, CaptureFiles::video)));
}

TEST(HistoryFilesTest, FIFOsNeverHoldTheReadersPool) {
  CaptureStore store{historyFolder(), true};
  ASSERT_TRUE(store.ensureDirectory());
  std::vector<fs::path> fifos;
  for (int i = 0; i < 10; ++i) {
    const QUuid id = QUuid::createUuid();
    fs::create_directories(store.folderURL(id));
    ASSERT_EQ(::mkfifo(store.imageURL(id).c_str(), 0600), 0);
    fifos.push_back(store.imageURL(id));
  }
  std::atomic<int> refused = 0;
  for (const fs::path& fifo : fifos)
    HistoryFiles::pool().start([fifo, &refused] { refused += HistoryFiles::readImage(fifo).isNull() ? 1 : 0; });
  EXPECT_TRUE(HistoryFiles::pool().waitForDone(60'000)) << "a read waits on a FIFO";
  EXPECT_EQ(refused, 10);
}

TEST(HistoryFilesTest, AnItemsOwnFilesReadAsBefore) {
  CaptureStore store{historyFolder(), true};
  const CaptureDocument document = documentWith({30, 20}, {30, 20});
  ASSERT_TRUE(writeNow(store, document));
  EXPECT_EQ(HistoryFiles::readImage(store.imageURL(document.id)).size(), QSize(30, 20));
  EXPECT_EQ(HistoryFiles::imageSize(store.imageURL(document.id)), QSize(30, 20));
  EXPECT_EQ(store.thumbnail(document.id)->size(), QSize(30, 20));
  EXPECT_EQ(store.document(document.id).value(), document);
  const auto bytes = HistoryFiles::read(store.imageURL(document.id), 1 << 20);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::size_t(bytes->size()), fs::file_size(store.imageURL(document.id)));
  EXPECT_EQ(HistoryFiles::read(store.imageURL(document.id), std::uint64_t(bytes->size()) - 1).error().code, EFBIG);
}

// A decode stops at its next read once asked, long before the picture is whole: the application's end waits for
// the decodes in flight.
TEST(HistoryFilesTest, ADecodeAskedToStopEndsAtItsNextRead) {
  QImage noise(2000, 1500, QImage::Format_RGB32);
  std::uint32_t seed = 7;
  for (int y = 0; y < noise.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(noise.scanLine(y));
    for (int x = 0; x < noise.width(); ++x) row[x] = (seed = seed * 1664525u + 1013904223u) >> 8;
  }
  const fs::path file = historyFolder() / "noise folder" / "image.png";
  fs::create_directories(file.parent_path());
  struct Remove {
    fs::path folder;
    ~Remove() { fs::remove_all(folder); }
  } remove{file.parent_path()};
  const QByteArray png = CaptureDocument::pngData(noise).value();
  ASSERT_TRUE(FileOps::writeAtomically(file, std::string_view(png.constData(), png.size())));

  int looks = 0;
  const QImage whole = HistoryFiles::readImage(file, {}, [&] { return ++looks < 0; });
  EXPECT_EQ(whole, noise);
  const int wholeLooks = looks;
  ASSERT_GT(wholeLooks, 40) << "the decode reads the file in pieces";

  // Stopped while the header is probed, each reader Qt tries fails at once; stopped in the rows, the decode
  // reads no further.
  struct Case {
    int stopAt;  // the look that first answers true
    bool inRows;
  };
  for (const Case c : {Case{1, false}, Case{3, false}, Case{wholeLooks / 2, true}, Case{wholeLooks - 2, true}}) {
    looks = 0;
    const QImage stopped = HistoryFiles::readImage(file, {}, [&] { return ++looks >= c.stopAt; });
    EXPECT_TRUE(stopped.isNull()) << c.stopAt;
    if (c.inRows) {
      EXPECT_LE(looks, c.stopAt + 2) << c.stopAt;
    }
  }
}

}  // namespace
}  // namespace pictavo
