// The cluster pre-hooks: teach the partner's message handler the branches
// of this update (a patched copy of the local handler, sent with rsync) and
// keep the partner's disk information.

#include <cstring>
#include <string>
#include <vector>

#include "core/command.h"
#include "ha/ha.h"
#include "platform/root.h"
#include "platform/sys.h"
#include "updater/ha_handler_branches.h"
#include "updater/hook_actions.h"
#include "updater/updt_log.h"
#include "vlibc/file.h"

namespace {

constexpr const char* kWorkCopy = "/tmp/ha/handle_ais.sh";
constexpr const char* kPackageInfo = "/var/packages/TwinGuard/INFO";

struct Variant {
  const char* tool;
  const char* handler;
  const char* passwordFile;
  std::vector<std::string> programs;
  bool package;
};

// The first line of a tool's output, cut to `max` characters, without its
// line end; false when the tool printed nothing.
bool FirstLine(const std::vector<std::string>& argv, size_t max, std::string* out) {
  vlibc::CommandReader reader(argv);
  if (!reader.started() || !reader.ReadLine(out)) return false;
  if (out->size() > max) out->resize(max);
  return true;
}

// The first whitespace-free word, as "%<max>s" reads it.
bool FirstWord(const std::vector<std::string>& argv, size_t max, std::string* out) {
  vlibc::CommandReader reader(argv);
  if (!reader.started()) return false;
  std::string line, all;
  while (reader.ReadLine(&line)) {
    all += line;
    all += '\n';
  }
  size_t b = all.find_first_not_of(" \t\n\r\v\f");
  if (b == std::string::npos) return false;
  size_t e = all.find_first_of(" \t\n\r\v\f", b);
  *out = all.substr(b, std::min(e == std::string::npos ? all.size() - b : e - b, max));
  return true;
}

int Run(const std::vector<std::string>& argv, VLIBCForkFlags flags = VLIBC_FORK_NULL_STDIO) {
  return vlibc::RunCommand(argv, flags).exitCode();
}

int PatchAndSend(const Variant& v) {
  std::string status;
  if (!FirstWord({v.tool, "--status"}, 63, &status)) {
    UPDT_LOG(kSrcHookPreLib, "Failed to get HA status");
    return -1;
  }
  if (status != "healthy") {
    UPDT_LOG(kSrcHookPreLib, "HA is not healthy(%s), skip run pre hook", status.c_str());
    return 0;
  }
  std::string remoteName;
  if (!FirstWord({v.tool, "--remote-name"}, 1023, &remoteName) || remoteName.empty()) {
    UPDT_LOG(kSrcHookPreLib, "Failed to get remote host name");
    return -1;
  }
  // The line end would end up inside the rsync target.
  std::string remoteIp;
  if (!FirstLine({v.tool, "--remote-drbdip"}, 1023, &remoteIp) || remoteIp.empty()) {
    UPDT_LOG(kSrcHookPreLib, "Failed to get remote drbd ip");
    return -1;
  }
  const std::string work = vxm::ChildArg(kWorkCopy);
  if (Run({"/bin/cp", "-f", vxm::ChildArg(v.handler), work}) != 0) {
    UPDT_LOG(kSrcHookPreLib, "Failed to recover file: %s", kWorkCopy);
    return -1;
  }
  if (v.package &&
      Run({v.tool, "--send-webapi-to-remote", "VORN.Core.Upgrade", "status", "1"}) != 0)
    UPDT_LOG(kSrcHookPreLib, "Failed to send remote webapi, continue");
  for (const auto& program : v.programs) {
    if (Run({"/bin/sed", "-i", program, work}) != 0) {
      UPDT_LOG(kSrcHookPreLib, "Failed to sed file: %s", kWorkCopy);
      return -1;
    }
  }
  if (Run({"/usr/bin/rsync", "--port=874", "-ltsRcp", v.passwordFile, work,
           "root@" + remoteIp + "::vornha_root"},
          VLIBC_FORK_TOOL) != 0) {
    UPDT_LOG(kSrcHookPreLib, "Failed to sync the updated handle ais file to remote");
    return -1;
  }
  if (!v.package && Run({"/bin/crm_node", "--node=" + remoteName, "--mesg=UPDT_PRE"}) != 0) {
    UPDT_LOG(kSrcHookPreLib, "Failed to send ais to remote");
    return -1;
  }
  return 0;
}

bool ActiveNode() { return HAIsRunning() == 1 && HAIsRoleActive() == 1; }

}  // namespace

int UPDTHookHAPre(void) {
  if (!ActiveNode() || !VLIBCFileIsFile(kPackageInfo)) return 0;
  return PatchAndSend({"/var/packages/TwinGuard/target/sbin/vornha",
                       "/var/packages/TwinGuard/target/sbin/handle_ais.sh",
                       "--password-file=/var/packages/TwinGuard/etc/confsync/rsync.pw",
                       {UPDTHandlerProgramCheckRequest(), UPDTHandlerProgramStart()},
                       true});
}

int UPDTHookHAPreRemote(void) {
  if (!ActiveNode() || VLIBCFileIsFile(kPackageInfo)) return 0;
  return PatchAndSend({"/usr/vorn/vornha/sbin/vornha",
                       "/usr/vorn/vornha/sbin/handle_ais.sh",
                       "--password-file=/usr/vorn/vornha/etc/confsync/rsync.pw",
                       {UPDTHandlerProgramUpdatePre()},
                       false});
}

int UPDTHookCopyHAInfo(void) {
  if (HAIsRunning() != 1) return 0;
  if (Run({"/bin/cp", vxm::ChildArg("/tmp/ha/info_hd.remote"),
           vxm::ChildArg("/var/lib/ha/info_hd.remote")}) != 0)
    UPDT_LOG(kSrcHookPreLib, "Failed to copy /tmp/ha/info_hd.remote");
  return 0;
}
