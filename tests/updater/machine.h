// The sample machine of the demo (scripts/demo-machine) on a test root:
// installed system, platform settings, /initrd, /volume1 with a patch that
// carries noflashupdate, and the platform tools the driver starts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/root.h"

namespace updt_test {

inline constexpr const char* kPatchDir = "/volume1/upd@te";
// What a run says in both logs when the patch's boot files stay over the
// old system.
inline constexpr const char* kBootFilesNotRestored =
    "The old boot files were not put back, their copies are in /volume1/vornb@ckup. Run the same "
    "update again before a reboot.";

struct MachineOptions {
  bool initrd = true;
  bool emmc = false;
  bool noflash = true;
};

// Writes the machine onto root.
void MakeMachine(const vxm::test::TestRoot& root, const MachineOptions& opt = {});
// The text of a fixture file under scripts/demo-machine.
std::string FixtureText(std::string_view name);
// A key=value line of a file replaced (or appended).
void SetKey(const vxm::test::TestRoot& root, std::string_view file, std::string_view key,
            std::string_view value);

// Runs UpdaterMain in this process with argv {argv0, args...}.
int RunMain(const std::vector<std::string>& args,
            const std::string& argv0 = "/volume1/upd@te/updater");

bool HasLine(const vxm::test::TestRoot& root, std::string_view needle);

}  // namespace updt_test
