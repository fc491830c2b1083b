// An update on a root made from the lists of docs/emulation.md, "A machine
// root, file by file", and from nothing else. The roots here mirror that
// section: a file the program needs and the section forgets fails the run,
// and a path written here that the section does not name fails the test.
// Change the two together.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/cksum.h"
#include "support/flash.h"
#include "support/root.h"
#include "updater/staging_fixture.h"

namespace {

using vxm::test::TestRoot;

constexpr const char* kPatch = "/volume1/upd@te";
constexpr const char* kKernel = "new zImage";

std::string InPatch(const std::string& name) { return std::string(kPatch) + "/" + name; }

// The section's text, from its heading to the next one of its level.
std::string Section() {
  std::ifstream in(std::string(VXM_SOURCE_DIR) + "/docs/emulation.md");
  std::stringstream s;
  s << in.rdbuf();
  const std::string doc = s.str();
  const size_t start = doc.find("\n## A machine root, file by file\n");
  if (start == std::string::npos) return "";
  const size_t end = doc.find("\n## ", start + 1);
  return doc.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

enum class Layout { kBootPartitions, kEmmc, kRawFlash };

// A TestRoot that notes the name under which the section lists each thing
// it is given.
class DocRoot {
 public:
  const TestRoot& root() const { return root_; }
  const std::set<std::string>& named() const { return named_; }

  void Folder(const std::string& path) {
    root_.Mkdir(path);
    named_.insert(path + "/");
  }
  void File(const std::string& path, const std::string& content, const std::string& as = "") {
    root_.Write(path, content);
    named_.insert(as.empty() ? path : as);
  }
  void Version(const std::string& path,
               const std::vector<std::pair<std::string, std::string>>& fields) {
    root_.WriteVersion(path, fields);
    named_.insert(path);
    for (const auto& f : fields) named_.insert("`" + f.first + "`");
  }
  void Tool(const std::string& path) {
    root_.LinkTool(path);
    named_.insert(path);
  }
  void Stub(const std::string& path) {
    root_.StubTool(path);
    named_.insert(path);
  }
  void Named(const std::string& as) { named_.insert(as); }

 private:
  TestRoot root_;
  std::set<std::string> named_;
};

// What every run needs.
void EveryRun(DocRoot& m, Layout layout) {
  const TestRoot& root = m.root();
  // Bare: the folders and files a TestRoot starts with would hide one that
  // the section forgets.
  for (const auto& entry : std::filesystem::directory_iterator(root.path()))
    std::filesystem::remove_all(entry.path());
  for (const char* dir : {"/tmp", "/var/log", "/var/run"}) m.Folder(dir);
  root.Mkdir(kPatch);
  std::filesystem::copy_file(VXM_UPDATER_BIN, root.Host(InPatch("updater")));
  m.Named(InPatch("updater"));
  root.Mkdir("/initrd");
  m.Named("/initrd");
  m.File("/proc/sys/kernel/vorn_dyn_module", layout == Layout::kBootPartitions ? "1\n" : "0\n");
}

// The installed system's records, which an update and a small update read alike.
void InstalledSystem(DocRoot& m, Layout layout) {
  m.File("/etc.defaults/vorninfo.conf",
         std::string("unique=\"vxm_armada_ds2\"\n") +
             (layout == Layout::kEmmc ? "support_emmc_boot=\"yes\"\n" : ""));
  m.Named("`unique=\"...\"`");
  if (layout == Layout::kEmmc) m.Named("`support_emmc_boot=\"yes\"`");
  m.Version("/etc.defaults/VERSION", {{"majorversion", "7"},
                                      {"minorversion", "1"},
                                      {"buildphase", "1"},
                                      {"buildnumber", "42218"}});
}

// The patch's VERSION as an update reads it, with the build given.
void WholePatchVersion(DocRoot& m, const std::string& build) {
  m.Version(InPatch("VERSION"), {{"unique", "vxm_armada_ds2"},
                                 {"majorversion", "7"},
                                 {"minorversion", "2"},
                                 {"buildphase", "2"},
                                 {"buildnumber", build},
                                 {"extractsize", "412000"},
                                 {"packageextractsize", "180000"},
                                 {"indexdbextractsize", "21000"},
                                 {"vornhdpackimgextractsize", "9000"}});
}

// The boot images in the patch, and the boot device of the layout as the
// machine has it now.
void BootDevice(DocRoot& m, Layout layout) {
  const TestRoot& root = m.root();
  m.File(InPatch("zImage"), kKernel, "`zImage`");
  m.File(InPatch("rd.bin"), "new rd.bin", "`rd.bin`");
  if (layout != Layout::kRawFlash) {
    m.Stub("/bin/sync");
    m.Stub("/usr/vorn/sbin/vorn_system_dump");
  }
  if (layout == Layout::kBootPartitions) {
    m.File("/proc/sys/kernel/vorn_install_flag", "0");
    m.File("/dev/vornboot2", "fstype=ext2\n");
    m.Named("`fstype=ext2`");
    for (const char* f : {"zImage", "rd.gz"})
      m.File(std::string("/.emu/fs/dev/vornboot2/") + f, "old", "/.emu/fs/dev/vornboot2/");
    return;
  }
  if (layout == Layout::kEmmc) {
    for (const char* f : {"zImage", "rd.gz"})
      m.File(std::string("/tmp/bootmnt/") + f, "old", "/tmp/bootmnt");
  }
  constexpr uint32_t kErase = 0x10000;
  vxm::test::MakeTemplateFlash(
      root, kErase,
      vxm::test::TemplateRecords(kErase, {2, 3, 8, 1, 1, 1},
                                 {0x18000, 0x28000, 0x40000, 0x100, 0x1000, 0x600}));
  for (const char* dev : {"/dev/mtd0", "/dev/mtd5", "/.emu/mtd0", "/.emu/mtd5"}) m.Named(dev);
  m.Tool("/bin/dd");
}

// Every run, an update, and the boot device of the layout.
void Build(DocRoot& m, Layout layout) {
  const TestRoot& root = m.root();
  EveryRun(m, layout);
  InstalledSystem(m, layout);
  WholePatchVersion(m, "64570");
  updt_test::StubSfdisk(root, {{1, {2048, 4980480}}, {3, {100, 1}}});
  m.Named("/sbin/sfdisk");
  updt_test::WriteSystemArchive(root, kPatch, "system archive\n");
  m.Named(InPatch("hda1.tgz"));
  // Room to unpack, whatever the host has.
  root.AddStatfs("/volume1", "btrfs", 1024, 8000000, 4000000, 4000000);
  m.Named("/.emu/statfs");
  m.File("/proc/mounts", "");
  updt_test::StubMountTools(root);
  m.Named("/bin/mount");
  m.Named("/bin/umount");
  for (const char* tool : {"/bin/cp", "/bin/mv", "/bin/rm", "/bin/mkdir", "/usr/bin/xz"})
    m.Tool(tool);
  vxm::test::StubCksum(root);
  m.Named("/usr/bin/cksum");
  BootDevice(m, layout);
  vxm::test::WriteChecksumList(root, kPatch, {"VERSION", "updater", "zImage", "rd.bin"});
  m.Named(InPatch("checksum.vorn"));
}

// Every run, a small update, and the boot device of the layout unless the
// patch skips it.
void BuildSmall(DocRoot& m, Layout layout, bool bootDevice) {
  const TestRoot& root = m.root();
  EveryRun(m, layout);
  InstalledSystem(m, layout);
  // A whole record older than the installed build, or the model alone in
  // another case: only the models are compared, case ignored.
  if (bootDevice && layout != Layout::kRawFlash)
    WholePatchVersion(m, "42000");
  else
    m.Version(InPatch("VERSION"), {{"unique", "VXM_ARMADA_DS2"}});
  m.File(InPatch("sas_fw_upgrade_tool/fw.bin"), "new firmware", InPatch("sas_fw_upgrade_tool"));
  m.File("/volume1/sas_fw_upgrade_tool/old.bin", "old firmware", "/volume1/sas_fw_upgrade_tool");
  m.Tool("/bin/cp");
  m.Tool("/bin/rm");
  m.File(InPatch("hda1.tgz"), "system archive\n");
  if (!bootDevice) {
    m.File(InPatch("noflashupdate"), "");
    return;
  }
  m.Tool("/bin/mkdir");
  if (layout == Layout::kEmmc) {
    m.File("/proc/mounts", "");
    updt_test::StubMountTools(root);
    m.Named("/bin/mount");
    m.Named("/bin/umount");
  }
  BootDevice(m, layout);
  // Describes nothing: a verify against it would fail.
  if (layout == Layout::kBootPartitions)
    m.File("/.emu/fs/dev/vornboot2/checksum.vorn", "old", "/.emu/fs/dev/vornboot2/");
  if (layout == Layout::kEmmc) m.File("/tmp/bootmnt/checksum.vorn", "old", "/tmp/bootmnt");
}

std::string BootFile(const TestRoot& root, Layout layout) {
  switch (layout) {
    case Layout::kBootPartitions:
      return root.Read("/.emu/fs/dev/vornboot2/zImage");
    case Layout::kEmmc:
      return root.Read("/tmp/bootmnt/zImage");
    case Layout::kRawFlash:
      break;
  }
  return root.Read("/dev/mtd1").substr(0, std::string(kKernel).size());
}

// Runs the update with `volumeOption` /volume1 and checks that it ended
// well; gives the run's syslog lines.
std::vector<std::string> ExpectUpdateDone(const TestRoot& root, const std::string& volumeOption) {
  const std::vector<std::string> env = {"VXM_ROOT=" + root.path(), "VXM_CLOCK_SCALE=0"};
  vxm::test::UpdaterRun run = vxm::test::RunProgram(
      root.Host(InPatch("updater")), {InPatch("updater"), volumeOption, "/volume1"}, env);
  EXPECT_EQ(run.rc, 0) << run.err;
  EXPECT_EQ(root.Read("/tmp/update.progress").substr(0, 4), "R:0:");
  const std::vector<std::string> log = root.SyslogLines();
  EXPECT_TRUE(vxm::test::Contains(
      log, "Congratulations!! The update has been completed!! Do configupdate when next bootup."));
  EXPECT_FALSE(vxm::test::Contains(log, "Failed to open /proc/mounts"));
  // With /initrd the machine runs its installed system, not a network install.
  for (const auto& call : root.StubCalls("/bin/umount"))
    EXPECT_EQ(call.empty() ? std::string() : call[0], "-R");
  return log;
}

void ExpectNamed(const std::string& section, const DocRoot& m) {
  for (const std::string& name : m.named())
    EXPECT_NE(section.find(name), std::string::npos) << name << " is not in the section";
}

TEST(DocRoot, UpdateOnEachBootLayout) {
  const std::string section = Section();
  ASSERT_FALSE(section.empty());
  struct Case {
    const char* name;
    Layout layout;
  };
  const Case cases[] = {
      {"boot partitions", Layout::kBootPartitions},
      {"eMMC boot partition and raw flash", Layout::kEmmc},
      {"raw flash", Layout::kRawFlash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocRoot m;
    Build(m, c.layout);
    const TestRoot& root = m.root();
    const std::vector<std::string> log = ExpectUpdateDone(root, "-v");
    // The recovery copy fails without failing the update: only its line tells.
    EXPECT_FALSE(vxm::test::Contains(log, "fail to back up image"));
    EXPECT_EQ(BootFile(root, c.layout), kKernel);
    EXPECT_TRUE(root.Exists("/volume1/VornUpgrade.tar"));
    EXPECT_NE(root.Read("/volume1/checksum.vorn").find(" VornUpgrade.tar "), std::string::npos);
    // The recovery copy is whole: its own list checks.
    EXPECT_EQ(
        vxm::test::RunProgram(root.Host(InPatch("updater")), {InPatch("updater"), "-a", "/tmpRoot"},
                              {"VXM_ROOT=" + root.path(), "VXM_CLOCK_SCALE=0"})
            .rc,
        0);

    ExpectNamed(section, m);
  }
}

TEST(DocRoot, SmallUpdate) {
  const std::string section = Section();
  ASSERT_FALSE(section.empty());
  struct Case {
    const char* name;
    bool bootDevice;
    Layout layout;
  };
  const Case cases[] = {
      {"noflashupdate", false, Layout::kRawFlash},
      {"boot partitions", true, Layout::kBootPartitions},
      {"eMMC boot partition and raw flash", true, Layout::kEmmc},
      {"raw flash", true, Layout::kRawFlash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocRoot m;
    BuildSmall(m, c.layout, c.bootDevice);
    const TestRoot& root = m.root();
    const std::vector<std::string> log = ExpectUpdateDone(root, "-r");
    EXPECT_FALSE(vxm::test::Contains(log, "fail to remove"));
    EXPECT_EQ(root.Read("/var/log/vornupdate.log").find("Upgrade from version"), std::string::npos);

    // The firmware tool replaces the earlier copy, not lands inside it.
    EXPECT_EQ(root.Read("/volume1/sas_fw_upgrade_tool/fw.bin"), "new firmware");
    EXPECT_FALSE(root.Exists("/volume1/sas_fw_upgrade_tool/old.bin"));
    EXPECT_FALSE(root.Exists("/volume1/sas_fw_upgrade_tool/sas_fw_upgrade_tool"));
    // Nothing else is staged, and no recovery copy is made.
    EXPECT_EQ(root.Read(InPatch("hda1.tgz")), "system archive\n");
    for (const char* staged :
         {"/volume1/VornUpgrade.tar", "/volume1/VornUpgrade.tar.gz", "/volume1/checksum.vorn"})
      EXPECT_FALSE(root.Exists(staged)) << staged;
    EXPECT_FALSE(root.Exists("/tmpRoot/.vorn/patch"));

    if (c.bootDevice) {
      EXPECT_EQ(BootFile(root, c.layout), kKernel);
      if (c.layout == Layout::kBootPartitions) {
        EXPECT_EQ(root.Read("/.emu/fs/dev/vornboot2/checksum.vorn"), "old");
        EXPECT_EQ(root.Read("/volume1/vornb@ckup/zImage"), "old");
      }
      if (c.layout == Layout::kEmmc) {
        EXPECT_EQ(root.Read("/proc/mounts").find(" /tmp/bootmnt "), std::string::npos);
        EXPECT_EQ(root.Read("/tmp/bootmnt/checksum.vorn"), "old");
        EXPECT_EQ(root.Read("/volume1/vornb@ckup/zImage"), "old");
      }
    }

    ExpectNamed(section, m);
  }
}

}  // namespace
