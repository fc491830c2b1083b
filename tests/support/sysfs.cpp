#include "support/sysfs.h"

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vxm::test {
namespace {

constexpr const char* kPciBus = "/sys/devices/pci0000:00";
constexpr const char* kOnBoardSata = "0000:00:1f.2";

}  // namespace

std::pair<size_t, std::string> SysfsBuilder::ConfigWord(size_t offset, unsigned value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
  return {offset, bytes};
}

void SysfsBuilder::Link(std::string_view link, std::string_view target) const {
  // The kernel's own form: up from the link's folder to the target's
  // parent, then down (block/sda/device -> ../../../0:0:0:0).
  const fs::path l(link), t(target);
  const fs::path rel = t.parent_path().lexically_relative(l.parent_path()) / t.filename();
  const std::string host = root_.Host(link);
  fs::create_directories(fs::path(host).parent_path());
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(host, ec))) fs::remove(host, ec);
  fs::create_symlink(rel, host);
}

std::string SysfsBuilder::AddPci(std::string_view parent, std::string_view address,
                                 const Pci& ids) const {
  const std::string folder =
      (parent.empty() ? std::string(kPciBus) : std::string(parent)) + "/" + std::string(address);
  root_.Write(folder + "/vendor", ids.vendor + "\n");
  root_.Write(folder + "/device", ids.device + "\n");
  root_.Write(folder + "/subsystem_vendor", ids.subsystemVendor + "\n");
  root_.Write(folder + "/subsystem_device", ids.subsystemDevice + "\n");
  std::string config(4096, '\0');
  for (const auto& [offset, bytes] : ids.config) {
    if (offset + bytes.size() > config.size()) throw std::runtime_error("config beyond 4096");
    config.replace(offset, bytes.size(), bytes);
  }
  root_.Write(folder + "/config", config);
  return folder;
}

std::string SysfsBuilder::AddDisk(const Disk& d) const {
  std::string controller = d.controller;
  if (controller.empty()) {
    controller = std::string(kPciBus) + "/" + kOnBoardSata;
    if (!root_.Exists(controller + "/vendor")) AddPci("", kOnBoardSata, Pci{});
  }
  const std::string h = std::to_string(d.host);
  const std::string ata = controller + "/ata" + std::to_string(d.ataPort);
  const std::string host = ata + "/host" + h;
  const std::string sdev = host + "/target" + h + ":0:0/" + h + ":0:0:0";
  const std::string block = sdev + "/block/" + d.name;
  const std::string ataPort = ata + "/ata_port/ata" + std::to_string(d.ataPort);
  root_.Write(ataPort + "/port_no", std::to_string(d.ataPort) + "\n");
  const std::string scsiHost = host + "/scsi_host/host" + h;
  root_.Write(scsiHost + "/proc_name", d.procName + "\n");
  Link("/sys/class/scsi_host/host" + h, scsiHost);
  root_.Write(sdev + "/vendor", d.vendor + "\n");
  root_.Write(sdev + "/model", d.model + "\n");
  root_.Write(block + "/size", std::to_string(d.sectors) + "\n");
  root_.Write(block + "/dev", d.dev + "\n");
  root_.Write(block + "/queue/logical_block_size", std::to_string(d.logicalBlockSize) + "\n");
  root_.Write(block + "/queue/rotational", std::to_string(d.rotational) + "\n");
  Link(block + "/device", sdev);
  Link("/sys/block/" + d.name, block);
  return block;
}

std::string SysfsBuilder::AddNvme(std::string_view name, std::string_view controller,
                                  std::string_view dev) const {
  const std::string n(name);
  const size_t split = n.find('n', 4);
  const std::string ctl = n.substr(0, split);
  const std::string ctlFolder = std::string(controller) + "/nvme/" + ctl;
  const std::string block = ctlFolder + "/" + n;
  root_.Write(block + "/dev", std::string(dev) + "\n");
  root_.Write(block + "/size", "0\n");
  root_.Write(block + "/queue/rotational", "0\n");
  Link(block + "/device", ctlFolder);
  Link("/sys/block/" + n, block);
  return block;
}

std::string SysfsBuilder::AddDm(std::string_view name, std::string_view dev,
                                const std::vector<std::string>& slaves) const {
  const std::string block = "/sys/devices/virtual/block/" + std::string(name);
  root_.Write(block + "/dev", std::string(dev) + "\n");
  root_.Mkdir(block + "/slaves");
  for (const auto& s : slaves) {
    const std::string real =
        fs::canonical(root_.Host("/sys/block/" + s)).string().substr(root_.path().size());
    Link(block + "/slaves/" + s, real);
  }
  Link("/sys/block/" + std::string(name), block);
  return block;
}

void SysfsBuilder::AddNetPort(std::string_view name, std::string_view function) const {
  const std::string port = std::string(function) + "/net/" + std::string(name);
  root_.Write(port + "/address", "00:11:32:00:00:01\n");
  Link(port + "/device", function);
  Link("/sys/class/net/" + std::string(name), port);
}

void SysfsBuilder::WriteHostFile(int host, std::string_view file, std::string_view content) const {
  root_.Write("/sys/class/scsi_host/host" + std::to_string(host) + "/" + std::string(file),
              content);
}

void SysfsBuilder::ProcDevices(const std::vector<std::pair<int, std::string>>& blockMajors) const {
  std::string text = "Character devices:\n  1 mem\n  4 tty\n  5 /dev/tty\n\nBlock devices:\n";
  for (const auto& [major, name] : blockMajors) {
    std::string num = std::to_string(major);
    text += std::string(num.size() < 3 ? 3 - num.size() : 0, ' ') + num + " " + name + "\n";
  }
  root_.Write("/proc/devices", text);
}

void SysfsBuilder::WriteBlockFile(std::string_view name, std::string_view file,
                                  std::string_view content) const {
  root_.Write("/sys/block/" + std::string(name) + "/" + std::string(file), content);
}

}  // namespace vxm::test
