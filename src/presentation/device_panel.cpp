#include "presentation/device_panel.h"

#include "presentation/cp1250.h"
#include "presentation/editor_rules.h"
#include "presentation/number_text.h"
#include "presentation/numbers.h"
#include "presentation/quantity_table.h"
#include "presentation/texts.h"

namespace krv {
namespace {

std::string TimeConstText(uint16_t stored) {
  const int position = PositionOfTimeConst(stored);
  return position < 0 ? std::string() : txt::kTimeConstants[position];
}

std::string RealText(float stored, char decimalSeparator) {
  if (auto text = detail::NonFiniteText(stored)) return *text;
  return FormatGeneral(static_cast<double>(stored), decimalSeparator);
}

}  // namespace

DevicePanelTexts DeviceSettingsTexts(const DeviceImage& image, bool english, char decimalSeparator) {
  const SettingsBlock block = image.Block();
  DevicePanelTexts t;

  const uint16_t type = image.DeviceType();
  t.edit6 = std::to_string(type);
  t.label39 = ModelName(type);
  t.edit7 = std::to_string(image.SerialNumber());

  t.row = RowOfCode(block.ConfigWord());
  // Rows 4 and 5 (temperature) have no name in the quantity list.
  if (t.row < static_cast<int>(txt::kQuantityNames.size())) t.edit8 = txt::kQuantityNames[t.row](english);

  t.edit10 = RealText(block.RangeLow(), decimalSeparator);
  t.edit11 = RealText(block.RangeHigh(), decimalSeparator);
  t.edit9 = RealText(block.Pressure(), decimalSeparator);

  t.unitLabel = std::string(kQuantityTable[t.row].unitLabel);
  t.pressureRowShown = t.row == kPpmRow;

  t.edit12 = txt::kOutputSignals[block.ConfigBit(bits::OutputInverted) ? 1 : 0];
  t.edit13 = txt::kFailureIndications[block.ConfigBit(bits::FailureHigh) ? 1 : 0];

  t.edit14 = Cp1250ToUtf8(block.TagBytes().data(), block.TagLength());

  t.edit15 = TimeConstText(block.TimeConstC());
  t.edit16 = TimeConstText(block.TimeConstR());
  t.edit17 = std::to_string(block.FilterRangeC());
  t.edit19 = std::to_string(block.FilterRangeR());

  const int mode = PositionOfModeWord(block.ModeWord());
  if (mode >= 0) t.edit22 = txt::kModeNames[mode](english);

  t.edit23 = txt::kCompensationNames[block.ConfigBit(bits::CompensationOff) ? 1 : 0](english);
  return t;
}

}  // namespace krv
