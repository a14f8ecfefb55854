#pragma once
// Service log entries as tests make them: the i-th write of a bench, to `serial`.
#include <cstdint>

#include "storage/service_log.h"

namespace krv::test {

inline ServiceLogEntry BenchWrite(int i, int32_t serial) {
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
