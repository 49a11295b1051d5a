#pragma once

#include "captions/caption_line.h"

#include <nlohmann/json_fwd.hpp>

#include <QStringList>

#include <optional>
#include <vector>

namespace pictavo {

// The limits by which recognised words are broken into caption lines and rows.
struct CaptionGrouping {
  int maxCharactersPerRow = 42;      // 8 to 200
  int maxWideCharactersPerRow = 16;  // 4 to 100
  int maxRows = 2;                   // 1 to 4
  double minDuration = 0.8;          // 0 to 10 s
  double maxDuration = 6.0;          // 1 to 60 s
  double pause = 0.6;                // 0.05 to 10 s

  bool operator==(const CaptionGrouping&) const = default;

  // Lines for a document's normalised words; their ranges index `words`. The last line ends by `duration`.
  std::vector<CaptionLine> lines(const std::vector<CaptionWord>& words, std::optional<double> duration) const;
  // The tokens laid out in rows, or none when they do not fit `maxRows`.
  std::optional<std::vector<QStringList>> rows(const QStringList& tokens) const;
  // How full one row of these tokens is: 1 is exactly full.
  double fill(const QStringList& tokens) const;
  // The rows of a text typed by the user, more than `maxRows` when it does not fit.
  QStringList rowsForText(const QString& text) const;

  nlohmann::json toJson() const;
  // Each member takes its default when absent, of the wrong kind or out of range; anything not an object gives
  // all defaults.
  static CaptionGrouping fromJson(const nlohmann::json& value);
};

}  // namespace pictavo
