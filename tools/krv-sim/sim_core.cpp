#include "sim_core.h"

#include <algorithm>
#include <cmath>

#include "protocol/bytes.h"

namespace krv::sim {

namespace {

constexpr uint8_t kFrameStart = 0x00;
constexpr uint8_t kFrameMark = 0x21;
constexpr uint32_t kQuietNan = 0x7FC00000u;

// The bytes of the reply to "T" past the identity are not interpreted by the tool; a visible pattern
// (rather than zeros) shows when a short reply leaves older bytes in place.
uint8_t FillerByte(std::size_t offset) { return static_cast<uint8_t>(0xA0 + (offset & 0x1F)); }

}  // namespace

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
  PutU16(&sample[0], static_cast<uint16_t>(options_.liveTemperature));
  float value = options_.liveValue;
  if (options_.settleSeconds > 0.0f) {
    const double elapsed = 3.0 * static_cast<double>(liveSamples_);
    value = static_cast<float>(options_.liveValue + (options_.settleFrom - options_.liveValue) *
                                                        std::exp(-elapsed / options_.settleSeconds));
  }
  ++liveSamples_;
  PutF32(&sample[2], value);
  return sample;
}

}  // namespace krv::sim
