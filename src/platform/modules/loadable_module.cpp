#include "platform/modules/loadable_module.h"

#include "platform/log/log.h"
#include "platform/modules/module_folders.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

namespace pictavo::modules {

namespace {

// The private library folder beside the installed executable; the build's module folder for a program of the
// build, and only for one: an installed program never looks into a build. None where the program is unknown.
std::filesystem::path moduleFolder() {
  std::error_code failed;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed || !program.is_absolute()) return {};
  const std::filesystem::path build = buildFolder;
  if (std::mismatch(build.begin(), build.end(), program.begin(), program.end()).first == build.end())
    return buildModuleFolder;
  return (program.parent_path() / installedModuleFolder).lexically_normal();
}

}  // namespace

void* entry(const char* name, const char* symbol) {
  static std::mutex lock;
  static std::map<std::pair<std::string, std::string>, void*> found;
  std::lock_guard guard(lock);
  const auto key = std::pair(std::string(name), std::string(symbol));
  if (const auto known = found.find(key); known != found.end()) return known->second;
  const std::filesystem::path folder = moduleFolder();
  const std::filesystem::path file = folder / ("lib" + key.first + ".so");
  void* module = folder.empty() ? nullptr : dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* address = module ? dlsym(module, symbol) : nullptr;
  if (!address) {
    const QString reason = folder.empty() ? QStringLiteral("the program's folder is unknown")
                                          : QString::fromLocal8Bit(dlerror());
    Log(QStringLiteral("Modules"))
        .error(QStringLiteral("%1 cannot be used: %2").arg(QString::fromStdString(file.string()), reason));
  }
  found.emplace(key, address);
  return address;
}

}  // namespace pictavo::modules
