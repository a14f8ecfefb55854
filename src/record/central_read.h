#pragma once
// Reading the central record across stations: every station's writes to one transmitter, and the review.
#include <cstdint>
#include <string>
#include <vector>

#include "record/odbc.h"
#include "storage/review.h"
#include "storage/service_log.h"

namespace krv {

// One query on the central record, its rows into `rows`; false with the reason (and `unreachable` set when
// the server could not be reached).
bool QueryCentral(const std::string& connection, const std::string& sql, const std::vector<OdbcValue>& parameters,
                  std::vector<OdbcRow>& rows, std::string& error, bool& unreachable);

struct CentralWrite {
  std::string stationId;
  std::string stationName;
  LoggedWrite write;  // read from the line as the station logged it; `line` is its line in that log
  // The server's own word, never the bench's: the database login that sent the line and when the server took
  // it (ISO 8601, this computer's local time). Empty for a row sent before the server kept them, or from a
  // record not yet upgraded to keep them.
  std::string receivedBy;
  std::string receivedAt;
};

// Every station's writes to `serial`, newest first; false with the reason (and `unreachable` set when the
// server could not be reached) when the record cannot be read.
bool CentralWritesTo(const std::string& connection, int32_t serial, std::vector<CentralWrite>& writes,
                     std::string& error, bool& unreachable);

// The review of the central record: every station's chain, and every station's writes in the order they
// were made (a unit's last write may be another station's). False with the reason (and `unreachable` set
// when the server could not be reached) when the record cannot be read.
bool ReviewCentral(const std::string& connection, const ReviewSpan& span, const ExceptionSink& sink,
                   std::size_t& count, std::string& error, bool& unreachable);

}  // namespace krv
