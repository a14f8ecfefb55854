// Settings files from the window (save the editor's settings, load a file into the editor, save what the
// device panel shows), the transmitter's history from the service log, and the log line of every write.
#include <string>
#include <vector>

#include "model/window_model.h"
#include "presentation/texts.h"
#include "storage/history.h"
#include "storage/transmitter_settings_file.h"

namespace krv {

namespace {

const Text& LabelText(FileCommand command) {
  switch (command) {
    case FileCommand::SaveEditorSettings: return txt::kSaveEditorSettings;
    case FileCommand::LoadEditorSettings: return txt::kLoadEditorSettings;
    case FileCommand::SaveDeviceSettings: return txt::kSaveDeviceSettings;
    case FileCommand::History: return txt::kHistory;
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
  // The history loads into the editor: both panels must take it.
  return open(InfoOf(command).panel) && (command != FileCommand::History || open(ControlId::EditorPanel));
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
    case FileCommand::History:
      ShowHistory();
      break;
  }
}

void WindowModel::SaveSettingsFile(const SettingsBlock& block, const std::string& title) {
  const std::string suggested =
      "KRV-" + std::to_string(state_.deviceImage.SerialNumber()) + kSettingsFileExtension;
  const std::string path = deps_.host.ChooseFile(FileDialog::Save, title, suggested);
  if (path.empty()) return;
  std::string error;
  if (!WriteTransmitterSettingsFile(path, block, error)) {
    deps_.host.Ask(txt::kSettingsFileCaption(English()), error, Buttons::Ok);
  }
}

void WindowModel::LoadEditorSettings() {
  const std::string path =
      deps_.host.ChooseFile(FileDialog::Open, Title(Label(FileCommand::LoadEditorSettings)), "");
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
    for (const ForcedField& f : forced) text += "\r" + f.field + ": " + f.from + " -> " + f.to + " (" + f.limits + ")";
    deps_.host.Ask(caption, text, Buttons::Ok);
  }
}

void WindowModel::ShowHistory() {
  const bool english = English();
  const int32_t serial = state_.deviceImage.SerialNumber();
  const std::string caption = txt::kHistoryCaption(english) + std::to_string(serial);
  ServiceLogContent log;
  std::string error;
  if (!ReadServiceLog(ServiceLogPath(deps_.settingsFile), log, error)) {
    deps_.host.Ask(txt::kServiceLogCaption(english), error, Buttons::Ok);
    return;
  }
  const std::vector<LoggedWrite> writes = WritesTo(log, serial);
  if (writes.empty()) {
    deps_.host.Ask(caption, txt::kHistoryEmpty(english) + std::to_string(serial) + ".", Buttons::Ok);
    return;
  }
  std::vector<std::string> rows;
  for (const LoggedWrite& w : writes) rows.push_back(HistoryRow(w, english));
  const int chosen = deps_.host.ChooseFromList(caption,
                                               std::string(txt::kHistoryIntro(english)) + "\r" + txt::kHistoryColumns(english),
                                               rows, txt::kLoadIntoEditor(english), txt::kCloseButton(english));
  if (chosen < 0 || chosen >= static_cast<int>(writes.size()) || !Available(FileCommand::History)) return;
  // Nothing is sent: restoring these settings is Send, as after any load.
  TakeIntoEditor(writes[static_cast<std::size_t>(chosen)].entry.written, state_.deviceImage.Block(), caption);
}

void WindowModel::LogWrite(WriteOutcome outcome) {
  const ServiceLogEntry entry = WriteEntry(deps_.now(), imageBeforeWrite_, blockWritten_, outcome);
  std::string error;
  if (!AppendServiceLog(ServiceLogPath(deps_.settingsFile), entry, error)) {
    deps_.host.Ask(txt::kServiceLogCaption(English()), txt::kServiceLogFailed(English()) + error, Buttons::Ok);
  }
}

}  // namespace krv
