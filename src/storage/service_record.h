#pragma once
// The record of one write to a transmitter, to hand over: one self-contained HTML page (inline style, no
// external resource) in the window's language, laid out to print on one A4 page. Made from the service
// log's line for that write.
#include <cstdint>
#include <string>

#include "storage/service_log.h"

namespace krv {

// The page, with the log line's computer (after `station`, the central record's name of the station that
// made the line, when given), user, program version and fingerprint (a line before the chain has none).
// Every text from the log is HTML-escaped.
std::string RecordPage(const LoggedWrite& write, bool english, const std::string& station = "");

// Writes the page to a file the user named: never over something that is not such a page. False with the
// reason.
bool WriteRecordPage(const std::string& path, const std::string& page, std::string& error);

// "KRV-record-61001.html" in the system's folder for temporary files: where the window puts the page
// it opens in the browser.
std::string TemporaryRecordPath(int32_t serial);

// Text made safe inside HTML elements and attribute values, printable as on a terminal (printable.h).
std::string HtmlEscape(const std::string& text);

}  // namespace krv
