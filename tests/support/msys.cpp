#include "support/msys.h"

#include <sstream>

namespace vxm::test {
namespace {

std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + v[i];
  return out;
}

}  // namespace

void MakeMsys(const TestRoot& root, const std::vector<uint32_t>& units,
              const std::vector<std::string>& contents, const KeyValues& extra) {
  std::vector<std::string> parts, datalen;
  for (size_t i = 0; i < units.size(); ++i) {
    std::string bytes = i < contents.size() ? contents[i] : std::string();
    datalen.push_back(std::to_string(bytes.size()));
    parts.push_back(std::to_string(units[i]));
    bytes.resize(static_cast<size_t>(units[i]) * 0x4000, '\xFF');
    root.Write("/dev/mtd" + std::to_string(i), bytes);
  }
  KeyValues state = {{"units", "967"}, {"parts", Join(parts)}, {"datalen", Join(datalen)}};
  state.insert(state.end(), extra.begin(), extra.end());
  root.WriteKeyValues("/.emu/msys", state);
}

std::vector<uint64_t> MsysState(const TestRoot& root, const std::string& key) {
  std::istringstream in(root.Read("/.emu/msys"));
  std::string line;
  std::vector<uint64_t> out;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) != 0) continue;
    std::istringstream items(line.substr(key.size() + 1));
    std::string item;
    while (std::getline(items, item, ',')) out.push_back(std::stoull(item, nullptr, 0));
  }
  return out;
}

}  // namespace vxm::test
