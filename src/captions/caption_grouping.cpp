#include "captions/caption_grouping.h"

#include "captions/caption_text.h"
#include "media/scene/video_json_fields.h"

#include <cmath>
#include <limits>

namespace pictavo {

namespace {

using CaptionText::CharacterClass;

QStringList textsOf(const std::vector<CaptionWord>& words, const std::vector<int>& group) {
  QStringList texts;
  for (int i : group) texts << words[std::size_t(i)].text;
  return texts;
}

QStringList joinedRows(const std::vector<QStringList>& rows) {
  QStringList out;
  for (const QStringList& row : rows) out << CaptionText::joined(row);
  return out;
}

// Rows filled one after another, each taking tokens while they fit; at most `limit` rows.
std::optional<std::vector<QStringList>> greedyRows(const CaptionGrouping& grouping, const QStringList& tokens,
                                                   int limit) {
  std::vector<QStringList> rows(1);
  for (const QString& token : tokens) {
    if (!rows.back().isEmpty() && grouping.fill(rows.back() + QStringList{token}) > 1) {
      if (int(rows.size()) >= limit) return std::nullopt;
      rows.emplace_back();
    }
    rows.back() << token;
  }
  return rows;
}

// A whole number in range; 30.0 counts as whole, 30.5 does not.
std::optional<int> integerMember(const nlohmann::json& object, const char* key, int lowest, int highest) {
  const auto number = video_json::number(object, key);
  if (!number || *number != std::floor(*number) || *number < lowest || *number > highest) return std::nullopt;
  return int(*number);
}

std::optional<double> numberMember(const nlohmann::json& object, const char* key, double lowest, double highest) {
  const auto number = video_json::number(object, key);
  if (!number || !(*number >= lowest && *number <= highest)) return std::nullopt;
  return number;
}

}  // namespace

double CaptionGrouping::fill(const QStringList& tokens) const {
  int wide = 0, ordinary = 0;
  for (const QString& c : CaptionText::characters(CaptionText::joined(tokens))) (CaptionText::isWide(c) ? wide : ordinary)++;
  return double(ordinary) / maxCharactersPerRow + double(wide) / maxWideCharactersPerRow;
}

std::optional<std::vector<QStringList>> CaptionGrouping::rows(const QStringList& tokens) const {
  const qsizetype n = tokens.size();
  if (n == 0) return std::vector<QStringList>{};
  if (n == 1 || fill(tokens) <= 1) return std::vector<QStringList>{tokens};
  if (maxRows <= 1) return std::nullopt;
  if (maxRows >= 3) return greedyRows(*this, tokens, maxRows);
  std::optional<qsizetype> best;
  double bestScore = std::numeric_limits<double>::infinity();
  for (qsizetype k = 1; k < n; ++k) {
    const QStringList top = tokens.first(k), bottom = tokens.sliced(k);
    const double topFill = fill(top), bottomFill = fill(bottom);
    if ((k > 1 && topFill > 1) || (k < n - 1 && bottomFill > 1)) continue;
    double score = std::abs(topFill - bottomFill);
    if (CaptionText::ends(top.last(), CharacterClass::sentenceEnds)) score -= 0.25;
    else if (CaptionText::ends(top.last(), CharacterClass::clauseEnds)) score -= 0.15;
    if (topFill <= bottomFill) score -= 0.02;
    if (score < bestScore) bestScore = score, best = k;
  }
  if (!best) return std::nullopt;
  return std::vector<QStringList>{tokens.first(*best), tokens.sliced(*best)};
}

QStringList CaptionGrouping::rowsForText(const QString& text) const {
  const QStringList all = CaptionText::tokens(text);
  if (all.isEmpty()) return {};
  // A pasted page cannot fit the rows; weighing every balanced cut of it would take minutes.
  if (fill(all) <= maxRows + 1)
    if (auto laid = rows(all)) return joinedRows(*laid);
  return joinedRows(*greedyRows(*this, all, std::numeric_limits<int>::max()));
}

std::vector<CaptionLine> CaptionGrouping::lines(const std::vector<CaptionWord>& words,
                                                std::optional<double> duration) const {
  std::vector<std::vector<int>> closed;
  std::vector<int> group;
  const auto fits = [&](const std::vector<int>& indices, int i) {
    return rows(textsOf(words, indices) << words[std::size_t(i)].text).has_value();
  };
  for (int i = 0; i < int(words.size()); ++i) {
    const CaptionWord& word = words[std::size_t(i)];
    if (group.empty()) {
      group = {i};
      continue;
    }
    const CaptionWord& first = words[std::size_t(group.front())];
    const CaptionWord& last = words[std::size_t(group.back())];
    if (word.start - last.end >= pause || word.end - first.start > maxDuration) {
      closed.push_back(std::exchange(group, {i}));
    } else if (fits(group, i)) {
      const bool longEnough = last.end - first.start >= minDuration || fill(textsOf(words, group)) >= 0.5;
      if (CaptionText::ends(last.text, CharacterClass::sentenceEnds) && longEnough)
        closed.push_back(std::exchange(group, {i}));
      else
        group.push_back(i);
    } else {
      const int m = int(group.size());
      int split = 0;
      for (int j = m - 1; j >= m / 2 + 1; --j)
        if (CaptionText::ends(words[std::size_t(group[std::size_t(j - 1)])].text, CharacterClass::clauseEnds)) {
          split = j;
          break;
        }
      if (split == 0) {
        closed.push_back(std::exchange(group, {i}));
        continue;
      }
      closed.emplace_back(group.begin(), group.begin() + split);
      std::vector<int> tail(group.begin() + split, group.end());
      if (fits(tail, i)) {
        group = std::move(tail);
        group.push_back(i);
      } else {
        closed.push_back(std::move(tail));
        group = {i};
      }
    }
  }
  if (!group.empty()) closed.push_back(std::move(group));

  std::vector<CaptionLine> out;
  for (const std::vector<int>& indices : closed) {
    const QStringList texts = textsOf(words, indices);
    const auto laid = rows(texts);
    out.push_back({.start = words[std::size_t(indices.front())].start,
                   .end = words[std::size_t(indices.back())].end,
                   .rows = laid ? joinedRows(*laid) : QStringList{CaptionText::joined(texts)},
                   .words = CaptionWordRange{indices.front(), indices.back() + 1}});
  }
  const double limit = duration.value_or(std::numeric_limits<double>::infinity());
  for (std::size_t k = 0; k < out.size(); ++k) {
    CaptionLine& line = out[k];
    const double next = k + 1 < out.size() ? out[k + 1].start : limit;
    line.end = std::max(line.start + 0.05, std::min(next, std::max(line.start + minDuration, line.end + 0.4)));
  }
  return out;
}

nlohmann::json CaptionGrouping::toJson() const {
  return {{"maxCharactersPerRow", maxCharactersPerRow}, {"maxWideCharactersPerRow", maxWideCharactersPerRow},
          {"maxRows", maxRows},       {"minDuration", minDuration},
          {"maxDuration", maxDuration}, {"pause", pause}};
}

CaptionGrouping CaptionGrouping::fromJson(const nlohmann::json& value) {
  CaptionGrouping g;
  if (!value.is_object()) return g;
  g.maxCharactersPerRow = integerMember(value, "maxCharactersPerRow", 8, 200).value_or(g.maxCharactersPerRow);
  g.maxWideCharactersPerRow = integerMember(value, "maxWideCharactersPerRow", 4, 100).value_or(g.maxWideCharactersPerRow);
  g.maxRows = integerMember(value, "maxRows", 1, 4).value_or(g.maxRows);
  g.minDuration = numberMember(value, "minDuration", 0, 10).value_or(g.minDuration);
  g.maxDuration = numberMember(value, "maxDuration", 1, 60).value_or(g.maxDuration);
  g.pause = numberMember(value, "pause", 0.05, 10).value_or(g.pause);
  return g;
}

}  // namespace pictavo
