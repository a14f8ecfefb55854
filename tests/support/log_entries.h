#pragma once
// A write as the service log's tests log it: at minute `i` of a day, blocks filled with i and i + 1.
#include <cstdint>

#include "storage/service_log.h"

namespace krv::test {

inline ServiceLogEntry LogEntry(int i, int32_t serial) {
  ServiceLogEntry e;
  e.when = 1797322987 + 60 * i;
  e.serialNumber = serial;
  e.deviceType = kTypeKrv61;
  e.before.bytes.fill(static_cast<uint8_t>(i));
  e.written.bytes.fill(static_cast<uint8_t>(i + 1));
  e.outcome = WriteOutcome::Verified;
  e.computer = "bench-3";
  e.user = "jan";
  e.programVersion = "1.1";
  return e;
}

}  // namespace krv::test
