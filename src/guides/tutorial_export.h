#pragma once

#include "guides/tutorial_document.h"
#include "guides/tutorial_style.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>

namespace pictavo {

// The guide exports. Each works on its own copy of the guide and may run off the main thread.
namespace TutorialExport {

// One self-contained page with the pictures as data URLs.
std::expected<QString, CaptureError> html(const TutorialDocument& guide, const TutorialExportOptions& options);
// The same page written to `destination` as it is built, under a hidden name first, then put in place.
std::expected<void, StoreError> htmlFile(const TutorialDocument& guide, const std::filesystem::path& destination,
                                         const TutorialExportOptions& options);

// A folder with "README.md" and "images/step-NNN.png", put in place of `destination` in one step.
std::expected<void, StoreError> markdown(const TutorialDocument& guide, const std::filesystem::path& destination,
                                         const TutorialExportOptions& options);
QString markdownEscape(const QString& text, bool block);
// An earlier Markdown export: only "README.md" and an "images" folder of step pictures.
bool isReplaceableMarkdownExport(const std::filesystem::path& item);

// An A4 PDF, written to `destination` atomically.
std::expected<void, StoreError> pdf(const TutorialDocument& guide, const std::filesystem::path& destination,
                                    const TutorialExportOptions& options);
int pdfPageCount(const TutorialDocument& guide, const TutorialExportOptions& options);
// A quick guess from the stored pictures, for the moment before encodedBytes() is known.
std::int64_t estimatedBytes(const TutorialDocument& guide, TutorialExportOptions::Format format,
                            const TutorialExportOptions& options);
// What an export in `format` writes, counted as it is made without writing it anywhere (every picture is drawn
// and encoded: not for the interface thread). A Markdown export's folder counts its files.
std::expected<std::int64_t, CaptureError> encodedBytes(const TutorialDocument& guide,
                                                        TutorialExportOptions::Format format,
                                                        const TutorialExportOptions& options);
std::expected<std::int64_t, CaptureError> htmlBytes(const TutorialDocument& guide, const TutorialExportOptions& options);
std::expected<std::int64_t, CaptureError> markdownBytes(const TutorialDocument& guide,
                                                         const TutorialExportOptions& options);

}  // namespace TutorialExport
}  // namespace pictavo
