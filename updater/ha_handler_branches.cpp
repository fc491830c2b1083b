#include "updater/ha_handler_branches.h"

#include <initializer_list>

namespace {

// sed's `i` text: lines joined by the two characters backslash and n. The
// lines themselves hold no backslash, so sed copies them as they are.
std::string Insert(const char* label, std::initializer_list<const char*> lines) {
  std::string program = std::string("/\"") + label + "\")/i ";
  bool first = true;
  for (const char* line : lines) {
    if (!first) program += "\\n";
    program += line;
    first = false;
  }
  return program;
}

// The patch path comes from the partner's message: it is used only quoted,
// and only when it is absolute and has no "..".
constexpr const char* kPatchPathChecks[] = {
    "\tcase \"$patch_path\" in /*) ;; *) patch_path=\"\" ;; esac",
    "\tcase \"$patch_path\" in *..*) patch_path=\"\" ;; esac",
};

}  // namespace

std::string UPDTHandlerProgramCheckRequest() {
  return Insert(
      "P_CHKREQ",
      {
          "\"P_CHKREQ\")",
          "\tvornha_log notice \"[check patch_new]\"",
          "\t{",
          "\terr_msg=\"vornupgrade --check-pat fail\"",
          "\tpid=$(dd if=\"$1\" bs=1 skip=8 count=8 2>/dev/null | tr -d '[:space:][:cntrl:]')",
          "\tpatch_path=$(dd if=\"$1\" bs=1 skip=16 count=496 2>/dev/null | tr -d '[:cntrl:]' | "
          "sed 's/ *$//')",
          kPatchPathChecks[0],
          kPatchPathChecks[1],
          "\tresp=\"/tmp/ha/.ha.patch.check.$$\"",
          "\techo P_CHKRES > \"$resp\"",
          "\techo \"$pid\" >> \"$resp\"",
          "\trc=1",
          "\tif [ -z \"$patch_path\" ]; then",
          "\t\tvornha_log err \"refused patch path from the partner\"",
          "\telse",
          "\t\tsize=$(stat -c %s -- \"$patch_path\" 2>/dev/null || echo 0)",
          "\t\tpv=$(grep '^productversion=' /etc.defaults/VERSION | head -n 1 | cut -d= -f2- | "
          "tr -d '\"')",
          "\t\t[ \"$pv\" = \"6.2.2\" ] || size=$((size / 2))",
          "\t\techo \"$size\" > /tmp/server.pat.size",
          "\t\tcheck_patch() {",
          "\t\t\tapi_resp=$(vornwebapi --exec api=VORN.Core.Upgrade method=status)",
          "\t\t\tif [ \"$(echo \"$api_resp\" | jq -r .data.allow_upgrade)\" != \"true\" ]; then",
          "\t\t\t\tvornha_log err \"$api_resp\"",
          "\t\t\t\tif echo \"$api_resp\" | grep -q \"no enough volume space\"; then",
          "\t\t\t\t\tvornha_log notice \"$(/bin/df -h)\"",
          "\t\t\t\t\treturn 2",
          "\t\t\t\tfi",
          "\t\t\t\treturn 1",
          "\t\t\tfi",
          "\t\t\tif ! out=$(/usr/vorn/sbin/vornupgrade --check-pat \"$patch_path\" 2>&1); then",
          "\t\t\t\tvornha_log notice \"check patch failed\"",
          "\t\t\t\tvornha_log notice \"$out\"",
          "\t\t\t\treturn 3",
          "\t\t\tfi",
          "\t\t\treturn 0",
          "\t\t}",
          "\t\tcheck_patch",
          "\t\trc=$?",
          "\t\tif [ \"$rc\" -ne 0 ]; then",
          "\t\t\tvornha_log notice \"move patch and try again\"",
          "\t\t\t/bin/mv -f -- \"$patch_path\" \"/run$patch_path\" && "
          "patch_path=\"/run$patch_path\"",
          "\t\t\tcheck_patch",
          "\t\t\trc=$?",
          "\t\tfi",
          "\t\trm -f /tmp/server.pat.size",
          "\t\tif [ \"$rc\" -ne 0 ]; then",
          "\t\t\tvornha_log err \"check-pat failed: $err_msg\"",
          "\t\t\tvornha_log notice \"$(/bin/df -h)\"",
          "\t\t\trm -f -- \"$patch_path\"",
          "\t\tfi",
          "\tfi",
          "\tprintf '%s' \"$rc\" >> \"$resp\"",
          "\tcrm_node --node=\"$REMOTE_HOST\" --mesg=\"-fIlE-:$resp\"",
          "\trm -f -- \"$resp\" \"$1\"",
          "\t}&",
          "\t;;",
      });
}

std::string UPDTHandlerProgramStart() {
  return Insert(
      "START   ",
      {
          "\"START   \")",
          "\tvornha_log notice \"[upg start for passive_vxm]\"",
          "\t{",
          "\t/sbin/initctl stop pkg-vornha-upgrade-passive-prestart",
          "\tbuild=$(grep '^version=' /var/packages/TwinGuard/INFO | head -n 1 | cut -d= -f2- | "
          "tr -d '\"' | cut -d- -f2)",
          "\tif [ \"${build:-0}\" -gt 556 ] 2>/dev/null; then",
          "\t\t\"$HA_BIN\" --upg-start-passive",
          "\telse",
          "\t\tvornha_log notice \"upgrade passive by modified ais\"",
          "\t\trm -f /var/lib/ha/ha.upg",
          "\t\t/usr/vorn/bin/vornsetkeyvalue /var/lib/ha/ha.upg role passive",
          "\t\tif [ \"$(grep '^is_hybrid=' /tmp/.ha.conf | head -n 1 | cut -d= -f2- | tr -d "
          "'\"')\" "
          "= \"true\" ]; then",
          "\t\t\tpatch_path=\"/upd@te_passv.pat\"",
          "\t\telse",
          "\t\t\tpatch_path=\"/upd@te.pat\"",
          "\t\tfi",
          "\t\tpv=$(grep '^productversion=' /etc.defaults/VERSION | head -n 1 | cut -d= -f2- | "
          "tr -d '\"')",
          "\t\t[ \"$pv\" = \"6.2\" ] && rm -f /var/lib/ha/upg.passive.constraint",
          "\t\tif [ -e \"$patch_path\" ]; then",
          "\t\t\t\"$HA_BIN\" --upg-start-passive",
          "\t\telse",
          "\t\t\tpatch_path=\"/run$patch_path\"",
          "\t\t\tif ! /usr/vorn/sbin/vornupgrade --patch \"$patch_path\"; then",
          "\t\t\t\tvornha_log err \"fail to vornupgrade --patch $patch_path\"",
          "\t\t\t\t\"$HA_BIN\" --unbind-local",
          "\t\t\tfi",
          "\t\tfi",
          "\tfi",
          "\t}&",
          "\t;;",
      });
}

std::string UPDTHandlerProgramUpdatePre() {
  return Insert("STRUCT  ",
                {
                    "\"UPDT_PRE\")",
                    "\tvornha_log notice \"[UPDT_PRE]\"",
                    "\t{",
                    "\tlocal_name=$(\"$HA_PREFIX/sbin/vornha\" --local-name)",
                    "\twhile :; do",
                    "\t\tif { [ -e /upd@te.pat ] || [ -e /upd@te_passv.pat ]; } && "
                    "/bin/crm status | grep -w -- \"$local_name\" | grep -q standby; then",
                    "\t\t\tbreak",
                    "\t\tfi",
                    "\t\tsleep 1",
                    "\tdone",
                    "\tn=0",
                    "\twhile :; do",
                    "\t\t[ -e /tmp/ha/ha_remote_busy ] && rm -f /tmp/ha/ha_remote_busy",
                    "\t\tsleep 1",
                    "\t\tn=$((n + 1))",
                    "\t\tif [ \"$n\" -ge 10 ]; then",
                    "\t\t\t/bin/crm status | grep -w -- \"$local_name\" | grep -q Online && break",
                    "\t\t\tn=0",
                    "\t\tfi",
                    "\tdone",
                    "\t}&",
                    "\t;;",
                });
}
