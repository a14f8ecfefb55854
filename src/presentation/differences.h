#pragma once
// What changed from one settings block to another, field by field, over the field table: what krvctl's
// write shows before it asks, what a batch warns of, and what the transmitter's history lists.
#include <cstddef>
#include <string>
#include <vector>

#include "presentation/fields.h"

namespace krv {

struct FieldChange {
  const Field* field;
  std::string from, to;  // the file's texts with their units (DifferenceText)
};
struct BlockDifferences {
  std::vector<FieldChange> fields;      // each settings field whose text differs, in the table's order
  std::vector<std::size_t> otherBytes;  // when no field differs: the bytes that do, which no field shows
  bool None() const { return fields.empty() && otherBytes.empty(); }
};
BlockDifferences Differences(const SettingsBlock& from, const SettingsBlock& to);

// A field's caption in either language, without its colon.
std::string FieldName(const Field& f, bool english);
// One line per difference: "Lower Range Value: -60 [°Cdp] -> -80 [°Cdp]", or "bytes 40, 41 of the block,
// which no field shows"; the names in the window's language.
std::vector<std::string> DifferenceLines(const BlockDifferences& differences, bool english);

}  // namespace krv
