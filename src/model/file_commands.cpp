// Settings files from the window (save the editor's settings, load a file into the editor, save what the
// device panel shows, compare the transmitter with a file), and the transmitter's history and the record of
// its last write from the service log.
#include <string>
#include <vector>

#include "model/window_model.h"
#include "presentation/settings_compare.h"
#include "presentation/texts.h"
#include "storage/history.h"
#include "storage/files.h"
#include "storage/service_log.h"
#include "storage/service_record.h"
#include "storage/transmitter_settings_file.h"

namespace krv {

namespace {

constexpr std::size_t kHistoryRowsListed = 1000;

const Text& LabelText(FileCommand command) {
  switch (command) {
    case FileCommand::SaveEditorSettings: return txt::kSaveEditorSettings;
    case FileCommand::LoadEditorSettings: return txt::kLoadEditorSettings;
    case FileCommand::SaveDeviceSettings: return txt::kSaveDeviceSettings;
    case FileCommand::History: return txt::kHistory;
    case FileCommand::CompareWithFile: return txt::kCompareWithFile;
    case FileCommand::PrintRecord: return txt::kPrintRecord;
  }
  return txt::kSaveEditorSettings;
}

// The menu entry without its dots, as a dialog's title.
std::string Title(const std::string& label) {
  std::string title = label;
  while (!title.empty() && title.back() == '.') title.pop_back();
  return title;
}

}  // namespace

std::string WindowModel::Label(FileCommand command) const { return LabelText(command)(English()); }

bool WindowModel::Available(FileCommand command) const {
  // A panel that cannot be seen or is locked during a write offers nothing to save or load.
  const auto open = [this](ControlId panel) { return controls_[Index(panel)].shown && Usable(panel); };
  if (!open(InfoOf(command).panel)) return false;
  // The history loads into the editor: both panels must take it.
  if (command == FileCommand::History) return open(ControlId::EditorPanel);
  // While a reply is awaited the panel is about to show another block: nothing to compare yet.
  return command != FileCommand::CompareWithFile || !state_.readPending;
}

void WindowModel::Run(FileCommand command) {
  if (!Available(command)) return;
  switch (command) {
    case FileCommand::SaveEditorSettings:
      SaveSettingsFile(state_.editBlock, Title(Label(command)));
      break;
    case FileCommand::SaveDeviceSettings:
      SaveSettingsFile(state_.deviceImage.Block(), Title(Label(command)));
      break;
    case FileCommand::LoadEditorSettings:
      LoadEditorSettings();
      break;
    case FileCommand::CompareWithFile:
      CompareWithFile();
      break;
    case FileCommand::History:
      ShowHistory();
      break;
    case FileCommand::PrintRecord:
      PrintRecord();
      break;
  }
}

void WindowModel::CompareWithFile() {
  const std::string path =
      ChooseFile(FileDialog::Open, FileType::Settings, Title(Label(FileCommand::CompareWithFile)), "");
  if (path.empty()) return;
  std::string error;
  // The file as it is: the comparison says what it holds, not what the editor would make of it.
  const std::optional<SettingsDifferences> compared =
      CompareWithSettingsFile(state_.deviceImage.Block(), path, English(), state_.decimalSeparator, error);
  if (!compared) {
    deps_.host.Ask(txt::kSettingsFileCaption(English()), error, Buttons::Ok);
    return;
  }
  const SettingsDifferences& differences = *compared;
  ClearMarks();
  for (const FieldDifference& f : differences.fields) SetMarked(FieldOf(f.field).deviceBox, true);
  std::string text = txt::kCompareFile(English()) + path;
  for (const std::string& line : DifferenceLines(differences, English())) text += "\r" + line;
  deps_.host.Ask(txt::kCompareCaption(English()), text, Buttons::Ok);
}

void WindowModel::PrintRecord() {
  const bool en = English();
  const int32_t serial = state_.deviceImage.SerialNumber();
  std::string error;
  std::optional<LoggedWrite> write;
  LogPass pass;
  LineList newerDamaged;
  if (!LastWriteTo(ServiceLogPath(deps_.settingsFile), serial, write, pass, newerDamaged, error)) {
    deps_.host.Ask(txt::kRecordCaption(en), error, Buttons::Ok);
    return;
  }
  // A damaged line after it may be a later write: the page would show the wrong one as the last.
  if (newerDamaged.count > 0) {
    deps_.host.Ask(txt::kRecordCaption(en), txt::kRecordNotSure(en) + newerDamaged.Numbers(), Buttons::Ok);
    return;
  }
  if (!write) {
    deps_.host.Ask(txt::kRecordCaption(en), txt::kRecordNoWrite(en), Buttons::Ok);
    return;
  }
  const std::string path = TemporaryRecordPath(serial);
  if (!ReplaceFileAtomically(path, RecordPage(*write, en), error)) {
    deps_.host.Ask(txt::kRecordCaption(en), "cannot write " + path + ": " + error, Buttons::Ok);
    return;
  }
  if (deps_.host.OpenDocument(path)) return;
  // Never without a word: where the page is, and a copy where the technician wants it.
  if (!deps_.host.Ask(txt::kRecordCaption(en), txt::kRecordCannotOpen(en) + path + txt::kRecordSaveElsewhere(en),
                      Buttons::YesNo)) {
    return;
  }
  const std::string copy = ChooseFile(FileDialog::Save, FileType::Page, txt::kRecordSaveTitle(en),
                                      "KRV-record-" + std::to_string(serial) + ".html");
  if (copy.empty()) return;
  std::string page;
  if (!ReadWholeFile(path, page, error) || !ReplaceFileAtomically(copy, page, error)) {
    deps_.host.Ask(txt::kRecordCaption(en), "cannot write " + copy + ": " + error, Buttons::Ok);
  }
}

std::string WindowModel::ChooseFile(FileDialog kind, FileType type, const std::string& title,
                                    const std::string& suggestedName, const std::string& folder) {
  const char* key = type == FileType::Settings ? "Settings" : type == FileType::Recording ? "Recordings" : "Records";
  const std::string path = deps_.host.ChooseFile(
      {kind, type, title, suggestedName, folder.empty() ? deps_.settingsFile.Read(kFoldersSection, key) : folder});
  // The next dialog of the kind opens here. A file that cannot be written loses only that convenience.
  const auto slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return path;
  const bool root = slash == 0 || path[slash - 1] == ':';  // "/" and "C:\" keep their separator
  deps_.settingsFile.Write(kFoldersSection, key, path.substr(0, root ? slash + 1 : slash));
  return path;
}

void WindowModel::SetMarked(ControlId id, bool marked) {
  if (controls_[Index(id)].marked != marked) Mut(id).marked = marked;
}

void WindowModel::ClearMarks() {
  for (std::size_t i = 0; i < kControlCount; ++i) SetMarked(static_cast<ControlId>(i), false);
}

void WindowModel::SaveSettingsFile(const SettingsBlock& block, const std::string& title) {
  const std::string suggested =
      "KRV-" + std::to_string(state_.deviceImage.SerialNumber()) + kSettingsFileExtension;
  const std::string path = ChooseFile(FileDialog::Save, FileType::Settings, title, suggested);
  if (path.empty()) return;
  std::string error;
  if (!WriteTransmitterSettingsFile(path, block, error)) {
    deps_.host.Ask(txt::kSettingsFileCaption(English()), error, Buttons::Ok);
  }
}

void WindowModel::LoadEditorSettings() {
  const std::string path =
      ChooseFile(FileDialog::Open, FileType::Settings, Title(Label(FileCommand::LoadEditorSettings)), "");
  if (path.empty()) return;
  std::string error;
  std::optional<SettingsBlock> loaded = ReadTransmitterSettingsFile(path, error);
  if (!loaded) {
    deps_.host.Ask(txt::kSettingsFileCaption(English()), error, Buttons::Ok);
    return;
  }
  TakeIntoEditor(*loaded, state_.editBlock, txt::kSettingsFileCaption(English()));
}

void WindowModel::TakeIntoEditor(SettingsBlock block, const SettingsBlock& preserved, const std::string& caption) {
  // Values outside the limits are forced as if typed into the editor and left.
  const std::vector<ForcedField> forced = ForceIntoLimits(block);
  // The preserved words are always the transmitter's own, never a file's.
  std::copy(preserved.bytes.begin() + offs::Preserved1, preserved.bytes.begin() + offs::PreservedEnd,
            block.bytes.begin() + offs::Preserved1);
  state_.editBlock = block;
  ShowEditSettings();
  if (!forced.empty()) {
    std::string text = txt::kValuesForced(English());
    for (const ForcedField& f : forced) text += "\r" + f.field + ": " + f.from + " -> " + f.to + " (" + ForcedReason(f, English()) + ")";
    deps_.host.Ask(caption, text, Buttons::Ok);
  }
}

void WindowModel::ShowHistory() {
  const bool english = English();
  const int32_t serial = state_.deviceImage.SerialNumber();
  const std::string caption = txt::kHistoryCaption(english) + std::to_string(serial);
  // The newest writes only: a list longer than this is read by no one, and would hold the log in memory.
  std::vector<LoggedWrite> writes;
  LogPass pass;
  std::string error;
  const auto take = [&writes](const LoggedWrite& w) {
    writes.push_back(w);
    return writes.size() < kHistoryRowsListed;
  };
  if (!WritesNewestFirst(ServiceLogPath(deps_.settingsFile), serial, pass, take, error)) {
    deps_.host.Ask(txt::kServiceLogCaption(english), error, Buttons::Ok);
    return;
  }
  std::string skipped;
  if (pass.skipped.count > 0) skipped = std::string("\r") + txt::kLogLinesSkipped(english) + pass.skipped.Numbers();
  if (writes.empty()) {
    deps_.host.Ask(caption, txt::kHistoryEmpty(english) + std::to_string(serial) + "." + skipped, Buttons::Ok);
    return;
  }
  TableChoice table{caption, txt::kHistoryIntro(english) + skipped, {}, {}, {}, txt::kLoadIntoEditor(english),
                    txt::kCloseButton(english)};
  for (const Text& column : txt::kHistoryColumns) table.columns.push_back(column(english));
  for (const LoggedWrite& w : writes) {
    table.rows.push_back(HistoryCells(w, english));
    std::string details = txt::kHistoryChanged(english);
    for (const std::string& change : HistoryChanges(w, english, state_.decimalSeparator)) details += "\r" + change;
    table.details.push_back(details);
  }
  if (pass.writes > writes.size()) {
    // A last row says how many are left out; choosing it loads nothing.
    table.rows.push_back({txt::kHistoryOlder(english) + std::to_string(pass.writes - writes.size()), "", "", ""});
    table.details.emplace_back();
  }
  const int chosen = deps_.host.ChooseFromTable(table);
  if (chosen < 0 || chosen >= static_cast<int>(writes.size()) || !Available(FileCommand::History)) return;
  // Nothing is sent: restoring these settings is Send, as after any load.
  TakeIntoEditor(writes[static_cast<std::size_t>(chosen)].entry.written, state_.deviceImage.Block(), caption);
}

}  // namespace krv
