// The field table's controls against the design: each field's controls are of the kind that can show and
// edit it, and the window starts with the table's captions and units.
#include <gtest/gtest.h>

#include <string>

#include "model/controls.h"
#include "presentation/fields.h"
#include "support/model_fixture.h"

namespace krv {
namespace test {
namespace {

using FieldControls = ModelFixture;

TEST_F(FieldControls, OfTheKindTheFieldNeedsWithTheTablesCaptions) {
  for (const Field& f : Fields()) {
    SCOPED_TRACE(f.jsonKey);
    if (f.editor != ControlId::Window) {
      const ControlKind kind = DesignOf(f.editor).kind;
      if (f.kind == FieldKind::Choice) {
        EXPECT_TRUE(kind == ControlKind::DropDownList || kind == ControlKind::EditableList);
      } else {
        EXPECT_EQ(kind, ControlKind::Field);
      }
      EXPECT_EQ(DesignOf(f.editor).parent, ControlId::EditorPanel);
    }
    if (f.deviceBox != ControlId::Window) {
      EXPECT_EQ(DesignOf(f.deviceBox).parent, ControlId::DevicePanel);
    }
    for (ControlId caption : {f.editorCaption, f.deviceCaption}) {
      if (caption == ControlId::Window) continue;
      EXPECT_EQ(DesignOf(caption).kind, ControlKind::Label);
      EXPECT_EQ(Text(caption), f.caption.pl) << DesignOf(caption).designName;
    }
    for (ControlId unit : {f.editorUnit, f.deviceUnit}) {
      if (unit == ControlId::Window || f.unit.ofQuantity) continue;
      EXPECT_EQ(Text(unit), f.unit.fixed) << DesignOf(unit).designName;
    }
  }
}

}  // namespace
}  // namespace test
}  // namespace krv
