// The USB serial scan on a made-up sysfs tree: class entries are symlinks into the device tree, as in
// /sys/class/tty.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "serial/port_list.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

class UsbSerialScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "krv-sysfs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directories(root / "class/tty");
    fs::create_directories(root / "dev");
  }
  void TearDown() override { fs::remove_all(root); }

  // A tty device at `devicePath` (below devices/), its class link, and its /dev node when asked.
  void AddTty(const std::string& devicePath, bool withNode = true) {
    fs::path device = root / "devices" / devicePath;
    fs::create_directories(device);
    const std::string name = device.filename().string();
    fs::create_directory_symlink(fs::path("../..") / "devices" / devicePath, root / "class/tty" / name);
    if (withNode) std::ofstream(root / "dev" / name).put('\n');
  }

  std::vector<std::string> Scan() const { return ListUsbSerialPorts((root / "class/tty").string(), (root / "dev").string()); }
  std::string Dev(const std::string& name) const { return (root / "dev" / name).string(); }

  fs::path root;
};

TEST_F(UsbSerialScanTest, OnlyUsbDevicesWithANodeInNaturalOrder) {
  AddTty("pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB10/tty/ttyUSB10");
  AddTty("pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB2/tty/ttyUSB2");
  AddTty("pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/tty/ttyACM0");
  AddTty("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/tty/ttyCH343USB0");  // a vendor driver's own name
  AddTty("pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0/ttyUSB5/tty/ttyUSB5", false);  // node not made yet
  AddTty("platform/serial8250/tty/ttyS0");   // legacy ports are never asked
  AddTty("pnp0/00:05/tty/ttyS1");
  AddTty("virtual/tty/tty0");
  AddTty("virtual/tty/ptmx");
  AddTty("platform/usbmisc-not-a-bus/tty/ttyAMA0");

  EXPECT_EQ(Scan(), (std::vector<std::string>{Dev("ttyACM0"), Dev("ttyCH343USB0"), Dev("ttyUSB2"),
                                              Dev("ttyUSB10")}));
}

TEST_F(UsbSerialScanTest, NothingToFind) {
  AddTty("platform/serial8250/tty/ttyS0");
  EXPECT_TRUE(Scan().empty());
  EXPECT_TRUE(ListUsbSerialPorts((root / "no-such-dir").string(), (root / "dev").string()).empty());
}

TEST(ListSerialPorts, ThisMachineGivesDevicePaths) {
  std::vector<std::string> list{"stale"};
  EXPECT_TRUE(ListSerialPorts(list)) << "true also when no adapter is plugged in";
  for (const std::string& entry : list) EXPECT_EQ(entry.rfind("/dev/tty", 0), 0u) << entry;
}

// A system that cannot list its ports (a Windows registry key missing) still gets a search: COM1..COM255.
TEST(SearchCandidates, TheListedPortsOrTheComFallback) {
  const auto coms = SearchCandidates([](std::vector<std::string>& list) {
    list = {"half-filled"};
    return false;
  });
  ASSERT_EQ(coms.size(), 255u);
  EXPECT_EQ(coms.front(), "COM1");
  EXPECT_EQ(coms.back(), "COM255");
  EXPECT_EQ(SearchCandidates(nullptr), coms);
  EXPECT_EQ(SearchCandidates([](std::vector<std::string>& list) {
              list = {"/dev/ttyUSB0"};
              return true;
            }),
            std::vector<std::string>{"/dev/ttyUSB0"});
  EXPECT_EQ(SearchCandidates([](std::vector<std::string>&) { return true; }), std::vector<std::string>{})
      << "no adapter plugged in: nothing to try, no COM names on Linux";
}

}  // namespace
}  // namespace krv
