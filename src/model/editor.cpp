// The editor panel: its field rules, the copy button and ShowEditSettings. Every rule writes straight
// into the EditBlock; typed numbers go through the limits of the quantity row and are written back, so a
// field shows the double value that was stored before its rounding to single precision, while
// ShowEditSettings shows the single-precision value itself.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/window_model.h"
#include "presentation/cp1250.h"
#include "presentation/fields.h"
#include "presentation/numbers.h"
#include "presentation/quantity_table.h"
#include "presentation/texts.h"

namespace krv {

int WindowModel::EditorRow() const {
  // While the list has no selection (rows 4 and 5 copied from a transmitter) the EditBlock's row rules.
  const int position = controls_[Index(ControlId::QuantityList)].selected;
  return position >= 0 ? position : RowOfCode(state_.editBlock.ConfigWord());
}

void WindowModel::ShowEditorRow(const Field& f, bool shown) {
  for (ControlId id : {f.editorCaption, f.editorUnit, f.editor}) {
    if (id != ControlId::Window) SetShown(id, shown);
  }
}

void WindowModel::ShowEditSettings() {
  const SettingsBlock& block = state_.editBlock;
  for (const Field& f : Fields()) {
    if (f.editor == ControlId::Window) continue;
    if (f.kind == FieldKind::Choice) {
      const int position = f.position(block);
      const bool named = position >= 0 && position < static_cast<int>(f.entries.size());
      // A list is left without a selection for a value it has no entry for (rows 4 and 5 of the
      // quantity), except the mode list, which keeps its selection then.
      if (named || !f.keepsUnnamed) Select(f.editor, named ? position : -1);
    } else if (const auto text = ShownText(f, block, English(), state_.decimalSeparator)) {
      SetText(f.editor, *text);
    }
    if (f.unit.ofQuantity) SetText(f.editorUnit, UnitText(f, block));
    if (f.present) ShowEditorRow(f, Present(f, block));
  }
}

void WindowModel::OnCopyButton() {
  CopyDeviceBlock(state_.deviceImage, state_.editBlock);
  ShowEditSettings();
}

void WindowModel::OnQuantityPicked() {
  const int row = controls_[Index(ControlId::QuantityList)].selected;
  if (row < 0 || row >= kEditorRows) return;
  const QuantityRow& quantity = kQuantityTable[static_cast<std::size_t>(row)];
  const char sep = state_.decimalSeparator;
  SettingsBlock& block = state_.editBlock;
  FieldOf(FieldId::Quantity).choose(block, row);

  for (const Field& f : Fields()) {
    if (f.unit.ofQuantity && f.editorUnit != ControlId::Window) SetText(f.editorUnit, UnitText(f, block));
  }

  const Field& pressure = FieldOf(FieldId::Pressure);
  if (Present(pressure, block)) {
    ShowEditorRow(pressure, true);
    SetText(pressure.editorCaption, pressure.caption(English()));
    SetText(pressure.editor, FormatGeneral(kPressureDefault, sep));
    pressure.set(block, kPressureDefault);
  } else {
    ShowEditorRow(pressure, false);  // the pressure stays in the EditBlock
  }

  // The ranges start from the row's defaults.
  for (const auto& [id, value] : {std::pair{FieldId::LowerRange, quantity.defaultLow}, std::pair{FieldId::UpperRange, quantity.maxHigh}}) {
    const Field& f = FieldOf(id);
    SetText(f.editor, FormatGeneral(value, sep));
    f.set(block, value);
  }
}

void WindowModel::OnTypedField(const Field& f) {
  const std::string& text = controls_[Index(f.editor)].text;
  if (f.kind == FieldKind::Tag) {
    // The field holds at most 16 characters; each becomes one code page 1250 byte ('?' when it has none).
    const std::vector<uint8_t> tag = Utf8ToCp1250(text);
    state_.editBlock.SetTagBytes(tag.data(), tag.size());
    return;
  }
  const char sep = state_.decimalSeparator;
  double lower = 0;
  if (f.id == FieldId::UpperRange) {
    // The lower value is read back from its field with no fallback: a text that is no number (such as
    // "NAN" taken over from the transmitter) is a conversion error, and nothing changes.
    const std::string lowText = controls_[Index(FieldOf(FieldId::LowerRange).editor)].text;
    const std::optional<double> low = ParseNumber(lowText, sep);
    if (!low) {
      deps_.host.ErrorBox("'" + lowText + "'" + txt::kNotAValidFloat);
      return;
    }
    lower = *low;
  }
  const double value = f.limit->force(ParseNumber(text, sep), EditorRow(), lower);
  SetText(f.editor, NumberShown(f, value, sep));
  f.set(state_.editBlock, value);
  // The upper value is tested against the new lower value.
  if (f.id == FieldId::LowerRange) OnTypedField(FieldOf(FieldId::UpperRange));
}

void WindowModel::OnListPicked(const Field& f) {
  if (f.id == FieldId::Quantity) {
    OnQuantityPicked();
    return;
  }
  f.choose(state_.editBlock, controls_[Index(f.editor)].selected);
}

}  // namespace krv
