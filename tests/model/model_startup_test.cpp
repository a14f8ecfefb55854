// The window model right after start-up: what is visible, the caption, the compact layout and the
// editor's default texts.
#include <gtest/gtest.h>

#include <set>

#include "support/model_fixture.h"

namespace krv::test {
namespace {

using C = ControlId;
using StartUp = ModelFixture;

// The controls directly inside `parent` whose own state is shown.
std::set<ControlId> ShownIn(WindowModel& model, ControlId parent) {
  std::set<ControlId> shown;
  for (const ControlDesign& design : Design()) {
    if (design.parent == parent && model[design.id].shown) shown.insert(design.id);
  }
  return shown;
}

TEST_F(StartUp, onlyTheMainButtonTheStationsTheStatusLinesAndTheFlagsAreVisible) {
  EXPECT_EQ(ShownIn(model(), C::Window), (std::set<C>{C::MainButton, C::StationButton, C::SearchStatus,
                                                      C::TransferStatus, C::PolishFlagLarge, C::EnglishFlagSmall}));
  EXPECT_EQ(Text(C::MainButton), "Start");
  EXPECT_EQ(Text(C::SearchStatus), "");
  EXPECT_EQ(Text(C::TransferStatus), "");
  EXPECT_FALSE(state().english);
  EXPECT_FALSE(state().rescanRequested);
  EXPECT_FALSE(state().connected || state().readPending || state().verifyPending || state().monitorActive);
}

TEST_F(StartUp, compactLayoutHidesTheServiceRowsAndClipsTheCompensationRows) {
  EXPECT_EQ(model().ClientWidth(), 833);
  EXPECT_EQ(model().ClientHeight(), 342);
  EXPECT_EQ(model()[C::EditorPanel].rect.height, 250);
  EXPECT_EQ(model()[C::DevicePanel].rect.height, 310);

  // Once a read shows the panels, only these rows may be seen: the pressure rows belong to ppm(V) and
  // the model label to the first read, the rest are service rows.
  EXPECT_EQ(ShownIn(model(), C::EditorPanel),
            (std::set<C>{C::EditorQuantityCaption, C::QuantityList, C::EditorLowerCaption, C::LowerField,
                         C::EditorLowerUnit, C::EditorUpperCaption, C::UpperField, C::EditorUpperUnit,
                         C::EditorOutputCaption, C::OutputList, C::EditorOutputUnit, C::EditorFailureCaption,
                         C::FailureList, C::EditorFailureUnit, C::EditorTagCaption, C::TagField,
                         C::EditorCompensationCaption, C::CompensationList}));
  EXPECT_EQ(ShownIn(model(), C::DevicePanel),
            (std::set<C>{C::DeviceNameCaption, C::SerialCaption, C::SerialBox, C::DeviceQuantityCaption,
                         C::DeviceQuantityBox, C::DeviceLowerCaption, C::DeviceLowerBox, C::DeviceLowerUnit,
                         C::DeviceUpperCaption, C::DeviceUpperBox, C::DeviceUpperUnit, C::DeviceOutputCaption,
                         C::DeviceOutputBox, C::DeviceOutputUnit, C::DeviceFailureCaption, C::DeviceFailureBox,
                         C::DeviceFailureUnit, C::DeviceTagCaption, C::DeviceTagBox, C::DeviceCompensationCaption,
                         C::DeviceCompensationBox}));
  // The compensation rows are not hidden but lie below the compact panels, out of sight.
  EXPECT_GE(model()[C::CompensationList].rect.top, model()[C::EditorPanel].rect.height);
  EXPECT_GE(model()[C::DeviceCompensationBox].rect.top, model()[C::DevicePanel].rect.height);
}

TEST_F(StartUp, fullLayoutShowsEveryRowButThoseOfAQuantityOrARead) {
  model().UseFullLayout();
  // Until a read shows the panels the window keeps start-up's size: the full one would hold one button.
  EXPECT_EQ(model().ClientWidth(), kCompactClientWidth);
  EXPECT_EQ(model().ClientHeight(), kCompactClientHeight);
  for (ControlId panel : {C::EditorPanel, C::DevicePanel}) {
    EXPECT_EQ(model()[panel].rect, DesignOf(panel).rect);
    for (const ControlDesign& design : Design()) {
      if (design.parent != panel) continue;
      // The pressure rows show for ppm(V) alone, the model label after a read.
      const bool byQuantityOrRead = design.id == C::EditorPressureCaption || design.id == C::EditorPressureUnit ||
                                    design.id == C::PressureField || design.id == C::DevicePressureCaption ||
                                    design.id == C::DevicePressureUnit || design.id == C::DevicePressureBox ||
                                    design.id == C::ModelLabel || design.id == C::DeviceTypeBox;
      EXPECT_EQ(model()[design.id].shown, !byQuantityOrRead) << design.designName;
      EXPECT_LE(design.rect.top + design.rect.height, model()[panel].rect.height) << design.designName;
    }
  }
}

TEST_F(StartUp, captionIsTheSameInBothLanguages) {
  EXPECT_EQ(model().Caption(), "KRV-config (1.1)");
  Click(C::EnglishFlagSmall);
  ASSERT_TRUE(state().english);
  EXPECT_EQ(model().Caption(), "KRV-config (1.1)");
}

TEST_F(StartUp, editorShowsTheDefaultBlock) {
  EXPECT_EQ(Text(C::QuantityList), "Temp. punktu rosy [°C]");
  EXPECT_EQ(model()[C::QuantityList].selected, 0);
  EXPECT_EQ(Text(C::LowerField), "-100");
  EXPECT_EQ(Text(C::UpperField), "20");
  EXPECT_EQ(Text(C::EditorLowerUnit), "[°Cdp]");
  EXPECT_EQ(Text(C::OutputList), "4 .. 20");
  EXPECT_EQ(Text(C::FailureList), "23");
  EXPECT_EQ(Text(C::TagField), "");
  EXPECT_EQ(Text(C::TimeConstCList), "16");
  EXPECT_EQ(Text(C::TimeConstRList), "16");
  EXPECT_EQ(Text(C::FilterRangeCField), "500");
  EXPECT_EQ(Text(C::FilterRangeRField), "500");
  EXPECT_EQ(Text(C::ModeList), "Normalny");
  EXPECT_EQ(Text(C::CompensationList), "Włączona");
  EXPECT_FALSE(model()[C::PressureField].shown);
}

}  // namespace
}  // namespace krv::test
