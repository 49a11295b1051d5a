// A save killed at every step of the commit protocol: after reopening, each capture is the old one or
// the new one, complete, never missing or half-written.

#include "capture/store/capture_store.h"

#include "capture/store/store_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace pictavo {
namespace {

using namespace testsupport;

struct Version {
  CaptureDocument document;
  QImage image;
  QByteArray png;
};

Version versionOf(CaptureDocument document) {
  QImage image = document.renderImage().value();
  QByteArray png = CaptureDocument::pngData(image).value();
  return {std::move(document), std::move(image), std::move(png)};
}

TEST(CaptureStoreCrashTest, EveryCaptureIsOldOrNewWhereverTheSaveDies) {
  const char* steps[] = {"staging.created", "staged.project", "staged.image",  "staged.metadata",
                         "staged.thumbnail", "exchanging",     "exchanged",     "committed"};
  int index = 0;
  for (const char* step : steps) {
    const auto folder = historyFolder().parent_path() / ("crash-" + std::to_string(index++)) / "Captures";
    CaptureStore store(folder, false);

    CaptureDocument oldDocument = documentWith({60, 40}, {30, 20});
    oldDocument.title = QStringLiteral("old");
    const Version old = versionOf(oldDocument);
    ASSERT_TRUE(store.write(old.document, old.image, old.png, store.nextTicket()));
    CaptureDocument newDocument = oldDocument;
    newDocument.title = QStringLiteral("new");
    QImage changed = newDocument.decodeBaseImage().value();
    changed.fill(Qt::magenta);
    newDocument.basePNG = CaptureDocument::pngData(changed).value();
    const Version next = versionOf(newDocument);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CaptureStore::setCrashPointForTesting([step](std::string_view reached) {
        if (reached == step) ::raise(SIGKILL);
      });
      (void)store.write(next.document, next.image, next.png, store.nextTicket());
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << step;

    CaptureStore reopened(folder, false);
    const auto entries = reopened.allEntries().value();
    ASSERT_EQ(entries.size(), 1u) << step;
    const CaptureEntry entry = reopened.entry(old.document.id).value();
    const CaptureDocument project = reopened.document(old.document.id).value();
    const Version& expected = entry.title == QStringLiteral("new") ? next : old;
    EXPECT_EQ(project, expected.document) << step;
    EXPECT_TRUE(CaptureStore::hasSameContents(expected.png, reopened.imageURL(old.document.id))) << step;
    EXPECT_TRUE(reopened.thumbnail(old.document.id)) << step;
    const bool swapped = std::string_view(step) == "exchanged" || std::string_view(step) == "committed";
    EXPECT_EQ(entry.title, swapped ? QStringLiteral("new") : QStringLiteral("old")) << step;

    // The sweep an hour later leaves only items.
    reopened.removeLeftovers(QDateTime::currentDateTimeUtc().addSecs(7200));
    for (const auto& child : std::filesystem::directory_iterator(folder))
      EXPECT_FALSE(child.path().filename().string().starts_with(".")) << step << " " << child.path();
  }
}

}  // namespace
}  // namespace pictavo
