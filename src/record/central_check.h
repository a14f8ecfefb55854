#pragma once
// `record verify`: every station's chain of fingerprints as the server holds it, checked by the same
// check as the local log, and the first row that was changed, removed or put in named.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/service_log.h"

namespace krv {

struct StationCheck {
  std::string stationId;
  std::string stationName;
  std::size_t rows = 0;
  ChainFault fault = ChainFault::None;
  std::int64_t line = 0;  // the line of the station's log that the faulty row holds (or should follow)
  std::string finding;    // one English sentence
};

struct CentralCheck {
  std::vector<StationCheck> stations;  // in the order of their identities
  bool Whole() const;
};

// Reads every row and checks each station's chain; false with the reason when the server cannot be
// reached or read.
bool VerifyCentral(const std::string& connection, CentralCheck& check, std::string& error, bool& unreachable);

}  // namespace krv
