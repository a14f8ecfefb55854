#pragma once
// The record of one write to a transmitter, to hand over: one self-contained HTML page (inline style, no
// external resource) in the window's language, laid out to print on one A4 page. Made from the service
// log's line for that write.
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/records.h"

namespace krv {

// One write as the service log keeps it.
struct LoggedWrite {
  std::string when;  // as logged: ISO 8601 with the UTC offset
  int32_t serialNumber = 0;
  uint16_t deviceType = 0;
  SettingsBlock before;   // as found
  SettingsBlock written;  // as left
  std::string result;     // as logged: "verified", "verification differed", "no reply"
  // Empty for a line written before the log held them.
  std::string computer, user, programVersion, fingerprint;
};

// The last line of the log at `logPath` for `serial` (any serial number when none is given). nullopt with
// `error` empty when the log holds no such write (or does not exist); with `error` set when the log cannot
// be read or is not a service log.
std::optional<LoggedWrite> LastLoggedWrite(const std::string& logPath, std::optional<int32_t> serial,
                                           std::string& error);

// The page. Every text from the log is HTML-escaped.
std::string RecordPage(const LoggedWrite& write, bool english);

// "KRV-record-61001.html" in the system's folder for temporary files: where the window puts the page
// it opens in the browser.
std::string TemporaryRecordPath(int32_t serial);

// Text made safe inside HTML elements and attribute values.
std::string HtmlEscape(const std::string& text);

}  // namespace krv
