#include "storage/history.h"

#include "presentation/settings_compare.h"
#include "presentation/texts.h"

namespace krv {

std::string OutcomeText(WriteOutcome outcome, bool english) {
  switch (outcome) {
    case WriteOutcome::Verified: return txt::kOutcomeVerified(english);
    case WriteOutcome::Differed: return txt::kOutcomeDiffered(english);
    case WriteOutcome::NoReply: return txt::kOutcomeNoReply(english);
  }
  return "";
}

std::string HistoryHeading(const LoggedWrite& w, bool english) {
  std::string when = w.time;
  if (when.size() > 10 && when[10] == 'T') when[10] = ' ';
  const auto known = [english](const std::string& s) { return s.empty() ? std::string(txt::kNotRecorded(english)) : s; };
  std::string heading = when + " | " + known(w.entry.computer) + " | " + known(w.entry.user) + " | " +
                        OutcomeText(w.entry.outcome, english);
  if (w.beforeChain) heading += std::string(" (") + txt::kBeforeTheChain(english) + ")";
  return heading;
}

std::vector<std::string> HistoryChanges(const LoggedWrite& w, bool english, char decimalSeparator) {
  std::vector<std::string> lines =
      ChangeLines(CompareSettings(w.entry.before, w.entry.written, english, decimalSeparator), english);
  if (lines.empty()) lines.push_back(txt::kNoChanges(english));
  return lines;
}

std::string HistoryRow(const LoggedWrite& w, bool english, char decimalSeparator) {
  std::string row = HistoryHeading(w, english) + ": ";
  const std::vector<std::string> changes = HistoryChanges(w, english, decimalSeparator);
  for (std::size_t i = 0; i < changes.size(); ++i) row += (i ? "; " : "") + changes[i];
  return row;
}

}  // namespace krv
