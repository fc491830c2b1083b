/*
 * Builds the emulated disk machine once and hands it out again for each input. Fresh() makes the
 * root, settings and disk answers on its first call, then on each call removes the input files and
 * drops cached answers. A target must therefore call Fresh() before its Write() calls, or they
 * would be wiped.
 */
#include "fuzz_disk.h"

#include <filesystem>
#include <string>

#include "hw/disk/disk_internal.h"
#include "support/disk_emu.h"
#include "support/root.h"
#include "support/sysfs.h"
#include "vlibc/conf.h"

namespace vxm::fuzz {

namespace {

// Where the inputs go; nothing else of the root changes.
constexpr const char* kInputs[] = {"/var/lib", "/tmp/drive_attribute.db"};

vxm::test::TestRoot& Root() {
  static vxm::test::TestRoot root;
  return root;
}

// The library's caches outlive an input, so without this an answer from an earlier one could be
// given again.
void ForgetAnswers() {
  VLIBCConfResetCache();
  vxm::hw::ResetPortMasks();
  vxm::hw::ResetDmMajor();
}

}  // namespace

const DiskMachine& DiskMachine::Fresh() {
  static const DiskMachine machine;
  machine.Reset();
  return machine;
}

DiskMachine::DiskMachine() {
  // Calling Root() here completes the root before the machine, so at exit it is destroyed after
  // it.
  const vxm::test::TestRoot& root = Root();
  root.Write("/etc.defaults/vorninfo.conf",
             "upnpmodelname=\"VX1621\"\nusbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\n"
             "esataportcfg=\"0x10\"\nsupport_disk_compatibility=\"yes\"\n");
  root.WriteVersion("/etc.defaults/VERSION",
                    {{"buildnumber", "64570"}, {"base", "64570"}, {"nano", "2"}});
  root.Write("/proc/sys/kernel/vorn_hw_version", "VX1621-j\n");
  root.Mkdir("/run");
  vxm::test::SysfsBuilder sysfs(root);
  vxm::test::SysfsBuilder::Disk d;
  d.name = "sda";
  d.model = kModel;
  d.sectors = 7814037168ULL;
  d.rotational = 0;
  sysfs.AddDisk(d);
  sysfs.WriteBlockFile("sda", "device/state", "running\n");
  vxm::test::PassThroughDisk disk(root, "sda");
  disk.Answer("identify", vxm::test::PassThroughDisk::Identify("WD-1234", kFirmware));
  disk.Answer("smart_data", vxm::test::PassThroughDisk::SmartData({{194, {45}}, {9, {1, 2}}}));
  ForgetAnswers();
}

void DiskMachine::Reset() const {
  // remove_all takes files and folders alike, and a path that does not exist is no error.
  for (const char* path : kInputs) std::filesystem::remove_all(Root().Host(path));
  ForgetAnswers();
}

void DiskMachine::Write(std::string_view platformPath, std::string_view bytes) const {
  Root().Write(platformPath, bytes);
}

}  // namespace vxm::fuzz
