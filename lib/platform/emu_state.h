// A key=value state file of the emulation under /.emu, locked while one
// request reads and rewrites it, so that children and later runs see the
// same device. Numbers are decimal or 0x hex.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/io.h"

namespace vxm::emu {

class StateFile {
 public:
  // A missing file reads as empty (exists() false) and is never created.
  explicit StateFile(const std::string& platformPath);
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;

  bool exists() const { return static_cast<bool>(fd_); }
  bool Has(const std::string& key) const;
  std::string Get(const std::string& key) const;
  uint64_t Num(const std::string& key, uint64_t dflt) const;
  // Comma-separated numbers; an unreadable item is left out.
  std::vector<uint64_t> List(const std::string& key) const;
  void Set(const std::string& key, const std::string& value);
  int Save();

 private:
  UniqueFd fd_;
  std::vector<std::pair<std::string, std::string>> lines_;
};

// Appends one line to a record file under /.emu (created when missing).
int AppendRecord(const std::string& platformPath, const std::string& line);

std::string HexBytes(const void* data, size_t n);

}  // namespace vxm::emu
