#pragma once

#include "platform/wayland/portal_request.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>

namespace pictavo::wayland {

// One still picture of the whole desktop through the portal's Screenshot interface, without a dialog.
namespace PortalScreenshot {

enum class Failure {
  unavailable,  // no portal or no Screenshot interface
  refused,      // the desktop or the user said no
  failed,       // the portal failed
  timedOut,     // no answer within the bound
  badFile,      // the answer named a file that is not a picture this process may trust
};

// Why the file the portal named was not read.
enum class FileProblem { notLocal, missing, link, notRegular, notOwn, tooLarge, unreadable, notPng };

struct FileRules {
  // The one folder whose screenshot files are removed after reading: a backend that writes there leaves one
  // world-readable picture of the screen behind otherwise. Anywhere else the file is the user's own.
  std::filesystem::path sharedTemporaryFolder = "/tmp";
  std::uintmax_t maxBytes = std::uintmax_t(256) << 20;
  int allocationLimitMegabytes = 1024;
};

struct FileRead {
  std::expected<QImage, FileProblem> image;
  bool removed = false;
};

// Opens the file behind `uri` without following a link, only a regular file of this user under the size
// bound, decodes it as PNG and removes it when it lies directly in the shared temporary folder.
FileRead readFile(const QString& uri, const FileRules& rules = {});

using Result = std::expected<QImage, Failure>;
// Blocks until the picture is read; never call it on the interface thread or the portal thread.
Result take(PortalBus& bus, std::chrono::milliseconds bound = PortalRequest::kDefaultBound, const FileRules& rules = {});

QString describe(Failure failure);
QString describe(FileProblem problem);

}  // namespace PortalScreenshot
}  // namespace pictavo::wayland
