// The power controller's two doors under a test root: the emulated BIOS
// device (docs/emulation.md, "BIOS device") and the serial line, a
// pseudo-terminal whose slave stands at the line's platform path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/flash.h"
#include "support/root.h"

namespace vxm::test {

// /dev/vornbios and its state (clock=HH:MM:SS, fail=..., result.0x...=N).
void MakeBios(const TestRoot& root, const KeyValues& state = {});

struct BiosRequest {
  unsigned long number = 0;
  std::string bytes;  // the argument record as it was sent
};
// Every request the device received, in order.
std::vector<BiosRequest> BiosRequests(const TestRoot& root);

class SerialLine {
 public:
  // Opens a pseudo-terminal and links its slave at platformPath.
  explicit SerialLine(const TestRoot& root, std::string_view platformPath = "/dev/ttyS1");
  ~SerialLine();
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // The bytes that reached the line so far.
  std::string Received();

 private:
  int master_ = -1;
  int slave_ = -1;  // held open so data written by others stays readable
};

}  // namespace vxm::test
