#include "storage/service_log.h"

#include <algorithm>
#include <climits>

#include "platform/sha256.h"
#include "platform/workstation.h"
#include "protocol/records.h"
#include "protocol/whole_number.h"
#include "storage/csv.h"
#include "storage/transmitter_settings_file.h"

#ifndef KRV_PROGRAM_VERSION
#define KRV_PROGRAM_VERSION "1.1"
#endif

namespace krv {

namespace {

constexpr std::size_t kFieldsV1 = 7;
constexpr std::size_t kFieldsV2 = 12;
constexpr std::size_t kFingerprintDigits = 64;
// Room on the disk asked for before a line is added: a line and the file system's own bookkeeping.
constexpr std::uint64_t kRoomForALine = 64 * 1024;

// A block's field: its 128 digits and nothing between them.
std::optional<SettingsBlock> BlockField(const std::string& hex) {
  if (hex.size() != 2 * kBlockSize) return std::nullopt;
  return BlockOfHex(hex);
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool IsFingerprint(const std::string& text) {
  return text.size() == kFingerprintDigits && std::all_of(text.begin(), text.end(), IsLowerHex);
}

constexpr WriteOutcome kOutcomes[] = {WriteOutcome::Verified, WriteOutcome::Differed, WriteOutcome::NoReply,
                                      WriteOutcome::AlreadySet, WriteOutcome::FoundChanged};

bool ParseOutcome(const std::string& text, WriteOutcome& outcome) {
  for (WriteOutcome o : kOutcomes) {
    if (text == OutcomeText(o)) {
      outcome = o;
      return true;
    }
  }
  return false;
}

// One line without its line end, in either format; false when it is neither.
bool ParseLine(std::string_view line, LoggedWrite& out) {
  std::vector<std::string> f;
  if (!SplitCsv(line, f) || (f.size() != kFieldsV1 && f.size() != kFieldsV2)) return false;
  LoggedWrite w;
  const std::optional<std::time_t> when = ParseIso8601(f[0]);
  const std::optional<long long> serial = WholeNumber(f[1], INT32_MIN, INT32_MAX);
  const std::optional<long long> type = WholeNumber(f[2], 0, 65535);
  const std::optional<SettingsBlock> before = BlockField(f[4]);
  const std::optional<SettingsBlock> written = BlockField(f[5]);
  if (!when || !serial || !type || !before || !written || !ParseOutcome(f[6], w.entry.outcome)) return false;
  w.entry.when = *when;
  w.time = f[0];
  w.entry.serialNumber = static_cast<int32_t>(*serial);
  w.entry.deviceType = static_cast<uint16_t>(*type);
  w.entry.before = *before;
  w.entry.written = *written;
  w.model = f[3];
  w.beforeChain = f.size() == kFieldsV1;
  if (!w.beforeChain) {
    if (!IsFingerprint(f[10]) || !IsFingerprint(f[11])) return false;
    // The hashed text ends with the comma before the fingerprint, which a quoted field cannot hold.
    if (line.size() < kFingerprintDigits + 1 || line.substr(line.size() - kFingerprintDigits) != f[11]) return false;
    w.entry.computer = f[7];
    w.entry.user = f[8];
    w.entry.programVersion = f[9];
    w.previousFingerprint = f[10];
    w.fingerprint = f[11];
  }
  out = std::move(w);
  return true;
}

bool ParseLine(const TextLine& line, LoggedWrite& out) { return !line.tooLong && ParseLine(line.text, out); }

// Whether a line that is no line of the log is the start of one: what a write cut off while it was
// written leaves. Each field before the last must be whole, the last may be the start of its kind.
bool LooksCut(std::string_view line) {
  if (line.empty()) return false;
  std::vector<std::string> f;
  const bool closed = SplitCsv(line, f);
  const std::size_t last = f.size() - 1;
  // A quote left open belongs to a name: computer, user or program version.
  if (f.size() > kFieldsV2 || (!closed && (last < 7 || last > 9))) return false;
  static constexpr std::string_view kTimeShape = "dddd-dd-ddTdd:dd:dd+dd:dd";
  const auto startOf = [](std::size_t field, const std::string& s, bool whole) {
    switch (field) {
      case 0:
        if (whole) return ParseIso8601(s).has_value();
        for (std::size_t i = 0; i < s.size(); ++i) {
          if (i >= kTimeShape.size()) return false;
          const char shape = kTimeShape[i];
          const bool fits = shape == 'd' ? s[i] >= '0' && s[i] <= '9' : shape == '+' ? s[i] == '+' || s[i] == '-' : s[i] == shape;
          if (!fits) return false;
        }
        return true;
      case 1:
      case 2: {
        if (whole) return WholeNumber(s, field == 1 ? INT32_MIN : 0, field == 1 ? INT32_MAX : 65535).has_value();
        return s.find_first_not_of("0123456789", s.starts_with('-') && field == 1 ? 1 : 0) == std::string::npos;
      }
      case 4:
      case 5:
        return (whole ? s.size() == 2 * kBlockSize : s.size() <= 2 * kBlockSize) &&
               std::all_of(s.begin(), s.end(), [](char c) { return HexDigit(c) >= 0; });
      case 6:
        for (WriteOutcome o : kOutcomes) {
          if (whole ? s == OutcomeText(o) : std::string_view(OutcomeText(o)).starts_with(s)) return true;
        }
        return false;
      case 10:
        return (whole ? s.size() == kFingerprintDigits : s.size() <= kFingerprintDigits) &&
               std::all_of(s.begin(), s.end(), IsLowerHex);
      case 11:  // always the last: whole, it would make a whole line, and one that does not fit was changed
        return s.size() < kFingerprintDigits && std::all_of(s.begin(), s.end(), IsLowerHex);
      default:  // the model and the names: any text
        return true;
    }
  };
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (!startOf(i, f[i], i < last)) return false;
  }
  return true;
}

bool IsOurHeader(std::string_view line) {
  const std::string_view v2(kServiceLogHeader), v1(kServiceLogHeaderV1);
  return line == v2.substr(0, v2.size() - 2) || line == v1.substr(0, v1.size() - 2);
}

// The text a fingerprint is taken over: the line up to and including the comma before it.
std::string_view HashedPart(std::string_view line) { return line.substr(0, line.size() - kFingerprintDigits); }

bool OwnFingerprintHolds(std::string_view line, const LoggedWrite& w) {
  return Sha256Hex(HashedPart(line)) == w.fingerprint;
}

std::string NotOursText(const std::string& path) {
  return path + " is not a service log of this program (its first line is not the log's header); it is left as it "
                "is, and no line is added to it until it is moved away or fixed";
}

// Under the lock: the log's first line is ours, and the fingerprint of its last chained line, found from
// its end within kChainSearch bytes. `size` is the log's size, at least 1.
bool FindPrevious(LockedAppendFile& file, std::uint64_t size, const std::string& path, std::string& previous,
                  std::string& error) {
  std::string head, why;
  if (!file.ReadAt(0, static_cast<std::size_t>(std::min<std::uint64_t>(size, 4096)), head, why)) {
    error = "cannot add to the service log " + path + ": " + why;
    return false;
  }
  const std::size_t end = head.find('\n');
  std::string_view first(head.data(), end == std::string::npos ? 0 : end);
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  if (end == std::string::npos || !IsOurHeader(first)) {
    error = NotOursText(path);
    return false;
  }
  previous = kChainStart;
  LastLines back(file, size, kMaxServiceLogLine);
  TextLine line;
  while (back.Previous(line)) {
    // The header: no line of the chain yet. A line of the first format: the chain begins after it.
    if (line.offset == 0) return true;
    LoggedWrite w;
    if (ParseLine(line, w)) {
      if (!w.beforeChain) previous = w.fingerprint;
      return true;
    }
    if (back.BytesBack(size) > kChainSearch) {
      error = "cannot add to the service log " + path + ": its last " + std::to_string(kChainSearch >> 20) +
              " MB hold no line of the log, so the line before a new one is not known; it is left as it is, and "
              "no line is added to it until it is moved away or fixed";
      return false;
    }
  }
  if (!back.Error().empty()) {
    error = "cannot add to the service log " + path + ": " + back.Error();
    return false;
  }
  return true;
}

bool RoomFor(const std::string& path, std::uint64_t bytes, std::string& error) {
  const std::optional<std::uint64_t> free = FreeBytes(path);
  if (!free || *free >= bytes) return true;
  error = "cannot add to the service log " + path + ": the disk is full (" + std::to_string(*free) + " bytes free)";
  return false;
}

// A damaged line that may be a write to `serial`: its serial number's field names it, or cannot be read.
bool MayBeTo(std::string_view text, std::optional<int32_t> serial) {
  if (!serial) return true;
  std::vector<std::string> f;
  SplitCsv(text, f);
  if (f.size() < 2) return true;
  const std::optional<long long> n = WholeNumber(f[1], INT32_MIN, INT32_MAX);
  return !n || *n == *serial;
}

}  // namespace

const char* OutcomeText(WriteOutcome outcome) {
  switch (outcome) {
    case WriteOutcome::Verified: return "verified";
    case WriteOutcome::Differed: return "verification differed";
    case WriteOutcome::NoReply: return "no reply";
    case WriteOutcome::AlreadySet: return "already set";
    case WriteOutcome::FoundChanged: return "changed since its last write";
  }
  return "";
}

ServiceLogEntry WriteEntry(std::time_t when, const DeviceImage& before, const SettingsBlock& written,
                           WriteOutcome outcome) {
  ServiceLogEntry entry;
  entry.when = when;
  entry.serialNumber = before.SerialNumber();
  entry.deviceType = before.DeviceType();
  entry.before = before.Block();
  entry.written = written;
  entry.outcome = outcome;
  entry.computer = ComputerName();
  entry.user = UserName();
  entry.programVersion = KRV_PROGRAM_VERSION;
  return entry;
}

std::string ServiceLogPath(const SettingsFile& settings) {
  return JoinPath(FolderOf(settings.Path()), kServiceLogName);
}

std::string ServiceLogLine(const ServiceLogEntry& e, const std::string& previousFingerprint) {
  std::string line = Iso8601Local(e.when) + "," + std::to_string(e.serialNumber) + "," +
                     std::to_string(e.deviceType) + "," + ModelName(e.deviceType) + "," + BlockHex(e.before) + "," +
                     BlockHex(e.written) + "," + OutcomeText(e.outcome) + "," + CsvField(e.computer) + "," +
                     CsvField(e.user) + "," + CsvField(e.programVersion) + "," + previousFingerprint + ",";
  return line + Sha256Hex(line) + "\r\n";
}

bool ServiceLogCanTakeALine(const std::string& path, std::string& error) {
  const std::string cannot = "cannot add to the service log " + path + ": ";
  if (const std::string kind = NotARegularFile(path); !kind.empty()) {
    error = cannot + kind;
    return false;
  }
  if (!FileExists(path)) {
    if (const std::string why = CannotCreateIn(FolderOf(path)); !why.empty()) {
      error = cannot + why;
      return false;
    }
    return RoomFor(FolderOf(path), kRoomForALine, error);
  }
  LockedAppendFile file;
  std::string why, previous;
  std::uint64_t size = 0;
  if (!file.Open(path, why) || !file.Size(size, why)) {
    error = cannot + why;
    return false;
  }
  if (size > 0 && !FindPrevious(file, size, path, previous, error)) return false;
  return RoomFor(path, kRoomForALine, error);
}

bool AppendServiceLog(const std::string& path, const ServiceLogEntry& entry, std::string& error,
                      std::string* fingerprint) {
  const std::string cannot = "cannot add to the service log " + path + ": ";
  LockedAppendFile file;
  std::string why;
  std::uint64_t size = 0;
  if (!file.Open(path, why) || !file.Size(size, why)) {
    error = cannot + why;
    return false;
  }
  std::string text;
  std::string previous = kChainStart;
  if (size == 0) {
    // Under the lock, so two programs creating the log at once give it one header.
    text = kServiceLogHeader;
  } else {
    std::string last;
    if (!FindPrevious(file, size, path, previous, error)) return false;
    if (!file.ReadAt(size - 1, 1, last, why)) {
      error = cannot + why;
      return false;
    }
    // A line cut off by a crash (or between its CR and LF) is ended, so that ours stays whole; the chain
    // passes it by. (A character, not "\n": GCC 12 at -O3 warns falsely of an overlapping copy, bug 105329.)
    if (last == "\r") text = '\n';
    else if (last != "\n") text = "\r\n";
  }
  text += ServiceLogLine(entry, previous);
  if (!RoomFor(path, text.size(), error)) return false;
  if (!file.AppendDurably(text, why)) {
    error = cannot + why;
    return false;
  }
  if (fingerprint) *fingerprint = text.substr(text.size() - 2 - kFingerprintDigits, kFingerprintDigits);
  return true;
}

void LineList::Add(std::size_t line) {
  ++count;
  if (named.size() < kNamed) named.push_back(line);
}

std::string LineList::Text() const {
  if (count == 0) return "";
  std::string text = count == 1 ? "line " : "lines ";
  for (std::size_t i = 0; i < named.size(); ++i) {
    const bool lastNamed = i + 1 == named.size();
    if (i > 0) text += lastNamed && count == named.size() ? " and " : ", ";
    text += std::to_string(named[i]);
  }
  if (count > named.size()) text += " and " + std::to_string(count - named.size()) + " more";
  return text;
}

std::string LineList::Numbers() const {
  std::string text = std::to_string(count) + " (";
  for (std::size_t i = 0; i < named.size(); ++i) text += (i ? ", " : "") + std::to_string(named[i]);
  return text + (count > named.size() ? ", ...)" : ")");
}

std::string SkippedText(const std::string& path, const LineList& skipped) {
  return std::to_string(skipped.count) + (skipped.count == 1 ? " damaged line" : " damaged lines") +
         " of the service log " + path + (skipped.count == 1 ? " was" : " were") + " skipped: " + skipped.Text();
}

bool ServiceLogReader::Start(const std::string& name, std::string& error) {
  TextLine header;
  if (!lines_->Next(header)) {
    if (lines_->Error().empty()) return true;  // empty: no lines
    error = "cannot read the service log " + name + ": " + lines_->Error();
    return false;
  }
  if (header.tooLong || !IsOurHeader(header.text)) {
    error = name + " is not a service log of this program (its first line is not the log's header)";
    return false;
  }
  return true;
}

bool ServiceLogReader::Open(const std::string& path, std::string& error) {
  if (!FileExists(path)) {
    text_.emplace("");
    lines_.emplace(*text_, kMaxServiceLogLine);
    return true;
  }
  std::string why;
  if (!file_.Open(path, why)) {
    error = "cannot read the service log " + path + ": " + why;
    return false;
  }
  lines_.emplace(file_, kMaxServiceLogLine);
  return Start(path, error);
}

ByteSource& ServiceLogReader::Source() { return text_ ? static_cast<ByteSource&>(*text_) : file_; }

bool ServiceLogReader::OpenText(std::string_view text, std::string& error) {
  text_.emplace(text);
  lines_.emplace(*text_, kMaxServiceLogLine);
  return Start("the text", error);
}

bool ServiceLogReader::Next(LogLine& line) {
  TextLine raw;
  if (!lines_ || !lines_->Next(raw)) {
    if (lines_) error_ = lines_->Error();
    return false;
  }
  line.number = raw.number;
  line.text = raw.text;
  line.readable = ParseLine(raw, line.write);
  if (line.readable) line.write.line = raw.number;
  return true;
}

bool WritesNewestFirst(const std::string& path, int32_t serial, LogPass& pass,
                       const std::function<bool(const LoggedWrite&)>& take, std::string& error) {
  pass = {};
  ServiceLogReader reader;
  if (!reader.Open(path, error)) return false;
  LogLine line;
  std::size_t lines = 1;
  while (reader.Next(line)) {
    lines = line.number;
    if (!line.readable) pass.skipped.Add(line.number);
    else if (line.write.entry.serialNumber == serial && IsWrite(line.write.entry)) ++pass.writes;
  }
  if (!reader.Error().empty()) {
    error = "cannot read the service log " + path + ": " + reader.Error();
    return false;
  }
  if (pass.writes == 0) return true;
  // From where the first pass ended, back: a line added meanwhile is in neither.
  LastLines back(reader.Source(), reader.Position(), kMaxServiceLogLine);
  TextLine raw;
  std::size_t handed = 0;
  for (std::size_t number = lines; handed < pass.writes && back.Previous(raw); --number) {
    LoggedWrite w;
    if (!ParseLine(raw, w) || w.entry.serialNumber != serial || !IsWrite(w.entry)) continue;
    w.line = number;
    ++handed;
    if (!take(w)) return true;
  }
  if (!back.Error().empty()) {
    error = "cannot read the service log " + path + ": " + back.Error();
    return false;
  }
  return true;
}

bool LastWriteTo(const std::string& path, std::optional<int32_t> serial, std::optional<LoggedWrite>& found,
                 LogPass& pass, LineList& newerDamaged, std::string& error) {
  found.reset();
  pass = {};
  newerDamaged = {};
  ServiceLogReader reader;
  if (!reader.Open(path, error)) return false;
  LogLine line;
  while (reader.Next(line)) {
    if (!line.readable) {
      pass.skipped.Add(line.number);
      if (MayBeTo(line.text, serial)) newerDamaged.Add(line.number);
    } else if (IsWrite(line.write.entry) && (!serial || line.write.entry.serialNumber == *serial)) {
      ++pass.writes;
      found = std::move(line.write);
      newerDamaged = {};
    }
  }
  if (!reader.Error().empty()) {
    error = "cannot read the service log " + path + ": " + reader.Error();
    return false;
  }
  return true;
}

bool FindingLogged(const std::string& path, int32_t serial, const SettingsBlock& found, const SettingsBlock& written) {
  ServiceLogReader reader;
  std::string error;
  if (!reader.Open(path, error)) return false;
  bool logged = false;
  LogLine line;
  while (reader.Next(line)) {
    if (!line.readable || line.write.entry.serialNumber != serial) continue;
    const ServiceLogEntry& e = line.write.entry;
    logged = !IsWrite(e) && e.before == found && e.written == written;
  }
  return logged;
}

bool ParseServiceLog(std::string_view text, ServiceLogContent& content) {
  content = {};
  ServiceLogReader reader;
  std::string error;
  if (!reader.OpenText(text, error)) return false;
  LogLine line;
  while (reader.Next(line)) {
    if (line.readable) content.writes.push_back(std::move(line.write));
    else content.unreadable.push_back(line.number);
  }
  return true;
}

std::vector<LoggedWrite> WritesTo(const ServiceLogContent& content, int32_t serialNumber) {
  std::vector<LoggedWrite> found;
  for (auto it = content.writes.rbegin(); it != content.writes.rend(); ++it) {
    if (it->entry.serialNumber == serialNumber) found.push_back(*it);
  }
  return found;
}

namespace {

// A line as the check holds it while it reads the next.
struct Held {
  std::string text;
  std::size_t number = 0;
  bool readable = false;
  LoggedWrite write;
  bool own = false;  // a chained line whose fingerprint fits its fields

  void Take(const TextLine& line) {
    text.assign(line.text);
    number = line.number;
    readable = ParseLine(line, write);
    own = readable && !write.beforeChain && OwnFingerprintHolds(text, write);
  }
  bool GoesOnFrom(const std::string& previous) const { return own && write.previousFingerprint == previous; }
};

// The rest of the check once line `bad` does not go on from the chain before it: which fault it is.
// `next` is the line after it, already read (none at the end).
void NameTheFault(LineReader& lines, const TextLine* next, const Held& bad, const std::string& previous,
                  std::size_t firstAccepted, ChainCheck& check) {
  check.line = bad.number;
  check.fault = ChainFault::PutIn;
  // A later line goes on from the line before this one, so the chain passes this one by.
  Held later;
  TextLine raw;
  if (next) raw = *next;
  for (bool have = next != nullptr; have; have = lines.Next(raw)) {
    later.Take(raw);
    if (later.GoesOnFrom(previous)) return;
  }
  if (!lines.Error().empty()) {
    check.fault = ChainFault::CannotRead;
    check.error = lines.Error();
    return;
  }
  if (bad.own && firstAccepted != 0) {
    // This line goes on from an earlier line of the chain: what lies between was put in, even when it
    // was given a fingerprint that fits.
    if (bad.write.previousFingerprint == kChainStart) {
      check.line = firstAccepted;
      return;
    }
    // Once more from the start, the chain as it was taken, for the latest line this one goes on from.
    lines.Rewind();
    std::string chain = kChainStart;
    bool matched = false;
    std::size_t after = 0;
    Held l;
    lines.Next(raw);  // the header
    while (lines.Next(raw) && raw.number < bad.number) {
      l.Take(raw);
      if (!l.GoesOnFrom(chain)) continue;
      if (matched) after = l.number;
      matched = l.write.fingerprint == bad.write.previousFingerprint;
      chain = l.write.fingerprint;
    }
    if (after != 0) {
      check.line = after;
      return;
    }
  }
  // A line of the first format after the chain began has no place in it.
  if (bad.readable && bad.write.beforeChain) return;
  check.fault = bad.own ? ChainFault::Removed : ChainFault::Changed;
}

}  // namespace

ChainCheck VerifyServiceLog(ByteSource& log, const std::string& anchor) {
  ChainCheck check;
  check.anchor = anchor;
  LineReader lines(log, kMaxServiceLogLine);
  TextLine raw;
  if (!lines.Next(raw)) {
    check.fault = lines.Error().empty() ? ChainFault::Empty : ChainFault::CannotRead;
    check.error = lines.Error();
    check.line = 1;
    return check;
  }
  if (raw.tooLong || !IsOurHeader(raw.text)) {
    check.fault = ChainFault::NotOurs;
    check.line = 1;
    return check;
  }
  std::string previous = kChainStart;
  std::size_t firstAccepted = 0;
  Held line;
  bool have = lines.Next(raw);
  while (have) {
    line.Take(raw);
    have = lines.Next(raw);
    if (line.readable && line.write.beforeChain && firstAccepted == 0) {
      ++check.beforeChain;
      continue;
    }
    if (line.GoesOnFrom(previous)) {
      previous = line.write.fingerprint;
      if (firstAccepted == 0) firstAccepted = line.number;
      ++check.chained;
      check.lastFingerprint = previous;
      check.lastLine = line.number;
      if (!anchor.empty() && previous == anchor) check.anchorLine = line.number;
      continue;
    }
    // Cut off while it was written: the last line, or one the next line passes by.
    // (Cut right after its result, a line reads as a whole line of the first format, and is put in.)
    if (!line.readable && LooksCut(line.text)) {
      if (!have && lines.Error().empty()) {
        check.cut.Add(line.number);
        break;
      }
      if (have) {
        Held next;
        next.Take(raw);
        if (next.GoesOnFrom(previous)) {
          check.cut.Add(line.number);
          continue;
        }
      }
    }
    if (!lines.Error().empty()) break;
    NameTheFault(lines, have ? &raw : nullptr, line, previous, firstAccepted, check);
    return check;
  }
  if (!lines.Error().empty()) {
    check.fault = ChainFault::CannotRead;
    check.error = lines.Error();
    return check;
  }
  if (!anchor.empty() && check.anchorLine == 0) check.fault = ChainFault::NoAnchor;
  return check;
}

ChainCheck VerifyServiceLog(std::string_view text, const std::string& anchor) {
  TextBytes bytes(text);
  return VerifyServiceLog(bytes, anchor);
}

std::string DescribeChainCheck(const ChainCheck& c) {
  const std::string n = std::to_string(c.line);
  const std::string before =
      c.beforeChain == 0 ? ""
      : c.beforeChain == 1
          ? "; line 2 is before the chain (written without a fingerprint, so it is not protected)"
          : "; lines 2 to " + std::to_string(c.beforeChain + 1) +
                " are before the chain (written without fingerprints, so they are not protected)";
  const std::string cut = c.cut.count == 0 ? ""
                          : "; " + c.cut.Text() + (c.cut.count == 1 ? " was" : " were") +
                                " cut off while written (the program was stopped, or the disk was full) and " +
                                (c.cut.count == 1 ? "holds" : "hold") + " no write";
  switch (c.fault) {
    case ChainFault::None:
      return "The service log is whole: " + std::to_string(c.chained) +
             (c.chained == 1 ? " line" : " lines") + " in the chain" + before + cut + ".";
    case ChainFault::Empty:
      return "The service log is empty: it has no header, so it is no service log of this program.";
    case ChainFault::NotOurs:
      return "Line 1 is not the header of a service log of this program.";
    case ChainFault::Changed:
      return "Line " + n + " was changed: it no longer gives its fingerprint" + before + cut + ".";
    case ChainFault::Removed:
      return "A line was removed before line " + n + ": line " + n +
             " does not follow the line before it (or that line was replaced whole)" + before + cut + ".";
    case ChainFault::PutIn:
      return "Line " + n + " was put in: the chain goes on past it from the line before it" + before + cut + ".";
    case ChainFault::NoAnchor:
      return "No line of the chain has the fingerprint " + c.anchor +
             ": the log was rewritten, or cut back to before that line (" + std::to_string(c.chained) +
             (c.chained == 1 ? " line" : " lines") + " in the chain).";
    case ChainFault::CannotRead:
      return "The service log could not be read to its end: " + c.error + ".";
  }
  return "";
}

}  // namespace krv
