#pragma once
// Every control of the window as the design lays it out, and what a user can see of each. The window's
// behaviour (WindowModel) sets these; a front end builds real controls from the design and shows the
// state. Texts are UTF-8 with "\r" for a line break.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "presentation/control_id.h"

namespace krv {

enum class ControlKind {
  Label,
  Image,         // a flag picture; the small ones are clicked
  Button,
  CheckBox,
  Field,         // a single-line edit the user types into
  ReadOnlyBox,   // a single-line edit that only shows
  DropDownList,  // a list the user picks from
  EditableList,  // a list whose text can also be typed
  ProgressBar,
  Panel,         // a group box holding a panel's rows
};

enum class FontRole {
  Window,       // "MS Sans Serif", 14 pixels high
  DevicePanel,  // the device panel's rows, 13 pixels
  ModelName,    // the model label, 20 pixels
  LiveValue,    // "Courier New" bold, 27 pixels
};

// The design's sans-serif face ("MS Sans Serif") is a bitmap face. At 120 pixels per inch it has the
// character heights 13, 17 and 20 pixels, and a height between two of them is drawn in the smaller: the
// design's 14 is drawn 13 pixels high. A front end asks for the height the face really has, so a scalable
// stand-in for the face is no larger than the design's own text.
constexpr int DesignSansSerifHeight(int designHeight) {
  int height = 13;
  for (int h : {13, 17, 20}) {
    if (h <= designHeight) height = h;
  }
  return height;
}

enum class CharacterSet {
  CentralEuropean,  // carries every Polish letter of the texts in either language
};

// One font of the design as both windows ask for it.
struct FontDesign {
  const char* face;
  int height;  // character height in design pixels, as drawn
  int weight;  // 400 normal, 700 bold
  CharacterSet characterSet;
};

constexpr FontDesign FontOf(FontRole role) {
  switch (role) {
    case FontRole::Window: return {"MS Sans Serif", DesignSansSerifHeight(14), 400, CharacterSet::CentralEuropean};
    case FontRole::DevicePanel: return {"MS Sans Serif", DesignSansSerifHeight(13), 400, CharacterSet::CentralEuropean};
    case FontRole::ModelName: return {"MS Sans Serif", DesignSansSerifHeight(20), 400, CharacterSet::CentralEuropean};
    case FontRole::LiveValue: return {"Courier New", 27, 700, CharacterSet::CentralEuropean};
  }
  return {"MS Sans Serif", DesignSansSerifHeight(14), 400, CharacterSet::CentralEuropean};
}

// What an image shows, drawn at the image's size.
enum class Picture {
  None,
  PolishFlag,
  EnglishFlag,
};

// Design pixels at 120 pixels per inch, relative to the parent (the window's client area or a panel).
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// Where a control lies and how it looks. Its text, a list's entries and a field's length are not the
// design's: start-up takes them from the texts (presentation/texts.h) and the field table.
struct ControlDesign {
  ControlId id;
  const char* designName;  // the name the design gives the control
  ControlKind kind;
  ControlId parent;        // ControlId::Window for a top-level control
  Rect rect;
  bool shown;
  int tabOrder;            // position in the window's tab order, -1 for none
  FontRole font;
  Picture picture = Picture::None;  // an image's
  bool clickable = false;           // an image the user clicks
};

// The design of every control, indexed by ControlId.
const std::array<ControlDesign, kControlCount>& Design();
inline const ControlDesign& DesignOf(ControlId id) { return Design()[static_cast<std::size_t>(id)]; }

// The characters a field takes, 0 for no limit: the tag's field takes the tag's bytes in the block.
int MaxLength(ControlId id);

// The window's client area in the design (the full layout; start-up makes it compact).
inline constexpr int kDesignClientWidth = 833;
inline constexpr int kDesignClientHeight = 548;

// A dropped list shows up to kListRowsShown rows, each kListRowHeight design pixels high.
inline constexpr int kListRowsShown = 16;
inline constexpr int kListRowHeight = 16;

// The range of the progress bar.
inline constexpr int kProgressMax = 110;

// What a user can see of one control.
struct Control {
  std::string text;  // caption, field text or an editable list's text
  bool shown = true;
  bool enabled = true;
  std::vector<std::string> items;  // list entries
  int selected = -1;               // list position, -1 for none
  bool ticked = false;             // check box
  int progress = 0;                // progress bar, 0..kProgressMax
  bool marked = false;             // a device panel box that differs from the file it was compared with
  Rect rect;
  bool operator==(const Control&) const = default;
};

}  // namespace krv
