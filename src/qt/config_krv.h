#pragma once
// The main window Form1. It owns every control, the program-wide state, the serial link and the
// transfers. Handlers keep their designer names and stay thin: the rules and texts behind them live in
// src/presentation, the transfers in src/protocol.
#include <QWidget>

#include "model/program_state.h"
#include "protocol/transfers.h"
#include "serial/serial_link.h"
#include "model/window_deps.h"
#include "ui_config_krv.h"

class QTimer;

class TForm1 : public QWidget, public krv::TransferView {
  Q_OBJECT

 public:
  explicit TForm1(const krv::WindowDeps& deps, QWidget* parent = nullptr);
  ~TForm1() override;

  Ui::TForm1& ui() { return ui_; }
  krv::ProgramState& state() { return state_; }
  krv::SerialLink& link() { return link_; }
  krv::Transfers& transfers() { return transfers_; }

  // Start-up, layout, device panel and language (config_krv.cpp, language.cpp).
  void FormCreate();
  void SetActionButtons(bool visible) override;  // BitBtn1, BitBtn3, BitBtn4 together
  void ShowDeviceSettings();
  void ApplyLanguage();
  void Image3Click();  // small Polish flag
  void Image4Click();  // small English flag

  // Editor panel (editor_panel.cpp). Typed fields run their handler when clicked and when left; lists
  // when the user picks an entry. Setting a control from the program runs nothing.
  void ShowEditSettings();
  void BitBtn3Click();  // copy button
  void ComboBox1Change();
  void Edit1Change();
  void Edit2Change();
  void Edit20Change();
  void Edit5Change();
  void ComboBox4Change();
  void ComboBox5Change();
  void ComboBox3Change();
  void ComboBox7Change();
  void Edit4Change();
  void Edit3Change();
  void ComboBox2Change();
  void ComboBox8Change();

  // Connection controller, adapter search and live monitoring (connection.cpp, find_interface.cpp).
  void BitBtn1Click();
  void ConnectDevice();
  void FindInterface();
  void Timer1Timer();
  void Timer2Timer();
  void CheckBox1Click();
  void BitBtn4Click();

  // krv::TransferView
  void ShowTransferStatus(const std::string& text) override;
  void HideTransferStatus() override;
  void SetProgress(int position) override;
  int Progress() const override;
  void ShowProgress(bool shown) override;
  void SetEditorEnabled(bool enabled) override;
  void ShowLiveBox(bool shown) override;
  std::string LiveUnitLabel() const override;
  void SetLiveText(const std::string& text) override;
  void UntickMonitorBox() override;
  void ProcessMessages() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyDesignFonts();
  void LoadFlags();
  void ConnectControls();
  using Handler = void (TForm1::*)();
  // The typed field's handler, or null for a widget that is none.
  Handler FieldHandler(const QObject* widget) const;
  // The quantity row the range rules use: the list's, or while it has none the EditBlock's.
  int EditorRow() const;
  void ShowEditorPressureRow(bool shown);

  // Connection controller and adapter search (connection.cpp, find_interface.cpp).
  static constexpr std::chrono::milliseconds kSearchPause{2000};
  krv::Host& host() { return deps_.host; }
  krv::Clock& clock() { return deps_.clock; }
  const std::string& settingsPath() const { return deps_.settingsPath; }
  bool listPorts(std::vector<std::string>& list) { return deps_.listPorts && deps_.listPorts(list); }
  bool ProbeEntry(const std::string& entry);  // the handshake; remembers entries refused for permission
  void SyncMonitorBox();
  std::vector<std::string> deniedPorts_;

  krv::WindowDeps deps_;
  Ui::TForm1 ui_;
  krv::ProgramState state_;
  krv::SerialLink link_;
  krv::Transfers transfers_;
  QTimer* Timer1 = nullptr;  // completion tick
  QTimer* Timer2 = nullptr;  // live tick
};
