#include "support/disk_emu.h"

#include <cstdio>
#include <sstream>

namespace vxm::test {

PassThroughDisk::PassThroughDisk(const TestRoot& root, std::string name)
    : root_(root), name_(std::move(name)), device_("/dev/" + name_), dir_("/.emu/disks/" + name_) {
  if (!root_.Exists(device_)) root_.Write(device_, "");
  root_.Mkdir(dir_);
}

void PassThroughDisk::Answer(std::string_view item, const Bytes& bytes) const {
  std::string text;
  char b[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(b, sizeof b, "%02x", bytes[i]);
    text += b;
    text += (i % 16 == 15) ? '\n' : ' ';
  }
  root_.Write(dir_ + "/" + std::string(item) + ".hex", text);
}

void PassThroughDisk::Remove(std::string_view item) const {
  root_.Remove(dir_ + "/" + std::string(item) + ".hex");
}

void PassThroughDisk::Settings(std::string_view text) const {
  root_.Write(dir_ + "/settings", text);
}

std::vector<std::string> PassThroughDisk::TakeRequests() const {
  std::vector<std::string> lines;
  const std::string file = dir_ + "/requests";
  if (!root_.Exists(file)) return lines;
  std::istringstream in(root_.Read(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  root_.Remove(file);
  return lines;
}

void PassThroughDisk::Seal(Bytes* block) {
  block->resize(512);
  uint8_t sum = 0;
  for (size_t i = 0; i < 511; ++i) sum = static_cast<uint8_t>(sum + (*block)[i]);
  (*block)[511] = static_cast<uint8_t>(0x100 - sum);
}

Bytes PassThroughDisk::Identify(std::string_view serial, std::string_view firmware) {
  Bytes id(512, 0);
  auto put = [&](size_t at, size_t len, std::string_view text) {
    std::string padded(text.substr(0, len));
    padded.resize(len, ' ');
    for (size_t i = 0; i + 1 < len; i += 2) {
      id[at + i] = static_cast<uint8_t>(padded[i + 1]);
      id[at + i + 1] = static_cast<uint8_t>(padded[i]);
    }
  };
  put(20, 20, serial);
  put(46, 8, firmware);
  id[510] = 0xA5;
  Seal(&id);
  return id;
}

Bytes PassThroughDisk::SmartData(const std::vector<Attribute>& attributes) {
  Bytes data(512, 0);
  data[0] = 0x10;
  for (size_t i = 0; i < attributes.size() && i < 30; ++i) {
    uint8_t* e = &data[2 + i * 12];
    e[0] = attributes[i].id;
    e[3] = 100;
    e[4] = 100;
    for (size_t k = 0; k < attributes[i].raw.size() && k < 6; ++k) e[5 + k] = attributes[i].raw[k];
  }
  Seal(&data);
  return data;
}

}  // namespace vxm::test
