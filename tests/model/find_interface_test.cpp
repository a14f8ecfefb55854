// The adapter search through the window model on the virtual clock, against the simulated adapter on a
// pseudo-terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "presentation/texts.h"
#include "support/sim_model_fixture.h"

namespace krv::test {
namespace {

using ::testing::ElementsAre;
using C = ControlId;

const std::vector<uint8_t> kHandshake{'?', '#'};

class FindInterfaceTest : public SimModelFixture {};

TEST_F(FindInterfaceTest, rememberedPortRight_oneProbeAndFileKept) {
  StartSim();
  WriteSettingsFile(Sim().SlavePath());
  const std::string before = ReadSettingsFile();
  // The status line paints before the search blocks in its first pause.
  std::optional<std::string> statusAtFirstTurn;
  host.onProcessMessages = [&] {
    if (!statusAtFirstTurn && Visible(C::SearchStatus)) statusAtFirstTurn = Text(C::SearchStatus);
  };

  FindAdapter();

  EXPECT_EQ(Wire(), kHandshake);  // one probe, on the remembered port
  EXPECT_EQ(ReadSettingsFile(), before);
  EXPECT_EQ(Text(C::MainButton), "Połącz");
  EXPECT_TRUE(Visible(C::MainButton));
  EXPECT_FALSE(Visible(C::SearchStatus));
  EXPECT_TRUE(Visible(C::PortBox));
  EXPECT_EQ(Text(C::PortBox), Sim().SlavePath());
  EXPECT_THAT(clock.pauses, ElementsAre(2000, 500, 50, 50));
  EXPECT_EQ(statusAtFirstTurn, txt::kSearchingAdapter.pl);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].caption, txt::kPlugAdapter.caption.pl);
  EXPECT_EQ(host.boxes[0].text, txt::kPlugAdapter.text.pl);
  EXPECT_EQ(host.boxes[0].buttons, Buttons::OkCancel);
  EXPECT_FALSE(model().Link().Valid());  // the probe never leaves a port open
}

TEST_F(FindInterfaceTest, rememberedPortWrong_listSearchedAndFileRewritten) {
  StartSim();
  WriteSettingsFile("/dev/krv-no-such-port");

  FindAdapter();

  EXPECT_EQ(Wire(), kHandshake);  // the wrong port never opened, the listed one answered
  EXPECT_NE(ReadSettingsFile().find("Name=" + Sim().SlavePath()), std::string::npos);
  EXPECT_EQ(Text(C::MainButton), "Połącz");
  EXPECT_THAT(clock.pauses, ElementsAre(2000, 500, 50, 50));
}

TEST_F(FindInterfaceTest, emptyList_noProbeAndRetryRunsTheSearchOnTheNextTick) {
  StartSim();
  ports.clear();
  host.answers = {true, true};  // OK to plug in, Retry

  Click(C::MainButton);

  EXPECT_TRUE(Wire().empty());
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[1].caption, txt::kAdapterNotFound.caption.pl);
  EXPECT_EQ(host.boxes[1].text, txt::kAdapterNotFound.text.pl);
  EXPECT_EQ(host.boxes[1].buttons, Buttons::RetryCancel);
  EXPECT_TRUE(state().rescanRequested);
  EXPECT_FALSE(Visible(C::MainButton));
  EXPECT_FALSE(Visible(C::SearchStatus));
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));

  ports = {Sim().SlavePath()};
  host.answers = {true};
  model().CompletionTick();
  EXPECT_FALSE(state().rescanRequested);
  EXPECT_EQ(host.boxes.size(), 3u);
  EXPECT_EQ(host.boxes[2].caption, txt::kPlugAdapter.caption.pl);
  EXPECT_EQ(Text(C::MainButton), "Połącz");
  EXPECT_FALSE(host.terminated);
}

TEST_F(FindInterfaceTest, wrongSecondAnswer_refused) {
  sim::Options o;
  o.adapterAnswer2 = 'X';
  StartSim(o);
  host.answers = {true, false};  // OK, then Cancel

  Click(C::MainButton);

  EXPECT_EQ(Wire(), kHandshake);
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[1].text, txt::kAdapterNotFound.text.pl);
  EXPECT_TRUE(host.terminated);
  EXPECT_EQ(Text(C::PortBox), Sim().SlavePath());  // the last entry probed stays
}

TEST_F(FindInterfaceTest, cancelAtThePlugInBox_endsTheProgramWithoutSearching) {
  StartSim();
  host.answers = {false};
  Click(C::MainButton);
  EXPECT_TRUE(host.terminated);
  EXPECT_TRUE(Wire().empty());
  EXPECT_TRUE(clock.pauses.empty());
}

TEST_F(FindInterfaceTest, settingsFileNotWritable_errorBoxButAdapterFound) {
  StartSim();
  // The settings "directory" is a plain file: not even root can create the settings file in it.
  const std::filesystem::path blocker = std::filesystem::path(SettingsPath()).parent_path() / "blocker";
  std::ofstream(blocker) << "x";
  settingsPathOverride = (blocker / "K-config.ini").string();

  FindAdapter();

  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], "Unable to write to " + *settingsPathOverride);
  EXPECT_EQ(Text(C::MainButton), "Połącz");
  EXPECT_TRUE(Visible(C::MainButton));
  EXPECT_TRUE(Visible(C::SearchStatus));  // the library's error ended the search there
}

TEST_F(FindInterfaceTest, englishTexts) {
  StartSim();
  ports.clear();
  host.answers = {true, false};
  Click(C::EnglishFlagSmall);
  Click(C::MainButton);
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[0].text, txt::kPlugAdapter.text.en);
  EXPECT_EQ(host.boxes[1].caption, txt::kAdapterNotFound.caption.en);
}

TEST_F(FindInterfaceTest, languageSwitchedDuringTheSearch_textsSetAfterwardsFollowIt) {
  // The search lets the window handle clicks while it runs; a flag clicked then counts for every text
  // set after it.
  StartSim();
  ports.clear();
  host.answers = {true, true};  // OK to plug in, Retry
  host.onProcessMessages = [this] { Click(C::EnglishFlagSmall); };
  Click(C::MainButton);
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[1].caption, txt::kAdapterNotFound.caption.en);
  EXPECT_EQ(host.boxes[1].text, txt::kAdapterNotFound.text.en);

  ports = {Sim().SlavePath()};
  host.answers = {true};
  host.onProcessMessages = [this] { Click(C::PolishFlagSmall); };
  model().CompletionTick();
  EXPECT_EQ(Text(C::MainButton), "Połącz");
}

// Linux refuses a serial device to users outside its group; the failed search says which and how to fix it.
class PermissionTest : public ModelFixture {};

TEST_F(PermissionTest, deniedDevice_namedInASecondParagraphInBothLanguages) {
  ports = {"/dev/ttyUSB0"};
  serial->openResult = OpenStatus::Failed;
  serial->openError = EACCES;
  host.answers = {true, true};  // OK to plug in, Retry
  Click(C::MainButton);
  Click(C::EnglishFlagSmall);
  host.answers = {true, false};  // the search again on the next tick, now in English: OK, Cancel
  model().CompletionTick();
  ASSERT_EQ(host.boxes.size(), 4u);
  for (bool english : {false, true}) {
    SCOPED_TRACE(english ? "en" : "pl");
    // Each search names the device once: the second does not repeat what the first refused.
    const std::string expected = std::string(txt::kAdapterNotFound.text(english)) + "\r\r" +
                                 txt::kNoPermissionPrefix(english) + "/dev/ttyUSB0" +
                                 txt::kNoPermissionSuffix(english);
    EXPECT_EQ(host.boxes[english ? 3 : 1].text, expected);
  }
}

TEST_F(PermissionTest, otherFailures_keepTheBoxAsItIs) {
  ports = {"/dev/ttyUSB0", "/dev/ttyUSB1"};
  serial->openResult = OpenStatus::Failed;
  serial->openError = ENOENT;
  host.answers = {true, false};
  Click(C::MainButton);
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[1].text, txt::kAdapterNotFound.text.pl);
}

}  // namespace
}  // namespace krv::test
