#include "assistant/tools/mcp_image_output.h"

#include "foundation/image/image_encoder.h"
#include "platform/testing/read_only_folder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace pictavo {
namespace {

std::string tempPath(const char* name) { return (QDir::tempPath() + QLatin1Char('/') + QLatin1String(name)).toStdString(); }

std::uint32_t pngCRC(const QByteArray& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= std::uint8_t(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A real 1 × 1 PNG whose header claims `width` × `height`: readers refuse or accept it on its size alone.
std::string pngClaiming(const char* name, quint32 width, quint32 height) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImage(1, 1, QImage::Format_RGB32).save(&buffer, "PNG");
  auto put = [&](int at, quint32 value) {
    for (int i = 0; i < 4; ++i) png[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
  };
  put(16, width);
  put(20, height);
  put(29, pngCRC(png.mid(12, 17)));
  const std::string path = tempPath(name);
  QFile file(QString::fromStdString(path));
  file.open(QIODevice::WriteOnly);
  file.write(png);
  return path;
}

TEST(ImageFile, ReadingRefusesWhatIsNotAPictureOrTooLarge) {
  QFile text(QString::fromStdString(tempPath("notes.png")));
  text.open(QIODevice::WriteOnly);
  text.write("not a picture");
  text.close();
  QDir().mkpath(QString::fromStdString(tempPath("folder.png")));
  ASSERT_EQ(::mkfifo(tempPath("fifo.png").c_str(), 0600), 0);
  std::filesystem::create_symlink(tempPath("loop-b.png"), tempPath("loop-a.png"));
  std::filesystem::create_symlink(tempPath("loop-a.png"), tempPath("loop-b.png"));
  std::filesystem::create_symlink(tempPath("gone.png"), tempPath("dangling.png"));
  struct Row {
    std::string path;
    std::string message;
    MCPErrorKind kind;
  };
  const Row rows[] = {
      {tempPath("missing.png"), "There's no file at " + tempPath("missing.png") + ".", MCPErrorKind::usage},
      {tempPath("dangling.png"), "There's no file at " + tempPath("dangling.png") + ".", MCPErrorKind::usage},
      // Something is there, and it is no file.
      {tempPath("folder.png"), tempPath("folder.png") + " is a folder, not a file.", MCPErrorKind::usage},
      {tempPath("fifo.png"), tempPath("fifo.png") + " isn't a regular file.", MCPErrorKind::usage},
      {tempPath("loop-a.png"), tempPath("loop-a.png") + " isn't a regular file.", MCPErrorKind::usage},
      {tempPath("notes.png"), "notes.png isn't an image Pictavo can read.", MCPErrorKind::failed},
      {pngClaiming("wide.png", 10'001, 10'000), "wide.png is too large or can't be decoded.", MCPErrorKind::failed},
  };
  for (const Row& row : rows) {
    const auto loaded = MCPImageOutput::loadImageFile(row.path);
    ASSERT_FALSE(loaded) << row.path;
    EXPECT_EQ(loaded.error(), (MCPFailure{row.message, row.kind}));
  }
}

TEST(ImageFile, AWidePictureIsDecodedAtOnce) {
  const std::string path = tempPath("limit.png");
  QImage(10'000, 1, QImage::Format_RGB32).save(QString::fromStdString(path));
  const auto loaded = MCPImageOutput::loadImageFile(path);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->size(), QSize(10'000, 1));
}

// The tools offer HEIC: it is read through libheif.
TEST(ImageFile, AHeicFileIsRead) {
  QImage picture(30, 20, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  const QByteArray heic = ImageEncoder::encode(picture, ImageFormat::heic, false, 0.9).value();
  const std::string path = tempPath("picture.heic");
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(heic);
  file.close();
  const auto loaded = MCPImageOutput::loadImageFile(path);
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(loaded->size(), QSize(30, 20));
}

TEST(ImageFile, OutputFilesAreFullSizeAndJPEGIsFlattenedOnWhite) {
  QImage image(300, 200, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int x = 0; x < 150; ++x)
    for (int y = 0; y < 200; ++y) image.setPixel(x, y, qRgba(200, 10, 10, 255));
  MCPOutput output;
  output.image.maxDimension = 64;
  output.outputPath = tempPath("out.png");
  MCPToolResult answer = MCPImageOutput::imageAnswer(image, MCPValue::object(), output, std::nullopt);
  ASSERT_FALSE(answer.isError()) << answer.joinedText();
  const QImage png(QString::fromStdString(*output.outputPath));
  EXPECT_EQ(png.size(), QSize(300, 200));
  EXPECT_EQ(qAlpha(png.pixel(250, 100)), 0);
  const MCPValue fields = *MCPJSON::parse(answer.content().back()["text"].get<std::string>());
  EXPECT_EQ(fields["output_path"], *output.outputPath);
  EXPECT_EQ(fields["returned_width"], 64);

  output.image.format = MCPImageFormat::jpeg;
  output.outputPath = tempPath("out.jpg");
  output.includeImage = false;
  answer = MCPImageOutput::imageAnswer(image, MCPValue::object(), output, std::nullopt);
  ASSERT_FALSE(answer.isError()) << answer.joinedText();
  EXPECT_EQ(answer.content().size(), 1u);
  // ImageMagick reads the file as another program would.
  const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
  ASSERT_FALSE(convert.isEmpty());
  QProcess magick;
  magick.start(convert, {QString::fromStdString(*output.outputPath), QStringLiteral("-format"),
                         QStringLiteral("%[pixel:p{250,100}] %wx%h"), QStringLiteral("info:")});
  ASSERT_TRUE(magick.waitForFinished());
  const QString described = QString::fromUtf8(magick.readAllStandardOutput());
  EXPECT_TRUE(described.endsWith(QStringLiteral(" 300x200"))) << described.toStdString();
  const QImage jpeg(QString::fromStdString(*output.outputPath));
  EXPECT_GT(qRed(jpeg.pixel(250, 100)), 245);
  EXPECT_GT(qBlue(jpeg.pixel(250, 100)), 245);
}

TEST(ImageFile, AMissingFolderIsTheCallersMistake) {
  QFile plain(QString::fromStdString(tempPath("plain")));
  plain.open(QIODevice::WriteOnly);
  plain.close();
  for (const std::string& path : {tempPath("nowhere/a.png"), tempPath("plain/a.png"), std::string("relative-missing/a.png")}) {
    MCPOutput output;
    output.outputPath = path;
    const MCPToolResult answer =
        MCPImageOutput::imageAnswer(QImage(4, 4, QImage::Format_RGB32), MCPValue::object(), output, std::nullopt);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    EXPECT_EQ(answer.joinedText(), "The image couldn't be written to " + path + ": The folder " + folder + " doesn't exist.");
    EXPECT_EQ(answer.errorKind(), MCPErrorKind::usage);
  }
}

// A write the disk refuses is said in our words, naming the file, never in the system's.
TEST(ImageFile, AFileTheDiskRefusesIsSaidInOurWords) {
  const auto readOnly = testing::readOnlyFolder();
  if (!readOnly) return;
  const std::string path = (*readOnly / "shot of the day.png").string();
  MCPOutput output;
  output.outputPath = path;
  const MCPToolResult answer =
      MCPImageOutput::imageAnswer(QImage(4, 4, QImage::Format_RGB32), MCPValue::object(), output, std::nullopt);
  EXPECT_EQ(answer.joinedText(), "The image couldn't be written to " + path +
                                     ": “shot of the day.png” is on a disk that can't be written to. Choose another "
                                     "place, then try again.");
  EXPECT_EQ(answer.errorKind(), MCPErrorKind::failed);
}

// -o names a file: a regular one is replaced, anything else standing there is refused and left as it was.
TEST(ImageFile, OutputReplacesOnlyARegularFile) {
  namespace fs = std::filesystem;
  const fs::path folder = tempPath("outputs");
  fs::remove_all(folder);
  fs::create_directories(folder);
  {
    std::ofstream(folder / "target.txt") << "keep me";
  }
  fs::create_symlink(folder / "target.txt", folder / "link.png");
  fs::create_symlink(folder / "nowhere.png", folder / "dangling.png");
  fs::create_directory(folder / "folder.png");
  ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0);
  std::ofstream(folder / "old.png") << "old";
  const auto contents = [](const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto write = [](const std::string& path) {
    MCPOutput output;
    output.outputPath = path;
    return MCPImageOutput::imageAnswer(QImage(4, 4, QImage::Format_RGB32), MCPValue::object(), output, std::nullopt);
  };
  const std::string link = "it's a symbolic link, and Pictavo doesn't write through links. Name the file itself.";
  const std::string other = "something other than a file is there, and Pictavo replaces only files.";
  const std::vector<std::pair<std::string, std::string>> refused = {{(folder / "link.png").string(), link},
                                                                    {(folder / "dangling.png").string(), link},
                                                                    {(folder / "folder.png").string(), other},
                                                                    {(folder / "fifo.png").string(), other},
                                                                    {"/dev/null", other}};
  for (const auto& [path, reason] : refused) {
    const MCPToolResult answer = write(path);
    EXPECT_EQ(answer.joinedText(), "The image couldn't be written to " + path + ": " + reason);
    EXPECT_EQ(answer.errorKind(), MCPErrorKind::usage) << path;
  }
  EXPECT_EQ(contents(folder / "target.txt"), "keep me");
  EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
  EXPECT_TRUE(fs::is_symlink(folder / "dangling.png"));
  EXPECT_FALSE(fs::exists(folder / "nowhere.png"));
  EXPECT_TRUE(fs::is_fifo(folder / "fifo.png"));
  EXPECT_TRUE(fs::is_empty(folder / "folder.png"));

  for (const char* name : {"old.png", "new.png"}) {
    const MCPToolResult answer = write((folder / name).string());
    EXPECT_FALSE(answer.isError()) << answer.joinedText();
    EXPECT_FALSE(QImage(QString::fromStdString((folder / name).string())).isNull()) << name;
  }
  // Nothing staged is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 7);
}

}  // namespace
}  // namespace pictavo
