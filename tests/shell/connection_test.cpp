// Linking, reading, writing, verifying, monitoring and disconnecting, through the real window on the
// virtual clock, against the simulated transmitter on a pseudo-terminal. The simulator's byte log must
// hold exactly what the user's actions call for.
#include <gtest/gtest.h>

#include <cmath>

#include "presentation/texts.h"
#include "protocol/records.h"
#include "support_qt/sim_window_fixture.h"
#include "ui_config_krv.h"

namespace krv::test {
namespace {

// Copies the block's bytes so they can be compared with, and joined to, the simulator's wire log.
std::vector<uint8_t> BlockBytes(const SettingsBlock& b) { return {b.bytes.begin(), b.bytes.end()}; }

class ConnectionTest : public SimWindowFixture {
 protected:
  // Adapter found and the log cleared: the tests see only what linking and later steps send.
  void ReadyToLink(sim::Options o = {}) {
    StartSim(std::move(o));
    FindAdapter();
    // The log is cleared after FindAdapter, so traffic from the adapter search is never counted as
    // linking traffic.
    Sim().ClearLog();
    clock.pauses.clear();
    host.boxes.clear();
  }
  // Also clears what linking sent and showed, so tests of writing and monitoring start from an
  // empty log and no boxes.
  void Linked(sim::Options o = {}) {
    ReadyToLink(std::move(o));
    Link();
    Sim().ClearLog();
    host.boxes.clear();
  }
  // isVisibleTo the form answers whether the widget would show with the form, so the check works
  // even when the window itself is never shown.
  bool Visible(QWidget* w) { return w->isVisibleTo(&form()); }
};

// host.answers feeds the message boxes in order; here the single true confirms the link box.
TEST_F(ConnectionTest, linking_putsLinkStopAndReadFramesAndTakesTheReplyOnTheSixthTick) {
  ReadyToLink();
  host.answers = {true};
  form().BitBtn1Click();
  EXPECT_EQ(Wire(), Cat({Frame('C'), Frame('m'), Frame('T')}));
  EXPECT_EQ(host.boxes.at(0).caption, txt::kLinkDevice.caption.pl);
  EXPECT_EQ(host.boxes.at(0).text, txt::kLinkDevice.text.pl);
  EXPECT_EQ(ui().Label41->text(), QString::fromUtf8(txt::kReadingData.pl));
  EXPECT_TRUE(Visible(ui().ProgressBar1));
  EXPECT_FALSE(ui().CheckBox1->isEnabled());  // no live poll may purge the awaited reply

  // The image is kept to prove that nothing is taken during the first five ticks.
  const DeviceImage before = state().deviceImage;
  Ticks(5);
  EXPECT_TRUE(state().readPending);
  EXPECT_EQ(state().deviceImage.bytes, before.bytes);
  EXPECT_FALSE(state().connected);

  Ticks(1);
  EXPECT_FALSE(state().readPending);
  EXPECT_TRUE(state().connected);
  EXPECT_EQ(state().deviceImage.DeviceType(), kTypeKrv61);
  EXPECT_EQ(ui().BitBtn1->text(), QString::fromUtf8("Rozłącz"));
  EXPECT_EQ(ui().Label39->text(), "KRV-61");
  EXPECT_TRUE(Visible(ui().Label39));
  for (QWidget* w : {static_cast<QWidget*>(ui().GroupBox1), static_cast<QWidget*>(ui().GroupBox2),
                     static_cast<QWidget*>(ui().BitBtn1), static_cast<QWidget*>(ui().BitBtn3),
                     static_cast<QWidget*>(ui().BitBtn4), static_cast<QWidget*>(ui().CheckBox1)})
    EXPECT_TRUE(Visible(w)) << w->objectName().toStdString();
  EXPECT_TRUE(ui().CheckBox1->isEnabled());
  EXPECT_FALSE(Visible(ui().ProgressBar1));
  EXPECT_FALSE(Visible(ui().Label41));
  EXPECT_EQ(ui().Edit7->text(), "61001");
}

// Writing sends stop, write command, the 50-byte block, then stop and read for verification. No
// box and an enabled editor show the verification passed.
TEST_F(ConnectionTest, write_putsStopWriteBlockStopRead_andPreservedWordsAreTheTransmitters) {
  Linked();
  const SettingsBlock transmitter = Sim().Dev().Block();
  // Never copied: the editor's own block goes out, but bytes 40..49 must be the transmitter's.
  SettingsBlock expected = state().editBlock;
  // Copies the ten bytes at offsets 40 to 49 from the transmitter; the assert checks the editor
  // already holds them.
  std::copy(transmitter.bytes.begin() + 40, transmitter.bytes.begin() + 50, expected.bytes.begin() + 40);
  ASSERT_EQ(state().editBlock.bytes, expected.bytes);

  Send();

  EXPECT_EQ(Wire(), Cat({Frame('m'), Frame('f'), BlockBytes(expected), Frame('m'), Frame('T')}));
  EXPECT_EQ(Sim().Dev().Block().bytes, expected.bytes);
  EXPECT_TRUE(host.boxes.empty());  // verified silently
  EXPECT_TRUE(ui().GroupBox1->isEnabled());
  EXPECT_TRUE(Visible(ui().BitBtn4));
}

// With monitoring on, a second stop frame precedes the write. Three frames make 9 wire bytes, so
// each frame is 3 bytes and the last 6 bytes are two frames.
TEST_F(ConnectionTest, writeWithMonitoringOn_stopsTwiceFirst) {
  Linked();
  ui().CheckBox1->setChecked(true);  // runs CheckBox1Click
  EXPECT_TRUE(state().monitorActive);
  Sim().ClearLog();

  Send();

  const std::vector<uint8_t> wire = Wire();
  const auto head = Cat({Frame('m'), Frame('m'), Frame('f')});
  ASSERT_GE(wire.size(), head.size());
  EXPECT_EQ(std::vector<uint8_t>(wire.begin(), wire.begin() + 9), head);
  EXPECT_EQ(std::vector<uint8_t>(wire.end() - 6, wire.end()), Cat({Frame('m'), Frame('T')}));
  EXPECT_FALSE(ui().CheckBox1->isChecked());
  EXPECT_FALSE(state().monitorActive);
}

// Bytes 41 and 49 lie inside the preserved range 40..49, so the read-back still matches the editor
// and no box appears.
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

// Yes to the first box sends the block again, making two writes. Six more ticks bring the second
// verification read, which also fails, and that box's No leaves the link connected with its
// controls shown.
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
  EXPECT_TRUE(ui().GroupBox1->isEnabled());
  EXPECT_TRUE(Visible(ui().BitBtn1) && Visible(ui().BitBtn3) && Visible(ui().BitBtn4));
}

// No to "repeat reading" leaves the verification pending, the editor disabled and only the main
// button in reach. Disconnecting then clears the pending state without touching the prepared
// block.
TEST_F(ConnectionTest, silentVerification_repeatReadingNo_keepsDisconnectWithinReach) {
  sim::Options o;
  o.silentAfterWrite = true;
  Linked(o);
  host.answers = {false};
  Send();
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].caption, txt::kRepeatReading.caption.pl);
  EXPECT_EQ(host.boxes[0].text, txt::kRepeatReading.text.pl);
  EXPECT_TRUE(Visible(ui().BitBtn1));
  EXPECT_FALSE(Visible(ui().BitBtn3));
  EXPECT_FALSE(Visible(ui().BitBtn4));
  EXPECT_FALSE(ui().GroupBox1->isEnabled());
  EXPECT_TRUE(state().verifyPending);

  const SettingsBlock prepared = state().editBlock;
  form().BitBtn1Click();  // Rozłącz
  EXPECT_FALSE(state().verifyPending);
  EXPECT_TRUE(ui().GroupBox1->isEnabled());
  EXPECT_EQ(ui().BitBtn1->text(), QString::fromUtf8("Połącz"));
  EXPECT_EQ(state().editBlock.bytes, prepared.bytes);

  Sim().Dev().MutableOptions().silentAfterWrite = false;
  Sim().ClearLog();
  Link();  // linking again needs no new search
  EXPECT_EQ(Wire(), Cat({Frame('C'), Frame('m'), Frame('T')}));
  EXPECT_TRUE(state().connected);
  EXPECT_TRUE(Visible(ui().GroupBox1));
}

// The simulator starts answering only before the sixth tick. That tick still finds nothing, asks,
// and on Yes sends stop and read again; six ticks later the reply arrives and no further box
// appears.
TEST_F(ConnectionTest, repeatReadingYes_readsAgain) {
  sim::Options o;
  o.silentAfterWrite = true;
  Linked(o);
  host.answers = {true};
  form().BitBtn4Click();
  Ticks(5);
  Sim().Dev().MutableOptions().silentAfterWrite = false;
  Sim().ClearLog();
  Ticks(1);  // nothing came: "Repeat reading?" Yes
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(Wire(), Cat({Frame('m'), Frame('T')}));
  EXPECT_TRUE(state().readPending);
  EXPECT_EQ(ui().Label41->text(), QString::fromUtf8(txt::kVerifyingWrite.pl));
  Ticks(6);
  EXPECT_EQ(host.boxes.size(), 1u);
  EXPECT_FALSE(state().verifyPending);
  EXPECT_TRUE(ui().GroupBox1->isEnabled());
}

// The four answers cover: link box, Retry in the no-reply box, OK in the disconnect box, and a
// second link box. The wire therefore holds two link sequences. A final Cancel in the no-reply box
// ends the program and leaves the port closed.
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
  EXPECT_FALSE(form().link().Valid());
}

// Cancel in the disconnect box ends the program before a second link sequence goes out, so the
// wire holds only one.
TEST_F(ConnectionTest, silentTransmitter_retryThenCancelBeforeLinkingAgain_ends) {
  sim::Options o;
  o.transmitterSilent = true;
  ReadyToLink(o);
  host.answers = {true, true, false};  // link, Retry, Cancel in the disconnect box
  Link();
  ASSERT_EQ(host.boxes.size(), 3u);
  EXPECT_EQ(host.boxes[2].caption, txt::kDisconnectDevice.caption.pl);
  EXPECT_TRUE(host.terminated);
  EXPECT_FALSE(form().link().Valid());
  EXPECT_EQ(Wire(), Cat({Frame('C'), Frame('m'), Frame('T')}));
}

// A 10-byte reply is treated like no reply: the no-response box appears and the device image keeps
// its old bytes. Answering Cancel ends the program.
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

// The failed open sends nothing and shows one OK box naming the port path, with the main button
// still offering to link.
TEST_F(ConnectionTest, portThatCannotBeOpened_saysSoAndKeepsTheMainButton) {
  ReadyToLink();
  ui().Edit18->setText("/dev/krv-no-such-port");
  host.answers = {true, true};
  form().BitBtn1Click();
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[1].text, std::string(txt::kCannotOpenPortPrefix.pl) + "/dev/krv-no-such-port");
  EXPECT_EQ(host.boxes[1].buttons, Buttons::Ok);
  EXPECT_TRUE(Visible(ui().BitBtn1));
  EXPECT_EQ(ui().BitBtn1->text(), QString::fromUtf8("Połącz"));
  EXPECT_TRUE(Wire().empty());
}

TEST_F(ConnectionTest, cancelInTheLinkBox_showsTheMainButtonAgain) {
  ReadyToLink();
  host.answers = {false};
  form().BitBtn1Click();
  EXPECT_TRUE(Visible(ui().BitBtn1));
  EXPECT_TRUE(Wire().empty());
  EXPECT_FALSE(host.terminated);
}

// Monitoring was on before disconnecting, yet the box ends unticked and hidden.
TEST_F(ConnectionTest, disconnect_closesThePortBeforeTheStopFrame) {
  Linked();
  ui().CheckBox1->setChecked(true);
  Sim().ClearLog();
  form().BitBtn1Click();
  EXPECT_TRUE(Wire().empty());  // the stop frames go to a closed port
  EXPECT_FALSE(form().link().Valid());
  EXPECT_FALSE(state().connected);
  EXPECT_EQ(ui().BitBtn1->text(), QString::fromUtf8("Połącz"));
  EXPECT_FALSE(Visible(ui().GroupBox1));
  EXPECT_FALSE(Visible(ui().GroupBox2));
  EXPECT_FALSE(Visible(ui().CheckBox1));
  EXPECT_FALSE(ui().CheckBox1->isChecked());
}

// No box is expected after this write, so the answer queue is left empty.
TEST_F(ConnectionTest, modelLabel_shownForANewTypeOnly) {
  Linked();
  ui().Label39->hide();
  host.answers = {};
  Send();  // same type again: the label's visibility is left alone
  EXPECT_FALSE(Visible(ui().Label39));
}

// The live value -4.56 is shown as "-4,6": one decimal place with a comma. Ticking the box sends
// one M frame, and each timer tick sends one A frame as its poll.
TEST_F(ConnectionTest, monitoring_pollsAndShowsTheLiveValue) {
  sim::Options o;
  o.liveValue = -4.56f;
  Linked(o);
  ui().CheckBox1->setChecked(true);
  EXPECT_EQ(Wire(), Frame('M'));
  EXPECT_TRUE(Visible(ui().Edit21));
  EXPECT_EQ(ui().Edit21->text(), "");
  Sim().ClearLog();
  form().Timer2Timer();
  EXPECT_EQ(Wire(), Frame('A'));
  EXPECT_EQ(ui().Edit21->text(), "-4,6");
  EXPECT_EQ(ui().Label43->text(), QString::fromUtf8("[°Cdp]"));

  Sim().Dev().MutableOptions().transmitterSilent = true;
  form().Timer2Timer();
  EXPECT_EQ(ui().Edit21->text(), "-4,6");  // no answer keeps the last value

  // After this untick, a timer tick sends nothing at all.
  ui().CheckBox1->setChecked(false);  // the user's own untick stops once
  Sim().ClearLog();
  form().Timer2Timer();
  EXPECT_TRUE(Wire().empty());
}

}  // namespace
}  // namespace krv::test
