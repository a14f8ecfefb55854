/*
 * Finds the quantity-table row for a configuration word by keeping its code bits and checking
 * every row.
 */
#include "presentation/quantity_table.h"

#include "protocol/records.h"

namespace krv {

int RowOfCode(uint16_t configWord) {
  const uint16_t code = configWord & bits::QuantityCodeMask;
  int row = 0;
  for (int r = 0; r < static_cast<int>(kQuantityTable.size()); ++r) {
    if (kQuantityTable[r].code == code) row = r;
  }
  return row;
}

}  // namespace krv
