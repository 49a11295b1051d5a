#include "assistant/server/command_line_installer.h"

#include "platform/paths/app_paths.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using CommandLineInstaller::Outcome;

// Paths a shell must not reinterpret.
const std::string installerOddPaths[] = {
    "/Applications/Pictavo.app/Contents/MacOS/Pictavo",
    "/opt/It's Here/Pictavo",
    "/opt/quote \" back\\slash $HOME `id` ; rm -rf x/Pictavo",
    "/opt/new\nline/Pictavo",
};

TEST(CommandLineInstallerTest, QuotingSurvivesARealShell) {
  for (const std::string& path : installerOddPaths) {
    QProcess shell;
    shell.start("/bin/sh", {"-c", QString::fromStdString("printf %s " + CommandLineInstaller::quoted(path))});
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(shell.readAllStandardOutput().toStdString(), path);
  }
  EXPECT_EQ(CommandLineInstaller::manualCommand("/Applications/Pictavo.app/Contents/MacOS/Pictavo"),
            "sudo mkdir -p /usr/local/bin && sudo ln -sf '/Applications/Pictavo.app/Contents/MacOS/Pictavo' "
            "/usr/local/bin/pictavo");
  EXPECT_EQ(CommandLineInstaller::manualCommand("/Applications/It's Here/Pictavo.app/Contents/MacOS/Pictavo"),
            "sudo mkdir -p /usr/local/bin && sudo ln -sf '/Applications/It'\\''s Here/Pictavo.app/Contents/MacOS/"
            "Pictavo' /usr/local/bin/pictavo");
  EXPECT_EQ(CommandLineInstaller::pathLine, "export PATH=\"$HOME/.local/bin:$PATH\"");
  EXPECT_EQ(CommandLineInstaller::pathLine.size(), 36u);
}

// A temporary HOME, a "system" folder inside it, and a stand-in for pkexec that runs the command as this user
// (or declines). All of it goes again at the end, with the user's command folder if it made one.
struct InstallerPlaces {
  fs::path root = AppPaths::home();
  CommandLineInstaller::Locations locations;
  fs::path madeUserFolder;

  explicit InstallerPlaces(bool elevationSucceeds) {
    for (const fs::path& folder : {root / ".local", root / ".local/bin"})
      if (madeUserFolder.empty() && !fs::exists(fs::symlink_status(folder))) madeUserFolder = folder;
    locations = CommandLineInstaller::Locations::standard();
    locations.systemLink = (root / "system/bin/pictavo").string();
    locations.elevationTool = (root / "fake-pkexec").string();
    std::ofstream(locations.elevationTool)
        << "#!/bin/sh\n"
        << "printf '%s\\n' \"$@\" > '" << (root / "pkexec-args").string() << "'\n"
        << (elevationSucceeds ? "exec \"$@\"\n" : "exit 126\n");
    fs::permissions(locations.elevationTool, fs::perms::owner_all);
  }
  ~InstallerPlaces() {
    fs::remove_all(root / "system");
    fs::remove(locations.elevationTool);
    fs::remove(root / "pkexec-args");
    fs::remove_all(locations.userLink);
    if (!madeUserFolder.empty()) fs::remove_all(madeUserFolder);
  }
  Outcome install(const std::string& executable) { return CommandLineInstaller::installNow(executable, locations); }
};

TEST(CommandLineInstallerTest, LinksSystemWideWithRightsAndPassesThePathIntact) {
  for (const std::string& path : installerOddPaths) {
    InstallerPlaces places(true);
    fs::remove(places.locations.systemLink);
    EXPECT_EQ(places.install(path), (Outcome{Outcome::Kind::system, {}})) << path;
    EXPECT_EQ(fs::read_symlink(places.locations.systemLink), path);
    EXPECT_FALSE(fs::exists(fs::symlink_status(places.locations.userLink)));
  }
}

TEST(CommandLineInstallerTest, FallsBackToTheUserFolderWhenRightsAreRefused) {
  InstallerPlaces places(false);
  ASSERT_FALSE(fs::exists(places.root / ".local/bin"));
  EXPECT_EQ(places.install("/opt/Pictavo"), (Outcome{Outcome::Kind::user, {}}));
  EXPECT_EQ(fs::read_symlink(places.locations.userLink), "/opt/Pictavo");
  EXPECT_FALSE(fs::exists(fs::symlink_status(places.locations.systemLink)));

  // Running it again after the application moved replaces our own link.
  EXPECT_EQ(places.install("/usr/lib/pictavo/Pictavo"), (Outcome{Outcome::Kind::user, {}}));
  EXPECT_EQ(fs::read_symlink(places.locations.userLink), "/usr/lib/pictavo/Pictavo");
}

TEST(CommandLineInstallerTest, NeverReplacesSomethingThatIsNotOurLink) {
  InstallerPlaces places(true);
  fs::create_directories(fs::path(places.locations.systemLink).parent_path());
  fs::create_directories(fs::path(places.locations.userLink).parent_path());

  // Another program's command in both places: neither is touched.
  std::ofstream(places.locations.systemLink) << "#!/bin/sh\n";
  fs::create_symlink("/usr/bin/other-tool", places.locations.userLink);
  const Outcome refused = places.install("/opt/Pictavo");
  EXPECT_EQ(refused, (Outcome{Outcome::Kind::failed,
                              places.locations.userLink + " already exists and isn't a link to Pictavo."}));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(places.locations.systemLink)));
  EXPECT_EQ(fs::read_symlink(places.locations.userLink), "/usr/bin/other-tool");
  EXPECT_FALSE(fs::exists(places.root / "pkexec-args"));  // no rights were asked for

  fs::remove(places.locations.userLink);
  fs::create_directory(places.locations.userLink);
  EXPECT_EQ(places.install("/opt/Pictavo").kind, Outcome::Kind::failed);
  EXPECT_TRUE(fs::is_directory(places.locations.userLink));
}

// A user folder that cannot be made is said in our words, naming it, never in the system's.
TEST(CommandLineInstallerTest, AUserFolderThatCannotBeMadeIsSaidInOurWords) {
  InstallerPlaces places(false);
  const std::string userLink = places.locations.userLink;
  const fs::path blocking = places.root / "a file";
  std::ofstream(blocking) << "not a folder";
  places.locations.userLink = (blocking / "bin/pictavo").string();
  const Outcome refused = places.install("/opt/Pictavo");
  places.locations.userLink = userLink;
  fs::remove(blocking);
  EXPECT_EQ(refused, (Outcome{Outcome::Kind::failed, "Part of the path to “bin” is a file, not a folder."}));
}

TEST(CommandLineInstallerTest, OurOwnSystemLinkIsRepaired) {
  InstallerPlaces places(true);
  fs::create_directories(fs::path(places.locations.systemLink).parent_path());
  fs::create_symlink("/old/place/Pictavo", places.locations.systemLink);
  EXPECT_EQ(places.install("/new/place/Pictavo"), (Outcome{Outcome::Kind::system, {}}));
  EXPECT_EQ(fs::read_symlink(places.locations.systemLink), "/new/place/Pictavo");
}

}  // namespace
}  // namespace pictavo
