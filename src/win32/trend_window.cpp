/*
 * Runs the trend window: a top-level window with a flow of labelled controls, a row of command
 * buttons and a canvas child that paints the trend through a back buffer. Refresh copies the
 * WindowModel's trend state, labels and language into the controls, and then Layout places them.
 * OnCommand turns control notifications into calls on the trend model and refreshes again, while
 * refreshing_ stops it acting during a refresh. The controls are kept in controls_ at slots
 * counted from TrendControl::SpanLabel, and each control's id is its TrendControl value.
 */
#include "win32/trend_window.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "platform/win_wide_text.h"
#include "presentation/trend_texts.h"
#include "win32/design_fonts.h"
#include "win32/window_glue.h"

namespace krv {

namespace {

constexpr wchar_t kCanvasClass[] = L"KrvConfigTrendCanvas";
// The lowest control id; Slot maps an id to its index in controls_, so SpanLabel is slot 0.
constexpr int kFirstControl = static_cast<int>(TrendControl::SpanLabel);

std::size_t Slot(TrendControl id) { return static_cast<std::size_t>(static_cast<int>(id) - kFirstControl); }

}  // namespace

TrendWindow::TrendWindow(WindowModel& model, std::function<void()> showChanges)
    : model_(model), showChanges_(std::move(showChanges)) {}

TrendWindow::~TrendWindow() {
  // The window, and the controls that use the fonts, go first, then the buffer, then the fonts.
  if (window_ != nullptr) DestroyWindow(window_);
  backBuffer_.Release();
  for (HFONT font : {fonts_.text, fonts_.bold}) {
    if (font != nullptr) DeleteObject(font);
  }
}

HWND TrendWindow::Control(TrendControl id) const { return controls_[Slot(id)]; }

// Creates a 10 x 10 child, which Layout places later, gives it the text font without redrawing it
// and files it in its slot. Its id is the TrendControl value, which WM_COMMAND maps back.
HWND TrendWindow::Make(TrendControl id, const wchar_t* cls, DWORD style, DWORD exStyle) {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  HWND control = CreateWindowExW(exStyle, cls, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, window_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(static_cast<int>(id))), instance, nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.text), FALSE);
  controls_[Slot(id)] = control;
  return control;
}

bool TrendWindow::Create(HWND owner) {
  dpi_ = ScreenDpi();
  // The bold font is the text font's LOGFONT with only its weight changed.
  fonts_.text = CreateDesignFont(FontRole::Window, dpi_);
  LOGFONTW bold{};
  GetObjectW(fonts_.text, sizeof bold, &bold);
  bold.lfWeight = FW_BOLD;
  fonts_.bold = CreateFontIndirectW(&bold);

  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
  // The window gets the button face behind its controls; the canvas gets no background, since it
  // paints every pixel.
  RegisterWindowClass(instance, kTrendWindowClass, WindowProc, ButtonFace(), ClassIcon::Program);
  RegisterWindowClass(instance, kCanvasClass, CanvasProc, nullptr, ClassIcon::None);

  // WS_CLIPCHILDREN keeps the window's own painting off its controls, and WS_EX_CONTROLPARENT lets
  // dialog navigation reach them.
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_CONTROLPARENT;
  // The client is 860 x 480 at 96 dpi; AdjustWindowRectEx turns it into the outer size that
  // CreateWindowExW takes.
  RECT outer{0, 0, Scale(860), Scale(480)};
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  // Owned by the main window: above it, minimised and closed with it, a button of its own on the taskbar.
  window_ = CreateWindowExW(exStyle | WS_EX_APPWINDOW, kTrendWindowClass, L"", style, CW_USEDEFAULT, CW_USEDEFAULT,
                            outer.right - outer.left, outer.bottom - outer.top, owner, nullptr, instance, this);
  if (window_ == nullptr) return false;

  // Created in the order Tab goes through them.
  Make(TrendControl::SpanLabel, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE);
  HWND span = Make(TrendControl::Span, L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
  // One empty entry per span; Refresh finds that each differs from its name and puts the names in.
  for (std::size_t i = 0; i < kTrendSpans.size(); ++i) SendMessageW(span, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L""));
  Make(TrendControl::AutoScale, L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX);
  // Each label is made just before its field, so Tab goes label by label through the fields in
  // this order.
  for (auto [label, field] : {std::pair{TrendControl::FromLabel, TrendControl::Low},
                              std::pair{TrendControl::ToLabel, TrendControl::High},
                              std::pair{TrendControl::BandLabel, TrendControl::Band},
                              std::pair{TrendControl::MinutesLabel, TrendControl::Minutes}}) {
    Make(label, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE);
    Make(field, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
  }
  for (TrendControl button : {TrendControl::Record, TrendControl::Open, TrendControl::Live}) {
    Make(button, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON);
  }
  // The canvas comes last and has no tab stop.
  Make(TrendControl::Canvas, kCanvasClass, 0);
  return true;
}

void TrendWindow::Open(HWND owner) {
  if (window_ == nullptr && !Create(owner)) return;
  // Refresh runs before showing, so the window opens with current texts and layout.
  Refresh();
  ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window_);
}

void TrendWindow::SetText(TrendControl id, const std::string& text) {
  const std::wstring wide = Widen(text);
  HWND control = Control(id);
  // Text is set only when it differs, which spares a redraw and, for an edit field, a change
  // notification.
  if (WindowText(control) != wide) SetWindowTextW(control, wide.c_str());
}

std::string TrendWindow::TextOf(TrendControl id) const { return Narrow(WindowText(Control(id))); }

void TrendWindow::Refresh() {
  if (window_ == nullptr) return;
  // A counter rather than a flag: OnCommand ignores every notification while it is nonzero.
  ++refreshing_;
  const bool en = model_.State().english;
  const char sep = model_.State().decimalSeparator;
  const TrendModel& trend = model_.Trend();
  // The caption is the trend caption, " - ", then the model's caption.
  std::string title = txt::kTrendCaption(en);
  title.append(" - ").append(model_.Caption());
  const std::wstring caption = Widen(title);
  if (WindowText(window_) != caption) SetWindowTextW(window_, caption.c_str());
  SetText(TrendControl::SpanLabel, txt::kTrendSpan(en));
  HWND span = Control(TrendControl::Span);
  // The selection is read once, before any entry is replaced.
  const auto chosen = static_cast<int>(SendMessageW(span, CB_GETCURSEL, 0, 0));
  for (std::size_t i = 0; i < kTrendSpans.size(); ++i) {
    // A list's entries are replaced only when the language changed them.
    const std::wstring name = Widen(txt::kTrendSpanNames[i](en));
    // Reads entry i's length, makes room for the terminator and then drops it; a negative length,
    // an error, yields an empty string, which then differs from the name.
    std::wstring shown(static_cast<std::size_t>(std::max<LRESULT>(SendMessageW(span, CB_GETLBTEXTLEN, i, 0), 0)) + 1, L'\0');
    SendMessageW(span, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(shown.data()));
    shown.resize(shown.size() - 1);
    if (shown != name) {
      SendMessageW(span, CB_DELETESTRING, i, 0);
      SendMessageW(span, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(name.c_str()));
    }
    // The model's span is selected only when it is not the chosen entry already.
    if (kTrendSpans[i] == trend.Span() && chosen != static_cast<int>(i)) SendMessageW(span, CB_SETCURSEL, i, 0);
  }
  // If the replacements left nothing selected, the model's span is selected by its index in
  // kTrendSpans.
  if (SendMessageW(span, CB_GETCURSEL, 0, 0) < 0) {
    const auto at = std::find(kTrendSpans.begin(), kTrendSpans.end(), trend.Span()) - kTrendSpans.begin();
    SendMessageW(span, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
  SetText(TrendControl::AutoScale, txt::kAutoScale(en));
  SendMessageW(Control(TrendControl::AutoScale), BM_SETCHECK, trend.AutoScale() ? BST_CHECKED : BST_UNCHECKED, 0);
  SetText(TrendControl::FromLabel, txt::kFixedScaleFrom(en));
  SetText(TrendControl::ToLabel, txt::kFixedScaleTo(en));
  SetText(TrendControl::BandLabel, txt::kStabilityBand(en));
  SetText(TrendControl::MinutesLabel, txt::kStabilityOver(en));
  // A field being typed in keeps what the user typed.
  HWND focus = GetFocus();
  const auto field = [&](TrendControl id, const std::string& text) {
    if (Control(id) != focus) SetText(id, text);
  };
  // Under auto scale the range fields are not written and keep the text they last had.
  if (!trend.AutoScale()) {
    field(TrendControl::Low, trend.FixedLowText(sep));
    field(TrendControl::High, trend.FixedHighText(sep));
  }
  field(TrendControl::Band, trend.BandText(sep));
  field(TrendControl::Minutes, trend.MinutesText(sep));
  for (auto [id, command] : {std::pair{TrendControl::Record, TrendCommand::Record},
                             std::pair{TrendControl::Open, TrendCommand::OpenRecording},
                             std::pair{TrendControl::Live, TrendCommand::ShowLive}}) {
    SetText(id, model_.Label(command));
    const bool available = model_.Available(command);
    // IsWindowEnabled is compared as a bool, so the control is enabled or disabled only when its
    // state differs from the model's.
    if ((IsWindowEnabled(Control(id)) != FALSE) != available) EnableWindow(Control(id), available ? TRUE : FALSE);
  }
  // The canvas's text says what it shows in words: the statistics, the cue, the file.
  const int64_t now = model_.NowMs();
  // The statistics, the cue and the recording line are joined by carriage returns, which
  // WidenLines converts for the canvas's text.
  std::string summary = trend.StatsText(now, en, sep);
  if (const std::string cue = trend.CueText(en); !cue.empty()) summary.append("\r").append(cue);
  if (trend.ShowingRecording()) {
    summary.append("\r").append(txt::kShowingRecording(en));
  } else if (!trend.RecordingPath().empty()) {
    summary.append("\r").append(txt::kRecordingTo(en)).append(trend.RecordingPath());
  }
  const std::wstring wide = WidenLines(summary);
  if (WindowText(Control(TrendControl::Canvas)) != wide) SetWindowTextW(Control(TrendControl::Canvas), wide.c_str());
  --refreshing_;
  // Layout comes after the texts are set, because labels and buttons are as wide as their text.
  Layout();
  // FALSE skips the erase; the canvas ignores it and paints every pixel.
  InvalidateRect(Control(TrendControl::Canvas), nullptr, FALSE);
}

// The controls flow left to right in groups that stay together, onto a new row where the window is too
// narrow; the buttons take the next row and the canvas the rest.
void TrendWindow::Layout() {
  RECT client{};
  GetClientRect(window_, &client);
  HDC dc = GetDC(window_);
  HGDIOBJ old = SelectObject(dc, fonts_.text);
  // Widths are measured in the text font, selected into the window's DC for the whole layout.
  const auto textWidth = [&](HWND control) {
    const std::wstring text = WindowText(control);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  // The list is made as wide as the widest span name in the current language, whichever entry is
  // chosen.
  int widestSpan = 0;
  for (std::size_t i = 0; i < kTrendSpans.size(); ++i) {
    const std::wstring name = Widen(txt::kTrendSpanNames[i](model_.State().english));
    SIZE size{};
    GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &size);
    widestSpan = std::max(widestSpan, static_cast<int>(size.cx));
  }
  // A row is as high as a field with its text and border: a taller single-line field leaves its text at the top.
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // e.g. a 16-pixel font at 96 dpi gives rows 23 pixels high.
  const int margin = Scale(8), gap = Scale(6), rowHeight = metrics.tmHeight + Scale(7), fieldWidth = Scale(64);
  const auto widthOf = [&](TrendControl id) {
    HWND control = Control(id);
    switch (id) {
      // The list's width is the widest name, a scroll bar's width for the drop button, and 14 more
      // units.
      case TrendControl::Span: return widestSpan + GetSystemMetrics(SM_CXVSCROLL) + Scale(14);
      case TrendControl::AutoScale: return textWidth(control) + GetSystemMetrics(SM_CXMENUCHECK) + Scale(10);
      case TrendControl::Low:
      case TrendControl::High:
      case TrendControl::Band:
      case TrendControl::Minutes: return fieldWidth;
      case TrendControl::Record:
      case TrendControl::Open:
      // Buttons are their text plus 24 units, and at least 90 units wide.
      case TrendControl::Live: return std::max(textWidth(control) + Scale(24), Scale(90));
      default: return textWidth(control) + Scale(2);
    }
  };
  using Group = std::vector<TrendControl>;
  // Two rows of groups: the span, auto scale, the fixed range and the stability rule, then the
  // three buttons. A group never splits across rows.
  const std::vector<std::vector<Group>> rows = {
      {{TrendControl::SpanLabel, TrendControl::Span},
       {TrendControl::AutoScale},
       {TrendControl::FromLabel, TrendControl::Low, TrendControl::ToLabel, TrendControl::High},
       {TrendControl::BandLabel, TrendControl::Band, TrendControl::MinutesLabel, TrendControl::Minutes}},
      {{TrendControl::Record}, {TrendControl::Open}, {TrendControl::Live}},
  };
  HDWP placing = BeginDeferWindowPos(static_cast<int>(controls_.size()));
  int y = margin;
  for (const std::vector<Group>& row : rows) {
    int x = margin;
    for (const Group& group : row) {
      // The width starts at -gap, so n controls count n - 1 gaps; e.g. a 40-pixel label and a
      // 64-pixel field with 6-pixel gaps give 110.
      int width = -gap;
      for (TrendControl id : group) width += widthOf(id) + gap;
      // A group that does not fit starts a new line, unless it is first on its line; this keeps an
      // over-wide group from being moved down again and again.
      if (x > margin && x + width > client.right - margin) {
        x = margin;
        y += rowHeight + gap;
      }
      for (TrendControl id : group) {
        const int w = widthOf(id);
        // A closed list's height includes its dropped rows.
        const int h = id == TrendControl::Span ? rowHeight + Scale(18) * static_cast<int>(kTrendSpans.size()) + 2
                                               : rowHeight;
        placing = DeferWindowPos(placing, Control(id), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        x += w + gap;
      }
      // Groups stand two gaps apart, and the controls within a group one gap apart.
      x += gap;
    }
    y += rowHeight + gap;
  }
  // The canvas takes what is left below the rows, at least 1 x 1.
  placing = DeferWindowPos(placing, Control(TrendControl::Canvas), nullptr, margin, y, std::max<int>(client.right - 2 * margin, 1),
                           std::max<int>(client.bottom - y - margin, 1), SWP_NOZORDER | SWP_NOACTIVATE);
  EndDeferWindowPos(placing);
  SelectObject(dc, old);
  ReleaseDC(window_, dc);
}

void TrendWindow::TakeScale() {
  // Reads both range fields and hands them, with the decimal separator, to the model to parse.
  model_.Trend().TypeFixedScale(TextOf(TrendControl::Low), TextOf(TrendControl::High), model_.State().decimalSeparator);
}

void TrendWindow::TakeRule() {
  model_.Trend().TypeStabilityRule(TextOf(TrendControl::Band), TextOf(TrendControl::Minutes),
                                   model_.State().decimalSeparator);
}

// After the model runs the command, this window refreshes and the showChanges_ callback, if set,
// runs.
void TrendWindow::Run(TrendCommand command) {
  model_.Run(command);
  Refresh();
  if (showChanges_) showChanges_();
}

void TrendWindow::OnCommand(TrendControl id, int code) {
  // Notifications caused while Refresh sets the controls are ignored.
  if (refreshing_ != 0) return;
  switch (id) {
    case TrendControl::Span:
      if (code != CBN_SELCHANGE) return;
      // Only an index inside kTrendSpans is taken; CB_ERR, which is negative, is dropped.
      if (const auto i = SendMessageW(Control(id), CB_GETCURSEL, 0, 0); i >= 0 && i < static_cast<LRESULT>(kTrendSpans.size())) {
        model_.Trend().SetSpan(kTrendSpans[static_cast<std::size_t>(i)]);
      }
      break;
    case TrendControl::AutoScale:
      if (code != BN_CLICKED) return;
      // Checked means auto scale; unchecked takes the range the fields hold as a fixed scale.
      if (SendMessageW(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED) {
        model_.Trend().SetAutoScale();
      } else {
        TakeScale();  // typing a range is choosing a fixed scale
      }
      break;
    case TrendControl::Low:
    case TrendControl::High:
      // Fields are taken when focus leaves them, not at each keystroke.
      if (code != EN_KILLFOCUS) return;
      TakeScale();
      break;
    case TrendControl::Band:
    case TrendControl::Minutes:
      if (code != EN_KILLFOCUS) return;
      TakeRule();
      break;
    case TrendControl::Record:
    case TrendControl::Open:
    case TrendControl::Live:
      if (code != BN_CLICKED) return;
      Run(id == TrendControl::Record ? TrendCommand::Record
                                     : id == TrendControl::Open ? TrendCommand::OpenRecording : TrendCommand::ShowLive);
      // Returns here because Run has already refreshed.
      return;
    default: return;
  }
  Refresh();
}

bool TrendWindow::PreTranslate(MSG& msg) {
  // Only messages for this window or its children go to IsDialogMessageW, which handles Tab, and
  // turns Enter into IDOK.
  if (window_ == nullptr || (msg.hwnd != window_ && !IsChild(window_, msg.hwnd))) return false;
  return IsDialogMessageW(window_, &msg) != FALSE;
}

void TrendWindow::PaintCanvas(HWND canvas) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(canvas, &paint);
  RECT client{};
  GetClientRect(canvas, &client);
  backBuffer_.Paint(dc, client.right, client.bottom, fonts_, model_.Trend(), model_.NowMs(), model_.State().english,
                    model_.State().decimalSeparator);
  EndPaint(canvas, &paint);
}

LRESULT TrendWindow::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // Only the focused field is taken; since at most one field matches the focus, Refresh runs
      // at most once.
      if (id == IDOK) {  // Enter in a field takes what it holds
        HWND focus = GetFocus();
        for (TrendControl field : {TrendControl::Low, TrendControl::High, TrendControl::Band, TrendControl::Minutes}) {
          if (Control(field) != focus) continue;
          if (field == TrendControl::Low || field == TrendControl::High) TakeScale(); else TakeRule();
          Refresh();
        }
        return 0;
      }
      // Ids outside the controls' range are ignored.
      if (id >= kFirstControl && id < kFirstControl + static_cast<int>(controls_.size())) {
        OnCommand(static_cast<TrendControl>(id), HIWORD(wParam));
      }
      return 0;
    }
    case WM_SIZE:
      Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      // The minimum is 420 x 300 units for the whole window, frame included.
      limits->ptMinTrackSize = POINT{Scale(420), Scale(300)};
      return 0;
    }
    case WM_CLOSE:  // closed is hidden: it opens again as it was
      ShowWindow(window_, SW_HIDE);
      return 0;
    case WM_DESTROY:
      // Clearing window_ makes a later Open create the window again and keeps the destructor from
      // destroying it twice.
      window_ = nullptr;
      return 0;
    default: break;
  }
  return DefWindowProcW(window_, msg, wParam, lParam);
}

LRESULT CALLBACK TrendWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TrendWindow* self = WindowOwner(hwnd, msg, lParam, &TrendWindow::window_);
  return self != nullptr ? self->Handle(msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK TrendWindow::CanvasProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: return 1;  // the paint covers every pixel
    case WM_PAINT: {
      // The owner is read from the parent window's GWLP_USERDATA; until a pointer is there, the
      // canvas gets the default paint.
      auto* self = reinterpret_cast<TrendWindow*>(GetWindowLongPtrW(GetParent(hwnd), GWLP_USERDATA));
      if (self != nullptr) {
        self->PaintCanvas(hwnd);
        return 0;
      }
      break;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace krv
