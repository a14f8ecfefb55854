// The editor panel: its field rules, the copy button and ShowEditSettings. Every rule writes straight
// into the EditBlock; typed numbers go through the limits of the quantity row and are written back, so a
// field shows the double value that was stored before its rounding to single precision, while
// ShowEditSettings shows the single-precision value itself.
#include <optional>
#include <string>
#include <vector>

#include "model/window_model.h"
#include "presentation/cp1250.h"
#include "presentation/editor_rules.h"
#include "presentation/numbers.h"
#include "presentation/quantity_table.h"
#include "presentation/texts.h"

namespace krv {

namespace {
constexpr ControlId kPressureRow[] = {ControlId::EditorPressureCaption, ControlId::EditorPressureUnit,
                                      ControlId::PressureField};
}  // namespace

int WindowModel::EditorRow() const {
  // While the list has no selection (rows 4 and 5 copied from a transmitter) the EditBlock's row rules.
  const int position = controls_[Index(ControlId::QuantityList)].selected;
  return position >= 0 ? position : RowOfCode(state_.editBlock.ConfigWord());
}

void WindowModel::ShowEditorPressureRow(bool shown) {
  for (ControlId id : kPressureRow) SetShown(id, shown);
}

void WindowModel::ShowEditSettings() {
  const SettingsBlock& block = state_.editBlock;
  const char sep = state_.decimalSeparator;
  const int row = RowOfCode(block.ConfigWord());

  // Rows 4 and 5 have no entry: the list is left without a selection.
  Select(ControlId::QuantityList, row < kEditorRows ? row : -1);

  SetText(ControlId::LowerField, FormatGeneral(block.RangeLow(), sep));
  SetText(ControlId::UpperField, FormatGeneral(block.RangeHigh(), sep));
  SetText(ControlId::PressureField, FormatGeneral(block.Pressure(), sep));

  const std::string unit(kQuantityTable[static_cast<std::size_t>(row)].unitLabel);
  SetText(ControlId::EditorLowerUnit, unit);
  SetText(ControlId::EditorUpperUnit, unit);
  ShowEditorPressureRow(row == kPpmRow);

  Select(ControlId::OutputList, block.ConfigBit(bits::OutputInverted) ? 1 : 0);
  Select(ControlId::FailureList, block.ConfigBit(bits::FailureHigh) ? 1 : 0);

  SetText(ControlId::TagField, Cp1250ToUtf8(block.TagBytes().data(), block.TagLength()));

  Select(ControlId::TimeConstCList, PositionOfTimeConst(block.TimeConstC()));
  Select(ControlId::TimeConstRList, PositionOfTimeConst(block.TimeConstR()));
  SetText(ControlId::FilterRangeCField, std::to_string(block.FilterRangeC()));
  SetText(ControlId::FilterRangeRField, std::to_string(block.FilterRangeR()));

  // A mode value that names no mode leaves the list's selection as it was.
  if (const int mode = PositionOfModeWord(block.ModeWord()); mode >= 0) Select(ControlId::ModeList, mode);
  Select(ControlId::CompensationList, block.ConfigBit(bits::CompensationOff) ? 1 : 0);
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

  const std::string unit(quantity.unitLabel);
  SetText(ControlId::EditorLowerUnit, unit);
  SetText(ControlId::EditorUpperUnit, unit);

  if (row == kPpmRow) {
    ShowEditorPressureRow(true);
    SetText(ControlId::EditorPressureCaption, txt::kPressure(English()));
    SetText(ControlId::PressureField, FormatGeneral(kPressureDefault, sep));
    block.SetPressure(static_cast<float>(kPressureDefault));
  } else {
    ShowEditorPressureRow(false);  // the pressure stays in the EditBlock
  }

  // Bits 6 to 15 (output options and the rest) are kept.
  const auto kept = static_cast<uint16_t>(block.ConfigWord() & ~bits::QuantityCodeMask);
  block.SetConfigWord(static_cast<uint16_t>(kept | quantity.code));

  SetText(ControlId::LowerField, FormatGeneral(quantity.defaultLow, sep));
  block.SetRangeLow(static_cast<float>(quantity.defaultLow));
  SetText(ControlId::UpperField, FormatGeneral(quantity.maxHigh, sep));
  block.SetRangeHigh(static_cast<float>(quantity.maxHigh));
}

void WindowModel::OnLowerRange() {
  const char sep = state_.decimalSeparator;
  const double low = LimitLowerRange(ParseNumber(controls_[Index(ControlId::LowerField)].text, sep), EditorRow());
  SetText(ControlId::LowerField, FormatGeneral(low, sep));
  state_.editBlock.SetRangeLow(static_cast<float>(low));
  OnUpperRange();  // the upper value is tested against the new lower value
}

void WindowModel::OnUpperRange() {
  const char sep = state_.decimalSeparator;
  // The lower value is read back from its field with no fallback: a text that is no number (such as
  // "NAN" taken over from the transmitter) is a conversion error, and nothing changes.
  const std::string lowText = controls_[Index(ControlId::LowerField)].text;
  const std::optional<double> low = ParseNumber(lowText, sep);
  if (!low) {
    deps_.host.ErrorBox("'" + lowText + "'" + txt::kNotAValidFloat);
    return;
  }
  const double high =
      LimitUpperRange(ParseNumber(controls_[Index(ControlId::UpperField)].text, sep), *low, EditorRow());
  SetText(ControlId::UpperField, FormatGeneral(high, sep));
  state_.editBlock.SetRangeHigh(static_cast<float>(high));
}

void WindowModel::OnPressure() {
  const char sep = state_.decimalSeparator;
  const double pressure = LimitPressure(ParseNumber(controls_[Index(ControlId::PressureField)].text, sep));
  SetText(ControlId::PressureField, FormatGeneral(pressure, sep));
  state_.editBlock.SetPressure(static_cast<float>(pressure));
}

void WindowModel::OnTag() {
  // The field holds at most 16 characters; each becomes one code page 1250 byte ('?' when it has none).
  const std::vector<uint8_t> tag = Utf8ToCp1250(controls_[Index(ControlId::TagField)].text);
  state_.editBlock.SetTagBytes(tag.data(), tag.size());
}

void WindowModel::OnOutputPicked() {
  state_.editBlock.SetConfigBit(bits::OutputInverted, controls_[Index(ControlId::OutputList)].selected == 1);
}

void WindowModel::OnFailurePicked() {
  state_.editBlock.SetConfigBit(bits::FailureHigh, controls_[Index(ControlId::FailureList)].selected == 1);
}

void WindowModel::OnTimeConstCPicked() {
  state_.editBlock.SetTimeConstC(TimeConstOfPosition(controls_[Index(ControlId::TimeConstCList)].selected));
}

void WindowModel::OnTimeConstRPicked() {
  state_.editBlock.SetTimeConstR(TimeConstOfPosition(controls_[Index(ControlId::TimeConstRList)].selected));
}

void WindowModel::OnFilterRangeC() {
  const uint16_t range =
      LimitFilterRange(ParseNumber(controls_[Index(ControlId::FilterRangeCField)].text, state_.decimalSeparator));
  SetText(ControlId::FilterRangeCField, std::to_string(range));
  state_.editBlock.SetFilterRangeC(range);
}

void WindowModel::OnFilterRangeR() {
  const uint16_t range =
      LimitFilterRange(ParseNumber(controls_[Index(ControlId::FilterRangeRField)].text, state_.decimalSeparator));
  SetText(ControlId::FilterRangeRField, std::to_string(range));
  state_.editBlock.SetFilterRangeR(range);
}

void WindowModel::OnModePicked() {
  state_.editBlock.SetModeWord(ModeWordOfPosition(controls_[Index(ControlId::ModeList)].selected));
}

void WindowModel::OnCompensationPicked() {
  // Only "on" (position 0) clears the bit; no selection, from typing, sets it.
  state_.editBlock.SetConfigBit(bits::CompensationOff, controls_[Index(ControlId::CompensationList)].selected != 0);
}

}  // namespace krv
