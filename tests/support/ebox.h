// Expansion-unit chips under a test root (docs/emulation.md, "Expansion
// units"): a chip's vorn_pm_info, its gpio attribute and the emulated chip
// behind it, and what the code wrote to it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/flash.h"
#include "support/root.h"

namespace vxm::test {

struct Chip {
  int host = 0;                 // /sys/class/scsi_host/host<N>
  std::string family = "3xxx";  // the emulated chip: "3xxx" or "9705"
  std::string deviceId;         // "" gives 0x3726 or 0x9705 by family
  std::string emid = "0";
  std::string unique = "Amsel";  // model code
  std::string devices = "/dev/sda,/dev/sdb";
  // Further vorn_pm_info lines (sata_host, port_no, deepsleep_support);
  // error_handle=no comes first unless given here.
  KeyValues info;
  // Register values the chip answers (3xxx inputs 1-7, 9705 16-31).
  std::vector<std::pair<int, uint32_t>> regs;
};

// "/sys/class/scsi_host/host<N>/".
std::string HostDir(int host);
void AddChip(const TestRoot& root, const Chip& chip);
// The chip's state keys (reg.N, fail_write_after=N, ...).
void SetChipState(const TestRoot& root, int host, const std::string& key, const std::string& value);
// Every word written to the chip so far, in order.
std::vector<uint32_t> ChipWrites(const TestRoot& root, int host);
// 9705: a register as the chip holds it now; 3xxx: register 0 is the last
// output image written.
uint32_t ChipRegister(const TestRoot& root, int host, int reg);
// The BIOS device with its expansion-unit support value.
void EBoxSupport(const TestRoot& root, int value);

}  // namespace vxm::test
