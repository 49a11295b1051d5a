#pragma once

#include "capture/store/sized_image.h"

#include <QByteArray>

#include <optional>

namespace pictavo {

// The "pictavo_pdf" module's entry: the first page of a PDF as a picture, its size in points; none for a locked,
// empty or unreadable document. Poppler, with the dozens of libraries it brings, is opened with it.
using PdfFirstPage = std::optional<SizedImage>(const QByteArray& pdf);
inline constexpr const char* pdfModule = "pictavo_pdf";
inline constexpr const char* pdfFirstPageEntry = "pictavo_pdf_first_page";

}  // namespace pictavo
