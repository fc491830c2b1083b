// A disk that answers ATA and SCSI pass-through under a test root: the
// device file /dev/<name> and its description in /.emu/disks/<name>/
// (docs/emulation.md).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/root.h"

namespace vxm::test {

using Bytes = std::vector<uint8_t>;

class PassThroughDisk {
 public:
  PassThroughDisk(const TestRoot& root, std::string name);

  const std::string& device() const { return device_; }
  // An answer, written as hex text (<item>.hex).
  void Answer(std::string_view item, const Bytes& bytes) const;
  void Remove(std::string_view item) const;
  // The settings file, key=value lines.
  void Settings(std::string_view text) const;
  // The requests that reached the disk so far, one line each; cleared.
  std::vector<std::string> TakeRequests() const;

  // An IDENTIFY DEVICE block with serial and firmware in the disk's
  // byte-swapped form, signature A5h and checksum in place.
  static Bytes Identify(std::string_view serial, std::string_view firmware);
  // SMART data holding attributes (id, raw bytes), checksum in place.
  struct Attribute {
    uint8_t id;
    Bytes raw;  // up to six bytes, least significant first
  };
  static Bytes SmartData(const std::vector<Attribute>& attributes);
  // The last byte set so that the 512 bytes sum to 0.
  static void Seal(Bytes* block);

 private:
  const TestRoot& root_;
  std::string name_;
  std::string device_;
  std::string dir_;
};

}  // namespace vxm::test
