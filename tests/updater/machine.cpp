#include "updater/machine.h"

#include <fstream>
#include <sstream>

#include "updater/updater.h"
#include "vlibc/conf.h"

namespace updt_test {

std::string FixtureText(std::string_view name) {
  std::ifstream in(std::string(VXM_SOURCE_DIR) + "/scripts/demo-machine/" + std::string(name));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void MakeMachine(const vxm::test::TestRoot& root, const MachineOptions& opt) {
  root.Write("/etc.defaults/VERSION", FixtureText("etc.defaults/VERSION"));
  root.Write("/etc.defaults/vorninfo.conf", FixtureText("etc.defaults/vorninfo.conf"));
  if (opt.emmc) SetKey(root, "/etc.defaults/vorninfo.conf", "support_emmc_boot", "yes");
  root.Write("/proc/mounts", FixtureText("mounts"));
  root.Write("/proc/sys/kernel/vorn_dyn_module", FixtureText("kernel/vorn_dyn_module"));
  if (opt.initrd) root.Mkdir("/initrd");
  root.Write(std::string(kPatchDir) + "/VERSION", FixtureText("patch/VERSION"));
  if (opt.noflash) root.Write(std::string(kPatchDir) + "/noflashupdate", "");
  for (const char* tool : {"/bin/rm", "/bin/cp", "/bin/sh"}) root.LinkTool(tool);
  VLIBCConfResetCache();
}

void SetKey(const vxm::test::TestRoot& root, std::string_view file, std::string_view key,
            std::string_view value) {
  std::istringstream in(root.Read(file));
  std::string out, line, prefix = std::string(key) + "=";
  bool done = false;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) {
      line = prefix + "\"" + std::string(value) + "\"";
      done = true;
    }
    out += line + "\n";
  }
  if (!done) out += prefix + "\"" + std::string(value) + "\"\n";
  root.Write(file, out);
}

int RunMain(const std::vector<std::string>& args, const std::string& argv0) {
  std::vector<std::string> words{argv0};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  VLIBCConfResetCache();
  return UpdaterMain(static_cast<int>(words.size()), argv.data());
}

bool HasLine(const vxm::test::TestRoot& root, std::string_view needle) {
  return vxm::test::Contains(root.SyslogLines(), needle);
}

}  // namespace updt_test
