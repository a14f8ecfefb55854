/*
 * Holds the fixed design of every window control in one table, plus the length limit given to
 * editor fields. Each entry gives an id, a string name, a kind, a parent (the window or one of the
 * two panels), four layout numbers, a flag, an integer, and a font role; the image entries also
 * add a picture and a flag. The integer is -1 on many entries. On the rest it runs from 0 to 22,
 * each value used once. StationButton repeats SendButton's four numbers exactly. ModelLabel shares
 * its first two numbers with DeviceTypeBox.
 */
#include "model/controls.h"

#include "presentation/fields.h"

namespace krv {

// Built once, on the first call, as a function-local static, and returned by reference so every
// caller reads the same table. The array is sized by kControlCount. Listing more entries than that
// fails to compile, and listing fewer leaves the remaining entries default-initialized. So adding
// a control means adding both its id and its entry here. In the device panel, the mode and
// compensation boxes are of kind Field, while the panel's other boxes are ReadOnlyBox. Three
// editor lists are EditableList; the others are DropDownList.
const std::array<ControlDesign, kControlCount>& Design() {
  // clang-format off
  static const std::array<ControlDesign, kControlCount> design{{
    {ControlId::LiveUnitLabel, "Label43", ControlKind::Label, ControlId::Window, {283, 32, 70, 17}, false, -1, FontRole::Window},
    {ControlId::PolishFlagLarge, "Image1", ControlKind::Image, ControlId::Window, {368, 32, 44, 22}, true, -1, FontRole::Window, Picture::PolishFlag, false},
    {ControlId::EnglishFlagLarge, "Image2", ControlKind::Image, ControlId::Window, {426, 32, 44, 22}, false, -1, FontRole::Window, Picture::EnglishFlag, false},
    {ControlId::PolishFlagSmall, "Image3", ControlKind::Image, ControlId::Window, {368, 38, 32, 16}, false, -1, FontRole::Window, Picture::PolishFlag, true},
    {ControlId::EnglishFlagSmall, "Image4", ControlKind::Image, ControlId::Window, {438, 38, 32, 16}, true, -1, FontRole::Window, Picture::EnglishFlag, true},
    {ControlId::SearchStatus, "Label40", ControlKind::Label, ControlId::Window, {365, 120, 200, 17}, true, -1, FontRole::Window},
    {ControlId::TransferStatus, "Label41", ControlKind::Label, ControlId::Window, {355, 216, 200, 17}, true, -1, FontRole::Window},
    {ControlId::MonitorBox, "CheckBox1", ControlKind::CheckBox, ControlId::Window, {40, 32, 97, 17}, false, 3, FontRole::Window},
    {ControlId::LiveValueBox, "Edit21", ControlKind::Field, ControlId::Window, {148, 24, 125, 39}, false, 4, FontRole::LiveValue},
    {ControlId::MainButton, "BitBtn1", ControlKind::Button, ControlId::Window, {365, 88, 109, 45}, true, 0, FontRole::Window},
    {ControlId::PortBox, "Edit18", ControlKind::ReadOnlyBox, ControlId::Window, {365, 138, 110, 24}, false, 5, FontRole::Window},
    {ControlId::CopyButton, "BitBtn3", ControlKind::Button, ControlId::Window, {365, 178, 109, 45}, false, 1, FontRole::Window},
    {ControlId::ProgressBar, "ProgressBar1", ControlKind::ProgressBar, ControlId::Window, {355, 235, 129, 21}, false, -1, FontRole::Window},
    {ControlId::SendButton, "BitBtn4", ControlKind::Button, ControlId::Window, {365, 268, 109, 45}, false, 2, FontRole::Window},
    {ControlId::ResultStatus, "ResultLabel", ControlKind::Label, ControlId::Window, {365, 226, 124, 34}, false, -1, FontRole::Window},
    {ControlId::PortList, "ComboBox6", ControlKind::DropDownList, ControlId::Window, {365, 330, 109, 24}, false, -1, FontRole::Window},
    {ControlId::EditorPanel, "GroupBox1", ControlKind::Panel, ControlId::Window, {10, 80, 340, 433}, false, -1, FontRole::Window},
    {ControlId::EditorQuantityCaption, "Label1", ControlKind::Label, ControlId::EditorPanel, {10, 35, 158, 17}, true, -1, FontRole::Window},
    {ControlId::EditorLowerCaption, "Label3", ControlKind::Label, ControlId::EditorPanel, {10, 65, 158, 17}, true, -1, FontRole::Window},
    {ControlId::EditorLowerUnit, "Label6", ControlKind::Label, ControlId::EditorPanel, {270, 65, 65, 17}, true, -1, FontRole::Window},
    {ControlId::EditorUpperCaption, "Label4", ControlKind::Label, ControlId::EditorPanel, {10, 95, 158, 17}, true, -1, FontRole::Window},
    {ControlId::EditorUpperUnit, "Label7", ControlKind::Label, ControlId::EditorPanel, {270, 95, 65, 17}, true, -1, FontRole::Window},
    {ControlId::EditorPressureCaption, "Label2", ControlKind::Label, ControlId::EditorPanel, {10, 125, 158, 17}, false, -1, FontRole::Window},
    {ControlId::EditorPressureUnit, "Label47", ControlKind::Label, ControlId::EditorPanel, {270, 125, 65, 17}, false, -1, FontRole::Window},
    {ControlId::EditorOutputCaption, "Label5", ControlKind::Label, ControlId::EditorPanel, {10, 155, 158, 17}, true, -1, FontRole::Window},
    {ControlId::EditorOutputUnit, "Label8", ControlKind::Label, ControlId::EditorPanel, {270, 155, 65, 17}, true, -1, FontRole::Window},
    {ControlId::EditorFailureCaption, "Label9", ControlKind::Label, ControlId::EditorPanel, {10, 185, 158, 17}, true, -1, FontRole::Window},
    {ControlId::EditorFailureUnit, "Label10", ControlKind::Label, ControlId::EditorPanel, {270, 185, 65, 17}, true, -1, FontRole::Window},
    {ControlId::EditorTagCaption, "Label11", ControlKind::Label, ControlId::EditorPanel, {10, 215, 158, 17}, true, -1, FontRole::Window},
    {ControlId::EditorTimeConstCCaption, "Label13", ControlKind::Label, ControlId::EditorPanel, {10, 245, 158, 17}, true, -1, FontRole::Window},
    {ControlId::EditorTimeConstCUnit, "Label12", ControlKind::Label, ControlId::EditorPanel, {270, 245, 65, 17}, true, -1, FontRole::Window},
    {ControlId::EditorTimeConstRCaption, "Label15", ControlKind::Label, ControlId::EditorPanel, {10, 275, 158, 17}, true, -1, FontRole::Window},
    {ControlId::EditorTimeConstRUnit, "Label16", ControlKind::Label, ControlId::EditorPanel, {270, 275, 65, 17}, true, -1, FontRole::Window},
    {ControlId::EditorFilterRangeCCaption, "Label17", ControlKind::Label, ControlId::EditorPanel, {10, 305, 158, 17}, true, -1, FontRole::Window},
    {ControlId::EditorFilterRangeRCaption, "Label14", ControlKind::Label, ControlId::EditorPanel, {10, 335, 158, 17}, true, -1, FontRole::Window},
    {ControlId::EditorModeCaption, "Label44", ControlKind::Label, ControlId::EditorPanel, {10, 365, 158, 17}, true, -1, FontRole::Window},
    {ControlId::EditorCompensationCaption, "Label46", ControlKind::Label, ControlId::EditorPanel, {10, 395, 158, 17}, true, -1, FontRole::Window},
    {ControlId::QuantityList, "ComboBox1", ControlKind::DropDownList, ControlId::EditorPanel, {170, 30, 160, 24}, true, 6, FontRole::Window},
    {ControlId::LowerField, "Edit1", ControlKind::Field, ControlId::EditorPanel, {170, 60, 89, 24}, true, 7, FontRole::Window},
    {ControlId::UpperField, "Edit2", ControlKind::Field, ControlId::EditorPanel, {170, 90, 89, 24}, true, 8, FontRole::Window},
    {ControlId::PressureField, "Edit20", ControlKind::Field, ControlId::EditorPanel, {170, 120, 89, 24}, false, 16, FontRole::Window},
    {ControlId::OutputList, "ComboBox4", ControlKind::DropDownList, ControlId::EditorPanel, {170, 150, 89, 24}, true, 9, FontRole::Window},
    {ControlId::FailureList, "ComboBox5", ControlKind::DropDownList, ControlId::EditorPanel, {170, 180, 89, 24}, true, 10, FontRole::Window},
    {ControlId::TagField, "Edit5", ControlKind::Field, ControlId::EditorPanel, {170, 210, 160, 24}, true, 11, FontRole::Window},
    {ControlId::TimeConstCList, "ComboBox3", ControlKind::DropDownList, ControlId::EditorPanel, {170, 240, 89, 24}, true, 12, FontRole::Window},
    {ControlId::TimeConstRList, "ComboBox7", ControlKind::EditableList, ControlId::EditorPanel, {170, 270, 89, 24}, true, 13, FontRole::Window},
    {ControlId::FilterRangeCField, "Edit4", ControlKind::Field, ControlId::EditorPanel, {170, 300, 89, 24}, true, 14, FontRole::Window},
    {ControlId::FilterRangeRField, "Edit3", ControlKind::Field, ControlId::EditorPanel, {170, 330, 89, 24}, true, 15, FontRole::Window},
    {ControlId::ModeList, "ComboBox2", ControlKind::EditableList, ControlId::EditorPanel, {170, 360, 167, 24}, true, 17, FontRole::Window},
    {ControlId::CompensationList, "ComboBox8", ControlKind::EditableList, ControlId::EditorPanel, {170, 390, 95, 24}, true, 18, FontRole::Window},
    {ControlId::DevicePanel, "GroupBox2", ControlKind::Panel, ControlId::Window, {490, 20, 340, 493}, false, -1, FontRole::DevicePanel},
    {ControlId::DeviceNameCaption, "Label18", ControlKind::Label, ControlId::DevicePanel, {10, 35, 158, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::SerialCaption, "Label19", ControlKind::Label, ControlId::DevicePanel, {10, 65, 158, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceQuantityCaption, "Label20", ControlKind::Label, ControlId::DevicePanel, {10, 95, 158, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceLowerCaption, "Label22", ControlKind::Label, ControlId::DevicePanel, {10, 125, 158, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceLowerUnit, "Label30", ControlKind::Label, ControlId::DevicePanel, {270, 125, 65, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceUpperCaption, "Label23", ControlKind::Label, ControlId::DevicePanel, {10, 155, 158, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceUpperUnit, "Label31", ControlKind::Label, ControlId::DevicePanel, {270, 155, 65, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DevicePressureCaption, "Label21", ControlKind::Label, ControlId::DevicePanel, {10, 185, 158, 16}, false, -1, FontRole::DevicePanel},
    {ControlId::DevicePressureUnit, "Label48", ControlKind::Label, ControlId::DevicePanel, {272, 185, 65, 16}, false, -1, FontRole::DevicePanel},
    {ControlId::DeviceOutputCaption, "Label24", ControlKind::Label, ControlId::DevicePanel, {10, 215, 158, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceOutputUnit, "Label32", ControlKind::Label, ControlId::DevicePanel, {270, 215, 65, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceFailureCaption, "Label25", ControlKind::Label, ControlId::DevicePanel, {10, 245, 158, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceFailureUnit, "Label33", ControlKind::Label, ControlId::DevicePanel, {270, 245, 65, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceTagCaption, "Label26", ControlKind::Label, ControlId::DevicePanel, {10, 275, 158, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceTimeConstCCaption, "Label27", ControlKind::Label, ControlId::DevicePanel, {10, 305, 158, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceTimeConstCUnit, "Label34", ControlKind::Label, ControlId::DevicePanel, {270, 305, 65, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceTimeConstRCaption, "Label28", ControlKind::Label, ControlId::DevicePanel, {10, 335, 158, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceTimeConstRUnit, "Label36", ControlKind::Label, ControlId::DevicePanel, {270, 335, 65, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceFilterRangeCCaption, "Label29", ControlKind::Label, ControlId::DevicePanel, {10, 365, 158, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceFilterRangeRCaption, "Label35", ControlKind::Label, ControlId::DevicePanel, {10, 395, 158, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceModeCaption, "Label45", ControlKind::Label, ControlId::DevicePanel, {10, 425, 158, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceCompensationCaption, "Label49", ControlKind::Label, ControlId::DevicePanel, {10, 455, 158, 16}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceTypeBox, "Edit6", ControlKind::ReadOnlyBox, ControlId::DevicePanel, {168, 30, 65, 24}, false, -1, FontRole::DevicePanel},
    {ControlId::SerialBox, "Edit7", ControlKind::ReadOnlyBox, ControlId::DevicePanel, {170, 60, 89, 24}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceQuantityBox, "Edit8", ControlKind::ReadOnlyBox, ControlId::DevicePanel, {170, 90, 143, 24}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceLowerBox, "Edit10", ControlKind::ReadOnlyBox, ControlId::DevicePanel, {170, 120, 89, 24}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceUpperBox, "Edit11", ControlKind::ReadOnlyBox, ControlId::DevicePanel, {170, 150, 89, 24}, true, -1, FontRole::DevicePanel},
    {ControlId::DevicePressureBox, "Edit9", ControlKind::ReadOnlyBox, ControlId::DevicePanel, {170, 180, 89, 24}, false, -1, FontRole::DevicePanel},
    {ControlId::DeviceOutputBox, "Edit12", ControlKind::ReadOnlyBox, ControlId::DevicePanel, {170, 210, 89, 24}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceFailureBox, "Edit13", ControlKind::ReadOnlyBox, ControlId::DevicePanel, {170, 240, 89, 24}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceTagBox, "Edit14", ControlKind::ReadOnlyBox, ControlId::DevicePanel, {170, 270, 160, 24}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceTimeConstCBox, "Edit15", ControlKind::ReadOnlyBox, ControlId::DevicePanel, {170, 300, 89, 24}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceTimeConstRBox, "Edit16", ControlKind::ReadOnlyBox, ControlId::DevicePanel, {170, 330, 89, 24}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceFilterRangeCBox, "Edit17", ControlKind::ReadOnlyBox, ControlId::DevicePanel, {170, 360, 89, 24}, true, -1, FontRole::DevicePanel},
    {ControlId::DeviceFilterRangeRBox, "Edit19", ControlKind::ReadOnlyBox, ControlId::DevicePanel, {170, 390, 89, 24}, true, 19, FontRole::DevicePanel},
    {ControlId::DeviceModeBox, "Edit22", ControlKind::Field, ControlId::DevicePanel, {170, 420, 151, 24}, true, 20, FontRole::DevicePanel},
    {ControlId::DeviceCompensationBox, "Edit23", ControlKind::Field, ControlId::DevicePanel, {168, 450, 89, 24}, true, 21, FontRole::DevicePanel},
    {ControlId::ModelLabel, "Label39", ControlKind::Label, ControlId::DevicePanel, {168, 30, 110, 24}, false, -1, FontRole::ModelName},
    // Where the send button is while linked: the station is offered while no transmitter is.
    {ControlId::StationButton, "StationButton", ControlKind::Button, ControlId::Window, {365, 268, 109, 45}, true, 22, FontRole::Window},
  }};
  // clang-format on
  return design;
}

// Looks the control up as an editor field. A control that FieldOfEditor does not map to a field
// comes back as null, and the null check keeps it from being dereferenced.
int MaxLength(ControlId id) {
  // The tag's code page has a byte for each character.
  const Field* f = FieldOfEditor(id);
  // Only a tag field gets a limit: its place size, in bytes, which equals characters in that code
  // page. Every other control, including non-tag editor fields, gets 0.
  return f != nullptr && f->kind == FieldKind::Tag ? static_cast<int>(f->place.size) : 0;
}

}  // namespace krv
