#include "guides/tutorial_library.h"

#include "capture/store/capture_store.h"
#include "capture/store/store_files.h"
#include "foundation/l10n/l10n.h"
#include "guides/tutorial_style.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/notifications/notification_center.h"
#include "platform/paths/app_paths.h"

#include <algorithm>
#include <mutex>
#include <regex>
#include <set>

#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo::TutorialLibrary {
namespace {

constexpr std::string_view guideExtension = ".orbeniguide";
constexpr std::string_view summarySuffix = ".summary.json";

std::filesystem::path sibling(const QUuid& id, const std::filesystem::path& folder, std::string_view suffix) {
  return folder / (json::uuidString(id).toStdString() + std::string(suffix));
}

std::span<const std::byte> bytesOf(const std::string& text) { return std::as_bytes(std::span(text)); }

// Writes the summary and thumbnail beside the guide file; the guide file itself is not touched.
std::expected<void, StoreError> writeCompanions(const TutorialDocument& guide, const TutorialSummary& summary,
                                                const std::filesystem::path& folder) {
  const auto text = summary.encoded();
  if (!text) return std::unexpected(text.error());
  if (auto written = FileOps::writeAtomically(sibling(guide.id, folder, summarySuffix), bytesOf(*text)); !written)
    return std::unexpected(written.error());
  const std::filesystem::path thumbnail = thumbnailURL(guide.id, folder);
  if (!guide.steps.empty()) {
    const auto rendered = guide.steps.front().renderedImage(1, {true, true, guide.markerQColor()});
    if (rendered) {
      if (const auto png = CaptureStore::thumbnailImage(*rendered, thumbnailPixels)) {
        const auto bytes = std::as_bytes(std::span(png->constData(), std::size_t(png->size())));
        if (auto written = FileOps::writeAtomically(thumbnail, bytes); !written)
          return std::unexpected(written.error());
        return {};
      }
    }
  }
  std::error_code ignored;
  std::filesystem::remove(thumbnail, ignored);
  return {};
}

// A file as it stands: a changed, replaced or rewritten file has another identity.
std::optional<std::string> identityOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino) + ':' + std::to_string(info.st_size) + ':' +
         std::to_string(info.st_mtim.tv_sec) + '.' + std::to_string(info.st_mtim.tv_nsec);
}

// Guide files the reader refused, by name and identity, so a listing does not read them again at every start.
constexpr std::string_view refusedFileName = ".refused-guides";
constexpr std::size_t maxRefusedBytes = 1'048'576;

std::set<std::string> readRefused(const std::filesystem::path& folder) {
  std::set<std::string> lines;
  const auto text = FileOps::readFile(folder / refusedFileName, maxRefusedBytes);
  if (!text) return lines;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end != 0) lines.emplace(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}

std::string refusedLine(const std::filesystem::path& file, const std::string& identity) {
  return file.filename().string() + '\t' + identity;
}

std::optional<TutorialSummary> summaryForGuide(const std::filesystem::path& file, const std::filesystem::path& folder,
                                               const std::set<std::string>& refused, std::set<std::string>& stillRefused) {
  const std::string base = file.stem().string();
  const auto named = json::parseUuid(base);
  if (const auto bytes = readSmallFile(folder / (base + std::string(summarySuffix)), maxSummaryBytes)) {
    auto summary = TutorialSummary::decode(std::string_view(bytes->constData(), std::size_t(bytes->size())));
    if (summary && named && *named == summary->id) return *summary;
  }
  const std::optional<std::string> identity = identityOf(file);
  if (identity && refused.contains(refusedLine(file, *identity))) {
    stillRefused.insert(refusedLine(file, *identity));
    return std::nullopt;
  }
  auto guide = readGuide(file);
  // Refused for what it holds, not for a passing failure to read it: remembered until the file changes.
  if (!guide && identity && guide.error().posixCode() == 0) stillRefused.insert(refusedLine(file, *identity));
  if (!guide) return std::nullopt;
  if (!named || *named != guide->id) {
    // A guide under another file name, put here by hand: listed and opened as it is, unless its own
    // <id>.orbeniguide is here, which is the guide. A listing writes nothing for it; its own files come with
    // the first save from the editor.
    std::error_code error;
    if (std::filesystem::exists(fileURL(guide->id, folder), error)) return std::nullopt;
    return TutorialSummary::of(*guide, guide->createdAt);
  }
  // The repair writes no guide and posts nothing, so no listing starts another.
  (void)writeCompanions(*guide, TutorialSummary::of(*guide, QDateTime::currentDateTimeUtc()), folder);
  return TutorialSummary::of(*guide, guide->createdAt);
}

// A PNG whose chunks are all there with their sums right, from the header to the end chunk: what a truncated
// or damaged file fails. The pixels themselves are decoded only when shown.
bool pngIsWhole(const QByteArray& png) {
  static constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
  const auto* bytes = reinterpret_cast<const unsigned char*>(png.constData());
  const std::size_t size = std::size_t(png.size());
  if (size < signature.size() || std::string_view(png.constData(), signature.size()) != signature) return false;
  const auto word = [&](std::size_t at) {
    return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) | (std::uint32_t(bytes[at + 2]) << 8) |
           std::uint32_t(bytes[at + 3]);
  };
  bool sawData = false;
  for (std::size_t at = signature.size(), index = 0;; ++index) {
    if (size - at < 12) return false;
    const std::size_t length = word(at);
    if (length > size - at - 12) return false;
    const std::string_view type(png.constData() + at + 4, 4);
    if ((index == 0) != (type == "IHDR")) return false;
    if (libdeflate_crc32(0, bytes + at + 4, length + 4) != word(at + 8 + length)) return false;
    sawData = sawData || type == "IDAT";
    at += 12 + length;
    if (type == "IEND") return sawData && at == size;
  }
}

void announceChange() {
  NotificationCenter::defaultCenter().post(changedNotification);
}

}  // namespace

std::filesystem::path directory() { return AppPaths::applicationSupport() / "Guides"; }

std::filesystem::path fileURL(const QUuid& id, const std::filesystem::path& folder) {
  return sibling(id, folder, guideExtension);
}

std::filesystem::path thumbnailURL(const QUuid& id, const std::filesystem::path& folder) {
  return sibling(id, folder, ".thumbnail.png");
}

std::vector<TutorialSummary> summaries(const std::filesystem::path& folder) {
  std::vector<TutorialSummary> list;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return list;
  const std::set<std::string> refused = readRefused(folder);
  std::set<std::string> stillRefused;
  for (const auto& entry : entries) {
    const std::filesystem::path& path = entry.path();
    const std::string name = path.filename().string();
    if (name.starts_with('.') || path.extension() != guideExtension) continue;
    if (auto summary = summaryForGuide(path, folder, refused, stillRefused);
        summary && std::ranges::find(list, summary->id, &TutorialSummary::id) == list.end())
      list.push_back(std::move(*summary));
  }
  // Kept to the files still refused, so the record never outgrows the folder.
  if (stillRefused != refused) {
    std::string text;
    for (const std::string& line : stillRefused) text += line + '\n';
    if (text.empty()) std::filesystem::remove(folder / refusedFileName, error);
    else (void)FileOps::writeAtomically(folder / refusedFileName, std::string_view(text), 0600);
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const TutorialSummary& a, const TutorialSummary& b) { return a.updatedAt > b.updatedAt; });
  return list;
}

std::expected<TutorialDocument, StoreError> readGuide(const std::filesystem::path& file) {
  auto opened = StoreFiles::openDocument(file, maxGuideBytes - 1);
  if (!opened) return std::unexpected(opened.error());
  auto guide = TutorialDocument::decode(opened->file.get(), opened->size);
  if (std::ferror(opened->file.get())) return std::unexpected(PosixError{EIO, "read", file});
  if (!guide) return guide;
  if (!guide->isValid()) return std::unexpected(CaptureError::invalidProject());
  // A damaged picture is named now, not found out at export.
  for (std::size_t i = 0; i < guide->steps.size(); ++i) {
    if (!pngIsWhole(guide->steps[i].imagePNG))
      return std::unexpected(DecodingError{
          "imagePNG", L10n::localized(QStringLiteral("The picture of step %d is damaged."), {qint64(i + 1)}).toStdString()});
  }
  return guide;
}

std::expected<TutorialDocument, StoreError> load(const QUuid& id, const std::filesystem::path& folder) {
  auto guide = readGuide(fileURL(id, folder));
  if (guide || guide.error().posixCode() != ENOENT) return guide;
  // A guide the listing found under another file name.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::filesystem::path& path = entry.path();
    if (path.filename().string().starts_with('.') || path.extension() != guideExtension) continue;
    if (const auto named = json::parseUuid(path.stem().string()); named && *named == id) continue;
    if (auto other = readGuide(path); other && other->id == id) return other;
  }
  return guide;
}

std::expected<void, StoreError> save(const TutorialDocument& guide, const std::filesystem::path& folder) {
  // A missing "Orbeni" folder is made private too, not only the guides folder.
  std::error_code ignored;
  if (!std::filesystem::exists(folder.parent_path(), ignored)) {
    if (auto made = AppPaths::ensurePrivateFolder(folder.parent_path()); !made) return std::unexpected(made.error());
  }
  if (auto made = AppPaths::ensurePrivateFolder(folder); !made) return std::unexpected(made.error());
  const auto text = guide.encoded();
  if (!text) return std::unexpected(text.error());
  if (auto written = FileOps::writeAtomically(fileURL(guide.id, folder), bytesOf(*text)); !written)
    return std::unexpected(written.error());
  if (auto companions = writeCompanions(guide, TutorialSummary::of(guide, QDateTime::currentDateTimeUtc()), folder);
      !companions)
    return companions;
  if (MainQueue::isMainThread()) announceChange();
  else MainQueue::async(announceChange);
  return {};
}

std::expected<void, StoreError> delete_(const QUuid& id, const std::filesystem::path& folder) {
  const std::filesystem::path guide = fileURL(id, folder);
  if (::unlink(guide.c_str()) != 0) return std::unexpected(PosixError{errno, "unlink", guide});
  std::error_code ignored;
  std::filesystem::remove(sibling(id, folder, summarySuffix), ignored);
  std::filesystem::remove(thumbnailURL(id, folder), ignored);
  if (MainQueue::isMainThread()) announceChange();
  else MainQueue::async(announceChange);
  return {};
}

void sweepLeftovers(const std::filesystem::path& folder, std::optional<std::filesystem::file_time_type> writtenBefore) {
  // What an interrupted atomic write leaves: ".<guide id>.orbeniguide.<random>.tmp", and the same for the
  // summary and thumbnail. Nothing else in the folder is touched.
  static const std::regex leftover(
      R"(\.[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\.(orbeniguide|summary\.json|thumbnail\.png)\.[A-Za-z0-9]+\.tmp)");
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!std::regex_match(name, leftover) || !entry.is_regular_file(error)) continue;
    if (writtenBefore && !(entry.last_write_time(error) < *writtenBefore && !error)) continue;
    std::filesystem::remove(entry.path(), error);
  }
}

DispatchQueue& saveQueue() {
  static DispatchQueue queue(QStringLiteral("com.tessarine.orbeni.tutorial.save"));
  // What a write cut short by a kill left goes first, before any save or read of this run.
  static std::once_flag swept;
  std::call_once(swept, [] { queue.async([] { sweepLeftovers(directory()); }); });
  return queue;
}

std::optional<QByteArray> readSmallFile(const std::filesystem::path& file, std::uint64_t maxBytes) {
  auto text = FileOps::readFile(file, std::size_t(maxBytes));
  if (!text) return std::nullopt;
  return QByteArray::fromStdString(*text);
}

}  // namespace pictavo::TutorialLibrary
