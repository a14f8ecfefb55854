#pragma once
// The window's behaviour, toolkit-free: every control's state (controls.h), the program-wide state and
// every handler: start-up, the main button with the adapter search and the connection controller, the
// completion and live ticks, monitoring, the editor's fields and lists, copy, send and the flags.
//
// A front end builds real controls from the design, forwards the user's events and the two timer ticks
// here, and shows what changed (TakeChanges) after each event and whenever the model lets messages through
// (Host::ProcessMessages), so status lines paint while a handler blocks.
#include <array>
#include <bitset>
#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/controls.h"
#include "model/host.h"
#include "model/program_state.h"
#include "model/station_screen.h"
#include "model/trend_model.h"
#include "presentation/quantity_table.h"
#include "record/forwarder.h"
#include "record/unit_check.h"
#include "serial/adapter_watch.h"
#include "storage/settings_file.h"
#include "serial/clock.h"
#include "protocol/transmitter_session.h"
#include "serial/port_list.h"
#include "serial/serial_link.h"
#include "storage/service_log.h"
#include "storage/write_transaction.h"

namespace krv {

struct Field;

// The main button's phases: it finds the adapter, then links the transmitter, then ends the link.
enum class MainPhase { Start, Connect, Disconnect };

struct ModelDeps {
  Clock& clock;
  Host& host;
  SerialLink::BackendFactory backendFactory;
  // Fills the candidate port entries; false when the system cannot list its ports.
  PortLister listPorts;
  SettingsFile& settingsFile;  // "K-config.ini"; the service log lies beside it
  char decimalSeparator = ',';  // the system locale's
  std::function<std::time_t()> now = [] { return std::time(nullptr); };  // the service log's time
  // Where a station started from the window finds its adapters.
  std::function<std::unique_ptr<AdapterWatch>()> adapterWatch = [] { return MakeSystemAdapterWatch(); };
};

// The commands of the panels' context menus (settings files, the comparison, the record, the transmitter's
// history), with the panel whose menu offers each and its shortcut.
enum class FileCommand {
  SaveEditorSettings,
  LoadEditorSettings,
  SaveDeviceSettings,
  CompareWithFile,
  History,
  PrintRecord
};
struct FileCommandInfo {
  FileCommand command;
  const char* shortcut;  // as the platforms spell it: "Ctrl+S"; "" for none
  ControlId panel;       // whose context menu offers it; it runs while that panel is shown and enabled
};
inline constexpr std::array<FileCommandInfo, 6> kFileCommands{{
    {FileCommand::SaveEditorSettings, "Ctrl+S", ControlId::EditorPanel},
    {FileCommand::LoadEditorSettings, "Ctrl+O", ControlId::EditorPanel},
    {FileCommand::SaveDeviceSettings, "Ctrl+Shift+S", ControlId::DevicePanel},
    {FileCommand::CompareWithFile, "", ControlId::DevicePanel},
    {FileCommand::History, "", ControlId::DevicePanel},
    {FileCommand::PrintRecord, "", ControlId::DevicePanel},
}};
constexpr const FileCommandInfo& InfoOf(FileCommand command) {
  for (const FileCommandInfo& info : kFileCommands) {
    if (info.command == command) return info;
  }
  return kFileCommands[0];
}

// The window's own commands: the live value's context menu, the shortcuts and the system menu.
enum class WindowCommand { Trend, ServiceRows, Station };
struct WindowCommandInfo {
  WindowCommand command;
  const char* shortcut;
};
inline constexpr std::array<WindowCommandInfo, 3> kWindowCommands{{
    {WindowCommand::Trend, "Ctrl+T"},
    {WindowCommand::ServiceRows, "Ctrl+L"},
    {WindowCommand::Station, "Ctrl+U"},
}};
constexpr std::size_t IndexOf(WindowCommand command) {
  for (std::size_t i = 0; i < kWindowCommands.size(); ++i) {
    if (kWindowCommands[i].command == command) return i;
  }
  return kWindowCommands.size();
}

// The trend window's commands: a recording to a file started or stopped, one opened, back to live.
enum class TrendCommand { Record, OpenRecording, ShowLive };

inline constexpr std::chrono::milliseconds kCompletionTickPeriod{1000};
inline constexpr std::chrono::milliseconds kLiveTickPeriod = kLivePeriod;

// The compact layout start-up chooses: the window's client area and the two panels' heights. Rows below
// a panel's height are clipped by it.
inline constexpr int kCompactClientWidth = 833;
inline constexpr int kCompactClientHeight = 342;
inline constexpr int kCompactEditorHeight = 250;
inline constexpr int kCompactDeviceHeight = 310;

class WindowModel {
 public:
  // Runs the start-up: Polish, the compact layout, "Start", the default EditBlock, both panels filled.
  explicit WindowModel(const ModelDeps& deps);

  // What a front end shows.
  const Control& operator[](ControlId id) const { return controls_[Index(id)]; }
  std::string Caption() const;  // the window's title
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  // Controls changed since the last call, in the design's order.
  std::vector<ControlId> TakeChanges();
  // A control takes the user's events while it is enabled, and so is the panel it sits in (a panel
  // disabled during a write must not let a field's rule change the block being verified).
  bool Usable(ControlId id) const;

  // The user's events. Each is ignored for a control that is not Usable.
  void Click(ControlId id);                      // buttons, the small flags, typed fields
  void Leave(ControlId id);                      // the focus moves on from a typed field
  void Type(ControlId id, const std::string& text);  // text edited (an editable list runs its rule at once)
  void Pick(ControlId id, int position);         // the user picked a list entry
  void Toggle(ControlId id, bool ticked);        // the monitoring box changed
  // The two timers, running from start-up to exit.
  void CompletionTick();  // every 1000 ms
  void LiveTick();        // every 3000 ms

  // The panels' file commands: the menu entry in the current language, whether it can run now (its
  // panel is shown and enabled), and running it.
  std::string Label(FileCommand command) const;
  bool Available(FileCommand command) const;
  void Run(FileCommand command);

  // The window's own commands. The trend is a window of the front end's, opened while linked; the service
  // rows switch the layout here.
  std::string Label(WindowCommand command) const;
  bool Available(WindowCommand command) const;
  void Run(WindowCommand command);
  // The production station, opened while not linked (the station takes every adapter): the order's
  // settings file and the list of units chosen (the list's dialog cancelled: none), the station started
  // on every adapter plugged in now or later. nullptr when no order was chosen or it cannot be used (a box
  // says why).
  std::unique_ptr<StationWindowModel> OpenStation();
  // The window command a button runs (the station's button), which a front end runs as it runs the
  // command's shortcut; nullopt for a button of the model's own (Click).
  static std::optional<WindowCommand> CommandOf(ControlId id) {
    if (id == ControlId::StationButton) return WindowCommand::Station;
    return std::nullopt;
  }
  // The full layout of the design, with every service row, or the compact one start-up chooses.
  void SetServiceRows(bool full);
  bool FullLayout() const { return serviceRows_; }
  // Lies below the bottom of its panel, so no one sees it: it is no tab stop and takes no input.
  bool Clipped(ControlId id) const;

  // The trend window: its picture and state, and its commands (with their labels in the language).
  TrendModel& Trend() { return trend_; }
  const TrendModel& Trend() const { return trend_; }
  std::string Label(TrendCommand command) const;
  bool Available(TrendCommand command) const;
  void Run(TrendCommand command);
  int64_t NowMs() const { return static_cast<int64_t>(deps_.now()) * 1000; }

  ProgramState& State() { return state_; }
  const ProgramState& State() const { return state_; }
  // The central record the settings configure; nullptr when there is none.
  RecordForwarder* Record() { return record_.get(); }
  // What the last read found changed since the unit's last logged write (the result line says so, the
  // fields are marked and a box tells when, where and what); nullopt when nothing was.
  const std::optional<ChangedSince>& FoundChanged() const { return foundChanged_; }
  SerialLink& Link() { return link_; }

  // Operations the handlers share, public so tests can drive them one by one.
  void SetActionButtons(bool visible);
  void ShowStationButton();  // main, copy and send buttons together
  void SetMainPhase(MainPhase phase);    // the phase and the caption that tells it
  // The design's full layout, which start-up makes compact: the client area and both panels at their
  // designed heights, the service rows shown.
  void UseFullLayout();
  void ShowDeviceSettings();
  void ShowEditSettings();
  void ApplyLanguage();
  void FindInterface();
  void ConnectDevice();
  void RequestRead();
  bool ReceiveDeviceImage();
  void WriteSettings();  // the send button
  // The verification read's reply, or nullptr when none came: the write's line in the service log, and a
  // box when it could not be written.
  WriteOutcome FinishWrite(const DeviceImage* readBack);
  void StartMonitoring();
  void StopMonitoring();

 private:
  static std::size_t Index(ControlId id) { return static_cast<std::size_t>(id); }
  Control& Mut(ControlId id);  // marks the control changed
  void SetText(ControlId id, const std::string& text);
  void SetShown(ControlId id, bool shown);
  void SetEnabled(ControlId id, bool enabled);
  void SetItems(ControlId id, std::vector<std::string> items);
  void Select(ControlId id, int position);
  void SetProgress(int position);  // pinned to 0..kProgressMax
  void SetTicked(ControlId id, bool ticked);  // a change of the monitoring box runs its handler
  void ShowStatus(ControlId line, const std::string& text);
  void SetHeight(ControlId id, int height);
  void FitClientArea();  // the layout's size while the panels are shown, start-up's while not
  // The quiet, lasting line of what the last transfer did: a read, a write verified (with the time), or
  // nothing (during a transfer, after a write that was not verified, after Disconnect).
  enum class Result { None, Read, Verified, Changed };
  void ShowResult(Result result);
  void ShowResultLine();  // in the language
  void CheckAgainstLastWrite();  // after a read: changed behind our back?
  void LetMessagesThrough();  // Host::ProcessMessages

  // Handlers (start-up, connection.cpp, search.cpp, editor.cpp, language.cpp).
  void StartUp();
  void OnMainButton();
  void OnSendButton();
  void OnMonitorBox();
  void OnCopyButton();
  void OnPolishFlag();
  void OnEnglishFlag();
  void OnQuantityPicked();
  // An editor field's rule when it is clicked or left, and a list's when an entry is picked or typed.
  void OnTypedField(const Field& field);
  void OnListPicked(const Field& field);

  void SaveSettingsFile(const SettingsBlock& block, const std::string& title);
  void LoadEditorSettings();
  // Puts `block` into the editor through its rules, with bytes 40..49 from `preserved`; a box lists the
  // fields the rules changed.
  void TakeIntoEditor(SettingsBlock block, const SettingsBlock& preserved, const std::string& caption);
  void ShowHistory();  // the service log's writes to the linked transmitter; one can be loaded
  void CompareWithFile();
  void PrintRecord();  // the record of the last write to the linked transmitter, in the browser
  // The host's file dialog, opened in the folder the last one of its type was used in (K-config.ini).
  // The dialog opens in `folder`, else where the last of its type was used.
  std::string ChooseFile(FileDialog kind, FileType type, const std::string& title, const std::string& suggestedName,
                         const std::string& folder = "");
  void SetMarked(ControlId id, bool marked);
  void ClearMarks();  // a new read or the disconnect ends a comparison

  bool ProbeEntry(const std::string& entry);  // the handshake; remembers entries refused for permission
  bool English() const { return state_.english; }
  int EditorRow() const;  // the quantity row the range rules use
  void ShowEditorRow(const Field& field, bool shown);  // caption, unit and control
  std::string MainCaption() const;  // the main button's caption for its phase, in the language
  void SyncMonitorBox();

  void Record(float value, const QuantityRow& row);  // the sample's line to the recording, when one runs
  void OpenRecording();

  ModelDeps deps_;
  ProgramState state_;
  SerialLink link_;
  TransmitterSession session_{link_, deps_.clock};  // every step on the line goes through it
  std::array<Control, kControlCount> controls_;
  std::bitset<kControlCount> changed_;
  int clientWidth_ = kDesignClientWidth;
  int clientHeight_ = kDesignClientHeight;
  MainPhase mainPhase_ = MainPhase::Start;
  std::vector<std::string> deniedPorts_;
  std::optional<WriteTransaction> write_;  // the write whose verification is awaited
  TrendModel trend_;
  Result result_ = Result::None;
  std::time_t resultTime_ = 0;
  bool serviceRows_ = false;
  // The central record, where one is configured: each logged line is handed on to it.
  std::unique_ptr<RecordForwarder> record_ = StartRecord(deps_.settingsFile);
  // The record as a read of a unit asks it: never longer than a moment on the window's thread.
  CentralReads centralReads_{record_ ? record_->Setup().connection : std::string()};
  std::optional<ChangedSince> foundChanged_;
};

}  // namespace krv
