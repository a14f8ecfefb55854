// What a front end relies on: it shows only the controls TakeChanges names, after each event and inside
// each message turn and box, and what it shows must then be what the model holds. A copy of the
// controls kept up to date that way follows the whole job.
#include <gtest/gtest.h>

#include <array>
#include <ostream>

#include "support/sim_model_fixture.h"

namespace krv {

// Found by argument lookup, so a difference reads as text rather than bytes.
void PrintTo(const Control& c, std::ostream* os) {
  *os << "{text \"" << c.text << "\", shown " << c.shown << ", enabled " << c.enabled << ", " << c.items.size()
      << " items, selected " << c.selected << ", ticked " << c.ticked << ", progress " << c.progress << ", rect "
      << c.rect.left << "," << c.rect.top << " " << c.rect.width << "x" << c.rect.height << "}";
}

namespace test {
namespace {

using C = ControlId;

class FrontEnd : public SimModelFixture {
 protected:
  // Brings the front end's copy up to date from the changes alone, then compares it with the model.
  void Show() {
    ++shows_;
    for (C id : model().TakeChanges()) shown_[static_cast<std::size_t>(id)] = model()[id];
    for (const ControlDesign& design : Design()) {
      EXPECT_EQ(shown_[static_cast<std::size_t>(design.id)], model()[design.id])
          << design.designName << " changed without being named, at show " << shows_;
    }
  }

  std::array<Control, kControlCount> shown_{};
  int shows_ = 0;
};

TEST_F(FrontEnd, everyChangeIsNamedThroughTheWholeJob) {
  sim::Options o;
  o.liveValue = 12.5f;
  StartSim(o);
  Show();  // the first call names every control
  host.onProcessMessages = [this] { Show(); };
  host.onRepaint = [this] { Show(); };
  host.onAsk = [this](const ScriptedHost::Shown&) { Show(); };
  auto step = [this](auto&& action) {
    action();
    Show();
  };

  step([&] { FindAdapter(); });
  host.answers.push_back(true);
  step([&] { Click(C::MainButton); });
  for (int i = 0; i < 6; ++i) step([&] { model().CompletionTick(); });
  ASSERT_TRUE(state().connected);

  step([&] { Pick(C::QuantityList, 2); });
  step([&] { Type(C::LowerField, "-5"); });
  step([&] { Leave(C::LowerField); });
  step([&] { Type(C::TagField, "PIEC"); });
  step([&] { Click(C::TagField); });
  step([&] { Type(C::CompensationList, "x"); });
  step([&] { Click(C::CopyButton); });
  step([&] { Toggle(C::MonitorBox, true); });
  step([&] { model().LiveTick(); });
  ASSERT_EQ(Text(C::LiveValueBox), "12,5");
  step([&] { Click(C::EnglishFlagSmall); });
  step([&] { Click(C::SendButton); });
  for (int i = 0; i < 6; ++i) step([&] { model().CompletionTick(); });
  step([&] { Click(C::MainButton); });
  ASSERT_EQ(Text(C::MainButton), "Connect");

  // Nothing to do: nothing to show.
  model().CompletionTick();
  model().LiveTick();
  EXPECT_TRUE(model().TakeChanges().empty());
  EXPECT_FALSE(host.unexpected);
}

}  // namespace
}  // namespace test
}  // namespace krv
