// Any bytes as a service log: the reader and the check of the chain never crash or hang, agree on which
// lines are writes, and name a line that is in the text; a whole log made of the writes read back is
// whole, and a prefix of it is whole or ends in a line named as cut (or, cut right after a result, put in).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/service_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  krv::ServiceLogContent content;
  const bool ours = krv::ParseServiceLog(text, content);
  const krv::ChainCheck check = krv::VerifyServiceLog(text);
  if (ours != (check.fault != krv::ChainFault::NotOurs && check.fault != krv::ChainFault::Empty) && size > 0) {
    __builtin_trap();
  }
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  if (check.line > lines + 1 || check.chained + check.beforeChain > content.writes.size()) __builtin_trap();
  if (krv::DescribeChainCheck(check).empty()) __builtin_trap();

  // The writes read back, chained again: whole, and cut anywhere, whole or cut.
  std::string log = krv::kServiceLogHeader, previous = krv::kChainStart;
  for (const krv::LoggedWrite& w : content.writes) {
    // A time the calendar cannot write back in four digits of a year is left out.
    if (krv::ParseIso8601(krv::Iso8601Local(w.entry.when)) != w.entry.when) continue;
    const std::string line = krv::ServiceLogLine(w.entry, previous);
    previous = line.substr(line.size() - 66, 64);
    log += line;
  }
  if (krv::VerifyServiceLog(log).fault != krv::ChainFault::None) __builtin_trap();
  const krv::ChainCheck cut = krv::VerifyServiceLog(std::string_view(log).substr(0, log.size() - size % 100));
  // Cut right after a result, a line is a whole line of the first format: put in.
  if (cut.fault != krv::ChainFault::None && cut.fault != krv::ChainFault::NotOurs && cut.fault != krv::ChainFault::Empty &&
      cut.fault != krv::ChainFault::PutIn) {
    __builtin_trap();
  }
  return 0;
}
