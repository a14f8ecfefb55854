// Slots named by socket, and adapters plugged in and pulled out, on made-up device trees and links.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "serial/adapter_watch.h"
#include "serial/port_list.h"
#include "support/temp_folder.h"
#include "support/virtual_clock.h"

namespace krv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempFolder;

constexpr char kSocket1[] = "pci-0000:00:14.0-usb-0:1.1:1.0-port0";
constexpr char kSocket2[] = "pci-0000:00:14.0-usb-0:1.2:1.0-port0";

TEST(SlotNames, ByTheSocketTheAdapterSitsInAndTheNodeWhereNoneIsKnown) {
  TempFolder root;
  fs::create_directories(root.File("dev"));
  fs::create_directories(root.File("by-path"));
  for (const char* node : {"ttyUSB0", "ttyUSB1", "ttyUSB2"}) TempFolder::Write(root.File("dev/") + node, "");
  fs::create_symlink("../dev/ttyUSB0", root.File("by-path/") + kSocket1);
  fs::create_symlink("../dev/ttyUSB1", root.File("by-path/") + kSocket2);
  const std::string byPath = root.File("by-path");
  EXPECT_EQ(SlotOfNode(root.File("dev/ttyUSB0"), byPath), kSocket1);
  EXPECT_EQ(SlotOfNode(root.File("dev/ttyUSB1"), byPath), kSocket2);
  EXPECT_EQ(SlotOfNode(root.File("dev/ttyUSB2"), byPath), root.File("dev/ttyUSB2"));
  EXPECT_EQ(SlotOfNode(root.File("dev/ttyUSB9"), byPath), root.File("dev/ttyUSB9")) << "gone meanwhile";
  EXPECT_EQ(SlotOfNode(root.File("dev/ttyUSB0"), root.File("none")), root.File("dev/ttyUSB0"));

  // Two adapters swapped between the sockets: the slots keep their names, the nodes change places.
  fs::remove(root.File("by-path/") + kSocket1);
  fs::remove(root.File("by-path/") + kSocket2);
  fs::create_symlink("../dev/ttyUSB1", root.File("by-path/") + kSocket1);
  fs::create_symlink("../dev/ttyUSB0", root.File("by-path/") + kSocket2);
  EXPECT_EQ(SlotOfNode(root.File("dev/ttyUSB1"), byPath), kSocket1);
  EXPECT_EQ(SlotOfNode(root.File("dev/ttyUSB0"), byPath), kSocket2);
}

// Given ports are slots of their own, plugged while their path leads somewhere, as a simulated adapter's
// link does while it is plugged in.
class FixedSlotWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TempFolder::Write(folder.File("device"), "");
    Plug("slot2");
    watch = MakeFixedSlotWatch({folder.File("slot10"), folder.File("slot2"), folder.File("slot1")}, clock, 500ms);
  }
  void Plug(const std::string& slot) { fs::create_symlink(folder.File("device"), folder.File(slot)); }
  void Pull(const std::string& slot) { fs::remove(folder.File(slot)); }
  std::vector<std::string> Slots() {
    std::vector<std::string> names;
    for (const PluggedPort& p : watch->Ports()) {
      EXPECT_EQ(p.slot, p.entry);
      names.push_back(fs::path(p.slot).filename().string());
    }
    return names;
  }

  TempFolder folder;
  test::VirtualClock clock;
  std::unique_ptr<AdapterWatch> watch;
};

TEST_F(FixedSlotWatchTest, PortsAreTheGivenPathsThatExistInNaturalOrder) {
  EXPECT_EQ(Slots(), std::vector<std::string>{"slot2"});
  Plug("slot10");
  Plug("slot1");
  EXPECT_EQ(Slots(), (std::vector<std::string>{"slot1", "slot2", "slot10"}));
  fs::remove(folder.File("device"));
  EXPECT_TRUE(Slots().empty()) << "a link that leads nowhere is no adapter";
}

TEST_F(FixedSlotWatchTest, AwaitChangeReturnsAtTheLookThatSeesItOrAfterTheBound) {
  EXPECT_FALSE(watch->AwaitChange(1200ms));
  EXPECT_EQ(clock.pauses, (std::vector<int>{500, 500, 200})) << "the bound is kept to the millisecond";

  clock.pauses.clear();
  int looks = 0;
  clock.onSleep = [&] {
    if (++looks == 3) Pull("slot2");
  };
  EXPECT_TRUE(watch->AwaitChange(10s));
  EXPECT_EQ(clock.pauses.size(), 3u);
  EXPECT_TRUE(Slots().empty());

  // Plugged and pulled again between two looks: nothing to see, as with the real clock.
  clock.onSleep = [&] {
    Plug("slot1");
    Pull("slot1");
  };
  EXPECT_FALSE(watch->AwaitChange(1s));
  clock.onSleep = [&] { Plug("slot1"); };
  EXPECT_TRUE(watch->AwaitChange(1s));
  EXPECT_EQ(Slots(), std::vector<std::string>{"slot1"});
}

TEST(SystemAdapterWatch, ListsTheMachinesUsbSerialPortsAndWaitsOutItsBound) {
  auto watch = MakeSystemAdapterWatch();
  std::vector<std::string> entries;
  for (const PluggedPort& p : watch->Ports()) entries.push_back(p.entry);
  std::vector<std::string> listed;
  ASSERT_TRUE(ListSerialPorts(listed));
  std::sort(entries.begin(), entries.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(entries, listed);
  watch->AwaitChange(1ms);  // returns, with or without the system's notifications
}

}  // namespace
}  // namespace krv
