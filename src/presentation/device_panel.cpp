/*
 * Fills a DevicePanelTexts from a device image. Each field's box text comes from ShownText, the
 * quantity row and its unit label come from the ConfigWord, and the pressure row's visibility
 * comes from whether the pressure field is present.
 */
#include "presentation/device_panel.h"

#include "presentation/quantity_table.h"

namespace krv {

DevicePanelTexts DeviceSettingsTexts(const DeviceImage& image, bool english, char decimalSeparator) {
  const SettingsBlock block = image.Block();
  DevicePanelTexts t;
  for (const Field& f : Fields()) {
    t.box[static_cast<std::size_t>(f.id)] = ShownText(f, image, english, decimalSeparator);
  }
  t.row = RowOfCode(block.ConfigWord());
  t.unitLabel = std::string(kQuantityTable[static_cast<std::size_t>(t.row)].unitLabel);
  t.pressureRowShown = Present(FieldOf(FieldId::Pressure), block);
  return t;
}

}  // namespace krv
