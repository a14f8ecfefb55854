// One write from the block as found to the log's line: the block sent keeps the transmitter's own bytes,
// what counts as verified, and exactly one line of the log with the outcome.
#include <gtest/gtest.h>

#include <string>

#include "storage/service_log.h"
#include "storage/write_transaction.h"
#include "support/blocks.h"
#include "support/temp_folder.h"

namespace krv {
namespace {

// Byte i is start + i, wrapping at 256. Numbered(100) and Numbered(0) then differ at every index,
// so any byte carried over from one into the other can be seen.
SettingsBlock Numbered(uint8_t start) {
  SettingsBlock block;
  for (std::size_t i = 0; i < kBlockSize; ++i) block.bytes[i] = static_cast<uint8_t>(start + i);
  return block;
}

// The sent block takes the new settings everywhere except [Preserved1, PreservedEnd), where it
// keeps the bytes the device image held before.
TEST(WriteTransaction, SendsTheSettingsWithTheTransmittersOwnBytes) {
  const DeviceImage before = test::MakeImage(Numbered(100), 13026, 61001);
  const WriteTransaction write(before, Numbered(0));
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    const bool own = i >= offs::Preserved1 && i < offs::PreservedEnd;
    EXPECT_EQ(write.Block().bytes[i], own ? before.bytes[i] : i) << "byte " << i;
  }
}

// Flipping bytes inside the preserved range still counts as Verified, while flipping any byte
// outside it gives Differed. The cases cover both edges of the range and the byte just past it.
TEST(WriteTransaction, VerifiedOnlyWhenEveryByteButTheTransmittersOwnCameBack) {
  const SettingsBlock written = Numbered(0);
  // A null reply means the device never answered, which is judged NoReply before any bytes are
  // compared.
  EXPECT_EQ(JudgeWrite(written, nullptr), WriteOutcome::NoReply);
  struct Case {
    std::size_t byte;
    WriteOutcome outcome;
  } const cases[] = {
      {0, WriteOutcome::Differed},          {23, WriteOutcome::Differed},
      {39, WriteOutcome::Differed},         {offs::Preserved1, WriteOutcome::Verified},
      {offs::PreservedEnd - 1, WriteOutcome::Verified}, {offs::PreservedEnd, WriteOutcome::Differed},
      {kBlockSize - 1, WriteOutcome::Differed},
  };
  const DeviceImage same = test::MakeImage(written, 13026, 61001);
  EXPECT_EQ(JudgeWrite(written, &same), WriteOutcome::Verified);
  for (const Case& c : cases) {
    DeviceImage reply = same;
    // XOR with 0x5A changes the byte whatever its value, so exactly one byte differs.
    reply.bytes[c.byte] ^= 0x5A;
    EXPECT_EQ(JudgeWrite(written, &reply), c.outcome) << "byte " << c.byte;
  }
}

// Each Finish appends one line to the log, so two writes give two entries read back in the order
// they were made.
TEST(WriteTransaction, FinishLogsOneLineWithTheOutcome) {
  test::TempFolder folder;
  const std::string log = folder.File("KRV-service-log.csv");
  const DeviceImage before = test::MakeImage(Numbered(100), 13026, 61001);
  const WriteTransaction write(before, Numbered(0));
  DeviceImage reply = test::MakeImage(write.Block(), 13026, 61001);
  // Byte 5 lies outside the preserved range, so this reply must be judged Differed.
  reply.bytes[5] ^= 1;

  // Finish takes the reply, a time value and the log path. It returns the outcome and whether the
  // line was written.
  const WriteResult first = write.Finish(&reply, 1797322987, log);
  EXPECT_EQ(first.outcome, WriteOutcome::Differed);
  EXPECT_TRUE(first.logged) << first.logError;
  const WriteResult second = WriteTransaction(before, Numbered(0)).Finish(nullptr, 1797322990, log);
  EXPECT_EQ(second.outcome, WriteOutcome::NoReply);

  ServiceLogContent content;
  ASSERT_TRUE(ParseServiceLog(test::TempFolder::Read(log), content));
  ASSERT_EQ(content.writes.size(), 2u);
  const ServiceLogEntry& entry = content.writes[0].entry;
  EXPECT_EQ(entry.serialNumber, 61001);
  // The entry stores only the settings block part of the image, so it is compared with
  // before.Block() and not with the full image.
  EXPECT_EQ(entry.before.bytes, before.Block().bytes);
  EXPECT_EQ(entry.written.bytes, write.Block().bytes);  // what went on the line, the transmitter's bytes in it
  EXPECT_EQ(entry.outcome, WriteOutcome::Differed);
  EXPECT_EQ(content.writes[1].entry.outcome, WriteOutcome::NoReply);
}

// Failing to write the log leaves the outcome as judged. The failure shows up only as logged being
// false with a non-empty logError.
TEST(WriteTransaction, ALogThatCannotBeWrittenStillDecidesTheOutcome) {
  test::TempFolder folder;
  const DeviceImage before = test::MakeImage(Numbered(100), 13026, 61001);
  const WriteTransaction write(before, Numbered(0));
  const DeviceImage reply = test::MakeImage(write.Block(), 13026, 61001);
  const WriteResult result = write.Finish(&reply, 1797322987, folder.File("no-such-folder/KRV-service-log.csv"));
  EXPECT_EQ(result.outcome, WriteOutcome::Verified);
  EXPECT_FALSE(result.logged);
  EXPECT_FALSE(result.logError.empty());
}

}  // namespace
}  // namespace krv
