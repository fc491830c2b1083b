// The kernel's device trees under a test root, laid out as the kernel lays
// them out: the device folders under /sys/devices, the class and block
// folders as relative symbolic links into them, and /proc/devices. ".." in
// a path walks the real folders, as it does on the machine.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/root.h"

namespace vxm::test {

class SysfsBuilder {
 public:
  explicit SysfsBuilder(const TestRoot& root) : root_(root) {}

  // Identifiers of a PCI function, as its folder shows them ("0x1b21").
  struct Pci {
    std::string vendor = "0x8086";
    std::string device = "0x2922";
    std::string subsystemVendor = "0x8086";
    std::string subsystemDevice = "0x0000";
    // Bytes of the configuration space (the file is at least 4096 long).
    std::vector<std::pair<size_t, std::string>> config;
  };
  // A PCI function under `parent` (a PCI folder, or "" for the host
  // bridge's bus /sys/devices/pci0000:00); gives its platform path.
  std::string AddPci(std::string_view parent, std::string_view address, const Pci& ids) const;
  // The little-endian 32-bit word at `offset` of a configuration space.
  static std::pair<size_t, std::string> ConfigWord(size_t offset, unsigned value);

  struct Disk {
    std::string name;        // "sda"
    std::string controller;  // PCI folder of its SATA controller; "" for an on-board one
    int ataPort = 1;         // ata<N>, and its port_no
    int host = 0;            // SCSI host number
    std::string procName = "ahci";
    unsigned long long sectors = 0;
    int logicalBlockSize = 512;
    std::string vendor = "ATA     ";
    std::string model;
    int rotational = 1;
    std::string dev = "8:0";  // major:minor
  };
  // A disk behind an ATA port: its SCSI device, host and port folders,
  // /sys/block/<name> and /sys/class/scsi_host/host<N>. Gives the block
  // folder's real platform path.
  std::string AddDisk(const Disk& disk) const;

  // An NVMe namespace of a controller at the PCI folder `controller`.
  std::string AddNvme(std::string_view name, std::string_view controller,
                      std::string_view dev = "259:0") const;

  // A device-mapper disk whose slaves are the named block devices.
  std::string AddDm(std::string_view name, std::string_view dev,
                    const std::vector<std::string>& slaves) const;

  // A network port of the PCI function `function`.
  void AddNetPort(std::string_view name, std::string_view function) const;

  // A file in the folder of SCSI host N (vorn_pm_info of an expansion-unit
  // chip, say); the host folder must exist (AddDisk makes it).
  void WriteHostFile(int host, std::string_view file, std::string_view content) const;

  // /proc/devices with these block majors (character devices are fixed).
  void ProcDevices(const std::vector<std::pair<int, std::string>>& blockMajors) const;

  // A file of a block device's folder ("queue/rotational").
  void WriteBlockFile(std::string_view name, std::string_view file, std::string_view content) const;

 private:
  // A relative link at `link` to `target` (both platform paths).
  void Link(std::string_view link, std::string_view target) const;

  const TestRoot& root_;
};

}  // namespace vxm::test
