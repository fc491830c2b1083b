#include "updater/mount_stubs.h"

namespace updt_test {

void StubMountTools(const vxm::test::TestRoot& root, int mountExit) {
  // Arguments arrive as host paths; the table holds platform paths.
  vxm::test::TestRoot::Stub mount;
  mount.exitCode = mountExit;
  if (mountExit == 0)
    mount.script =
        "echo \"${1#\"$VXM_ROOT\"} ${2#\"$VXM_ROOT\"} ext4 rw,relatime 0 0\" >> "
        "\"$VXM_ROOT/proc/mounts\"";
  root.StubTool("/bin/mount", mount);
  vxm::test::TestRoot::Stub umount;
  umount.script =
      "d=${2#\"$VXM_ROOT\"}; t=\"$VXM_ROOT/proc/mounts\"; "
      "awk -v d=\"$d\" '$2 != d' \"$t\" > \"$t.new\" && cat \"$t.new\" > \"$t\" && rm -f "
      "\"$t.new\"";
  root.StubTool("/bin/umount", umount);
}

}  // namespace updt_test
