// Disks that answer: a sysfs tree, a running state and a pass-through
// description with identity and SMART data, on a fresh machine root.
#pragma once

#include <deque>
#include <string>

#include "disk_machine.h"
#include "support/disk_emu.h"

namespace vxm::test {

class LiveDisks : public DiskMachine {
 protected:
  LiveDisks() {
    Settings("usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\nesataportcfg=\"0x10\"\n");
    root.WriteVersion("/etc.defaults/VERSION", {{"buildnumber", "15"}});
  }

  // A disk on its own host, reading `temperature` in attribute 194.
  PassThroughDisk& Add(const std::string& name, int temperature = 45,
                       const std::string& model = "WDC WD40EFRX-68N32N0") {
    const int port = ++hosts_;
    auto d = SataDisk(name, "", port, port - 1);
    d.model = model;
    d.sectors = 7814037168ULL;
    sysfs.AddDisk(d);
    sysfs.WriteBlockFile(name, "device/state", "running\n");
    PassThroughDisk& disk = disks_.emplace_back(root, name);
    disk.Answer("identify", PassThroughDisk::Identify("WD-" + name, "82.00A82"));
    disk.Answer("smart_data",
                PassThroughDisk::SmartData({{194, {static_cast<uint8_t>(temperature)}}}));
    return disk;
  }

 private:
  int hosts_ = 0;
  std::deque<PassThroughDisk> disks_;
};

}  // namespace vxm::test
