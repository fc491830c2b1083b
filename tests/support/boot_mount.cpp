#include "support/boot_mount.h"

namespace vxm::test {
namespace {

// The count left (-1: no end), and the device file's own name and text.
constexpr const char* kRefusals = "/.emu/mount_refusals";
constexpr const char* kDeviceName = "/.emu/mount_refusals.name";
constexpr const char* kDeviceText = "/.emu/mount_refusals.device";

void Replace(std::string& text, const std::string& word, const std::string& with) {
  for (size_t at; (at = text.find(word)) != std::string::npos;) text.replace(at, word.size(), with);
}

}  // namespace

void RefuseMountsOnCue(const TestRoot& root, std::string_view device, std::string_view mountPoint) {
  root.Write(kDeviceName, device);
  root.Write(kDeviceText, root.Read(device));
  std::string script = R"sh(case "$*" in *"@MOUNTPOINT@")
  if [ -f "$VXM_ROOT@COUNT@" ]; then
    n=$(cat "$VXM_ROOT@COUNT@")
    if [ "$n" = 0 ]; then
      cat "$VXM_ROOT@TEXT@" > "$VXM_ROOT@DEVICE@"
      rm -f "$VXM_ROOT@COUNT@"
    else
      echo fstype=refused > "$VXM_ROOT@DEVICE@"
      [ "$n" -gt 0 ] && echo $((n - 1)) > "$VXM_ROOT@COUNT@"
    fi
  fi;;
esac
exec mkdir "$@")sh";
  Replace(script, "@MOUNTPOINT@", std::string(mountPoint));
  Replace(script, "@COUNT@", kRefusals);
  Replace(script, "@TEXT@", kDeviceText);
  Replace(script, "@DEVICE@", std::string(device));
  root.StubTool("/bin/mkdir", {"", 0, script});
}

std::string ArmMountRefusals(int times) {
  return "echo " + std::to_string(times) + " > \"$VXM_ROOT" + kRefusals + "\"";
}

void HealMounts(const TestRoot& root) {
  root.Remove(kRefusals);
  root.Write(root.Read(kDeviceName), root.Read(kDeviceText));
}

}  // namespace vxm::test
