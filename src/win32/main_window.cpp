#include "win32/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <map>
#include <vector>

#include "model/host.h"
#include "platform/win_wide_text.h"
#include "win32/flags.h"
#include "win32/panel.h"
#include "win32/window_glue.h"

namespace krv {

namespace {

constexpr wchar_t kWindowClass[] = L"KrvConfigWindow";

std::size_t Index(ControlId id) { return static_cast<std::size_t>(id); }

bool IsList(ControlKind kind) { return kind == ControlKind::DropDownList || kind == ControlKind::EditableList; }

}  // namespace

MainWindow::MainWindow(WindowModel& model)
    : model_(model),
      trend_(std::make_unique<TrendWindow>(model, [this] { ShowChanges(); })),
      station_(std::make_unique<StationWindow>([this] { return model_.State().english; })) {}

MainWindow::~MainWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
  for (HFONT font : {windowFont_, deviceFont_, modelFont_, liveFont_, smallerLiveFont_}) {
    if (font != nullptr) DeleteObject(font);
  }
  for (HFONT font : smallerWindowFonts_) {
    if (font != nullptr) DeleteObject(font);
  }
  for (HBITMAP bitmap : pictures_) {
    if (bitmap != nullptr) DeleteObject(bitmap);
  }
  if (shortcuts_ != nullptr) DestroyAcceleratorTable(shortcuts_);
  if (markBrush_ != nullptr) DeleteObject(markBrush_);
}

bool MainWindow::Create(HINSTANCE instance) {
  dpi_ = ScreenDpi();
  CreateFonts();

  RegisterWindowClass(instance, kWindowClass, WindowProc, ButtonFace(), ClassIcon::Program);
  // A panel's frame runs along its edges: when the full layout makes it taller, all of it is painted again,
  // or the old bottom edge stays across the rows.
  RegisterWindowClass(instance, kPanelClass, PanelProc, ButtonFace(), ClassIcon::None, CS_HREDRAW | CS_VREDRAW);

  // The sizeable frame the design keeps; nothing inside reacts to a change of size.
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_CONTROLPARENT;
  clientWidth_ = model_.ClientWidth();
  clientHeight_ = model_.ClientHeight();
  RECT outer{0, 0, Scale(clientWidth_), Scale(clientHeight_)};
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int x = work.left + (work.right - work.left - width) / 2;
  const int y = work.top + (work.bottom - work.top - height) / 2;

  caption_ = Widen(model_.Caption());
  window_ = CreateWindowExW(exStyle, kWindowClass, caption_.c_str(), style, x, y, width, height, nullptr,
                            nullptr, instance, this);
  if (window_ == nullptr) return false;

  CreateControls();
  CreateShortcuts();
  AddSystemMenuEntries();
  for (std::size_t i = 0; i < kControlCount; ++i) ShowControl(static_cast<ControlId>(i));
  model_.TakeChanges();  // everything is shown as it stands
  SetTimer(window_, kCompletionTimer, static_cast<UINT>(kCompletionTickPeriod.count()), nullptr);
  SetTimer(window_, kLiveTimer, static_cast<UINT>(kLiveTickPeriod.count()), nullptr);
  return true;
}

void MainWindow::CreateFonts() {
  windowFont_ = CreateDesignFont(FontRole::Window, dpi_);
  deviceFont_ = CreateDesignFont(FontRole::DevicePanel, dpi_);
  modelFont_ = CreateDesignFont(FontRole::ModelName, dpi_);
  liveFont_ = CreateDesignFont(FontRole::LiveValue, dpi_);
}

HFONT MainWindow::FontOf(FontRole role) const {
  switch (role) {
    case FontRole::Window: return windowFont_;
    case FontRole::DevicePanel: return deviceFont_;
    case FontRole::ModelName: return modelFont_;
    case FontRole::LiveValue: return liveFont_;
  }
  return windowFont_;
}

// A box in the design's sans-serif face gives its text the room it has with that bitmap face, which leaves
// no margins. A scalable face standing in for it (where the design's face has no Central European cut)
// would otherwise take margins of a few pixels a side from its font metrics, and a box sized for its
// longest text would cut that text's last character. The live value's face is scalable by design and
// keeps its own margins.
void MainWindow::KeepDesignMargins(HWND control, const ControlDesign& design) {
  if (design.font == FontRole::LiveValue) return;
  HWND box = nullptr;
  if (design.kind == ControlKind::Field || design.kind == ControlKind::ReadOnlyBox) {
    box = control;
  } else if (design.kind == ControlKind::EditableList) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (GetComboBoxInfo(control, &info)) box = info.hwndItem;
  }
  // Set after the font: a new font resets the margins.
  if (box != nullptr) SendMessageW(box, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
}

void MainWindow::CreateControls() {
  // The design lists panels before the controls inside them, so every parent exists when it is needed.
  for (std::size_t i = 0; i < kControlCount; ++i) {
    const auto id = static_cast<ControlId>(i);
    controls_[i] = CreateControl(id);
    SendMessageW(controls_[i], WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(DesignOf(id).font)), FALSE);
    KeepDesignMargins(controls_[i], DesignOf(id));
  }
  // Labels lie beneath the other controls (a status line overlaps the main button).
  constexpr UINT kZOrderOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  for (std::size_t i = 0; i < kControlCount; ++i) {
    if (DesignOf(static_cast<ControlId>(i)).kind == ControlKind::Label) {
      SetWindowPos(controls_[i], HWND_BOTTOM, 0, 0, 0, 0, kZOrderOnly);
    }
  }
  // Tab goes through the controls in the design's order: the dialog manager follows the order of the
  // windows, so those with a place in it go on top in that order, each parent's own.
  std::vector<ControlId> tabbed;
  for (const ControlDesign& design : Design()) {
    if (design.tabOrder >= 0) tabbed.push_back(design.id);
  }
  std::sort(tabbed.begin(), tabbed.end(),
            [](ControlId a, ControlId b) { return DesignOf(a).tabOrder < DesignOf(b).tabOrder; });
  std::map<ControlId, HWND> lastOfParent;
  for (ControlId id : tabbed) {
    HWND control = controls_[Index(id)];
    const auto last = lastOfParent.find(DesignOf(id).parent);
    SetWindowPos(control, last == lastOfParent.end() ? HWND_TOP : last->second, 0, 0, 0, 0, kZOrderOnly);
    lastOfParent[DesignOf(id).parent] = control;
  }
}

HWND MainWindow::CreateControl(ControlId id) {
  const ControlDesign& design = DesignOf(id);
  HWND parent = design.parent == ControlId::Window ? window_ : controls_[Index(design.parent)];
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  const auto menuId = reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdBase + static_cast<int>(id)));
  const Rect r = model_[id].rect;
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (design.tabOrder >= 0 ? WS_TABSTOP : 0);
  DWORD exStyle = 0;
  const wchar_t* cls = L"STATIC";
  int height = Scale(r.height);
  switch (design.kind) {
    case ControlKind::Label: style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX; break;
    case ControlKind::Image: style |= SS_OWNERDRAW | SS_NOTIFY; break;
    case ControlKind::Button:
      cls = L"BUTTON";
      style |= BS_PUSHBUTTON | BS_MULTILINE;
      break;
    case ControlKind::CheckBox:
      cls = L"BUTTON";
      style |= BS_AUTOCHECKBOX;
      break;
    case ControlKind::Field:
    case ControlKind::ReadOnlyBox:
      cls = L"EDIT";
      style |= ES_AUTOHSCROLL | (design.kind == ControlKind::ReadOnlyBox ? ES_READONLY : 0);
      exStyle |= WS_EX_CLIENTEDGE;
      break;
    case ControlKind::DropDownList:
    case ControlKind::EditableList:
      cls = L"COMBOBOX";
      style |= WS_VSCROLL |
               (design.kind == ControlKind::DropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN | CBS_AUTOHSCROLL);
      height += Scale(kListRowHeight) * kListRowsShown + 2;  // a combo box's height includes its dropped list
      break;
    case ControlKind::ProgressBar: cls = PROGRESS_CLASSW; break;
    case ControlKind::Panel:
      cls = kPanelClass;
      style |= WS_CLIPCHILDREN;
      exStyle |= WS_EX_CONTROLPARENT;
      break;
  }
  // Each control is made as the model shows it, text, visibility and all, rather than set afterwards: every
  // later change costs a round of messages per control, which the first Show then has none of.
  const Control& shown = model_[id];
  std::wstring text;
  switch (design.kind) {
    case ControlKind::Panel:
    case ControlKind::CheckBox: text = Widen(shown.text); break;
    case ControlKind::Label:
    case ControlKind::Button:
    case ControlKind::Field:
    case ControlKind::ReadOnlyBox: text = WidenLines(shown.text); break;
    default: break;  // a list's entries and text, a bar's progress are Show's
  }
  if (shown.shown) style |= WS_VISIBLE;
  if (!shown.enabled) style |= WS_DISABLED;
  HWND control = CreateWindowExW(exStyle, cls, text.c_str(), style, Scale(r.left), Scale(r.top), Scale(r.width),
                                 height, parent, menuId, instance, nullptr);
  switch (design.kind) {
    case ControlKind::Field:
      if (const int most = MaxLength(id); most > 0) SendMessageW(control, EM_LIMITTEXT, static_cast<WPARAM>(most), 0);
      SetWindowSubclass(control, FieldProc, static_cast<UINT_PTR>(id), reinterpret_cast<DWORD_PTR>(this));
      break;
    case ControlKind::DropDownList:
    case ControlKind::EditableList:
      // The closed box keeps the design's height; the rows the design's item height.
      SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), Scale(r.height) - 6);
      SendMessageW(control, CB_SETITEMHEIGHT, 0, Scale(kListRowHeight));
      break;
    case ControlKind::ProgressBar: SendMessageW(control, PBM_SETRANGE32, 0, kProgressMax); break;
    case ControlKind::Image:
      if (design.picture != Picture::None) {
        pictures_[Index(id)] = MakeFlagBitmap(design.picture == Picture::PolishFlag ? Flag::Polish : Flag::English,
                                              Scale(r.width), Scale(r.height));
      }
      break;
    default: break;
  }
  return control;
}

// A closed list shows its entry left of the arrow. Where the design's face is not there, a wider face
// stands in for it, and at some resolutions the list's widest entry (the dew point's Polish name) does not
// fit that room: the list then takes the face the fewest pixels smaller that fits, at most kMostSmaller.
void MainWindow::FitClosedList(ControlId id) {
  HWND list = controls_[Index(id)];
  const ControlDesign& design = DesignOf(id);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  if (design.font != FontRole::Window || !GetComboBoxInfo(list, &info)) return;
  std::vector<std::wstring> entries;
  for (const auto& item : model_[id].items) entries.push_back(Widen(item));
  HDC dc = GetDC(list);
  const int smaller = SmallerToFit(design.font, dpi_, dc, entries, info.rcItem.right - info.rcItem.left - 3);
  ReleaseDC(list, dc);
  if (smaller == smaller_[Index(id)]) return;
  smaller_[Index(id)] = smaller;
  HFONT& font = smallerWindowFonts_[static_cast<std::size_t>(smaller)];
  if (smaller > 0 && font == nullptr) font = CreateDesignFont(FontRole::Window, dpi_, smaller);
  SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(smaller > 0 ? font : windowFont_), TRUE);
  // A new font sets the closed box's height from it: it keeps the design's.
  SendMessageW(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), Scale(model_[id].rect.height) - 6);
}

// The live value in its large face, with a little air either side: a value too wide for the box (a ppm(V)
// value with four decimals at 96 dpi) takes the face a few pixels smaller, rather than touch the box's edge.
void MainWindow::FitLiveValue() {
  constexpr ControlId id = ControlId::LiveValueBox;
  HWND box = controls_[Index(id)];
  RECT client{};
  GetClientRect(box, &client);
  const auto margins = static_cast<DWORD>(SendMessageW(box, EM_GETMARGINS, 0, 0));
  const int room = client.right - LOWORD(margins) - HIWORD(margins) - 2 * Scale(3);
  HDC dc = GetDC(box);
  const int smaller = SmallerToFit(FontRole::LiveValue, dpi_, dc, {Widen(model_[id].text)}, room, kMostLiveSmaller);
  ReleaseDC(box, dc);
  if (smaller == smaller_[Index(id)]) return;
  smaller_[Index(id)] = smaller;
  HFONT previous = smallerLiveFont_;
  smallerLiveFont_ = smaller > 0 ? CreateDesignFont(FontRole::LiveValue, dpi_, smaller) : nullptr;
  SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(smaller > 0 ? smallerLiveFont_ : liveFont_), TRUE);
  if (previous != nullptr) DeleteObject(previous);
}

void MainWindow::SetControlText(HWND control, const std::wstring& text) {
  if (WindowText(control) == text) return;  // also keeps the caret where the user is typing
  ++settingText_;
  SetWindowTextW(control, text.c_str());
  --settingText_;
}

void MainWindow::PlaceControl(ControlId id) {
  const Rect r = model_[id].rect;
  const ControlDesign& design = DesignOf(id);
  HWND control = controls_[Index(id)];
  int height = Scale(r.height);
  if (IsList(design.kind)) height += Scale(kListRowHeight) * kListRowsShown + 2;
  SetWindowPos(control, nullptr, Scale(r.left), Scale(r.top), Scale(r.width), height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::ShowControl(ControlId id) {
  const Control& c = model_[id];
  const ControlDesign& design = DesignOf(id);
  HWND control = controls_[Index(id)];
  if (control == nullptr) return;

  RECT placed{};
  GetWindowRect(control, &placed);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&placed), 2);
  if (placed.left != Scale(c.rect.left) || placed.top != Scale(c.rect.top) ||
      placed.right - placed.left != Scale(c.rect.width) ||
      (!IsList(design.kind) && placed.bottom - placed.top != Scale(c.rect.height))) {
    PlaceControl(id);
  }

  switch (design.kind) {
    case ControlKind::Panel:
      SetControlText(control, Widen(c.text));  // the title the panel draws
      break;
    case ControlKind::DropDownList:
    case ControlKind::EditableList: {
      const auto count = static_cast<int>(SendMessageW(control, CB_GETCOUNT, 0, 0));
      bool same = count == static_cast<int>(c.items.size());
      for (int i = 0; same && i < count; ++i) {
        const auto n = SendMessageW(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring item(static_cast<std::size_t>(n > 0 ? n : 0) + 1, L'\0');
        SendMessageW(control, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
        item.resize(static_cast<std::size_t>(n > 0 ? n : 0));
        same = item == Widen(c.items[static_cast<std::size_t>(i)]);
      }
      ++settingText_;
      if (!same) {
        SendMessageW(control, CB_RESETCONTENT, 0, 0);
        for (const auto& item : c.items) {
          SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
        }
      }
      if (SendMessageW(control, CB_GETCURSEL, 0, 0) != c.selected) {
        SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(c.selected), 0);
      }
      --settingText_;
      if (design.kind == ControlKind::EditableList) SetControlText(control, Widen(c.text));
      if (design.kind == ControlKind::DropDownList && !same) FitClosedList(id);
      break;
    }
    case ControlKind::CheckBox:
      SetControlText(control, Widen(c.text));
      SendMessageW(control, BM_SETCHECK, c.ticked ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case ControlKind::ProgressBar:
      if (SendMessageW(control, PBM_GETPOS, 0, 0) != c.progress) SendMessageW(control, PBM_SETPOS, c.progress, 0);
      break;
    case ControlKind::Image:
      break;
    default:
      SetControlText(control, WidenLines(c.text));
      if (id == ControlId::LiveValueBox) FitLiveValue();
      break;
  }

  if (marked_[Index(id)] != c.marked) {
    marked_[Index(id)] = c.marked;
    InvalidateRect(control, nullptr, TRUE);  // drawn again in its new colours (WM_CTLCOLOR*)
  }
  ShowEnabled(id);
  if (design.kind == ControlKind::Panel) {
    // A disabled window does not grey its children as Qt's panels do: each shows its panel's state too, so
    // the fields look busy while a write is under way.
    for (const ControlDesign& child : Design()) {
      if (child.parent == id) ShowEnabled(child.id);
    }
  }
  const bool shown = (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
  if (shown != c.shown) ShowWindow(control, c.shown ? SW_SHOWNA : SW_HIDE);
}

void MainWindow::ShowEnabled(ControlId id) {
  HWND control = controls_[Index(id)];
  const ControlId parent = DesignOf(id).parent;
  const bool enabled = model_[id].enabled && (parent == ControlId::Window || model_[parent].enabled);
  if (control != nullptr && (IsWindowEnabled(control) != FALSE) != enabled) EnableWindow(control, enabled ? TRUE : FALSE);
}

void MainWindow::ShowWindowState() {
  const std::wstring caption = Widen(model_.Caption());
  if (caption != caption_) {
    caption_ = caption;
    SetWindowTextW(window_, caption_.c_str());
  }
  if (model_.ClientWidth() != clientWidth_ || model_.ClientHeight() != clientHeight_) {
    clientWidth_ = model_.ClientWidth();
    clientHeight_ = model_.ClientHeight();
    RECT outer{0, 0, Scale(clientWidth_), Scale(clientHeight_)};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void MainWindow::ShowChanges() {
  if (window_ == nullptr) return;  // closed while a handler was still running
  ShowWindowState();
  for (ControlId id : model_.TakeChanges()) ShowControl(id);
  if (trend_->Shown()) trend_->Refresh();
}

void MainWindow::OnCommand(int controlId, int code, HWND control) {
  const int index = controlId - kIdBase;
  if (index < 0 || index >= static_cast<int>(kControlCount) || control != controls_[static_cast<std::size_t>(index)]) {
    return;
  }
  const auto id = static_cast<ControlId>(index);
  switch (DesignOf(id).kind) {
    case ControlKind::Button:
      if (code != BN_CLICKED) break;
      if (const std::optional<WindowCommand> command = WindowModel::CommandOf(id)) {
        RunWindowCommand(IndexOf(*command));
        return;
      }
      model_.Click(id);
      break;
    case ControlKind::CheckBox:
      if (code == BN_CLICKED) model_.Toggle(id, SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
      break;
    case ControlKind::Image:
      if (code == STN_CLICKED) model_.Click(id);
      break;
    case ControlKind::Field:
      if (code == EN_CHANGE && settingText_ == 0) model_.Type(id, Narrow(WindowText(control)));
      break;
    case ControlKind::DropDownList:
    case ControlKind::EditableList:
      if (settingText_ != 0) break;
      if (code == CBN_SELCHANGE) {
        model_.Pick(id, static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0)));
      } else if (code == CBN_EDITCHANGE) {
        model_.Type(id, Narrow(WindowText(control)));
      }
      break;
    default: break;
  }
  ShowChanges();
}

LRESULT MainWindow::MarkedBoxColours(HDC dc, HWND control) {
  const int index = GetDlgCtrlID(control) - kIdBase;
  if (index < 0 || index >= static_cast<int>(kControlCount) || controls_[static_cast<std::size_t>(index)] != control ||
      !marked_[static_cast<std::size_t>(index)]) {
    return 0;
  }
  // The same amber as the Qt window's marked boxes, with the window's text colour on it.
  constexpr COLORREF kMarked = RGB(255, 214, 102);
  if (markBrush_ == nullptr) markBrush_ = CreateSolidBrush(kMarked);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, kMarked);
  return reinterpret_cast<LRESULT>(markBrush_);
}

void MainWindow::DrawFlag(const DRAWITEMSTRUCT& item) {
  const int index = static_cast<int>(item.CtlID) - kIdBase;
  if (index < 0 || index >= static_cast<int>(kControlCount) || pictures_[static_cast<std::size_t>(index)] == nullptr) {
    return;
  }
  HDC memory = CreateCompatibleDC(item.hDC);
  HGDIOBJ old = SelectObject(memory, pictures_[static_cast<std::size_t>(index)]);
  BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, item.rcItem.right - item.rcItem.left,
         item.rcItem.bottom - item.rcItem.top, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

LRESULT MainWindow::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      if (lParam == 0) {  // a menu entry or a shortcut
        if (LOWORD(wParam) >= kWindowCommandBase) {
          RunWindowCommand(static_cast<std::size_t>(LOWORD(wParam) - kWindowCommandBase));
        } else {
          RunFileCommand(LOWORD(wParam));
        }
      } else {
        OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      }
      return 0;
    case WM_CONTEXTMENU:
      ShowFileMenu(reinterpret_cast<HWND>(wParam), lParam);
      return 0;
    case WM_INITMENUPOPUP:
      // The system menu's entries are set as it opens: a menu is not changed while it is shown.
      if (HIWORD(lParam) != 0) ShowSystemMenuEntries();
      break;
    case WM_SYSCOMMAND: {
      const int entry = static_cast<int>(wParam & 0xFFF0) - kSystemCommandBase;
      if (entry >= 0 && entry % kSystemCommandStep == 0 &&
          entry / kSystemCommandStep < static_cast<int>(kWindowCommands.size())) {
        RunWindowCommand(static_cast<std::size_t>(entry / kSystemCommandStep));
        return 0;
      }
      break;
    }
    case WM_TIMER:
      if (wParam == kCompletionTimer) {
        model_.CompletionTick();
      } else if (wParam == kLiveTimer) {
        model_.LiveTick();
      }
      ShowChanges();
      return 0;
    case WM_DRAWITEM:
      DrawFlag(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_CTLCOLOREDIT:
      if (const LRESULT brush = MarkedBoxColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam))) {
        return brush;
      }
      break;
    case WM_CTLCOLORSTATIC: {
      HWND control = reinterpret_cast<HWND>(lParam);
      if (const LRESULT brush = MarkedBoxColours(reinterpret_cast<HDC>(wParam), control)) return brush;
      // A read-only box is an edit that only shows: it keeps the window colour of an edit.
      wchar_t cls[16] = {};
      GetClassNameW(control, cls, 16);
      if (lstrcmpiW(cls, L"EDIT") == 0) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    }
    case WM_QUERYENDSESSION:
      // A write awaiting its verification and log line holds the session's end (the reason the system
      // shows was given by the host); the user may still end it from the system's screen.
      return model_.State().verifyPending ? FALSE : TRUE;
    case WM_DESTROY:
      KillTimer(window_, kCompletionTimer);
      KillTimer(window_, kLiveTimer);
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default: break;
  }
  return DefWindowProcW(window_, msg, wParam, lParam);
}

LRESULT CALLBACK MainWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MainWindow* self = WindowOwner(hwnd, msg, lParam, &MainWindow::window_);
  return self != nullptr ? self->Handle(msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK MainWindow::FieldProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR selfData) {
  auto* self = reinterpret_cast<MainWindow*>(selfData);
  const auto control = static_cast<ControlId>(id);
  switch (msg) {
    case WM_LBUTTONUP: {
      const LRESULT result = DefSubclassProc(hwnd, msg, wParam, lParam);
      // A click is a left-button release over the field.
      RECT client{};
      GetClientRect(hwnd, &client);
      const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (PtInRect(&client, at) && self->window_ != nullptr) {
        self->model_.Click(control);
        self->ShowChanges();
      }
      return result;
    }
    case WM_KILLFOCUS: {
      const LRESULT result = DefSubclassProc(hwnd, msg, wParam, lParam);
      // Leaving means moving on to another control of the window; a message box or another program
      // taking the focus is no exit.
      HWND next = reinterpret_cast<HWND>(wParam);
      if (next != nullptr && self->window_ != nullptr && IsChild(self->window_, next)) {
        self->model_.Leave(control);
        self->ShowChanges();
      }
      return result;
    }
    case WM_CONTEXTMENU:
      // The live value's menu holds the window's own commands, in place of the box's editing menu.
      if (control != ControlId::LiveValueBox || self->window_ == nullptr) break;
      self->ShowWindowMenu(hwnd, lParam);
      return 0;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, FieldProc, id);
      break;
    default: break;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

}  // namespace krv
