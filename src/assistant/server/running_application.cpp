#include "assistant/server/running_application.h"

#include "assistant/server/process_mode.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo {
namespace {

std::optional<std::string> fileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// A /proc file of NUL-terminated fields (cmdline, environ).
std::vector<std::string> fields(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\0', start);
    result.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return result;
}

// A process started without HOME (an assistant may start the server so) has the account's home folder; looked
// up reentrantly, as the relay's calls ask from several threads at once.
std::string accountHome() {
  passwd account {};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::getuid(), &account, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
    return {};
  return found->pw_dir;
}

std::string homeOf(const std::vector<std::string>& environment) {
  for (const std::string& variable : environment)
    if (variable.starts_with("HOME=") && variable.size() > 5) return variable.substr(5);
  return accountHome();
}

}  // namespace

bool applicationRunsForThisHome() {
  struct stat self {};
  if (::stat("/proc/self/exe", &self) != 0) return false;
  const char* ownHome = std::getenv("HOME");
  const std::string home = ownHome && *ownHome ? ownHome : accountHome();
  const std::string ownPid = std::to_string(::getpid());
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (name == ownPid) continue;
    struct stat process {};
    // Another user's process: its executable can't be read, and it is not this user's Pictavo anyway.
    if (::stat((entry.path() / "exe").c_str(), &process) != 0) continue;
    if (process.st_dev != self.st_dev || process.st_ino != self.st_ino) continue;
    const std::optional<std::string> commandLine = fileText(entry.path() / "cmdline");
    if (!commandLine || ProcessMode::choose(fields(*commandLine)).role != ProcessRole::application) continue;
    const std::optional<std::string> environment = fileText(entry.path() / "environ");
    if (environment && homeOf(fields(*environment)) == home) return true;
  }
  return false;
}

}  // namespace pictavo
