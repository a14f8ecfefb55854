#include "support/model_fixture.h"

#include <unistd.h>

#include <random>

#include "presentation/cp1250.h"

namespace krv::test {

namespace {

// A folder of our own under the system's temporary folder; the name is drawn until it is new.
std::filesystem::path MakeFreshFolder() {
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    std::filesystem::path dir = base / ("krv-model-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    if (std::filesystem::create_directory(dir)) {
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
      return dir;
    }
  }
}

}  // namespace

ModelFixture::ModelFixture() : dir_(MakeFreshFolder()) {}

ModelFixture::~ModelFixture() {
  model_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

WindowModel& ModelFixture::model() {
  if (!model_) {
    settingsFile_ = std::make_unique<IniSettingsFile>(SettingsPath());
    ModelDeps deps{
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
    };
    model_ = std::make_unique<WindowModel>(deps);
  }
  return *model_;
}

std::string ModelFixture::SettingsPath() const {
  return settingsPathOverride ? *settingsPathOverride : (dir_ / "K-config.ini").string();
}

bool ModelFixture::Visible(ControlId id) {
  for (ControlId at = id; at != ControlId::Window; at = DesignOf(at).parent) {
    if (!model()[at].shown) return false;
  }
  return true;
}

}  // namespace krv::test
