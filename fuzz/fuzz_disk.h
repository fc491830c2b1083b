// The machine of the disk database targets: one SATA disk (/dev/sda) that
// answers its model, identity and SMART data, on a root built once per
// process with the test kit's builders. Only the databases and rule files
// change from input to input: each input starts without them and without
// the library's cached answers.
#pragma once

#include <string_view>

namespace vxm::fuzz {

class DiskMachine {
 public:
  // The process's machine, made on first use, without what the last input
  // left.
  static const DiskMachine& Fresh();

  void Write(std::string_view platformPath, std::string_view bytes) const;

  static constexpr const char* kDisk = "/dev/sda";
  static constexpr const char* kModel = "WDC WD40EFRX-68N32N0";
  static constexpr const char* kFirmware = "82.00A82";

 private:
  DiskMachine();
  void Reset() const;
};

}  // namespace vxm::fuzz
