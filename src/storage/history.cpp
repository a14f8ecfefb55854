/*
 * Turns one logged write into the texts of the history: its outcome in words, the when, computer,
 * user and result cells, those cells joined on one line, and the field changes from the block
 * before to the block written.
 */
#include "storage/history.h"

#include "presentation/settings_compare.h"
#include "presentation/texts.h"

namespace krv {

std::string OutcomeText(WriteOutcome outcome, bool english) {
  switch (outcome) {
    case WriteOutcome::Verified: return txt::kOutcomeVerified(english);
    case WriteOutcome::Differed: return txt::kOutcomeDiffered(english);
    case WriteOutcome::NoReply: return txt::kOutcomeNoReply(english);
    case WriteOutcome::AlreadySet: return txt::kOutcomeAlreadySet(english);
    case WriteOutcome::FoundChanged: return txt::kOutcomeFoundChanged(english);
  }
  // Reached only for a value outside the five listed outcomes, which gives an empty text.
  return "";
}

std::vector<std::string> HistoryCells(const LoggedWrite& w, bool english) {
  const std::string when = HistoryTime(w.time);
  // An empty computer or user, as in a line before the chain, shows as the not-recorded text.
  const auto known = [english](const std::string& s) { return s.empty() ? std::string(txt::kNotRecorded(english)) : s; };
  std::string result = OutcomeText(w.entry.outcome, english);
  if (w.beforeChain) result += std::string(" (") + txt::kBeforeTheChain(english) + ")";
  return {when, known(w.entry.computer), known(w.entry.user), result};
}

std::string HistoryHeading(const LoggedWrite& w, bool english) {
  std::string heading;
  for (const std::string& cell : HistoryCells(w, english)) heading += (heading.empty() ? "" : " | ") + cell;
  return heading;
}

std::vector<std::string> HistoryChanges(const LoggedWrite& w, bool english, char decimalSeparator) {
  std::vector<std::string> lines =
      ChangeLines(CompareSettings(w.entry.before, w.entry.written, english, decimalSeparator), english);
  // An empty list still gets one line, so each write shows something under its heading.
  if (lines.empty()) lines.push_back(txt::kNoChanges(english));
  return lines;
}
}  // namespace krv
