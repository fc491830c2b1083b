#include "updater/staging_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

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

void StubSfdisk(const vxm::test::TestRoot& root,
                const std::map<int, std::pair<uint64_t, int64_t>>& parts) {
  std::string script = "case \"$3\" in\n";
  for (const auto& [p, row] : parts)
    script += "-N" + std::to_string(p) + ") echo \"/dev/sda" + std::to_string(p) + " " +
              std::to_string(row.first) + " 0 " + std::to_string(row.second) + " 83\";;\n";
  script += "esac";
  root.StubTool("/sbin/sfdisk", {"", 0, script});
}

void WriteSystemArchive(const vxm::test::TestRoot& root, const std::string& dir,
                        const std::string& text) {
  root.Write(dir + "/hda1", text);
  auto r = vxm::test::RunCommand({"/usr/bin/xz", "-z", "-f", root.Host(dir + "/hda1")});
  if (r.rc != 0) ADD_FAILURE() << "xz: " << r.err;
  std::rename(root.Host(dir + "/hda1.xz").c_str(), root.Host(dir + "/hda1.tgz").c_str());
}

ProgressPipe::ProgressPipe(const vxm::test::TestRoot& root) {
  std::string path = root.Host("/tmp/update.progress");
  if (::mkfifo(path.c_str(), 0644) == 0) fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
}

ProgressPipe::~ProgressPipe() {
  if (fd_ >= 0) ::close(fd_);
}

std::string ProgressPipe::Records() {
  std::string all;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd_, buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
  return all;
}

}  // namespace updt_test
