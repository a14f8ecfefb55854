// Settings files and the service log on the model: which panel offers which command, loading through
// the editor's rules with the transmitter's preserved words kept, and one log line for every write with
// how it ended.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "presentation/texts.h"
#include "platform/workstation.h"
#include "presentation/settings_compare.h"
#include "storage/ini_settings_file.h"
#include "storage/service_log.h"
#include "storage/transmitter_settings_file.h"
#include "support/sim_model_fixture.h"

namespace krv::test {
namespace {

using C = ControlId;

class Files : public SimModelFixture {
 protected:
  std::string Path(const char* name) const { return (Folder() / name).string(); }
  // The log's lines after its header, each split at its commas.
  std::vector<std::vector<std::string>> LogRows() const {
    std::ifstream in(Path(kServiceLogName));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line + "\n", kServiceLogHeader);
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> fields;
      std::stringstream split(line);
      for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
      rows.push_back(fields);
    }
    return rows;
  }
};

TEST_F(Files, commandsNeedTheirPanelShownAndEnabled) {
  model();
  for (const FileCommandInfo& info : kFileCommands) EXPECT_FALSE(model().Available(info.command));
  host.files = {Path("x.krv")};
  model().Run(FileCommand::SaveEditorSettings);  // offered by nothing on the screen: does nothing
  EXPECT_TRUE(host.dialogs.empty());

  Linked();
  for (const FileCommandInfo& info : kFileCommands) EXPECT_TRUE(model().Available(info.command));
  EXPECT_EQ(model().Label(FileCommand::SaveDeviceSettings), txt::kSaveDeviceSettings.pl);
  Click(C::EnglishFlagSmall);
  EXPECT_EQ(model().Label(FileCommand::SaveDeviceSettings), txt::kSaveDeviceSettings.en);

  // While a write is verified the editor is locked: its commands wait, the device panel's does not.
  Click(C::SendButton);
  EXPECT_FALSE(model().Available(FileCommand::SaveEditorSettings));
  EXPECT_FALSE(model().Available(FileCommand::LoadEditorSettings));
  EXPECT_TRUE(model().Available(FileCommand::SaveDeviceSettings));
  model().Run(FileCommand::LoadEditorSettings);
  EXPECT_TRUE(host.dialogs.empty());
  Ticks(6);
  EXPECT_TRUE(model().Available(FileCommand::LoadEditorSettings));

  Click(C::MainButton);  // Disconnect hides both panels
  for (const FileCommandInfo& info : kFileCommands) EXPECT_FALSE(model().Available(info.command));
}

TEST_F(Files, savingEitherPanelAndLoadingAFileThatIsNotOurs) {
  Linked();
  std::string error;
  // What the device panel shows, under a name from its serial number.
  host.files = {Path("device.krv")};
  model().Run(FileCommand::SaveDeviceSettings);
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].kind, FileDialog::Save);
  EXPECT_EQ(host.dialogs[0].title, "Zapisz ustawienia urządzenia");
  EXPECT_EQ(host.dialogs[0].suggestedName, "KRV-61001.krv");
  const auto device = ReadTransmitterSettingsFile(Path("device.krv"), error);
  ASSERT_TRUE(device) << error;
  EXPECT_EQ(*device, state().deviceImage.Block());

  // The editor's own settings after an edit.
  TypeAndLeave(C::TagField, "PUMP 7");
  host.files = {Path("edited.krv")};
  model().Run(FileCommand::SaveEditorSettings);
  const auto edited = ReadTransmitterSettingsFile(Path("edited.krv"), error);
  ASSERT_TRUE(edited) << error;
  EXPECT_EQ(*edited, state().editBlock);

  // A file that is not ours: one message naming it, nothing loaded.
  std::ofstream(Path("junk.krv")) << "hello\n";
  const SettingsBlock before = state().editBlock;
  host.files = {Path("junk.krv")};
  host.answers = {true};
  model().Run(FileCommand::LoadEditorSettings);
  EXPECT_EQ(host.dialogs.back().kind, FileDialog::Open);
  EXPECT_EQ(state().editBlock, before);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].caption, txt::kSettingsFileCaption.pl);
  EXPECT_NE(host.boxes[0].text.find("junk.krv"), std::string::npos) << host.boxes[0].text;
}

TEST_F(Files, loadingForcesTheLimitsKeepsThePreservedWordsAndSendsNothing) {
  Linked();
  SettingsBlock file = state().editBlock;
  file.SetRangeLow(-150);                                // below MinLow of the dew point
  file.bytes[offs::Preserved1] = 0x77;                   // a file's preserved words are never taken
  std::string error;
  ASSERT_TRUE(WriteTransmitterSettingsFile(Path("in.krv"), file, error)) << error;
  const SettingsBlock before = state().editBlock;

  host.files = {Path("in.krv")};
  host.answers.push_back(true);
  model().Run(FileCommand::LoadEditorSettings);
  EXPECT_EQ(Text(C::LowerField), "-120");
  EXPECT_EQ(state().editBlock.RangeLow(), -120.0f);
  EXPECT_EQ(state().editBlock.bytes[offs::Preserved1], before.bytes[offs::Preserved1]);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].text.find("Lower Range Value"), std::string::npos) << host.boxes[0].text;
  EXPECT_TRUE(Wire().empty());

  host.files = {};  // the dialog cancelled
  model().Run(FileCommand::LoadEditorSettings);
  EXPECT_EQ(host.boxes.size(), 1u);
}

struct WriteCase {
  const char* name;
  bool alterVerification;
  bool silentAfterWrite;
  std::deque<bool> answers;  // to the box after the verification read
  const char* outcome;
};

class ServiceLog : public Files, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ServiceLog, oneLineForEveryWriteSayingHowItEnded) {
  sim::Options options;
  options.alterVerification = GetParam().alterVerification;
  options.silentAfterWrite = GetParam().silentAfterWrite;
  Linked(options);
  const SettingsBlock held = state().deviceImage.Block();
  TypeAndLeave(C::UpperField, "10");
  const SettingsBlock written = state().editBlock;
  host.answers = GetParam().answers;
  Send();

  const auto rows = LogRows();
  ASSERT_EQ(rows.size(), 1u);
  const std::vector<std::string>& row = rows[0];
  ASSERT_EQ(row.size(), 12u);
  EXPECT_EQ(row[0].size(), std::string("2026-12-15T08:03:07+01:00").size()) << row[0];
  EXPECT_EQ(row[1], "61001");
  EXPECT_EQ(row[3], "KRV-61");
  const auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  EXPECT_EQ(upper(row[4]), upper(BlockHex(held)));
  EXPECT_EQ(upper(row[5]), upper(BlockHex(written)));
  EXPECT_EQ(row[6], GetParam().outcome);
  EXPECT_EQ(row[7], ComputerName());
  EXPECT_EQ(row[8], UserName());
  EXPECT_FALSE(row[9].empty()) << "the program's version";
  EXPECT_EQ(row[10], kChainStart);
}

TEST_F(Files, aLogThatCannotTakeTheWriteStopsItBeforeAnythingIsSent) {
  // The settings file's folder is a plain file: neither "K-config.ini" nor the log beside it can be made.
  std::ofstream(Path("blocker")) << "x";
  settingsPathOverride = Path("blocker") + "/K-config.ini";
  StartSim();
  FindAdapter();
  ASSERT_EQ(host.errors.size(), 1u);  // "Unable to write to ...": the adapter counts as found all the same
  Link();
  host.boxes.clear();
  Sim().ClearLog();
  PressButton(C::SendButton);
  Ticks(6);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].caption, txt::kServiceLogCaption.pl);
  EXPECT_EQ(host.boxes[0].text.rfind(txt::kServiceLogRefusesWrite.pl, 0), 0u) << host.boxes[0].text;
  EXPECT_NE(host.boxes[0].text.find("blocker"), std::string::npos) << "names the log: " << host.boxes[0].text;
  EXPECT_EQ(host.boxes[0].buttons, Buttons::Ok);
  EXPECT_TRUE(Wire().empty()) << "nothing sent to the transmitter";
  EXPECT_TRUE(Enabled(C::EditorPanel));
  EXPECT_TRUE(Enabled(C::SendButton));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ServiceLog,
                         ::testing::Values(WriteCase{"verified", false, false, {}, "verified"},
                                           WriteCase{"differedDeclined", true, false, {false}, "verification differed"},
                                           WriteCase{"noReplyDeclined", false, true, {false}, "no reply"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three writes to transmitter 61001 (upper range 10, 5, 0) and, before them, one to 61002.
class History : public Files {
 protected:
  void WriteFour() {
    sim::Options other;
    other.serialNumber = 61002;
    Linked(other);
    TypeAndLeave(C::TagField, "OTHER");
    Send();
    Click(C::MainButton);  // disconnect; the next transmitter goes on the adapter
    Sim().Dev() = sim::Device(sim::Options{});
    Link();
    ASSERT_EQ(state().deviceImage.SerialNumber(), 61001);
    for (const char* upper : {"10", "5", "0"}) {
      TypeAndLeave(C::UpperField, upper);
      written.push_back(state().editBlock);
      Send();
    }
    ASSERT_EQ(Sim().Dev().Block(), written.back());
    Sim().ClearLog();
    host.boxes.clear();
  }
  std::vector<SettingsBlock> written;  // to 61001, in order
};

TEST_F(History, listsTheLinkedTransmittersWritesNewestFirstAndLoadsOneIntoTheEditor) {
  WriteFour();
  EXPECT_TRUE(model().Available(FileCommand::History));
  EXPECT_EQ(model().Label(FileCommand::History), txt::kHistory.pl);
  model().Run(FileCommand::History);  // closed without a choice: nothing changes
  ASSERT_EQ(host.tables.size(), 1u);
  const TableChoice& table = host.tables[0];
  EXPECT_EQ(table.caption, "Historia przetwornika 61001");
  EXPECT_EQ(table.text, txt::kHistoryIntro.pl);
  EXPECT_EQ(table.columns, (std::vector<std::string>{"Kiedy", "Komputer", "Użytkownik", "Wynik"}));
  EXPECT_EQ(table.action, txt::kLoadIntoEditor.pl);
  EXPECT_EQ(table.close, txt::kCloseButton.pl);
  ASSERT_EQ(table.rows.size(), 3u);
  ASSERT_EQ(table.details.size(), 3u);
  const std::string upper = "Góra zakresu";
  const char* const changes[] = {": 5 [°Cdp] -> 0 [°Cdp]", ": 10 [°Cdp] -> 5 [°Cdp]", ": 20 [°Cdp] -> 10 [°Cdp]"};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::vector<std::string>& row = table.rows[i];
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0].size(), std::string("2026-12-15 09:25:07+01:00").size()) << row[0];
    EXPECT_EQ(row[1], ComputerName());
    EXPECT_EQ(row[2], UserName());
    EXPECT_EQ(row[3], "zweryfikowano");
    // One change a line. The first write also brought the editor's own lower range and the tag left from
    // the other transmitter.
    const std::string& details = table.details[i];
    EXPECT_EQ(details.rfind(std::string(txt::kHistoryChanged.pl) + "\r", 0), 0u) << details;
    EXPECT_TRUE(i < 2 ? details.ends_with("\r" + upper + changes[i])
                      : details.find("\r" + upper + changes[i] + "\r") != std::string::npos)
        << details;
  }
  EXPECT_EQ(state().editBlock, written.back());

  // The first write loaded: the editor shows it, nothing goes on the line until Send.
  host.choices = {2};
  model().Run(FileCommand::History);
  EXPECT_EQ(Text(C::UpperField), "10");
  EXPECT_EQ(state().editBlock, written.front());
  EXPECT_TRUE(Wire().empty());
  EXPECT_TRUE(host.boxes.empty());
  Send();
  EXPECT_EQ(Wire(), Cat({Frame('m'), Frame('f'), std::vector<uint8_t>(written.front().bytes.begin(),
                                                                       written.front().bytes.end()),
                         Frame('m'), Frame('T')}));
  EXPECT_EQ(Sim().Dev().Block(), written.front());

  // In English, with the write just made on top.
  Click(C::EnglishFlagSmall);
  model().Run(FileCommand::History);
  ASSERT_EQ(host.tables.size(), 3u);
  EXPECT_EQ(host.tables[2].caption, "History of transmitter 61001");
  EXPECT_EQ(host.tables[2].columns, (std::vector<std::string>{"When", "Computer", "User", "Result"}));
  ASSERT_EQ(host.tables[2].rows.size(), 4u);
  EXPECT_EQ(host.tables[2].rows[0][3], "verified");
  EXPECT_EQ(host.tables[2].details[0], "What the chosen write changed:\rUpper Range Value: 0 [°Cdp] -> 10 [°Cdp]");
}

TEST_F(History, theBoxesWhenTheLogHoldsNothingOrIsNotOurs) {
  Linked();
  model().Run(FileCommand::History);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].caption, "Historia przetwornika 61001");
  EXPECT_EQ(host.boxes[0].text, std::string(txt::kHistoryEmpty.pl) + "61001.");
  EXPECT_TRUE(host.tables.empty());

  // A log that is not ours is never written to, nor is the transmitter: the box says why.
  const std::string foreign = "name;amount\r\nflour;2\r\n";
  TempFolder::Write(Path(kServiceLogName), foreign);
  host.boxes.clear();
  host.answers = {true};
  const SettingsBlock held = Sim().Dev().Block();
  TypeAndLeave(C::UpperField, "10");
  Send();
  EXPECT_EQ(Sim().Dev().Block(), held);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].caption, txt::kServiceLogCaption.pl);
  EXPECT_EQ(host.boxes[0].text.rfind(txt::kServiceLogRefusesWrite.pl, 0), 0u) << host.boxes[0].text;
  EXPECT_NE(host.boxes[0].text.find("is not a service log of this program"), std::string::npos) << host.boxes[0].text;
  EXPECT_EQ(TempFolder::Read(Path(kServiceLogName)), foreign);
  host.answers = {true};
  model().Run(FileCommand::History);
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_NE(host.boxes[1].text.find("is not a service log of this program"), std::string::npos);
  EXPECT_TRUE(Enabled(C::EditorPanel));
}

}  // namespace
}  // namespace krv::test

namespace krv::test {
namespace {

// The station opened from the window: the order and the list chosen, each refused with a box when it cannot
// be used, and nothing started while linked.
TEST_F(Files, StationOpensOnAnOrderAndAListOrSaysWhyNot) {
  SettingsBlock order;
  ResetEditBlock(order);
  std::string error;
  ASSERT_TRUE(WriteTransmitterSettingsFile(Path("order.krv"), order, error)) << error;
  order.SetRangeLow(-1000.0f);
  ASSERT_TRUE(WriteTransmitterSettingsFile(Path("cold.krv"), order, error)) << error;
  std::ofstream(Path("units.csv")) << "serial,tag\n61001,A\n";
  std::ofstream(Path("bad.csv")) << "serial,colour\n61001,red\n";
  model();
  ASSERT_TRUE(model().Available(WindowCommand::Station));

  host.files = {};  // the order's dialog cancelled
  EXPECT_EQ(model().OpenStation(), nullptr);
  host.files = {Path("cold.krv")};
  EXPECT_EQ(model().OpenStation(), nullptr);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text.rfind(txt::kStationOutsideLimits.pl, 0), 0u) << host.boxes[0].text;
  host.files = {Path("order.krv"), Path("bad.csv")};
  EXPECT_EQ(model().OpenStation(), nullptr);
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_NE(host.boxes[1].text.find("line 1: \"colour\" names no field"), std::string::npos) << host.boxes[1].text;

  host.files = {Path("order.krv"), Path("units.csv")};
  std::unique_ptr<StationWindowModel> station = model().OpenStation();
  ASSERT_NE(station, nullptr);
  EXPECT_EQ(station->Screen(true).order, "Order: order.krv");
  EXPECT_EQ(station->Screen(true).list, "List: units.csv");
  station->Stop();
  host.files = {Path("order.krv")};  // the list's dialog cancelled: every unit
  station = model().OpenStation();
  ASSERT_NE(station, nullptr);
  EXPECT_EQ(station->Screen(false).list, "Lista: brak, każdy przetwornik");
  EXPECT_EQ(host.boxes.size(), 2u);

  // Its button, where the send button is while linked, runs the same command in either language.
  EXPECT_TRUE(Visible(C::StationButton));
  EXPECT_EQ(WindowModel::CommandOf(C::StationButton), WindowCommand::Station);
  EXPECT_EQ(WindowModel::CommandOf(C::SendButton), std::nullopt);
  EXPECT_EQ(Text(C::StationButton), "Stacja\rprodukcyjna...");
  Click(C::EnglishFlagSmall);
  EXPECT_EQ(Text(C::StationButton), "Production\rstation...");
  Click(C::PolishFlagSmall);
  Linked();
  EXPECT_FALSE(model().Available(WindowCommand::Station));
  EXPECT_FALSE(Visible(C::StationButton));
  EXPECT_TRUE(Visible(C::SendButton));
  host.files = {Path("order.krv")};
  EXPECT_EQ(model().OpenStation(), nullptr);
  EXPECT_EQ(host.files.size(), 1u) << "no dialog while linked";
  Click(C::MainButton);  // the link ended: offered again
  EXPECT_TRUE(Visible(C::StationButton));
}

// Ports named in K-config.ini (a simulator's lines) are the station's slots, those that exist plugged in;
// the list's dialog opens where the order lies.
TEST_F(Files, StationTakesThePortsTheSettingsFileNamesAndLooksForTheListBesideTheOrder) {
  std::filesystem::create_directory(Path("orders"));
  SettingsBlock order;
  ResetEditBlock(order);
  std::string error;
  const std::string orderPath = (Folder() / "orders" / "order.krv").string();
  ASSERT_TRUE(WriteTransmitterSettingsFile(orderPath, order, error)) << error;
  std::ofstream(Path("slot1")) << "";
  std::ofstream(Path("slot2")) << "";
  model();
  IniSettingsFile(SettingsPath()).Write("Station", "Ports", Path("slot2") + " ; " + Path("slot1") + ";;" + Path("slot3"));

  host.files = {orderPath};  // no list: every unit
  std::unique_ptr<StationWindowModel> station = model().OpenStation();
  ASSERT_NE(station, nullptr);
  ASSERT_EQ(host.dialogs.size(), 2u);
  EXPECT_EQ(host.dialogs[1].folder, Path("orders"));
  const StationScreen screen = station->Screen(true);
  ASSERT_EQ(screen.tiles.size(), 2u);
  EXPECT_TRUE(screen.tiles[0].slot.ends_with("slot1")) << screen.tiles[0].slot;
  EXPECT_TRUE(screen.tiles[1].slot.ends_with("slot2")) << screen.tiles[1].slot;
  station->Stop();
}

}  // namespace
}  // namespace krv::test
