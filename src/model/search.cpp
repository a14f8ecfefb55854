// The adapter search: the remembered port first, then every candidate port, each by the handshake.
#include <string>
#include <vector>

#include "model/window_model.h"
#include "presentation/texts.h"
#include "protocol/transmitter_session.h"
#include "serial/port_list.h"

namespace krv {

namespace {
constexpr std::chrono::milliseconds kSearchPause{2000};
}  // namespace

bool WindowModel::ProbeEntry(const std::string& entry) {
  const bool found = session_.FindAdapter(entry);
  if (!found && session_.LastOpenFailure() == OpenFailure::NoPermission) deniedPorts_.push_back(entry);
  return found;
}

void WindowModel::FindInterface() {
  // The search lets messages through, so a flag may be clicked while it runs: every text takes the
  // language of the moment it is set.
  Host& host = deps_.host;
  if (!host.Ask(txt::kPlugAdapter.caption(English()), txt::kPlugAdapter.text(English()), Buttons::OkCancel)) {
    host.Terminate();
    return;
  }
  ShowStatus(ControlId::SearchStatus, txt::kSearchingAdapter(English()));
  LetMessagesThrough();
  SetShown(ControlId::PortBox, true);
  deps_.clock.Sleep(kSearchPause);

  deniedPorts_.clear();
  bool found = false;
  bool fromFile = false;
  SettingsFile& settings = deps_.settingsFile;
  if (settings.Exists()) {
    SetText(ControlId::PortBox, settings.ReadPort());
    found = ProbeEntry(controls_[Index(ControlId::PortBox)].text);
    fromFile = true;
  }

  if (!found) {
    SetItems(ControlId::PortList, SearchCandidates(deps_.listPorts));
    Select(ControlId::PortList, 0);
    fromFile = false;
    const int count = static_cast<int>(controls_[Index(ControlId::PortList)].items.size());
    for (int i = 0; i < count && !found; ++i) {
      Select(ControlId::PortList, i);
      SetText(ControlId::PortBox, controls_[Index(ControlId::PortList)].text);
      LetMessagesThrough();
      found = ProbeEntry(controls_[Index(ControlId::PortBox)].text);
    }
  }

  if (found) {
    state_.rescanRequested = false;
    SetMainPhase(MainPhase::Connect);
    SetShown(ControlId::MainButton, true);
    if (!fromFile && !settings.WritePort(controls_[Index(ControlId::PortBox)].text)) {
      // The adapter counts as found all the same; the status line stays as it was.
      host.ErrorBox(txt::kUnableToWrite + settings.Path());
      return;
    }
  } else {
    std::string text = txt::kAdapterNotFound.text(English());
    // Linux refuses a serial device to users outside its group: say which one and how to fix it.
    if (!deniedPorts_.empty()) text += "\r";
    for (const std::string& denied : deniedPorts_) {
      text += "\r";
      text += txt::kNoPermissionPrefix(English()) + denied + txt::kNoPermissionSuffix(English());
    }
    if (host.Ask(txt::kAdapterNotFound.caption(English()), text, Buttons::RetryCancel)) {
      state_.rescanRequested = true;
    } else {
      host.Terminate();
    }
  }
  SetShown(ControlId::SearchStatus, false);
}

}  // namespace krv
