#include "support/flash.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vxm::test {
namespace {

void PutLE32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

std::string DescriptionPath(std::string_view device) {
  return "/.emu/" + std::string(device.substr(device.rfind('/') + 1));
}

KeyValues ReadKeys(const TestRoot& root, std::string_view device) {
  KeyValues out;
  std::string text = root.Read(DescriptionPath(device));
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    size_t eq = line.find('=');
    if (eq != std::string::npos) out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    pos = end + 1;
  }
  return out;
}

}  // namespace

std::string FisDirectory(const std::vector<FisRecord>& records, bool terminator) {
  std::string out;
  for (const auto& r : records) {
    std::string rec(256, '\0');
    std::memcpy(rec.data(), r.name.data(), std::min<size_t>(r.name.size(), 16));
    PutLE32(rec, 16, r.address);
    PutLE32(rec, 24, r.size);
    PutLE32(rec, 32, r.datalen);
    out += rec;
  }
  if (terminator) out += std::string(256, '\xFF');
  return out;
}

// A description is replaced whole, by a new file renamed over the old one:
// a process that holds the old one in memory sees the change by the file's
// identity, whatever the timing.
static void WriteDescription(const TestRoot& root, std::string_view device, const KeyValues& kv) {
  const std::string path = DescriptionPath(device);
  root.WriteKeyValues(path + ".new", kv);
  if (::rename(root.Host(path + ".new").c_str(), root.Host(path).c_str()) != 0)
    throw std::runtime_error("cannot replace " + path);
}

void MakeFlash(const TestRoot& root, std::string_view device, uint32_t size, uint32_t eraseSize,
               std::string_view content, const KeyValues& extra) {
  if (content.size() > size) throw std::invalid_argument("flash content larger than the device");
  std::string bytes(content);
  bytes.resize(size, '\xFF');
  root.Write(device, bytes);
  KeyValues kv = {
      {"type", "nor"}, {"size", std::to_string(size)}, {"erasesize", std::to_string(eraseSize)}};
  kv.insert(kv.end(), extra.begin(), extra.end());
  WriteDescription(root, device, kv);
}

std::string FlashKey(const TestRoot& root, std::string_view device, std::string_view key) {
  for (const auto& [k, v] : ReadKeys(root, device))
    if (k == key) return v;
  return {};
}

void SetFlashKey(const TestRoot& root, std::string_view device, std::string_view key,
                 std::string_view value) {
  KeyValues kv = ReadKeys(root, device);
  bool found = false;
  for (auto& [k, v] : kv)
    if (k == key) v = value, found = true;
  if (!found) kv.emplace_back(key, value);
  WriteDescription(root, device, kv);
}

std::string TemplateDevice(size_t index) { return "/dev/mtd" + std::to_string(index); }

std::vector<FisRecord> TemplateRecords(uint32_t eraseSize, const std::vector<uint32_t>& blocks,
                                       const std::vector<uint32_t>& datalen) {
  std::vector<FisRecord> out;
  uint32_t address = 0;
  for (size_t i = 0; i < 6; ++i) {
    uint32_t size = blocks.at(i) * eraseSize;
    out.push_back({kTemplateParts[i], address, size, datalen.at(i)});
    address += size;
  }
  return out;
}

void MakeTemplateFlash(const TestRoot& root, uint32_t eraseSize,
                       const std::vector<FisRecord>& records) {
  for (const auto& r : records) {
    size_t i = 0;
    while (i < 6 && r.name != kTemplateParts[i]) ++i;
    if (i == 6) continue;
    std::string content =
        i == 5 ? FisDirectory(records)
               : std::string(std::min(r.datalen, r.size), static_cast<char>('a' + i));
    MakeFlash(root, TemplateDevice(i), r.size, eraseSize, content);
  }
}

}  // namespace vxm::test
