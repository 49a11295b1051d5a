#include "app/launch_at_login_manager.h"

#include "platform/paths/app_paths.h"
#include "platform/testing/scratch_user_defaults.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>

namespace pictavo {
namespace {

QString readEntry() {
  QFile file(QString::fromStdString(LaunchAtLoginManager::entryPath().string()));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// desktop-file-validate's verdict on the written entry: empty when it is clean.
QString validatorComplaints() {
  QProcess validator;
  validator.setProcessChannelMode(QProcess::MergedChannels);
  validator.start(QStringLiteral("desktop-file-validate"),
                  {QString::fromStdString(LaunchAtLoginManager::entryPath().string())});
  if (!validator.waitForFinished(60'000)) return QStringLiteral("did not finish");
  const QString output = QString::fromLocal8Bit(validator.readAll()).trimmed();
  return validator.exitCode() == 0 ? output : QStringLiteral("exit %1: %2").arg(validator.exitCode()).arg(output);
}

struct LoginFixture {
  testing::ScratchUserDefaults defaults{"login.json"};
  AppSettings settings{defaults};
  QString prefix = QDir::homePath() + QStringLiteral("/prefix");

  // An executable at `relative` inside the fixture's folder.
  QString program(const QString& relative) {
    const QString path = prefix + u'/' + relative;
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return path;
  }
};

TEST(LaunchAtLoginTest, FirstLaunchOfAnInstalledProgramSwitchesOnOnce) {
  LoginFixture f;
  const QString program = f.program(QStringLiteral("My Apps/bin/Pictavo"));
  LaunchAtLoginManager manager(f.settings, program, {f.prefix});
  std::vector<bool> states;
  manager.onStateChanged = [&](bool on) { states.push_back(on); };
  manager.synchronize();
  EXPECT_TRUE(f.settings.value(LaunchAtLoginManager::initDefaultsKey));
  EXPECT_TRUE(manager.isEnabled());
  EXPECT_TRUE(readEntry().contains(QStringLiteral("\nExec=\"%1\" --autostart\n").arg(program))) << readEntry().toStdString();
  EXPECT_EQ(validatorComplaints(), QString());

  manager.setEnabled(false);
  EXPECT_FALSE(manager.isEnabled());
  manager.synchronize();  // a later launch leaves it off
  EXPECT_FALSE(manager.isEnabled());
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST(LaunchAtLoginTest, ABuildFolderGetsNoEntryAndKeepsTheFirstRunSwitch) {
  LoginFixture f;
  LaunchAtLoginManager manager(f.settings, f.program(QStringLiteral("build/run/Pictavo")),
                               {f.prefix + QStringLiteral("/usr")});
  manager.synchronize();
  EXPECT_FALSE(manager.isEnabled());
  EXPECT_FALSE(f.settings.value(LaunchAtLoginManager::initDefaultsKey));
  manager.setEnabled(true);
  EXPECT_FALSE(manager.isEnabled());
}

// An entry that cannot be written is an error to tell, and the state stays as it was.
TEST(LaunchAtLoginTest, AnEntryThatCannotBeWrittenSaysWhy) {
  LoginFixture f;
  LaunchAtLoginManager manager(f.settings, f.program(QStringLiteral("usr/bin/Pictavo")), {f.prefix});
  const auto folder = LaunchAtLoginManager::entryPath().parent_path();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder.parent_path());
  std::ofstream(folder) << "a file where the folder goes";
  const auto done = manager.setEnabled(true);
  std::filesystem::remove(folder);
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().code, 0);
  EXPECT_FALSE(manager.isEnabled());
}

TEST(LaunchAtLoginTest, ExecQuotesWhatAShellWouldSplitOrExpand) {
  // TryExec is a plain string: only its backslashes are escaped.
  struct Case {
    const char* path;
    const char* exec;
    const char* tryExec;
  } cases[] = {
      {"/usr/bin/Pictavo", R"(Exec="/usr/bin/Pictavo" --autostart)", "TryExec=/usr/bin/Pictavo"},
      {"/opt/My Apps/Pictavo", R"(Exec="/opt/My Apps/Pictavo" --autostart)", "TryExec=/opt/My Apps/Pictavo"},
      {"/opt/a$HOME/b\"c`d/Pictavo", R"(Exec="/opt/a\\$HOME/b\\"c\\`d/Pictavo" --autostart)",
       R"(TryExec=/opt/a$HOME/b"c`d/Pictavo)"},
      {"/opt/back\\slash/100%/Pictavo", R"(Exec="/opt/back\\\\slash/100%%/Pictavo" --autostart)",
       R"(TryExec=/opt/back\\slash/100%/Pictavo)"},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(LaunchAtLoginManager::entryText(QString::fromUtf8(c.path)));
    EXPECT_TRUE(text.contains(QLatin1StringView(c.exec) + u'\n')) << text.toStdString();
    EXPECT_TRUE(text.contains(u'\n' + QLatin1StringView(c.tryExec) + u'\n')) << text.toStdString();
  }
  // The oddest path still makes a valid entry.
  LoginFixture f;
  LaunchAtLoginManager manager(f.settings, f.program(QStringLiteral("a $b \"c\" 100%/Pictavo")), {f.prefix});
  manager.setEnabled(true);
  ASSERT_TRUE(manager.isEnabled());
  EXPECT_EQ(validatorComplaints(), QString());
}

}  // namespace
}  // namespace pictavo
