// The window's own commands (the trend, the service rows, the station) and the trend window's: recording the live
// value to a file and opening a recording.
#include <algorithm>
#include <cstdio>

#include "model/window_model.h"
#include "presentation/live_format.h"
#include "presentation/trend_texts.h"
#include "presentation/fields.h"
#include "presentation/texts.h"
#include "record/record_config.h"
#include "storage/files.h"
#include "storage/recording.h"
#include "storage/transmitter_settings_file.h"
#include "storage/service_log.h"

namespace krv {

namespace {
constexpr std::size_t kProblemsListed = 10;  // a box lists these; the rest are counted
}  // namespace

std::string WindowModel::Label(WindowCommand command) const {
  switch (command) {
    case WindowCommand::Trend: return txt::kTrendCommand(English());
    case WindowCommand::ServiceRows: return txt::kServiceRowsCommand(English());
    case WindowCommand::Station: return txt::kStationCommand(English());
  }
  return {};
}

bool WindowModel::Available(WindowCommand command) const {
  // The trend needs the transmitter; the station needs every adapter, the linked one too.
  switch (command) {
    case WindowCommand::Trend: return state_.connected;
    case WindowCommand::ServiceRows: return true;
    case WindowCommand::Station: return !state_.connected;
  }
  return false;
}

std::unique_ptr<StationWindowModel> WindowModel::OpenStation() {
  if (!Available(WindowCommand::Station)) return nullptr;
  const bool en = English();
  const std::string orderPath = ChooseFile(FileDialog::Open, FileType::Settings, txt::kStationChooseOrder(en), "");
  if (orderPath.empty()) return nullptr;
  StationOrder order;
  std::string error;
  const std::optional<SettingsBlock> loaded = ReadTransmitterSettingsFile(orderPath, error);
  if (!loaded) {
    deps_.host.Ask(txt::kSettingsFileCaption(en), error, Buttons::Ok);
    return nullptr;
  }
  order.settings = *loaded;
  // Forty units are not written with values the editor would not take: the file is corrected first.
  if (const std::vector<ForcedField> forced = ForceIntoLimits(order.settings); !forced.empty()) {
    std::string text = txt::kStationOutsideLimits(en);
    for (const ForcedField& f : forced) text.append("\r").append(f.field).append(" ").append(f.from).append(": ").append(ForcedReason(f, en));
    deps_.host.Ask(txt::kSettingsFileCaption(en), text, Buttons::Ok);
    return nullptr;
  }
  // The list of the order's units lies with the order, as a rule.
  const std::string listPath =
      ChooseFile(FileDialog::Open, FileType::Recording, txt::kStationChooseList(en), "", FolderOf(orderPath));
  if (!listPath.empty()) {
    order.units = ReadUnitList(listPath, error);
    if (!order.units) {
      deps_.host.Ask(txt::kStationCaption(en), error, Buttons::Ok);
      return nullptr;
    }
  }
  order.logPath = ServiceLogPath(deps_.settingsFile);
  order.record = RecordConnection(deps_.settingsFile.Path());
  // The slots' lines go on to the central record as the window's own do.
  if (record_) order.lineLogged = record_->Waker();
  if (!ServiceLogCanTakeALine(order.logPath, error)) {
    deps_.host.Ask(txt::kServiceLogCaption(en), txt::kServiceLogRefusesWrite(en) + error, Buttons::Ok);
    return nullptr;
  }
  SlotTools tools{[](const std::string&) { return std::make_unique<SystemClock>(); }, deps_.backendFactory, deps_.now};
  // Ports named in K-config.ini (a simulator's lines) stand in for the machine's adapters.
  const std::vector<std::string> ports = deps_.settingsFile.ReadStationPorts();
  return std::make_unique<StationWindowModel>(std::move(order), orderPath, listPath, std::move(tools),
                                              ports.empty() ? deps_.adapterWatch() : MakeFixedSlotWatch(ports));
}

void WindowModel::Run(WindowCommand command) {
  if (command == WindowCommand::ServiceRows) SetServiceRows(!serviceRows_);
}

std::string WindowModel::Label(TrendCommand command) const {
  switch (command) {
    case TrendCommand::Record:
      return trend_.RecordingPath().empty() ? txt::kRecordToFile(English()) : txt::kStopRecording(English());
    case TrendCommand::OpenRecording: return txt::kOpenRecording(English());
    case TrendCommand::ShowLive: return txt::kShowLive(English());
  }
  return {};
}

bool WindowModel::Available(TrendCommand command) const {
  switch (command) {
    // A recording runs only while linked: its lines name the transmitter.
    case TrendCommand::Record: return state_.connected || !trend_.RecordingPath().empty();
    case TrendCommand::OpenRecording: return true;
    case TrendCommand::ShowLive: return trend_.ShowingRecording();
  }
  return false;
}

void WindowModel::Run(TrendCommand command) {
  if (!Available(command)) return;
  switch (command) {
    case TrendCommand::Record: {
      if (!trend_.RecordingPath().empty()) {
        trend_.StopRecording();
        return;
      }
      const std::string day = Iso8601Local(deps_.now()).substr(0, 10);
      // Texts here are appended, not added up: GCC 12 at -O3 takes a chain of std::string additions for
      // overlapping copies.
      std::string suggested = "KRV-";
      suggested.append(std::to_string(state_.deviceImage.SerialNumber())).append("-").append(day).append(".csv");
      const std::string path = ChooseFile(FileDialog::Save, FileType::Recording, txt::kRecordToFile(English()), suggested);
      if (!path.empty()) trend_.StartRecording(path);
      return;
    }
    case TrendCommand::OpenRecording: OpenRecording(); return;
    case TrendCommand::ShowLive: trend_.ShowLive(); return;
  }
}

void WindowModel::Record(float value, const QuantityRow& row) {
  const std::string path = trend_.RecordingPath();
  if (path.empty()) return;
  const std::string line = RecordingLine(deps_.now(), FormatLiveValue(value, row, '.'), std::string(row.unitLabel),
                                         state_.deviceImage.SerialNumber(), state_.deviceImage.DeviceType());
  std::string error;
  if (AppendRecording(path, line, error)) return;
  // Say so once and stop, instead of a box every three seconds.
  trend_.StopRecording();
  deps_.host.ErrorBox(txt::kRecordingStopped(English()) + error);
}

void WindowModel::OpenRecording() {
  const bool en = English();
  const std::string path = ChooseFile(FileDialog::Open, FileType::Recording, txt::kOpenRecording(en), "");
  if (path.empty()) return;
  Recording recording;
  std::string error;
  if (!ReadRecording(path, recording, error)) {
    deps_.host.ErrorBox(error);
    return;
  }
  TrendBuffer samples(std::max<std::size_t>(recording.samples.size(), 1));
  std::string unit;
  for (const RecordedSample& s : recording.samples) {
    // A poll without a reply leaves no point; the line runs on, as it did on the screen.
    if (!s.value) continue;
    if (unit.empty()) unit = s.unit;
    samples.Add(static_cast<int64_t>(s.when) * 1000, *s.value);
  }
  trend_.ShowRecording(path, std::move(samples), unit);
  if (recording.problems.empty()) return;
  std::string text = std::string(txt::kLinesNotTaken(en));
  for (std::size_t i = 0; i < recording.problems.size() && i < kProblemsListed; ++i) {
    text.append("\r").append(txt::kLine(en)).append(std::to_string(recording.problems[i].line)).append(": ");
    text.append(recording.problems[i].what);
  }
  if (recording.problemCount > kProblemsListed) {
    text.append("\r").append(txt::kMoreLines(en)).append(std::to_string(recording.problemCount - kProblemsListed));
  }
  deps_.host.Ask(txt::kRecordingCaption(en), text, Buttons::Ok);
}

}  // namespace krv
