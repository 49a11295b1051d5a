#include "library/library_actions.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace pictavo {
namespace {

class LibraryActionsTest : public ::testing::Test {
 protected:
  QUuid stored(std::optional<CaptureKind> kind) {
    CaptureEntry e;
    e.id = QUuid::createUuid();
    e.title = QStringLiteral("Item");
    e.kind = kind;
    e.createdAt = QDateTime::currentDateTimeUtc();
    e.updatedAt = e.createdAt;
    std::filesystem::create_directories(store.folderURL(e.id));
    std::ofstream(store.fileURL(e.id, CaptureFiles::metadata)) << e.encoded().value();
    return e.id;
  }

  QTemporaryDir folder;
  CaptureStore store{std::filesystem::path(folder.filePath(QStringLiteral("Captures")).toStdString())};
};

TEST_F(LibraryActionsTest, DeleteTextsSpeakOfRecordingsOnlyWhenEveryIdIsOne) {
  const QUuid video = stored(CaptureKind::recording);
  const QUuid otherVideo = stored(CaptureKind::recording);
  const QUuid image = stored(std::nullopt);
  const QUuid missing = QUuid::createUuid();
  struct Case {
    std::vector<QUuid> ids;
    const char* title;
    const char* messageStart;
  };
  const std::vector<Case> cases{
      {{video}, "Delete this recording?", "The video will be deleted"},
      {{image}, "Delete this screenshot?", "The image and its editable project"},
      {{missing}, "Delete this screenshot?", "The image and its editable project"},
      {{video, otherVideo}, "Delete 2 recordings?", "The videos will be deleted"},
      {{video, missing}, "Delete 2 screenshots?", "The images and their editable projects"},
      {{video, image, otherVideo}, "Delete 3 screenshots?", "The images and their editable projects"},
  };
  for (const auto& c : cases) {
    const auto question = LibraryActions::deleteQuestion(c.ids, store);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->title, QString::fromUtf8(c.title));
    EXPECT_TRUE(question->message.startsWith(QString::fromUtf8(c.messageStart))) << question->message.toStdString();
  }
  EXPECT_FALSE(LibraryActions::deleteQuestion({}, store));
}

TEST_F(LibraryActionsTest, DeletingWaitsForTheAnswerAndRemovesEveryFoundId) {
  const QUuid image = stored(CaptureKind::area);
  const QUuid video = stored(CaptureKind::recording);
  const std::vector<QUuid> ids{image, QUuid::createUuid(), video};
  int errors = 0;
  const auto present = [&](const PlatformError&) { ++errors; };
  LibraryActions::confirmDelete(ids, store, [](const QString&, const QString&) { return false; }, present);
  EXPECT_TRUE(std::filesystem::exists(store.folderURL(image)));
  QString asked;
  LibraryActions::confirmDelete(ids, store, [&](const QString& title, const QString&) { asked = title; return true; },
                                present);
  EXPECT_EQ(asked, QStringLiteral("Delete 3 screenshots?"));
  EXPECT_FALSE(std::filesystem::exists(store.folderURL(image)));
  EXPECT_FALSE(std::filesystem::exists(store.folderURL(video)));
  EXPECT_EQ(errors, 1);  // the store reports the id it could not find, after deleting the others
}

}  // namespace
}  // namespace pictavo
