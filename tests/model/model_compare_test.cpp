// "Compare with file..." on the model: the transmitter's settings against a settings file, the differing
// device panel boxes marked until the next read or the disconnect, and a box listing the differences in
// the window's language. Nothing goes on the line. And "Print record...": the page of the last write to
// the linked transmitter handed to the system's browser, or saved elsewhere where none opens it. And
// the file dialogs' remembered folders.
#include <gtest/gtest.h>

#include <fstream>

#include "presentation/texts.h"
#include "storage/service_record.h"
#include "storage/transmitter_settings_file.h"
#include "support/temp_folder.h"
#include "support/sim_model_fixture.h"

namespace krv::test {
namespace {

using C = ControlId;

class Compare : public SimModelFixture {
 protected:
  std::string FileWith(const SettingsBlock& block, const char* name) {
    const std::string path = (Folder() / name).string();
    std::string error;
    EXPECT_TRUE(WriteTransmitterSettingsFile(path, block, error)) << error;
    return path;
  }
  // Compares with `path`; the box it shows.
  ScriptedHost::Shown CompareWith(const std::string& path) {
    host.boxes.clear();
    host.files = {path};
    host.answers = {true};
    model().Run(FileCommand::CompareWithFile);
    EXPECT_EQ(host.boxes.size(), 1u);
    return host.boxes.empty() ? ScriptedHost::Shown{} : host.boxes.back();
  }
  std::vector<ControlId> Marked() {
    std::vector<ControlId> marked;
    for (std::size_t i = 0; i < kControlCount; ++i) {
      if (model()[static_cast<ControlId>(i)].marked) marked.push_back(static_cast<ControlId>(i));
    }
    return marked;
  }
};

TEST_F(Compare, equalOneFieldAndOnlyThePreservedBytes) {
  Linked();
  const SettingsBlock device = state().deviceImage.Block();
  SettingsBlock oneField = device;
  oneField.SetRangeHigh(10);
  SettingsBlock preservedOnly = device;
  for (std::size_t i = offs::Preserved1; i < offs::PreservedEnd; ++i) preservedOnly.bytes[i] ^= 0x3C;
  const std::string equalPath = FileWith(device, "equal.krv");
  const std::string oneFieldPath = FileWith(oneField, "one-field.krv");
  const std::string preservedPath = FileWith(preservedOnly, "preserved.krv");

  ScriptedHost::Shown box = CompareWith(oneFieldPath);
  EXPECT_EQ(host.dialogs.back().kind, FileDialog::Open);
  EXPECT_EQ(host.dialogs.back().title, "Porównaj z plikiem");
  EXPECT_EQ(box.caption, txt::kCompareCaption.pl);
  EXPECT_EQ(box.buttons, Buttons::Ok);
  EXPECT_EQ(box.text, "Plik: " + oneFieldPath + "\rRóżnice, przetwornik -> plik:\r  Góra zakresu: 20 [°Cdp] -> 10 [°Cdp]");
  EXPECT_EQ(Marked(), std::vector<ControlId>{C::DeviceUpperBox});

  // The marks stay through a change of language; the next comparison replaces them.
  Click(C::EnglishFlagSmall);
  EXPECT_EQ(Marked(), std::vector<ControlId>{C::DeviceUpperBox});
  box = CompareWith(equalPath);
  EXPECT_EQ(box.caption, txt::kCompareCaption.en);
  EXPECT_EQ(box.text, "File: " + equalPath + "\rNo differences: the transmitter holds these settings already.");
  EXPECT_TRUE(Marked().empty());

  box = CompareWith(preservedPath);
  EXPECT_EQ(box.text, "File: " + preservedPath +
                          "\rNo differences: the transmitter holds these settings already.\r(Bytes 40 to 49 differ: "
                          "they are the transmitter's own and never count as a difference.)");
  EXPECT_TRUE(Marked().empty());

  // A file of fields alone says nothing of bytes 40..49: no word on them.
  std::string fieldsOnly = FormatTransmitterSettings(device);
  const auto block = fieldsOnly.find("\nBlock: ");
  ASSERT_NE(block, std::string::npos);
  fieldsOnly.erase(block + 1, fieldsOnly.find('\n', block + 1) - block);
  const std::string fieldsPath = (Folder() / "fields-only.krv").string();
  std::ofstream(fieldsPath) << fieldsOnly;
  box = CompareWith(fieldsPath);
  EXPECT_EQ(box.text, "File: " + fieldsPath + "\rNo differences: the transmitter holds these settings already.");
  EXPECT_TRUE(Wire().empty()) << "a comparison sends nothing";
}

TEST_F(Compare, marksLastUntilTheNextReadOrTheDisconnect) {
  Linked();
  SettingsBlock file = state().deviceImage.Block();
  file.SetRangeLow(-80);
  file.SetConfigBit(bits::CompensationOff, true);
  file.SetTagBytes(reinterpret_cast<const uint8_t*>("P7"), 2);
  const std::string path = FileWith(file, "order.krv");

  CompareWith(path);
  EXPECT_EQ(Marked(), (std::vector<ControlId>{C::DeviceLowerBox, C::DeviceTagBox, C::DeviceCompensationBox}));
  model().TakeChanges();
  // A front end learns of every mark that changes.
  Click(C::CopyButton);
  Send();  // the verification read shows the panel again: the comparison no longer speaks of it
  EXPECT_TRUE(Marked().empty());
  const auto changes = model().TakeChanges();
  EXPECT_NE(std::find(changes.begin(), changes.end(), C::DeviceLowerBox), changes.end());

  CompareWith(path);
  EXPECT_EQ(Marked().size(), 3u);
  Click(C::MainButton);  // Disconnect
  EXPECT_TRUE(Marked().empty());
}

TEST_F(Compare, aFileThatCannotBeUsedMarksNothingAndACancelledDialogDoesNothing) {
  Linked();
  const std::string junk = (Folder() / "junk.krv").string();
  std::ofstream(junk) << "hello\n";
  const ScriptedHost::Shown box = CompareWith(junk);
  EXPECT_EQ(box.caption, txt::kSettingsFileCaption.pl);
  EXPECT_NE(box.text.find("junk.krv:1:"), std::string::npos) << box.text;
  EXPECT_TRUE(Marked().empty());

  host.boxes.clear();
  host.files = {};
  model().Run(FileCommand::CompareWithFile);
  EXPECT_TRUE(host.boxes.empty());

  // While a reply is awaited there is nothing settled to compare with.
  Click(C::SendButton);
  EXPECT_FALSE(model().Available(FileCommand::CompareWithFile));
  EXPECT_TRUE(model().Available(FileCommand::SaveDeviceSettings));
}

TEST_F(Compare, printRecordOpensThePageOfTheLastWriteInTheWindowsLanguage) {
  Linked();
  const std::string page = TemporaryRecordPath(61001);
  host.answers = {true};
  model().Run(FileCommand::PrintRecord);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, txt::kRecordNoWrite.pl);
  EXPECT_TRUE(host.opened.empty());

  TypeAndLeave(C::UpperField, "10");
  Send();
  Sim().ClearLog();
  host.boxes.clear();
  model().Run(FileCommand::PrintRecord);
  EXPECT_TRUE(host.boxes.empty());
  ASSERT_EQ(host.opened, std::vector<std::string>{page});
  std::string shown = TempFolder::Read(page);
  EXPECT_NE(shown.find("<td>Góra zakresu</td><td>20 [°Cdp]</td><td>10 [°Cdp]</td>"), std::string::npos);
  EXPECT_NE(shown.find("Zweryfikowano"), std::string::npos);

  Click(C::EnglishFlagSmall);
  EXPECT_EQ(model().Label(FileCommand::PrintRecord), "Print record...");
  // No browser: the box says where the page is and offers a copy elsewhere; declined, nothing more.
  host.openSucceeds = false;
  host.answers = {false};
  model().Run(FileCommand::PrintRecord);
  shown = TempFolder::Read(page);
  EXPECT_NE(shown.find("<td>Upper Range Value</td><td>20 [°Cdp]</td><td>10 [°Cdp]</td>"), std::string::npos);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, txt::kRecordCannotOpen.en + page + "\r\rSave it elsewhere?");
  EXPECT_EQ(host.boxes[0].buttons, Buttons::YesNo);
  EXPECT_TRUE(host.dialogs.empty());

  // Accepted: the page is copied where the save dialog says.
  const std::string copy = (Folder() / "record of 61001.html").string();
  host.boxes.clear();
  host.answers = {true};
  host.files = {copy};
  model().Run(FileCommand::PrintRecord);
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].kind, FileDialog::Save);
  EXPECT_EQ(host.dialogs[0].type, FileType::Page);
  EXPECT_EQ(host.dialogs[0].suggestedName, "KRV-record-61001.html");
  EXPECT_EQ(TempFolder::Read(copy), TempFolder::Read(page));
  EXPECT_EQ(host.boxes.size(), 1u) << "no box after the copy";

  // A copy that cannot be written says so.
  host.boxes.clear();
  host.answers = {true};
  host.files = {(Folder() / "no such folder" / "record.html").string()};
  model().Run(FileCommand::PrintRecord);
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[1].text.rfind("cannot write " + host.dialogs.back().folder, 0), 0u) << host.boxes[1].text;
  EXPECT_TRUE(Wire().empty()) << "the record is made from the log alone";
  std::filesystem::remove(page);
}

// Each type of file dialog opens where the last one of its type was used, remembered in K-config.ini;
// a cancelled dialog changes nothing.
TEST_F(Compare, fileDialogsOpenWhereTheirTypeWasLastUsed) {
  Linked();
  const std::filesystem::path settings = Folder() / "settings", recordings = Folder() / "recordings";
  std::filesystem::create_directories(settings);
  std::filesystem::create_directories(recordings);
  const std::string saved = (settings / "KRV-61001.krv").string();
  host.files = {saved};
  Click(C::EnglishFlagSmall);
  model().Run(FileCommand::SaveDeviceSettings);
  ASSERT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(host.dialogs.back().folder, "") << "nothing remembered yet";

  model().Run(FileCommand::LoadEditorSettings);  // cancelled
  EXPECT_EQ(host.dialogs.back().type, FileType::Settings);
  EXPECT_EQ(host.dialogs.back().folder, settings.string());
  host.answers = {true};
  model().Run(FileCommand::CompareWithFile);  // cancelled too: the folder stays
  EXPECT_EQ(host.dialogs.back().folder, settings.string());

  host.files = {(recordings / "live.csv").string()};
  model().Run(TrendCommand::Record);
  EXPECT_EQ(host.dialogs.back().type, FileType::Recording);
  EXPECT_EQ(host.dialogs.back().folder, "") << "recordings have their own folder";
  model().Run(TrendCommand::OpenRecording);
  EXPECT_EQ(host.dialogs.back().folder, recordings.string());

  // Kept in the settings file, for the next start of the program.
  const std::string ini = TempFolder::Read(SettingsPath());
  EXPECT_NE(ini.find("[Folders]\nSettings=" + settings.string() + "\nRecordings=" + recordings.string() + "\n"),
            std::string::npos)
      << ini;
}

}  // namespace
}  // namespace krv::test
