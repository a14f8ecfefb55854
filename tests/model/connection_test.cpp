// Linking, reading, writing, verifying, monitoring and disconnecting, through the window model on the
// virtual clock, against the simulated transmitter on a pseudo-terminal. The simulator's byte log must
// hold exactly what the user's actions call for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/workstation.h"
#include "presentation/fields.h"
#include "presentation/texts.h"
#include "protocol/records.h"
#include "storage/service_log.h"
#include "support/blocks.h"
#include "support/sim_model_fixture.h"

namespace krv::test {
namespace {

using C = ControlId;

std::vector<uint8_t> BlockBytes(const SettingsBlock& b) { return {b.bytes.begin(), b.bytes.end()}; }

using ConnectionTest = SimModelFixture;

TEST_F(ConnectionTest, linking_putsLinkStopAndReadFramesAndTakesTheReplyOnTheSixthTick) {
  ReadyToLink();
  // The linking status paints while the stop before the read blocks; the read's status follows.
  std::vector<std::string> statusShown;
  host.onProcessMessages = [&] {
    if (Visible(C::TransferStatus)) statusShown.push_back(Text(C::TransferStatus));
  };
  host.answers = {true};
  Click(C::MainButton);
  EXPECT_EQ(statusShown, std::vector<std::string>{txt::kLinkingDevice.pl});
  EXPECT_EQ(Wire(), Cat({Frame('C'), Frame('m'), Frame('T')}));
  EXPECT_EQ(host.boxes.at(0).caption, txt::kLinkDevice.caption.pl);
  EXPECT_EQ(host.boxes.at(0).text, txt::kLinkDevice.text.pl);
  EXPECT_EQ(Text(C::TransferStatus), txt::kReadingData.pl);
  EXPECT_TRUE(Visible(C::ProgressBar));
  EXPECT_FALSE(Enabled(C::MonitorBox));  // no live poll may purge the awaited reply
  for (C hidden : {C::MainButton, C::CopyButton, C::SendButton}) EXPECT_FALSE(Visible(hidden));

  const DeviceImage before = state().deviceImage;
  for (int tick = 1; tick <= 5; ++tick) {
    Ticks(1);
    EXPECT_EQ(model()[C::ProgressBar].progress, 20 * tick);
  }
  EXPECT_TRUE(state().readPending);
  EXPECT_EQ(state().deviceImage.bytes, before.bytes);
  EXPECT_FALSE(state().connected);

  Ticks(1);
  EXPECT_FALSE(state().readPending);
  EXPECT_TRUE(state().connected);
  EXPECT_EQ(state().deviceImage.DeviceType(), kTypeKrv61);
  EXPECT_EQ(Text(C::MainButton), "Rozłącz");
  EXPECT_EQ(Text(C::ModelLabel), "KRV-61");
  EXPECT_TRUE(Visible(C::ModelLabel));
  for (C shown : {C::EditorPanel, C::DevicePanel, C::MainButton, C::CopyButton, C::SendButton, C::MonitorBox})
    EXPECT_TRUE(Visible(shown)) << DesignOf(shown).designName;
  EXPECT_TRUE(Enabled(C::MonitorBox));
  EXPECT_FALSE(Visible(C::ProgressBar));
  EXPECT_EQ(model()[C::ProgressBar].progress, 0);
  EXPECT_FALSE(Visible(C::TransferStatus));
  EXPECT_EQ(Text(C::SerialBox), "61001");
}

TEST_F(ConnectionTest, write_putsStopWriteBlockStopRead_andPreservedWordsAreTheTransmitters) {
  Linked();
  const SettingsBlock transmitter = Sim().Dev().Block();
  // Never copied: the editor's own block goes out, but bytes 40..49 must be the transmitter's.
  SettingsBlock expected = state().editBlock;
  std::copy(transmitter.bytes.begin() + 40, transmitter.bytes.begin() + 50, expected.bytes.begin() + 40);
  ASSERT_EQ(state().editBlock.bytes, expected.bytes);

  // What a front end can show while the write blocks: the status line before the write frame goes out,
  // then the bar climbing by 15 after every eighth data byte up to its end, repainted with no input
  // handled, then the bar reset for the verification read.
  std::optional<std::size_t> wireWhenStatusShown;
  std::vector<int> progressShown;
  std::vector<int> progressRepainted;
  host.onProcessMessages = [&] {
    if (!wireWhenStatusShown && Visible(C::TransferStatus) && Text(C::TransferStatus) == txt::kWritingData.pl)
      wireWhenStatusShown = Wire().size();
    if (Visible(C::ProgressBar)) progressShown.push_back(model()[C::ProgressBar].progress);
  };
  host.onRepaint = [&] { progressRepainted.push_back(model()[C::ProgressBar].progress); };
  Click(C::SendButton);
  EXPECT_EQ(wireWhenStatusShown, Frame('m').size());
  // Input is let in only before the write frame and inside the stop of the verification read.
  EXPECT_EQ(progressShown, (std::vector<int>{0, 0}));
  EXPECT_EQ(progressRepainted, (std::vector<int>{15, 30, 45, 60, 75, 90, 105, 110}));
  EXPECT_FALSE(Enabled(C::EditorPanel));
  EXPECT_EQ(Text(C::TransferStatus), txt::kVerifyingWrite.pl);
  Ticks(6);

  EXPECT_EQ(Wire(), Cat({Frame('m'), Frame('f'), BlockBytes(expected), Frame('m'), Frame('T')}));
  EXPECT_EQ(Sim().Dev().Block().bytes, expected.bytes);
  EXPECT_TRUE(host.boxes.empty());  // verified silently
  EXPECT_TRUE(Enabled(C::EditorPanel));
  EXPECT_TRUE(Visible(C::SendButton));
}

TEST_F(ConnectionTest, writeWithMonitoringOn_stopsTwiceFirst) {
  Linked();
  Toggle(C::MonitorBox, true);
  EXPECT_TRUE(state().monitorActive);
  Sim().ClearLog();

  Send();

  const std::vector<uint8_t> wire = Wire();
  const auto head = Cat({Frame('m'), Frame('m'), Frame('f')});
  ASSERT_GE(wire.size(), head.size());
  EXPECT_EQ(std::vector<uint8_t>(wire.begin(), wire.begin() + 9), head);
  EXPECT_EQ(std::vector<uint8_t>(wire.end() - 6, wire.end()), Cat({Frame('m'), Frame('T')}));
  EXPECT_FALSE(model()[C::MonitorBox].ticked);
  EXPECT_FALSE(state().monitorActive);
}

TEST_F(ConnectionTest, verificationDifferingOnlyInPreservedWords_passesSilently) {
  Linked();
  // The transmitter's own words change behind the editor's back; the take-over keeps them equal.
  auto& block = Sim().Dev().MutableOptions().block;
  block.bytes[41] ^= 0xFF;
  block.bytes[49] ^= 0x0F;
  Send();
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_TRUE(BlocksEqual(state().editBlock, state().deviceImage));
}

TEST_F(ConnectionTest, alteredVerification_asksToRepeatWriting) {
  sim::Options o;
  o.alterVerification = true;
  Linked(o);
  host.answers = {true, false};  // Yes, write again; then No
  Send();
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].caption, txt::kRepeatWriting.caption.pl);
  EXPECT_EQ(host.boxes[0].text, txt::kRepeatWriting.text.pl);
  EXPECT_EQ(host.boxes[0].buttons, Buttons::YesNo);
  EXPECT_EQ(Sim().Dev().WritesReceived(), 2u);
  Ticks(6);  // the second verification read
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_TRUE(state().connected);
  EXPECT_TRUE(Enabled(C::EditorPanel));
  EXPECT_TRUE(Visible(C::MainButton) && Visible(C::CopyButton) && Visible(C::SendButton));
}

TEST_F(ConnectionTest, silentVerification_repeatReadingNo_keepsDisconnectWithinReach) {
  sim::Options o;
  o.silentAfterWrite = true;
  Linked(o);
  host.answers = {false};
  Send();
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].caption, txt::kRepeatReading.caption.pl);
  EXPECT_EQ(host.boxes[0].text, txt::kRepeatReading.text.pl);
  EXPECT_TRUE(Visible(C::MainButton));
  EXPECT_FALSE(Visible(C::CopyButton));
  EXPECT_FALSE(Visible(C::SendButton));
  EXPECT_TRUE(Visible(C::EditorPanel) && Visible(C::DevicePanel));
  EXPECT_FALSE(Enabled(C::EditorPanel));
  EXPECT_TRUE(state().verifyPending);

  const SettingsBlock prepared = state().editBlock;
  Click(C::MainButton);  // Rozłącz
  EXPECT_FALSE(state().verifyPending);
  EXPECT_TRUE(Enabled(C::EditorPanel));
  EXPECT_EQ(Text(C::MainButton), "Połącz");
  EXPECT_EQ(state().editBlock.bytes, prepared.bytes);

  Sim().Dev().MutableOptions().silentAfterWrite = false;
  Sim().ClearLog();
  Link();  // linking again needs no new search
  EXPECT_EQ(Wire(), Cat({Frame('C'), Frame('m'), Frame('T')}));
  EXPECT_TRUE(state().connected);
  EXPECT_TRUE(Visible(C::EditorPanel));
}

TEST_F(ConnectionTest, repeatReadingYes_readsAgain) {
  sim::Options o;
  o.silentAfterWrite = true;
  Linked(o);
  host.answers = {true};
  Click(C::SendButton);
  Ticks(5);
  Sim().Dev().MutableOptions().silentAfterWrite = false;
  Sim().ClearLog();
  Ticks(1);  // nothing came: "Repeat reading?" Yes
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(Wire(), Cat({Frame('m'), Frame('T')}));
  EXPECT_TRUE(state().readPending);
  EXPECT_EQ(Text(C::TransferStatus), txt::kVerifyingWrite.pl);
  Ticks(6);
  EXPECT_EQ(host.boxes.size(), 1u);
  EXPECT_FALSE(state().verifyPending);
  EXPECT_TRUE(Enabled(C::EditorPanel));
}

TEST_F(ConnectionTest, silentTransmitter_retryThenOkLinksAgain_cancelEnds) {
  sim::Options o;
  o.transmitterSilent = true;
  ReadyToLink(o);
  host.answers = {true, true, true, true};  // link, Retry, disconnect box OK, link again
  Link();
  ASSERT_EQ(host.boxes.size(), 4u);
  EXPECT_EQ(host.boxes[1].text, txt::kNoDeviceResponse.text.pl);
  EXPECT_EQ(host.boxes[1].buttons, Buttons::RetryCancel);
  EXPECT_EQ(host.boxes[2].caption, txt::kDisconnectDevice.caption.pl);
  EXPECT_EQ(host.boxes[2].text, txt::kDisconnectDevice.text.pl);
  EXPECT_EQ(host.boxes[3].text, txt::kLinkDevice.text.pl);
  EXPECT_TRUE(state().readPending);
  EXPECT_EQ(Wire(), Cat({Frame('C'), Frame('m'), Frame('T'), Frame('C'), Frame('m'), Frame('T')}));

  host.answers = {false};  // Cancel in the no-reply box
  Ticks(6);
  EXPECT_TRUE(host.terminated);
  EXPECT_FALSE(model().Link().Valid());
}

TEST_F(ConnectionTest, silentTransmitter_retryThenCancelBeforeLinkingAgain_ends) {
  sim::Options o;
  o.transmitterSilent = true;
  ReadyToLink(o);
  host.answers = {true, true, false};  // link, Retry, Cancel in the disconnect box
  Link();
  ASSERT_EQ(host.boxes.size(), 3u);
  EXPECT_EQ(host.boxes[2].caption, txt::kDisconnectDevice.caption.pl);
  EXPECT_TRUE(host.terminated);
  EXPECT_FALSE(model().Link().Valid());
  EXPECT_EQ(Wire(), Cat({Frame('C'), Frame('m'), Frame('T')}));
}

TEST_F(ConnectionTest, shortReply_countsAsNoReplyAndKeepsTheImage) {
  sim::Options o;
  o.shortReply = 10;
  ReadyToLink(o);
  const DeviceImage before = state().deviceImage;
  host.answers = {true, false};
  Link();
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[1].text, txt::kNoDeviceResponse.text.pl);
  EXPECT_EQ(state().deviceImage.bytes, before.bytes);
  EXPECT_TRUE(host.terminated);
}

TEST_F(ConnectionTest, portThatCannotBeOpened_saysSoAndKeepsTheMainButton) {
  // The adapter found on a device node that is gone by the time the user links.
  StartSim();
  const std::string node = (Folder() / "ttyKRV0").string();
  std::filesystem::create_symlink(Sim().SlavePath(), node);
  ports = {node};
  FindAdapter();
  ASSERT_EQ(Text(C::PortBox), node);
  std::filesystem::remove(node);
  Sim().ClearLog();
  host.boxes.clear();

  host.answers = {true, true};
  Click(C::MainButton);
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[1].text, std::string(txt::kCannotOpenPortPrefix.pl) + node);
  EXPECT_EQ(host.boxes[1].buttons, Buttons::Ok);
  EXPECT_TRUE(Visible(C::MainButton));
  EXPECT_EQ(Text(C::MainButton), "Połącz");
  EXPECT_TRUE(Wire().empty());
}

TEST_F(ConnectionTest, cancelInTheLinkBox_showsTheMainButtonAgain) {
  ReadyToLink();
  host.answers = {false};
  Click(C::MainButton);
  EXPECT_TRUE(Visible(C::MainButton));
  EXPECT_TRUE(Wire().empty());
  EXPECT_FALSE(host.terminated);
}

TEST_F(ConnectionTest, disconnect_closesThePortBeforeTheStopFrame) {
  Linked();
  Toggle(C::MonitorBox, true);
  Sim().ClearLog();
  clock.pauses.clear();
  Click(C::MainButton);
  EXPECT_TRUE(Wire().empty());  // the stop frames go to a closed port
  // The untick stops once more, nested: two stop pauses.
  EXPECT_EQ(std::count(clock.pauses.begin(), clock.pauses.end(), 1000), 2);
  EXPECT_FALSE(model().Link().Valid());
  EXPECT_FALSE(state().connected);
  EXPECT_EQ(Text(C::MainButton), "Połącz");
  EXPECT_FALSE(Visible(C::EditorPanel));
  EXPECT_FALSE(Visible(C::DevicePanel));
  EXPECT_FALSE(Visible(C::MonitorBox));
  EXPECT_FALSE(model()[C::MonitorBox].ticked);
}

// A quiet, lasting line under the copy button says what the last transfer did and when; no box.
TEST_F(ConnectionTest, resultLine_saysReadAndWrittenAndVerifiedWithTheTime_inTheLanguage) {
  std::time_t at = 1797322987;  // 08:23 UTC on the virtual clock's day
  now = [&at] { return at; };
  const std::string hhmm = " " + Iso8601Local(at).substr(11, 5);
  Linked();
  EXPECT_TRUE(Visible(C::ResultStatus));
  EXPECT_EQ(Text(C::ResultStatus), "Odczytano" + hhmm);

  at += 3600;
  const std::string later = " " + Iso8601Local(at).substr(11, 5);
  TypeAndLeave(C::UpperField, "10");
  PressButton(C::SendButton);
  EXPECT_FALSE(Visible(C::ResultStatus)) << "the progress bar has the place while the write runs";
  Ticks(6);
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(Text(C::ResultStatus), "Zapisano i\rsprawdzono" + later);
  Click(C::EnglishFlagSmall);
  EXPECT_EQ(Text(C::ResultStatus), "Written and\rverified" + later) << "the time is the write's, not the switch's";

  // A write that did not verify leaves no word of success; Disconnect none at all.
  Sim().Dev().MutableOptions().alterVerification = true;
  host.answers = {false};
  Send();
  EXPECT_FALSE(Visible(C::ResultStatus));
  Sim().Dev().MutableOptions().alterVerification = false;
  Click(C::MainButton);
  Link();
  EXPECT_EQ(Text(C::ResultStatus), "Read" + later);
  Click(C::MainButton);
  EXPECT_FALSE(Visible(C::ResultStatus));
}

TEST_F(ConnectionTest, modelLabel_shownForANewTypeOnly) {
  StartSim();
  state().lastDeviceType = kTypeKrv61;  // a KRV-61 was linked before
  FindAdapter();
  Link();
  ASSERT_TRUE(state().connected);
  EXPECT_EQ(Text(C::ModelLabel), "KRV-61");
  EXPECT_FALSE(Visible(C::ModelLabel));  // the same type again: the label's visibility is left alone

  Click(C::MainButton);  // Rozłącz
  Sim().Dev().MutableOptions().deviceType = kTypeKrv62;
  Link();
  EXPECT_EQ(Text(C::ModelLabel), "KRV-62");
  EXPECT_TRUE(Visible(C::ModelLabel));
  EXPECT_EQ(state().lastDeviceType, kTypeKrv62);
}

TEST_F(ConnectionTest, monitoring_pollsAndShowsTheLiveValue) {
  sim::Options o;
  o.liveValue = -4.56f;
  Linked(o);
  Toggle(C::MonitorBox, true);
  EXPECT_EQ(Wire(), Frame('M'));
  EXPECT_TRUE(Visible(C::LiveValueBox));
  EXPECT_TRUE(Visible(C::LiveUnitLabel));
  EXPECT_EQ(Text(C::LiveValueBox), "");
  Sim().ClearLog();
  model().LiveTick();
  EXPECT_EQ(Wire(), Frame('A'));
  EXPECT_EQ(Text(C::LiveValueBox), "-4,6");
  EXPECT_EQ(Text(C::LiveUnitLabel), "[°Cdp]");

  Sim().Dev().MutableOptions().transmitterSilent = true;
  model().LiveTick();
  EXPECT_EQ(Text(C::LiveValueBox), "-4,6");  // no answer keeps the last value

  Toggle(C::MonitorBox, false);  // the user's own untick stops once
  EXPECT_FALSE(Visible(C::LiveValueBox));
  EXPECT_FALSE(Visible(C::LiveUnitLabel));
  Sim().ClearLog();
  model().LiveTick();
  EXPECT_TRUE(Wire().empty());

  Toggle(C::MonitorBox, true);  // ticked again: the box starts empty, not with the old value
  EXPECT_EQ(Text(C::LiveValueBox), "");
}

TEST_F(ConnectionTest, aReadFindingTheUnitChangedSinceItsLastWrite_marksTheFieldsAndSaysWhenWhereAndWhat) {
  Linked();
  TypeAndLeave(C::TagField, "LINIA-2");
  Send();
  // Read again as it was left: nothing to say.
  PressButton(C::MainButton);
  Link();
  EXPECT_FALSE(model().FoundChanged());
  EXPECT_TRUE(host.boxes.size() == 1u) << "the link's box alone";

  // The tag changed behind our back, then read again.
  Sim().Dev().MutableOptions().block = WithTag(Sim().Dev().Block(), "OBCY");
  PressButton(C::MainButton);
  host.answers.push_back(true);
  host.boxes.clear();
  Link();
  ASSERT_TRUE(model().FoundChanged());
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[1].caption, txt::kChangedCaption.pl);
  const std::string& text = host.boxes[1].text;
  EXPECT_TRUE(text.starts_with("zmieniony od ostatniego zapisu ")) << text;
  EXPECT_NE(text.find(" na stanowisku " + ComputerName() + ":\r"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\"LINIA-2\" -> \"OBCY\"")) << text;
  EXPECT_EQ(model()[C::ResultStatus].text, txt::kResultChanged.pl);
  EXPECT_TRUE(model()[FieldOf(FieldId::Tag).deviceBox].marked);
  EXPECT_FALSE(model()[FieldOf(FieldId::UpperRange).deviceBox].marked);
  // Read again: told again, logged once.
  PressButton(C::MainButton);
  host.answers.push_back(true);
  Link();
  EXPECT_TRUE(model().FoundChanged());
  const std::string log = test::TempFolder::Read((Folder() / kServiceLogName).string());
  std::size_t findings = 0;
  for (std::size_t at = log.find(",changed since its last write,"); at != std::string::npos;
       at = log.find(",changed since its last write,", at + 1)) {
    ++findings;
  }
  EXPECT_EQ(findings, 1u);

  // Written again: what it holds is its last write.
  Send();
  EXPECT_FALSE(model().FoundChanged());
}

}  // namespace
}  // namespace krv::test
