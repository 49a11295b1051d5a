#include "media/export/partial_exports.h"

#include "platform/files/file_ops.h"
#include "platform/paths/app_paths.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace pictavo::PartialExports {
namespace {

// "pid\npath": whose export it is, and where its partial file stands.
std::string noteText(const std::filesystem::path& partial) {
  return std::to_string(::getpid()) + '\n' + partial.string();
}

bool running(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

std::filesystem::path ledgerFolder() { return AppPaths::caches() / "Orbeni-Partial-Exports"; }

void note(const std::filesystem::path& partial) {
  if (!AppPaths::ensurePrivateFolder(ledgerFolder())) return;
  (void)FileOps::writeAtomically(ledgerFolder() / partial.filename(), noteText(partial), 0600);
}

void forget(const std::filesystem::path& partial) { ::unlink((ledgerFolder() / partial.filename()).c_str()); }

void sweep() {
  std::error_code error;
  std::vector<std::filesystem::path> notes;
  for (const auto& entry : std::filesystem::directory_iterator(ledgerFolder(), error)) notes.push_back(entry.path());
  for (const auto& noted : notes) {
    const auto text = FileOps::readFile(noted, 8192);
    if (!text) continue;
    const std::size_t newline = text->find('\n');
    if (newline == std::string::npos) {
      ::unlink(noted.c_str());
      continue;
    }
    const pid_t pid = pid_t(std::atol(text->substr(0, newline).c_str()));
    if (pid == ::getpid() || running(pid)) continue;
    const std::filesystem::path partial = text->substr(newline + 1);
    struct stat info {};
    // The note's own name is the partial file's, hidden and marked partial: nothing else is removed through it.
    const std::string name = noted.filename().string();
    if (name.starts_with('.') && name.find(".partial") != std::string::npos && partial.filename() == name &&
        ::lstat(partial.c_str(), &info) == 0 && S_ISREG(info.st_mode))
      ::unlink(partial.c_str());
    ::unlink(noted.c_str());
  }
}

}  // namespace pictavo::PartialExports
