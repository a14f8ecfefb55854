// The machine's USB serial ports named by their /dev/serial/by-path place; libudev's monitor tells when one
// is plugged in or pulled out.
#include <poll.h>

#include <algorithm>

#include "serial/adapter_watch.h"
#include "serial/port_list.h"
#include "serial/port_names.h"

#ifdef __linux__
#include <libudev.h>
#endif

namespace krv {

namespace {

class SystemAdapterWatch final : public AdapterWatch {
 public:
  SystemAdapterWatch() {
#ifdef __linux__
    // Without udev (a container, a chroot) there is no monitor: every wait then lasts its whole bound.
    udev_ = udev_new();
    if (udev_) monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ && (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
                     udev_monitor_enable_receiving(monitor_) < 0)) {
      monitor_ = udev_monitor_unref(monitor_);
    }
#endif
  }
  ~SystemAdapterWatch() override {
#ifdef __linux__
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
#endif
  }

  std::vector<PluggedPort> Ports() override {
    std::vector<PluggedPort> ports;
    for (const std::string& node : ListUsbSerialPorts("/sys/class/tty", "/dev")) {
      ports.push_back({SlotOfNode(node, "/dev/serial/by-path"), node});
    }
    std::sort(ports.begin(), ports.end(),
              [](const PluggedPort& a, const PluggedPort& b) { return NaturalLess(a.slot, b.slot); });
    return ports;
  }

  bool AwaitChange(std::chrono::milliseconds bound) override {
    pollfd p{-1, POLLIN, 0};
#ifdef __linux__
    if (monitor_) p.fd = udev_monitor_get_fd(monitor_);
#endif
    // poll() with no descriptor is a plain wait, which is what a system without notifications gets.
    if (::poll(&p, p.fd < 0 ? 0 : 1, static_cast<int>(bound.count())) <= 0) return false;
#ifdef __linux__
    // Every event waiting is taken: one look at the ports answers them all.
    while (udev_device* d = udev_monitor_receive_device(monitor_)) udev_device_unref(d);
#endif
    return true;
  }

 private:
#ifdef __linux__
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
#endif
};

}  // namespace

std::unique_ptr<AdapterWatch> MakeSystemAdapterWatch() { return std::make_unique<SystemAdapterWatch>(); }

}  // namespace krv
