#include "assistant/server/command_line_installer.h"

#include "foundation/errors/platform_error.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/paths/app_paths.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pictavo::CommandLineInstaller {

namespace {

constexpr const char* executableName = "Pictavo";

// Run as root by the elevation tool. The paths arrive as arguments, never inside the script text, and the
// link is only made where nothing stands or a link stands.
constexpr const char* systemScript =
    "/bin/mkdir -p -- \"${2%/*}\" && { [ -L \"$2\" ] || [ ! -e \"$2\" ]; } && /bin/ln -sfn -- \"$1\" \"$2\"";

std::string alreadyExists(const std::string& link) {
  return link + " already exists and isn't a link to Pictavo.";
}

bool runElevated(const Locations& locations, const std::string& executable) {
  if (::access(locations.elevationTool.c_str(), X_OK) != 0) return false;
  const std::string shell = "/bin/sh";
  const std::string dashC = "-c";
  const std::string script = systemScript;
  const std::string name = "sh";
  char* const argv[] = {const_cast<char*>(locations.elevationTool.c_str()), const_cast<char*>(shell.c_str()),
                        const_cast<char*>(dashC.c_str()),                   const_cast<char*>(script.c_str()),
                        const_cast<char*>(name.c_str()),                    const_cast<char*>(executable.c_str()),
                        const_cast<char*>(locations.systemLink.c_str()),    nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool trySystemPlace(const Locations& locations, const std::string& executable) {
  struct stat existing {};
  if (::lstat(locations.systemLink.c_str(), &existing) == 0 && !isOwnLink(locations.systemLink, executable))
    return false;
  return runElevated(locations, executable);
}

Outcome failed(std::string message) { return {Outcome::Kind::failed, std::move(message)}; }

// A file system call's failure in our words, naming the path.
std::string systemSentence(const std::error_code& error, const std::filesystem::path& path) {
  return PlatformError::posix(error.value(), path).message().toStdString();
}

Outcome tryUserPlace(const Locations& locations, const std::string& executable) {
  namespace fs = std::filesystem;
  const fs::path link = locations.userLink;
  std::error_code error;
  fs::create_directories(link.parent_path(), error);
  if (error) return failed(systemSentence(error, link.parent_path()));

  const fs::file_status status = fs::symlink_status(link, error);
  if (fs::is_symlink(status)) {
    if (!isOwnLink(link.string(), executable)) return failed(alreadyExists(link.string()));
    if (!fs::remove(link, error) || error)
      return failed(error ? systemSentence(error, link) : alreadyExists(link.string()));
  } else if (fs::exists(status)) {
    return failed(alreadyExists(link.string()));
  }
  fs::create_symlink(executable, link, error);
  if (error) return failed(systemSentence(error, link));
  return {Outcome::Kind::user, {}};
}

}  // namespace

const std::string pathLine = "export PATH=\"$HOME/.local/bin:$PATH\"";

Locations Locations::standard() {
  Locations locations;
  locations.userLink = (AppPaths::home() / ".local/bin/pictavo").string();
  return locations;
}

std::string quoted(const std::string& text) {
  std::string result = "'";
  for (char c : text) {
    if (c == '\'')
      result += "'\\''";
    else
      result += c;
  }
  return result + "'";
}

std::string manualCommand(const std::string& executable) {
  return "sudo mkdir -p /usr/local/bin && sudo ln -sf " + quoted(executable) + " /usr/local/bin/pictavo";
}

bool isOwnLink(const std::string& link, const std::string& executable) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(link, error);
  if (error) return false;
  return target == executable || target.filename() == executableName;
}

Outcome installNow(const std::string& executable, const Locations& locations) {
  if (trySystemPlace(locations, executable)) return {Outcome::Kind::system, {}};
  return tryUserPlace(locations, executable);
}

void install(const std::string& executable, std::function<void(const Outcome&)> completion) {
  std::thread([executable, completion = std::move(completion)] {
    const Outcome outcome = installNow(executable, Locations::standard());
    MainQueue::async([completion, outcome] { completion(outcome); });
  }).detach();
}

}  // namespace pictavo::CommandLineInstaller
