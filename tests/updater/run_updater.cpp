#include "support/root.h"

namespace vxm::test {

UpdaterRun RunUpdater(const TestRoot& root, const std::vector<std::string>& args,
                      const std::string& argv0) {
  // argv[0] is the platform path the updater derives its patch folder from.
  std::vector<std::string> argv{argv0};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(VXM_UPDATER_BIN, argv, {"VXM_ROOT=" + root.path()});
}

}  // namespace vxm::test
