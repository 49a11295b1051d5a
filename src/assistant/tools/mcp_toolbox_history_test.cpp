#include "assistant/tools/mcp_toolbox_test_support.h"

#include "capture/store/capture_document.h"
#include "capture/store/capture_index.h"

#include "platform/files/file_ops.h"

#include <QFile>

#include <sys/stat.h>

namespace pictavo::testing {
namespace {

class HistoryTools : public ToolboxTest {
 protected:
  MCPToolboxActions actions() override {
    MCPToolboxActions table = ToolboxTest::actions();
    table.pinDocument = [this](const CaptureDocument& document, MCPToolboxActions::Completion done) {
      pinned.push_back(document.title);
      done(std::nullopt);
    };
    table.openEditor = [this](const CaptureDocument& document) { opened.push_back(document.id); };
    table.openRecording = [this](const QUuid& id) { opened.push_back(id); };
    table.copyCapture = [this](const QUuid& id, CaptureStore&, MCPToolboxActions::Completion done) {
      copiedIDs.push_back(id);
      done(std::nullopt);
    };
    return table;
  }

  QUuid saved(const QString& title, QColor color = Qt::red, bool recording = false) {
    auto document = CaptureDocument::make(solidImage(40, 20, color), QSizeF(40, 20), {}, title, CaptureKind::area, std::nullopt);
    EXPECT_TRUE(store.performSave(*document, store.nextTicket()));
    if (recording) {
      CaptureEntry entry = *store.entry(document->id);
      entry.kind = CaptureKind::recording;
      QFile file(QString::fromStdString(store.fileURL(document->id, CaptureFiles::metadata).string()));
      file.open(QIODevice::WriteOnly | QIODevice::Truncate);
      file.write(QByteArray::fromStdString(*entry.encoded()));
    }
    CaptureIndex::index(store)->reload();
    return document->id;
  }
  static std::string text(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper().toStdString(); }
  std::string file(const char* name, QColor color) {
    const QString path = QDir::tempPath() + QLatin1Char('/') + QLatin1String(name);
    solidImage(30, 10, color).save(path);
    return path.toStdString();
  }

  std::vector<QString> pinned;
  std::vector<QUuid> opened;
  std::vector<QUuid> copiedIDs;
};

TEST_F(HistoryTools, RecentCapturesAreLimitedButCountedInFull) {
  for (int i = 0; i < 5; ++i) saved(QStringLiteral("Shot %1").arg(i));
  MCPValue answer = fieldsOf(*call("list_recent_captures", R"({"limit":3})"));
  EXPECT_EQ(answer["captures"].size(), 3u);
  EXPECT_EQ(answer["total_matching"], 5);
  answer = fieldsOf(*call("list_recent_captures", R"({"query":"Shot 3"})"));
  ASSERT_EQ(answer["captures"].size(), 1u);
  EXPECT_EQ(answer["captures"][0]["title"], "Shot 3");
  answer = fieldsOf(*call("list_recent_captures", R"({"query":"nothing like it"})"));
  EXPECT_EQ(answer, MCPValue({{"captures", MCPValue::array()}, {"total_matching", 0}}));
}

TEST_F(HistoryTools, GetCaptureAnswersItsPictureOrItsRecordAlone) {
  const QUuid id = saved(QStringLiteral("Kept"), Qt::green);
  auto answer = call("get_capture", R"({"capture_id":")" + text(id) + R"("})");
  ASSERT_TRUE(answer && !answer->isError()) << answer->joinedText();
  ASSERT_EQ(answer->content().size(), 2u);
  EXPECT_EQ(fieldsOf(*answer)["recognized_text"], "");

  std::filesystem::remove(store.imageURL(id));
  answer = call("get_capture", R"({"capture_id":")" + text(id) + R"("})");
  ASSERT_FALSE(answer->isError());
  EXPECT_EQ(answer->content().size(), 1u);
  EXPECT_EQ(fieldsOf(*answer)["id"], text(id));
  EXPECT_EQ(fieldsOf(*answer)["note"], "The capture's image couldn't be read.");

  const QUuid missing = QUuid::createUuid();
  answer = call("get_capture", R"({"capture_id":")" + missing.toString(QUuid::WithoutBraces).toLower().toStdString() + R"("})");
  EXPECT_EQ(answer->joinedText(), "There's no capture with id " + text(missing) + " in Pictavo's history. Call list_recent_captures.");
  EXPECT_EQ(answer->errorKind(), MCPErrorKind::usage);
}

TEST_F(HistoryTools, PinningTakesScreenshotsAndFilesButNotRecordings) {
  const QUuid shot = saved(QStringLiteral("Pinned"));
  const QUuid movie = saved(QStringLiteral("Movie"), Qt::blue, true);
  const std::string picture = file("board.final.png", Qt::yellow);
  struct Row {
    std::string arguments;
    std::string result;
  };
  const Row rows[] = {
      {R"({"capture_id":")" + text(shot) + R"("})", R"({"capture_id":")" + text(shot) + R"(","pinned":true})"},
      {R"({"capture_id":")" + text(movie) + R"("})", "A screen recording can't be pinned; pin a screenshot."},
      {R"({"file_path":")" + picture + R"("})", R"({"file_path":")" + picture + R"(","pinned":true})"},
  };
  for (const Row& row : rows) {
    const auto answer = call("pin_image", row.arguments);
    if (answer->isError()) {
      EXPECT_EQ(answer->joinedText(), row.result);
    } else {
      EXPECT_EQ(fieldsOf(*answer), *MCPJSON::parse(row.result));
    }
  }
  EXPECT_EQ(pinned, (std::vector<QString>{QStringLiteral("Pinned"), QStringLiteral("board.final")}));
}

TEST_F(HistoryTools, OpeningAFileAddsItToTheHistoryFirst) {
  const std::string picture = file("diagram.png", Qt::cyan);
  auto answer = call("open_in_editor", R"({"file_path":")" + picture + R"("})");
  ASSERT_TRUE(answer && !answer->isError()) << answer->joinedText();
  MCPValue fields = fieldsOf(*answer);
  EXPECT_EQ(fields["opened"], "editor");
  const QUuid added = QUuid::fromString(QString::fromStdString(fields["capture_id"].get<std::string>()));
  EXPECT_EQ(store.entry(added)->kind, CaptureKind::imported);
  EXPECT_TRUE(std::filesystem::exists(fields["path"].get<std::string>()));
  EXPECT_EQ(opened, std::vector<QUuid>{added});

  // A project is recognised by its extension in any case; this one is not a project.
  answer = call("open_in_editor", R"({"file_path":")" + file("fake.ORBENI", Qt::red) + R"("})");
  EXPECT_EQ(answer->errorKind(), MCPErrorKind::usage);
  EXPECT_TRUE(answer->joinedText().ends_with(" isn't a Pictavo project that can be opened.")) << answer->joinedText();

  const QUuid movie = saved(QStringLiteral("Movie"), Qt::blue, true);
  fields = fieldsOf(*call("open_in_editor", R"({"capture_id":")" + text(movie) + R"("})"));
  EXPECT_EQ(fields["opened"], "video editor");
}

// A screenshot whose project is gone still has its picture: that opens and pins as the item itself, not a
// system error about a missing file.
TEST_F(HistoryTools, AScreenshotWithoutItsProjectOpensItsPicture) {
  const QUuid shot = saved(QStringLiteral("Only the picture"), Qt::magenta);
  std::filesystem::remove(store.fileURL(shot, CaptureFiles::project));
  auto answer = call("open_in_editor", R"({"capture_id":")" + text(shot) + R"("})");
  ASSERT_TRUE(answer && !answer->isError()) << answer->joinedText();
  EXPECT_EQ(fieldsOf(*answer), MCPValue({{"opened", "editor"}, {"capture_id", text(shot)}}));
  EXPECT_EQ(opened, std::vector<QUuid>{shot});
  answer = call("pin_image", R"({"capture_id":")" + text(shot) + R"("})");
  ASSERT_TRUE(answer && !answer->isError()) << answer->joinedText();
  EXPECT_EQ(pinned, std::vector<QString>{QStringLiteral("Only the picture")});

  std::filesystem::remove(store.imageURL(shot));
  answer = call("open_in_editor", R"({"capture_id":")" + text(shot) + R"("})");
  ASSERT_TRUE(answer && answer->isError());
  EXPECT_EQ(answer->joinedText(), "The capture couldn't be read: its project and its picture are missing.");
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(HistoryTools, ARecordingWhoseEntryIsDamagedOpensBeforeTheHistoryIsListed) {
  const auto movie = std::filesystem::path(QDir::tempPath().toStdString()) / "take.mp4";
  ASSERT_TRUE(FileOps::writeAtomically(movie, std::string_view("movie bytes")));
  const auto filed = store.addRecording({.fileURL = movie}, QStringLiteral("Take"), std::nullopt);
  ASSERT_TRUE(filed);
  std::string deep = "0";
  for (int i = 0; i < 40; ++i) deep = "[" + deep + "]";
  ASSERT_TRUE(FileOps::writeAtomically(store.fileURL(filed->id, CaptureFiles::metadata),
                                       R"({"id":")" + text(filed->id) + R"(","videoEdit":)" + deep + "}"));
  const auto answer = call("open_in_editor", R"({"capture_id":")" + text(filed->id) + R"("})");
  ASSERT_TRUE(answer && !answer->isError()) << answer->joinedText();
  EXPECT_EQ(fieldsOf(*answer)["opened"], "video editor");
  EXPECT_EQ(opened, std::vector<QUuid>{filed->id});
}

struct HostileImage {
  const char* what;
  std::function<void(const std::filesystem::path& image)> make;
};

TEST_F(HistoryTools, AHostileImageFileIsNeverReadAndNeverHoldsTheTools) {
  const auto outside = std::filesystem::path(file("outside.png", Qt::magenta));
  const HostileImage rows[] = {
      {"a FIFO", [](const std::filesystem::path& image) { ASSERT_EQ(::mkfifo(image.c_str(), 0600), 0); }},
      {"a link out", [&](const std::filesystem::path& image) { std::filesystem::create_symlink(outside, image); }},
      {"a folder", [](const std::filesystem::path& image) { std::filesystem::create_directory(image); }},
      {"a huge sparse file",
       [](const std::filesystem::path& image) {
         ASSERT_TRUE(FileOps::writeAtomically(image, std::string_view()));
         std::filesystem::resize_file(image, std::uintmax_t(1) << 40);
       }},
  };
  for (const HostileImage& row : rows) {
    SCOPED_TRACE(row.what);
    // Several at once: a read that waited would use up the readers.
    std::vector<QUuid> ids;
    for (int i = 0; i < 6; ++i) {
      ids.push_back(saved(QStringLiteral("Hostile")));
      std::filesystem::remove(store.imageURL(ids.back()));
      row.make(store.imageURL(ids.back()));
    }
    for (const QUuid& id : ids) {
      const auto answer = call("get_capture", R"({"capture_id":")" + text(id) + R"("})");
      ASSERT_TRUE(answer && !answer->isError()) << answer->joinedText();
      EXPECT_EQ(answer->content().size(), 1u) << "a picture was returned";
      EXPECT_EQ(fieldsOf(*answer)["note"], "The capture's image couldn't be read.") << "no word why";
    }
    const auto listed = call("list_recent_captures", R"({"limit":1})");
    ASSERT_TRUE(listed && !listed->isError());
  }
}

TEST_F(HistoryTools, CopyingNeedsAnItemOfTheHistory) {
  const QUuid movie = saved(QStringLiteral("Movie"), Qt::blue, true);
  EXPECT_EQ(fieldsOf(*call("copy_to_clipboard", R"({"capture_id":")" + text(movie) + R"("})")),
            MCPValue({{"copied", true}, {"capture_id", text(movie)}}));
  const auto missing = call("copy_to_clipboard", R"({"capture_id":")" + text(QUuid::createUuid()) + R"("})");
  EXPECT_EQ(missing->errorKind(), MCPErrorKind::usage);
  EXPECT_EQ(copiedIDs, std::vector<QUuid>{movie});
}

}  // namespace
}  // namespace pictavo::testing
