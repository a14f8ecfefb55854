#pragma once
// A pseudo-terminal with the simulator on its master side. The slave path is what the tool opens;
// the server keeps its own slave descriptor open so the line survives the tool closing and reopening it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "sim_core.h"

namespace krv::sim {

// What ends serving, set from another thread or a signal handler (lock-free). Nothing converts into
// one: a plain or volatile bool handed in would bind a temporary copy, and setting it would stop nothing.
class StopFlag {
 public:
  StopFlag() = default;
  StopFlag(const StopFlag&) = delete;
  StopFlag& operator=(const StopFlag&) = delete;
  void Set() { set_.store(true); }
  bool IsSet() const { return set_.load(); }

 private:
  std::atomic<bool> set_{false};
};
static_assert(std::atomic<bool>::is_always_lock_free);

class SimServer {
 public:
  explicit SimServer(Options options);
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  int MasterFd() const { return master_; }

  // In-process use (tests): take everything the tool has written so far, answer it at once.
  void Pump();
  // Program use: serve until `stop` is set, answering at the line's real pace (4.17 ms a byte at
  // 2400 baud 8N1) unless `pacing` is off.
  void Run(const StopFlag& stop, bool pacing = true);

  // Drops the line: the master is closed, so every call on the tool's side fails with EIO, and the
  // device path is gone, as when the adapter is pulled out.
  void DropLine();
  bool Dropped() const { return master_ < 0; }
  // The adapter is plugged in again: a new pseudo-terminal (a new SlavePath), the unit on it as it was.
  void Plug();

  Device& Dev() { return device_; }
  const std::vector<LogEntry>& Log() const { return log_; }
  std::vector<uint8_t> BytesFromTool() const;  // the tool's bytes only, in order
  void ClearLog() { log_.clear(); }
  // Optional trace file: every byte each way with a timestamp, written as it goes.
  void SetTrace(const std::string& path);
  // Called after every complete block the tool has written (the program saves its state file here).
  void OnBlockWritten(std::function<void(const SettingsBlock&)> hook) { onWrite_ = std::move(hook); }

 private:
  friend void Serve(const std::vector<SimServer*>&, const StopFlag&, bool, const std::function<void()>&);
  void OpenLine();
  void Answer(const std::vector<uint8_t>& reply, bool pacing);
  std::vector<uint8_t> TakeFromTool();  // reads what is waiting, feeds the device, returns its replies
  bool WriteByte(uint8_t b);
  void Record(bool fromTool, uint8_t b);

  Device device_;
  int master_ = -1;
  int slaveKeep_ = -1;
  std::string slavePath_;
  std::vector<LogEntry> log_;
  int traceFd_ = -1;
  std::deque<uint8_t> pending_;  // paced replies not yet on the line
  std::chrono::steady_clock::time_point nextDue_;
  std::function<void(const SettingsBlock&)> onWrite_;
  std::chrono::steady_clock::time_point start_;
};

// Serves several adapters in one thread until `stop` is set, each paced on its own; `between` runs at
// least every 20 ms (the line's schedule, the control channel).
void Serve(const std::vector<SimServer*>& servers, const StopFlag& stop, bool pacing,
           const std::function<void()>& between = {});

}  // namespace krv::sim
