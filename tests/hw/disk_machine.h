// A machine root with its sysfs, and the library's per-process answers
// forgotten before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "hw/disk/disk_internal.h"
#include "hw/hw.h"
#include "platform/clock.h"
#include "support/root.h"
#include "support/sysfs.h"
#include "vlibc/conf.h"
#include "vlibc/errstate.h"

namespace vxm::test {

inline void ForgetDiskAnswers() {
  VLIBCConfResetCache();
  vxm::hw::ResetPortMasks();
  vxm::hw::ResetDmMajor();
}

// A SATA disk at an ATA port and SCSI host of a controller ("" for the
// board's own).
inline SysfsBuilder::Disk SataDisk(std::string name, std::string controller = "", int ataPort = 1,
                                   int host = 0) {
  SysfsBuilder::Disk d;
  d.name = std::move(name);
  d.controller = std::move(controller);
  d.ataPort = ataPort;
  d.host = host;
  return d;
}

class DiskMachine : public ::testing::Test {
 protected:
  DiskMachine() : sysfs(root) {
    ForgetDiskAnswers();
    root.Mkdir("/run");
    vxm::clock::SetScale(0);
  }
  ~DiskMachine() override { ForgetDiskAnswers(); }

  // The platform settings file, with the answers read from it forgotten.
  void Settings(const std::string& text) {
    root.Write(VLIBC_DEFAULTS_CONF, text);
    ForgetDiskAnswers();
  }

  TestRoot root;
  SysfsBuilder sysfs;
};

}  // namespace vxm::test
