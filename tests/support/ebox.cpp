#include "support/ebox.h"

#include <sstream>

#include "support/bios.h"

namespace vxm::test {
namespace {

std::string Hex(uint32_t v) {
  std::ostringstream out;
  out << "0x" << std::hex << v;
  return out.str();
}

std::string StatePath(int host) { return "/.emu/gpio/host" + std::to_string(host); }

KeyValues ReadState(const TestRoot& root, int host) {
  KeyValues kv;
  std::istringstream in(root.Read(StatePath(host)));
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) kv.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return kv;
}

std::string Get(const KeyValues& kv, const std::string& key) {
  for (const auto& [k, v] : kv)
    if (k == key) return v;
  return {};
}

}  // namespace

std::string HostDir(int host) { return "/sys/class/scsi_host/host" + std::to_string(host) + "/"; }

void AddChip(const TestRoot& root, const Chip& chip) {
  KeyValues info;
  bool errorHandle = false;
  for (const auto& kv : chip.info) errorHandle |= kv.first == "error_handle";
  if (!errorHandle) info.emplace_back("error_handle", "no");
  info.emplace_back("deviceid", chip.deviceId.empty()
                                    ? (chip.family == "9705" ? "0x9705" : "0x3726")
                                    : chip.deviceId);
  info.emplace_back("vendorid", "0x1095");
  info.emplace_back("EMID", chip.emid);
  info.emplace_back("Unique", chip.unique);
  info.emplace_back("vorn_device_list", chip.devices);
  for (const auto& kv : chip.info) info.push_back(kv);
  root.WriteKeyValues(HostDir(chip.host) + "vorn_pm_info", info);
  root.Write(HostDir(chip.host) + "vorn_pm_gpio", "");
  KeyValues state{{"family", chip.family}};
  for (const auto& [reg, value] : chip.regs)
    state.emplace_back("reg." + std::to_string(reg), Hex(value));
  root.WriteKeyValues(StatePath(chip.host), state);
}

void SetChipState(const TestRoot& root, int host, const std::string& key,
                  const std::string& value) {
  KeyValues kv = ReadState(root, host);
  bool set = false;
  for (auto& [k, v] : kv)
    if (k == key) v = value, set = true;
  if (!set) kv.emplace_back(key, value);
  root.WriteKeyValues(StatePath(host), kv);
}

std::vector<uint32_t> ChipWrites(const TestRoot& root, int host) {
  std::vector<uint32_t> out;
  std::istringstream in(Get(ReadState(root, host), "writes"));
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) out.push_back(static_cast<uint32_t>(std::stoul(item, nullptr, 0)));
  return out;
}

uint32_t ChipRegister(const TestRoot& root, int host, int reg) {
  const std::string v =
      Get(ReadState(root, host), reg == 0 ? "output" : "reg." + std::to_string(reg));
  return v.empty() ? 0 : static_cast<uint32_t>(std::stoul(v, nullptr, 0));
}

void EBoxSupport(const TestRoot& root, int value) {
  MakeBios(root, {{"ebox", std::to_string(value)}});
}

}  // namespace vxm::test
