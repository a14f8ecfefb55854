#pragma once
// A transmitter's history from the service log, as the window's list and krvctl's history show it: when,
// where, who, how the write ended, and what it changed, field by field, in the window's language.
#include <string>
#include <vector>

#include "presentation/changed_since.h"
#include "storage/service_log.h"

namespace krv {

// When, computer, user and result: "2026-12-15 09:25:07+01:00", "bench-3", "jan", "verified"; the computer
// and user of a line before the chain are "(not recorded)", its result says so.
std::vector<std::string> HistoryCells(const LoggedWrite& write, bool english);
// The cells on one line: "2026-12-15 09:25:07+01:00 | bench-3 | jan | verified".
std::string HistoryHeading(const LoggedWrite& write, bool english);
// What the write changed from the block before to the block written, one line per field ("no changes"
// when nothing did); the preserved bytes 40 to 49 are the transmitter's own and never a change.
std::vector<std::string> HistoryChanges(const LoggedWrite& write, bool english, char decimalSeparator);
// The log's outcome in the window's language.
std::string OutcomeText(WriteOutcome outcome, bool english);

}  // namespace krv
