#include "support/model_fixture.h"

#include "serial/adapter_watch.h"
#include "serial/clock.h"

namespace krv::test {

ModelFixture::ModelFixture() { EXPECT_FALSE(folder_.Path().empty()) << "no temporary folder"; }

// The members go in reverse order: the model, then the settings file, then the folder with what they left.
ModelFixture::~ModelFixture() = default;

WindowModel& ModelFixture::model() {
  if (!model_) {
    settingsFile_ = std::make_unique<IniSettingsFile>(SettingsPath());
    model_ = &BuildModel(ModelDeps{
        .clock = clock,
        .host = host,
        .backendFactory = [this] { return backendFactory(); },
        .listPorts =
            [this](std::vector<std::string>& list) {
              list = ports;
              return portsListed;
            },
        .settingsFile = *settingsFile_,
        .decimalSeparator = decimalSeparator,
        .now = now ? now : std::function<std::time_t()>([] { return std::time(nullptr); }),
        // A station started here never reaches for the machine's own adapters.
        .adapterWatch = [] {
          static SystemClock watchClock;
          return MakeFixedSlotWatch({}, watchClock, std::chrono::milliseconds(20));
        },
    });
  }
  return *model_;
}

WindowModel& ModelFixture::BuildModel(const ModelDeps& deps) {
  ownModel_ = std::make_unique<WindowModel>(deps);
  return *ownModel_;
}

std::string ModelFixture::SettingsPath() const {
  return settingsPathOverride ? *settingsPathOverride : folder_.File("K-config.ini");
}

bool ModelFixture::Visible(ControlId id) {
  for (ControlId at = id; at != ControlId::Window; at = DesignOf(at).parent) {
    if (!model()[at].shown) return false;
  }
  return true;
}

}  // namespace krv::test
