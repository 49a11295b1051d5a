#include "foundation/files/file_naming.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace pictavo {
namespace {

const QDateTime captureDate(QDate(2024, 3, 5), QTime(14, 7, 9));

QString renderTitle(const QString& title) {
  return FileNaming::render(QStringLiteral("{title}"), captureDate, QStringLiteral("Safari"), title, {}, std::nullopt);
}

TEST(FileNamingTest, RendersTheWorkedExamples) {
  const QString pattern = QStringLiteral("Pictavo {date} {time} {app}");
  EXPECT_EQ(FileNaming::render(pattern, captureDate, QStringLiteral("Safari"), {}, {}, std::nullopt),
            QStringLiteral("Pictavo 2024-03-05 14.07.09 Safari"));
  EXPECT_EQ(FileNaming::render(pattern, captureDate, {}, {}, {}, std::nullopt),
            QStringLiteral("Pictavo 2024-03-05 14.07.09"));
  EXPECT_EQ(renderTitle(QStringLiteral("Q1/Q2: plan")), QStringLiteral("Q1-Q2- plan"));
  EXPECT_EQ(renderTitle(QStringLiteral("...  ")), QStringLiteral("Pictavo"));
}

TEST(FileNamingTest, SizeAndCounterTokens) {
  struct Row {
    QSizeF size;
    const char* text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Row rows[] = {
      {{0, 0}, ""},         {{std::nan(""), 5}, ""}, {{inf, 5}, ""}, {{1e9 + 1, 1}, ""},
      {{0, 5}, "0x5"},      {{1e9, 1}, "1000000000x1"}, {{1440.7, 900}, "1440x900"}, {{-3.9, 2}, "-3x2"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FileNaming::render(QStringLiteral("S{size}"), captureDate, {}, {}, row.size, std::nullopt),
              QStringLiteral("S") + QString::fromLatin1(row.text));
  }
  EXPECT_EQ(FileNaming::render(QStringLiteral("Shot {counter}"), captureDate, {}, {}, {}, std::nullopt),
            QStringLiteral("Shot"));
  EXPECT_EQ(FileNaming::render(QStringLiteral("Shot {counter}"), captureDate, {}, {}, {}, 7), QStringLiteral("Shot 7"));
  // Earlier replacements are searched by later ones, not the other way round.
  EXPECT_EQ(FileNaming::render(QStringLiteral("{app}"), captureDate, QStringLiteral("{size}"), {}, {2, 3}, std::nullopt),
            QStringLiteral("2x3"));
  EXPECT_EQ(FileNaming::render(QStringLiteral("{title}"), captureDate, {}, QStringLiteral("{app}"), {}, std::nullopt),
            QStringLiteral("{app}"));
  EXPECT_TRUE(FileNaming::usesCounter(QStringLiteral("a {counter}")));
  EXPECT_FALSE(FileNaming::usesCounter(QStringLiteral("a {Counter}")));
}

TEST(FileNamingTest, CleansCharactersAndTrimsEnds) {
  EXPECT_EQ(renderTitle(QStringLiteral("a\tb\nc")), QStringLiteral("a-b-c"));
  EXPECT_EQ(renderTitle(QString::fromUtf8("a\u200Bb")), QStringLiteral("ab"));
  const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
  EXPECT_EQ(renderTitle(family), family);
  EXPECT_EQ(renderTitle(QStringLiteral("..hidden")), QStringLiteral("hidden"));
  EXPECT_EQ(renderTitle(QStringLiteral("-- a   b --")), QStringLiteral("a b"));
  EXPECT_EQ(renderTitle(QString::fromUtf8("a\\b\u2028c")), QStringLiteral("a-b-c"));
  EXPECT_EQ(renderTitle(QString(QChar(0)) + QStringLiteral("x")), QStringLiteral("x"));
  EXPECT_EQ(renderTitle(QStringLiteral("..")), QStringLiteral("Pictavo"));
  EXPECT_EQ(renderTitle(QString::fromUtf8("e\u0301")), QString::fromUtf8("\u00E9"));
  EXPECT_EQ(FileNaming::render(QString(), captureDate, {}, {}, {}, std::nullopt), QStringLiteral("Pictavo"));
}

TEST(FileNamingTest, CutsLongNamesAtWholeCharacters) {
  EXPECT_EQ(renderTitle(QString(250, u'a')), QString(199, u'a'));
  const QString ideographs(150, QChar(0x6F22));
  EXPECT_EQ(renderTitle(ideographs), QString(66, QChar(0x6F22)));
  // Decomposed size counts: each "é" takes 3 bytes once decomposed.
  const QString accents(150, QChar(0x00E9));
  EXPECT_EQ(renderTitle(accents), QString(66, QChar(0x00E9)));
}

TEST(FileNamingTest, ContainsNumberNeedsNonDigitNeighbours) {
  EXPECT_TRUE(FileNaming::containsNumber(12, QStringLiteral("Shot 12")));
  EXPECT_TRUE(FileNaming::containsNumber(12, QStringLiteral("12-a")));
  EXPECT_FALSE(FileNaming::containsNumber(12, QStringLiteral("Shot 123")));
  EXPECT_FALSE(FileNaming::containsNumber(12, QStringLiteral("Shot 112")));
}

class UniqueWriteTest : public ::testing::Test {
 protected:
  std::filesystem::path folder() const { return dir_.path().toStdString(); }
  std::set<std::string> names() const {
    std::set<std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) all.insert(entry.path().filename());
    return all;
  }
  static std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void touch(const std::string& name, const std::string& text = "old") const { std::ofstream(folder() / name) << text; }

  QTemporaryDir dir_;
};

TEST_F(UniqueWriteTest, TakesTheFirstFreeNumberAndLeavesOthersAlone) {
  touch("Shot.png");
  touch("Shot 2.png");
  const auto written = FileNaming::writeUnique(QByteArray("new"), folder(), QStringLiteral("Shot"), QStringLiteral("png"));
  ASSERT_TRUE(written);
  EXPECT_EQ(written->filename(), "Shot 3.png");
  EXPECT_EQ(contents(*written), "new");
  EXPECT_EQ(contents(folder() / "Shot.png"), "old");
  EXPECT_EQ(names(), (std::set<std::string>{"Shot.png", "Shot 2.png", "Shot 3.png"}));
  const auto permissions = std::filesystem::status(*written).permissions();
  EXPECT_NE(permissions & std::filesystem::perms::owner_write, std::filesystem::perms::none);
  EXPECT_EQ(permissions & (std::filesystem::perms::group_write | std::filesystem::perms::others_write),
            std::filesystem::perms::none);
}

// A reader of the folder (a file manager, a sync client) never finds the chosen name empty: the file arrives there
// whole, by a rename, instead of the name being taken by an empty file first.
TEST_F(UniqueWriteTest, TheNameAppearsOnlyWithTheWholeFile) {
  touch("Shot.png");
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, folder().c_str(), IN_CREATE | IN_MOVED_TO), 0);
  const auto written = FileNaming::writeUnique(QByteArray("new"), folder(), QStringLiteral("Shot"), QStringLiteral("png"));
  ASSERT_TRUE(written);
  std::vector<std::string> created, moved;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
    for (char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      (event->mask & IN_CREATE ? created : moved).emplace_back(event->len ? event->name : "");
      at += sizeof(inotify_event) + event->len;
    }
  ::close(watch);
  EXPECT_EQ(moved, std::vector<std::string>{"Shot 2.png"});
  EXPECT_EQ(std::count(created.begin(), created.end(), "Shot 2.png"), 0);
  EXPECT_EQ(contents(*written), "new");
}

TEST_F(UniqueWriteTest, RunsOutOfNumbersWithEexistAndLeavesNoTemporaryFile) {
  touch("Shot.png");
  for (int i = 2; i <= 10000; ++i) touch("Shot " + std::to_string(i) + ".png");
  const auto written = FileNaming::writeUnique(QByteArray("x"), folder(), QStringLiteral("Shot"), QStringLiteral("png"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().domain, QStringLiteral("NSPOSIXErrorDomain"));
  EXPECT_EQ(written.error().code, EEXIST);
  EXPECT_EQ(names().size(), 10000u);
}

TEST_F(UniqueWriteTest, AMissingFolderFailsWithTheWriteError) {
  const auto written =
      FileNaming::writeUnique(QByteArray("x"), folder() / "missing", QStringLiteral("Shot"), QStringLiteral("png"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, ENOENT);
}

TEST_F(UniqueWriteTest, RefusesNamesThatAreNotPlainFileNames) {
  for (const QString& name : {QStringLiteral("../x"), QStringLiteral(".."), QString(), QString(300, u'a')}) {
    EXPECT_FALSE(FileNaming::writeUnique(QByteArray("x"), folder(), name, QStringLiteral("png"))) << name.toStdString();
  }
  EXPECT_TRUE(names().empty());
}

// Run as a child by the test below: writes files named "Shot" into the folder it is given.
TEST(FileNamingWriterProcess, WritesWhenAsked) {
  const QByteArray target = qgetenv("PICTAVO_UNIQUE_WRITE_FOLDER");
  if (target.isEmpty()) GTEST_SKIP() << "only runs as a child of TwoProcessesNeverShareAName";
  for (int i = 0; i < 40; ++i) {
    const QByteArray data = "child " + QByteArray::number(QCoreApplication::applicationPid()) + " " + QByteArray::number(i);
    ASSERT_TRUE(FileNaming::writeUnique(data, target.toStdString(), QStringLiteral("Shot"), QStringLiteral("png")));
  }
}

TEST_F(UniqueWriteTest, TwoProcessesNeverShareAName) {
  std::vector<std::unique_ptr<QProcess>> children;
  for (int c = 0; c < 2; ++c) {
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PICTAVO_UNIQUE_WRITE_FOLDER"), dir_.path());
    child->setProcessEnvironment(environment);
    child->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=FileNamingWriterProcess.WritesWhenAsked")});
    ASSERT_TRUE(child->waitForStarted());
    children.push_back(std::move(child));
  }
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(FileNaming::writeUnique(QByteArray("parent ") + QByteArray::number(i), folder(), QStringLiteral("Shot"),
                                        QStringLiteral("png")));
  }
  for (auto& child : children) {
    ASSERT_TRUE(child->waitForFinished(120000));
    EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardOutput().toStdString();
  }
  const auto all = names();
  EXPECT_EQ(all.size(), 120u);
  std::set<std::string> payloads;
  for (const auto& name : all) {
    EXPECT_EQ(name.rfind(".Orbeni-", 0), std::string::npos);
    payloads.insert(contents(folder() / name));
  }
  EXPECT_EQ(payloads.size(), 120u);
}

}  // namespace
}  // namespace pictavo
