#include "sim_core.h"

#include <algorithm>
#include <cmath>

#include "presentation/quantity_table.h"
#include "protocol/bytes.h"

namespace krv::sim {

namespace {

constexpr uint8_t kFrameStart = 0x00;
constexpr uint8_t kFrameMark = 0x21;
constexpr uint32_t kQuietNan = 0x7FC00000u;

// The bytes of the reply to "T" past the identity are not interpreted by the tool; a visible pattern
// (rather than zeros) shows when a short reply leaves older bytes in place.
uint8_t FillerByte(std::size_t offset) { return static_cast<uint8_t>(0xA0 + (offset & 0x1F)); }

// Water vapour's saturation pressure in hPa at `celsius` (Magnus), enough for a believable simulation.
double SaturationHpa(double celsius) { return 6.112 * std::exp(17.62 * celsius / (243.12 + celsius)); }

// The dew point in the quantity of `code`, with the air at `airC`; the temperatures give the air's own.
double InQuantity(uint16_t code, double dewPointC, double airC, double pressureHpa) {
  switch (code) {
    case 2: return dewPointC * 1.8 + 32.0;
    case 4: return SaturationHpa(dewPointC) / pressureHpa * 1e6;
    case 8: return 100.0 * SaturationHpa(dewPointC) / SaturationHpa(airC);
    case 16: return airC;
    case 32: return airC * 1.8 + 32.0;
    default: return dewPointC;
  }
}

bool Inside(double v, double low, double high) { return v >= low && v <= high; }

}  // namespace

Reading ReadingOfDewPoint(const SettingsBlock& block, double fromC, double toC, double settled,
                          int16_t temperature) {
  const QuantityRow& row = kQuantityTable[RowOfCode(block.ConfigWord())];
  const double low = block.RangeLow(), high = block.RangeHigh();
  const double pressure = block.Pressure() > 0.0f && std::isfinite(block.Pressure()) ? block.Pressure()
                                                                                      : kPressureDefault;
  const double airC = temperature / 100.0;
  const double dewPointC = toC + (fromC - toC) * (1.0 - settled);
  Reading r{static_cast<float>(dewPointC), temperature};
  const bool rangeUsable = std::isfinite(low) && std::isfinite(high) && low < high;
  if (row.live != LiveSource::Value) {
    // The unit shows the air's temperature: keep it, unless the range leaves it out.
    if (rangeUsable && !Inside(InQuantity(row.code, 0, airC, pressure), low, high)) {
      const double middle = (low + high) / 2;
      const double middleC = row.live == LiveSource::Fahrenheit ? (middle - 32.0) / 1.8 : middle;
      r.temperature = static_cast<int16_t>(std::lround(std::clamp(middleC, -300.0, 300.0) * 100));
    }
    return r;
  }
  const double from = InQuantity(row.code, fromC, airC, pressure), to = InQuantity(row.code, toC, airC, pressure);
  if (!rangeUsable || (Inside(from, low, high) && Inside(to, low, high))) {
    r.value = static_cast<float>(InQuantity(row.code, dewPointC, airC, pressure));
  } else {
    // The gas would read outside the range the unit is set to: tell the same story a quarter of the way up.
    const double start = fromC == toC ? 0.25 : 0.6;
    r.value = static_cast<float>(low + (high - low) * (0.25 + (start - 0.25) * (1.0 - settled)));
  }
  return r;
}

SettingsBlock Options::DefaultBlock() {
  SettingsBlock b;
  b.SetConfigWord(0x0201);
  b.SetModeWord(0);
  b.SetRangeLow(-60.0f);
  b.SetRangeHigh(20.0f);
  b.SetPressure(1013.25f);
  b.SetTimeConstC(4);
  b.SetTimeConstR(4);
  b.SetFilterRangeC(500);
  b.SetFilterRangeR(500);
  const char tag[] = "KRV-TEST";
  b.SetTagBytes(reinterpret_cast<const uint8_t*>(tag), sizeof tag - 1);
  // Non-zero so that tests can see the tool takes these words over from the transmitter.
  PutU16(&b.bytes[offs::Preserved1], 0x1234);
  PutU32(&b.bytes[offs::Preserved2], 0xDEADBEEFu);
  PutU32(&b.bytes[offs::Preserved3], 0x01020304u);
  return b;
}

Device::Device(Options options) : options_(std::move(options)) {}

bool Device::LineDropped() const {
  return options_.dropAfter >= 0 && received_ >= static_cast<std::size_t>(options_.dropAfter);
}

std::vector<uint8_t> Device::Receive(const uint8_t* data, std::size_t n) {
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i < n; ++i) {
    if (LineDropped()) break;  // the line is gone: later bytes never arrive
    ++received_;
    // Without the adapter there is nobody on the line to hear or answer anything.
    if (!options_.adapterPresent) continue;
    uint8_t b = data[i];
    std::vector<uint8_t> reply;
    switch (state_) {
      case State::WriteData:
        // Data bytes are taken raw: 00 21 or "?" inside the block are data, not frames or queries.
        writeData_.push_back(b);
        if (writeData_.size() == kBlockSize && !options_.unitPresent) {
          writeData_.clear();  // sent to nobody
          state_ = State::Idle;
        } else if (writeData_.size() == kBlockSize) {
          SettingsBlock written;
          std::copy(writeData_.begin(), writeData_.end(), written.bytes.begin());
          // The transmitter keeps its own words 40..49 whatever the tool sends.
          std::copy(options_.block.bytes.begin() + offs::Preserved1,
                    options_.block.bytes.begin() + offs::PreservedEnd,
                    written.bytes.begin() + offs::Preserved1);
          options_.block = written;
          writeData_.clear();
          afterWrite_ = true;
          ++writes_;
          state_ = State::Idle;
        }
        break;
      case State::Frame2:
        state_ = State::Idle;
        reply = OnFrame(b);
        break;
      case State::Frame1:
        if (b == kFrameMark) {
          state_ = State::Frame2;
          break;
        }
        state_ = State::Idle;
        [[fallthrough]];  // not a frame after all: the byte counts on its own
      case State::Idle:
        if (b == kFrameStart) {
          state_ = State::Frame1;
        } else if (b == kAdapterQuery1) {
          reply = {options_.adapterAnswer1};
        } else if (b == kAdapterQuery2) {
          reply = {options_.adapterAnswer2};
        }
        break;
    }
    // A reply provoked by the byte that drops the line is lost with it.
    if (!LineDropped()) out.insert(out.end(), reply.begin(), reply.end());
  }
  return out;
}

std::vector<uint8_t> Device::OnFrame(uint8_t letter) {
  switch (letter) {
    case kFrameStart:  // a new frame where a letter was expected
      state_ = State::Frame1;
      return {};
    case 'f':
      // The adapter passes the block on whether or not a unit is there to take it.
      state_ = State::WriteData;
      writeData_.clear();
      return {};
    default:
      break;
  }
  if (!options_.unitPresent) return {};  // nobody behind the adapter to link, answer or measure
  switch (letter) {
    case 'C':
      linked_ = true;
      return {};
    case 'T':
      if (options_.transmitterSilent || (options_.silentAfterWrite && afterWrite_)) return {};
      return ImageReply();
    case 'M':
      monitoring_ = true;
      return {};
    case 'm':
      monitoring_ = false;
      return {};
    case 'A':
      if (!monitoring_ || options_.transmitterSilent) return {};
      return LiveReply();
    default:
      return {};
  }
}

void Device::PutOn(int32_t serial, const SettingsBlock& block) {
  options_.serialNumber = serial;
  options_.block = block;
  options_.unitPresent = true;
  linked_ = monitoring_ = afterWrite_ = false;
}

void Device::TakeOff() {
  options_.unitPresent = false;
  linked_ = monitoring_ = afterWrite_ = false;
}

void Device::NewLine() {
  state_ = State::Idle;
  writeData_.clear();
  options_.dropAfter = -1;
}

std::vector<uint8_t> Device::ImageReply() const {
  std::vector<uint8_t> image(kImageSize);
  std::copy(options_.block.bytes.begin(), options_.block.bytes.end(), image.begin());
  PutU16(&image[offs::DeviceType], options_.deviceType);
  PutU32(&image[offs::SerialNumber], static_cast<uint32_t>(options_.serialNumber));
  for (std::size_t i = offs::SerialNumber + 4; i < kImageSize; ++i) image[i] = FillerByte(i);
  if (options_.nanField) PutU32(&image[offs::RangeLow], kQuietNan);
  if (options_.alterVerification && afterWrite_) image[4] ^= 0x01;
  if (options_.shortReply > 0 && static_cast<std::size_t>(options_.shortReply) < kImageSize) {
    image.resize(static_cast<std::size_t>(options_.shortReply));
  }
  std::vector<uint8_t> reply = options_.garbageBeforeReply;
  reply.insert(reply.end(), image.begin(), image.end());
  return reply;
}

std::vector<uint8_t> Device::LiveReply() {
  std::vector<uint8_t> sample(kSampleSize);
  const double from = options_.settleSeconds > 0.0f ? options_.settleFrom : options_.liveValue;
  const double settled = options_.settleSeconds > 0.0f
                             ? 1.0 - std::exp(-3.0 * static_cast<double>(liveSamples_) / options_.settleSeconds)
                             : 1.0;
  ++liveSamples_;
  Reading r{static_cast<float>(options_.liveValue + (from - options_.liveValue) * (1.0 - settled)),
            options_.liveTemperature};
  if (options_.liveIsDewPoint) {
    r = ReadingOfDewPoint(options_.block, from, options_.liveValue, settled, options_.liveTemperature);
  }
  PutU16(&sample[0], static_cast<uint16_t>(r.temperature));
  PutF32(&sample[2], r.value);
  return sample;
}

}  // namespace krv::sim
