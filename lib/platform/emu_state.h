// The key=value files of the emulation under /.emu: the lines themselves,
// and a state file locked while one request reads and rewrites it, so that
// children and later runs see the same device. Numbers are decimal or 0x
// hex.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/io.h"

namespace vxm::emu {

// The lines of a key=value file in their order: a line is split at its
// first '='; lines without one and lines that begin with '#' are skipped
// (and not written back).
class KeyValues {
 public:
  using Lines = std::vector<std::pair<std::string, std::string>>;

  KeyValues() = default;
  explicit KeyValues(std::string_view text);

  bool Has(const std::string& key) const;
  // The first line's value; "" when the key is missing.
  std::string Get(const std::string& key) const;
  uint64_t Num(const std::string& key, uint64_t dflt) const;
  // Comma-separated numbers; an unreadable item is left out.
  std::vector<uint64_t> List(const std::string& key) const;
  // Sets the first line of the key, or adds one; true when the value changed.
  bool Set(const std::string& key, const std::string& value);
  // Every line as "key=value\n".
  std::string Text() const;
  const Lines& lines() const { return lines_; }

 private:
  Lines lines_;
};

// Reads from a descriptor to its end.
bool ReadAll(int fd, std::string* out);

class StateFile : public KeyValues {
 public:
  // A missing file reads as empty (exists() false) and is never created.
  explicit StateFile(const std::string& platformPath);
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;

  bool exists() const { return static_cast<bool>(fd_); }
  int Save();

 private:
  UniqueFd fd_;
};

// Appends one line to a record file under /.emu (created when missing).
int AppendRecord(const std::string& platformPath, const std::string& line);

std::string HexBytes(const void* data, size_t n);

}  // namespace vxm::emu
