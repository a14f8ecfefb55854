// The simulated adapter and transmitter in memory: what each byte sequence from the tool gets back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "presentation/live_format.h"
#include "presentation/quantity_table.h"
#include "protocol/bytes.h"
#include "protocol/records.h"
#include "sim_core.h"

namespace krv::sim {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Frame(char letter) { return {0x00, 0x21, static_cast<uint8_t>(letter)}; }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Feed(Device& d, const Bytes& in) { return d.Receive(in.data(), in.size()); }

Bytes Sample(int16_t temperature, float value) {
  Bytes s(kSampleSize);
  PutU16(&s[0], static_cast<uint16_t>(temperature));
  PutF32(&s[2], value);
  return s;
}

DeviceImage AsImage(const Bytes& reply) {
  DeviceImage image;
  EXPECT_EQ(reply.size(), kImageSize);
  std::copy_n(reply.begin(), std::min(reply.size(), kImageSize), image.bytes.begin());
  return image;
}

// A block unlike the default one in every field, so a reply that mixes the two shows.
SettingsBlock OtherBlock() {
  SettingsBlock b;
  for (std::size_t i = 0; i < kBlockSize; ++i) b.bytes[i] = static_cast<uint8_t>(0x80 + i);
  return b;
}

// ---- One exchange per row: the options, what the tool sends, what comes back. ----

struct Exchange {
  const char* name;
  std::function<void(Options&)> setup;
  Bytes sent;
  Bytes expected;
};

void PrintTo(const Exchange& e, std::ostream* os) { *os << e.name; }

class DeviceExchange : public ::testing::TestWithParam<Exchange> {};

TEST_P(DeviceExchange, AnswersExactly) {
  Options o;
  if (GetParam().setup) GetParam().setup(o);
  Device d(o);
  EXPECT_EQ(Feed(d, GetParam().sent), GetParam().expected);
}

const Bytes kDefaultSample = Sample(2150, -4.56f);

INSTANTIATE_TEST_SUITE_P(
    Sim, DeviceExchange,
    ::testing::Values(
        Exchange{"HandshakeAnswersOThenK", nullptr, Text("?#"), Text("OK")},
        Exchange{"StrayBytesAreIgnored", nullptr, Text("xyz\r\n\x21?"), Text("O")},
        Exchange{"NoAdapterAnswersNothingAtAll", [](Options& o) { o.adapterPresent = false; },
                 Cat({Text("?#"), Frame('M'), Frame('A'), Frame('T')}), {}},
        Exchange{"WrongSecondAnswer", [](Options& o) { o.adapterAnswer2 = 'X'; }, Text("?#"), Text("OX")},
        Exchange{"LinkAndMonitoringCommandsAreNotAnswered", nullptr,
                 Cat({Frame('C'), Frame('M'), Frame('m')}), {}},
        Exchange{"UnknownLetterIsIgnored", nullptr, Cat({Frame('Z'), Text("?")}), Text("O")},
        Exchange{"BrokenFrameStartLeavesQueryAnswered", nullptr, Bytes{0x00, '?'}, Text("O")},
        Exchange{"RepeatedZeroStillStartsAFrame", nullptr, Bytes{0x00, 0x00, 0x21, 'M', 0x00, 0x21, 'A'},
                 kDefaultSample},
        Exchange{"LiveValueNeedsMonitoring", nullptr, Frame('A'), {}},
        Exchange{"LiveValueWhileMonitoring", nullptr, Cat({Frame('M'), Frame('A')}), kDefaultSample},
        Exchange{"LiveValueAfterMonitoringOff", nullptr, Cat({Frame('M'), Frame('m'), Frame('A')}), {}},
        Exchange{"LiveValueFromOptions",
                 [](Options& o) {
                   o.liveTemperature = -1234;
                   o.liveValue = 987.5f;
                 },
                 Cat({Frame('M'), Frame('A')}), Sample(-1234, 987.5f)},
        Exchange{"NoUnitOnTheAdapterAnswersOnlyTheHandshake", [](Options& o) { o.unitPresent = false; },
                 Cat({Text("?"), Frame('C'), Frame('T'), Frame('M'), Frame('A'), Text("#")}), Text("OK")},
        Exchange{"SilentTransmitterBehindAnsweringAdapter", [](Options& o) { o.transmitterSilent = true; },
                 Cat({Text("?"), Frame('T'), Frame('M'), Frame('A'), Text("#")}), Text("OK")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A settling unit: the first sample at the starting value, then closer to the steady one each time. ----

TEST(DeviceLive, SettlesFromTheStartingValueTowardsTheSteadyOne) {
  Options o;
  o.liveValue = -40.0f;
  o.settleFrom = -10.0f;
  o.settleSeconds = 30.0f;
  Device d{o};
  Feed(d, Frame('M'));
  std::vector<float> values;
  for (int i = 0; i < 200; ++i) {
    const Bytes sample = Feed(d, Frame('A'));
    ASSERT_EQ(sample.size(), kSampleSize);
    values.push_back(GetF32(&sample[2]));
  }
  EXPECT_FLOAT_EQ(values[0], -10.0f);
  EXPECT_NEAR(values[10], -40.0f + 30.0f * std::exp(-1.0f), 1e-4f);  // one time constant: 10 samples of 3 s
  for (std::size_t i = 1; i < values.size(); ++i) {
    // Falling all the way, and visibly so for the first few minutes.
    if (i < 50) {
      EXPECT_LT(values[i], values[i - 1]) << i;
    }
    EXPECT_LE(values[i], values[i - 1]) << i;
  }
  EXPECT_NEAR(values.back(), -40.0f, 1e-3f);
}

// ---- The program's own story: a gas drying from -25 to -40 °Cdp, as the unit is set to show it. ----

struct UnitCase {
  const char* name;
  uint16_t code;
  float low, high;
  float first, last;  // the value shown at the start and once settled (within 1 %)
};

void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.name; }

class DryingGas : public ::testing::TestWithParam<UnitCase> {};

TEST_P(DryingGas, ReadsInsideTheUnitsRangeAndSettlesThere) {
  const UnitCase& c = GetParam();
  Options o;
  o.liveIsDewPoint = true;
  o.liveValue = -40.0f;
  o.settleFrom = -25.0f;
  o.settleSeconds = 120.0f;
  o.block.SetConfigWord(static_cast<uint16_t>(0x0200 | c.code));
  o.block.SetRangeLow(c.low);
  o.block.SetRangeHigh(c.high);
  Device d{o};
  Feed(d, Frame('M'));
  const QuantityRow& row = kQuantityTable[RowOfCode(c.code)];
  std::vector<float> shown;
  for (int i = 0; i < 400; ++i) {  // 20 minutes
    LiveSample sample;
    const Bytes reply = Feed(d, Frame('A'));
    ASSERT_EQ(reply.size(), kSampleSize);
    std::copy(reply.begin(), reply.end(), sample.bytes.begin());
    shown.push_back(DecodeLiveValue(sample, row));
  }
  EXPECT_NEAR(shown.front(), c.first, std::abs(c.first) / 100);
  EXPECT_NEAR(shown.back(), c.last, std::abs(c.last) / 100);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    ASSERT_GE(shown[i], c.low) << i;
    ASSERT_LE(shown[i], c.high) << i;
    if (i > 0) {
      ASSERT_LE(shown[i], shown[i - 1]) << i;  // drying: never back up
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sim, DryingGas,
    ::testing::Values(
        // The quantities at their editor's default ranges: the gas as the unit measures it.
        UnitCase{"DewPointC", 1, -100, 20, -25, -40},
        UnitCase{"DewPointF", 2, -148, 68, -13, -40},
        UnitCase{"PpmAt1013hPa", 4, 0, 49000, 800.6f, 187.7f},
        UnitCase{"RelativeHumidityAt21_5C", 8, 0, 100, 3.17f, 0.74f},
        UnitCase{"TemperatureC", 16, -40, 60, 21.5f, 21.5f},
        UnitCase{"TemperatureF", 32, -40, 140, 70.7f, 70.7f},
        // A range that leaves the gas out: the same drying, a quarter of the way up the range.
        UnitCase{"DewPointAboveTheGas", 1, 0, 20, 12, 5},
        UnitCase{"HumidityAboveTheGas", 8, 40, 80, 64, 50},
        UnitCase{"PpmBelowTheGas", 4, 0, 50, 30, 12.5f},
        UnitCase{"TemperatureAboveTheAir", 16, 30, 60, 45, 45}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Frames split anywhere across feeds give the same answers as one feed. ----

TEST(DeviceFrames, SplitFeedsAnswerLikeOneFeed) {
  const Bytes sent = Cat({Text("?"), Frame('M'), Frame('A'), Frame('T'), Text("#")});
  Device whole{Options{}};
  const Bytes expected = Feed(whole, sent);
  ASSERT_EQ(expected.size(), 1 + kSampleSize + kImageSize + 1);

  for (std::size_t split = 0; split <= sent.size(); ++split) {
    Device d{Options{}};
    Bytes got = Feed(d, Bytes(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(split)));
    Bytes rest = Feed(d, Bytes(sent.begin() + static_cast<std::ptrdiff_t>(split), sent.end()));
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, expected) << "split after byte " << split;
  }

  Device single{Options{}};
  Bytes oneByOne;
  for (uint8_t b : sent) {
    Bytes r = single.Receive(&b, 1);
    oneByOne.insert(oneByOne.end(), r.begin(), r.end());
  }
  EXPECT_EQ(oneByOne, expected);
}

// ---- The reply to "T" ----

TEST(DeviceImageReply, CarriesBlockTypeAndSerial) {
  Options o;
  o.deviceType = kTypeKrv62;
  o.serialNumber = -123456;  // shown signed by the tool
  o.block = OtherBlock();
  Device d(o);
  DeviceImage image = AsImage(Feed(d, Frame('T')));
  EXPECT_EQ(image.Block(), o.block);
  EXPECT_EQ(image.DeviceType(), kTypeKrv62);
  EXPECT_EQ(image.SerialNumber(), -123456);
  EXPECT_EQ(image.bytes[64], 0xE1);
  EXPECT_EQ(image.bytes[65], 0x32);
}

TEST(DeviceImageReply, DefaultBlockIsAPlausibleFactoryBlock) {
  SettingsBlock b = Options::DefaultBlock();
  EXPECT_EQ(b.ConfigWord(), 0x0201);
  EXPECT_EQ(b.ModeWord(), 0);
  EXPECT_EQ(b.RangeLow(), -60.0f);
  EXPECT_EQ(b.RangeHigh(), 20.0f);
  EXPECT_EQ(b.Pressure(), 1013.25f);
  const auto tag = b.bytes.begin() + offs::Tag;
  EXPECT_EQ(std::string(tag, tag + static_cast<std::ptrdiff_t>(b.TagLength())), "KRV-TEST");
  // The preserved words must differ from a fresh working copy, or taking them over would go unseen.
  for (std::size_t i = offs::Preserved1; i < offs::PreservedEnd; ++i) {
    EXPECT_NE(b.bytes[i], 0) << "byte " << i;
  }
}

// ---- Writing a block ----

class DeviceWrite : public ::testing::Test {
 protected:
  // Data full of bytes that would mean something outside a write: frames, queries, the write letter.
  static SettingsBlock TrickyData() {
    SettingsBlock b = OtherBlock();
    const Bytes tricky = {0x00, 0x21, 'T', '?', '#', 0x00, 0x21, 'f', 0x00, 0x21, 'M', 0x00, 0x21, 'A'};
    std::copy(tricky.begin(), tricky.end(), b.bytes.begin());
    b.bytes[44] = '?';
    b.bytes[62] = 0x00;
    b.bytes[63] = 0x21;
    return b;
  }
  static Bytes ReadAfter(Device& d) { return Feed(d, Frame('T')); }
  static Bytes WriteOf(const SettingsBlock& b) {
    return Cat({Frame('f'), Bytes(b.bytes.begin(), b.bytes.end())});
  }

  Options options;
};

TEST_F(DeviceWrite, DataIsTakenRawAndPreservedWordsStay) {
  Device d(options);
  const SettingsBlock data = TrickyData();
  EXPECT_TRUE(Feed(d, WriteOf(data)).empty()) << "a data byte was taken for a frame or a query";
  EXPECT_EQ(d.WritesReceived(), 1u);
  EXPECT_FALSE(d.Monitoring());

  SettingsBlock expected = data;
  std::copy(options.block.bytes.begin() + offs::Preserved1, options.block.bytes.begin() + offs::PreservedEnd,
            expected.bytes.begin() + offs::Preserved1);
  EXPECT_EQ(d.Block(), expected);
  // And the next read reports it; the frame after the data is a real frame again.
  EXPECT_EQ(AsImage(Feed(d, Frame('T'))).Block(), expected);
}

TEST_F(DeviceWrite, FrameAfterAnUnfinishedWriteIsStillData) {
  Device d(options);
  Feed(d, Cat({Frame('f'), Bytes(60, 0x11)}));
  EXPECT_TRUE(Feed(d, Frame('T')).empty());
  EXPECT_EQ(d.WritesReceived(), 0u);
  EXPECT_TRUE(Feed(d, Text("x")).empty());  // the 64th byte completes the block
  EXPECT_EQ(d.WritesReceived(), 1u);
  EXPECT_EQ(Feed(d, Text("?")), Text("O"));
}

// ---- Units put on the adapter and taken off ----

TEST_F(DeviceWrite, BlockSentWithNoUnitOnReachesNobody) {
  options.unitPresent = false;
  Device d(options);
  // The data's queries and frames stay data: the adapter still passes the block on.
  EXPECT_TRUE(Feed(d, WriteOf(TrickyData())).empty());
  EXPECT_EQ(d.WritesReceived(), 0u);
  EXPECT_EQ(d.Block(), options.block);
  EXPECT_EQ(Feed(d, Text("?")), Text("O"));
}

TEST_F(DeviceWrite, UnitPutOnAnswersWithItsOwnSerialAndBlockUnlinkedAndNotMonitoring) {
  Device d(options);
  Feed(d, Frame('M'));
  ASSERT_TRUE(d.Monitoring());
  d.TakeOff();
  EXPECT_FALSE(d.UnitOn());
  EXPECT_TRUE(ReadAfter(d).empty());
  d.PutOn(62042, OtherBlock());
  EXPECT_TRUE(d.UnitOn());
  EXPECT_FALSE(d.Monitoring());
  const DeviceImage image = AsImage(ReadAfter(d));
  EXPECT_EQ(image.SerialNumber(), 62042);
  EXPECT_EQ(image.Block(), OtherBlock());
}

TEST_F(DeviceWrite, NewLineForgetsAHalfFrameAndTheDropFault) {
  options.dropAfter = 3 + 10;
  Device d(options);
  Feed(d, Cat({Frame('f'), Bytes(10, 0x11)}));
  ASSERT_TRUE(d.LineDropped());
  d.NewLine();
  EXPECT_FALSE(d.LineDropped());
  EXPECT_EQ(AsImage(ReadAfter(d)).Block(), options.block) << "the read was taken for write data";
}

// ---- Fault switches ----

class DeviceFaults : public DeviceWrite {
 protected:
  Bytes ReadReply(Device& d) { return Feed(d, Frame('T')); }
};

TEST_F(DeviceFaults, ShortReplyCarriesOnlyTheFirstBytes) {
  Device full(options);
  const Bytes whole = ReadReply(full);
  options.shortReply = 10;
  Device d(options);
  EXPECT_EQ(ReadReply(d), Bytes(whole.begin(), whole.begin() + 10));
}

TEST_F(DeviceFaults, AlteredVerificationOnlyAfterAWrite) {
  options.alterVerification = true;
  Device d(options);
  EXPECT_EQ(AsImage(ReadReply(d)).Block(), options.block) << "altered before any write";

  const SettingsBlock data = OtherBlock();
  Feed(d, WriteOf(data));
  DeviceImage back = AsImage(ReadReply(d));
  EXPECT_NE(back.bytes[4], d.Block().bytes[4]);
  back.bytes[4] = d.Block().bytes[4];
  EXPECT_EQ(back.Block(), d.Block()) << "more than byte 4 changed";
  EXPECT_NE(AsImage(ReadReply(d)).bytes[4], d.Block().bytes[4]) << "a repeated verification must fail again";
}

TEST_F(DeviceFaults, SilentAfterWriteAnswersReadsOnlyBefore) {
  options.silentAfterWrite = true;
  Device d(options);
  EXPECT_EQ(ReadReply(d).size(), kImageSize);
  Feed(d, WriteOf(OtherBlock()));
  EXPECT_TRUE(ReadReply(d).empty());
  EXPECT_EQ(Feed(d, Text("?")), Text("O")) << "the adapter itself still answers";
}

TEST_F(DeviceFaults, NanInRangeLowOfTheReplyOnly) {
  options.nanField = true;
  Device d(options);
  DeviceImage image = AsImage(ReadReply(d));
  EXPECT_TRUE(std::isnan(image.Block().RangeLow()));
  EXPECT_EQ(image.Block().RangeHigh(), options.block.RangeHigh());
  EXPECT_FALSE(std::isnan(d.Block().RangeLow())) << "the transmitter's own block stays a number";
}

TEST_F(DeviceFaults, GarbageComesBeforeEveryImage) {
  Device clean(options);
  const Bytes image = ReadReply(clean);
  options.garbageBeforeReply = {0xF0, 0xF1, 0x00, 0xF3};
  Device d(options);
  for (int read = 0; read < 2; ++read) {
    EXPECT_EQ(ReadReply(d), Cat({options.garbageBeforeReply, image})) << "read " << read;
  }
  EXPECT_EQ(Feed(d, Cat({Frame('M'), Frame('A')})), kDefaultSample) << "live samples come clean";
}

TEST_F(DeviceFaults, DropAfterCountsEveryByteAndSilencesTheRest) {
  options.dropAfter = 4;
  Device d(options);
  EXPECT_EQ(Feed(d, Frame('T')).size(), kImageSize);
  EXPECT_FALSE(d.LineDropped());
  // The fourth byte drops the line: its own answer is lost with it, and nothing after it arrives.
  EXPECT_TRUE(Feed(d, Text("?")).empty());
  EXPECT_TRUE(d.LineDropped());
  EXPECT_TRUE(Feed(d, Cat({Text("?#"), Frame('T')})).empty());
}

TEST_F(DeviceFaults, DropInTheMiddleOfAWriteKeepsTheOldBlock) {
  options.dropAfter = 3 + 32;
  Device d(options);
  EXPECT_TRUE(Feed(d, WriteOf(OtherBlock())).empty());
  EXPECT_TRUE(d.LineDropped());
  EXPECT_EQ(d.WritesReceived(), 0u);
  EXPECT_EQ(d.Block(), options.block);
}

}  // namespace
}  // namespace krv::sim
