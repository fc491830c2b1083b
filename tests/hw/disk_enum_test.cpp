#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "live_disks.h"
#include "platform/io.h"
#include "support/child.h"
#include "vlibc/proc.h"

namespace {

using vxm::test::Contains;
using vxm::test::LiveDisks;

struct Row {
  std::string name;
  int container;
  int temperature;
};

std::vector<Row> Rows(const VORNDiskInfoList* list) {
  std::vector<Row> rows;
  for (; list; list = list->next)
    rows.push_back({list->pInfo->name, list->pInfo->container, list->pInfo->temperature});
  return rows;
}

bool operator==(const Row& a, const Row& b) {
  return a.name == b.name && a.container == b.container && a.temperature == b.temperature;
}

void PrintTo(const Row& r, std::ostream* os) {
  *os << r.name << "/" << r.container << "/" << r.temperature;
}

struct ListFree {
  void operator()(VORNDiskInfoList* l) const { VORNDriveBundleDiskEnumFree(l); }
};
using List = std::unique_ptr<VORNDiskInfoList, ListFree>;

// A process the platform takes for its hardware daemon, for as long as
// it lives.
class HardwareDaemon {
 public:
  HardwareDaemon()
      : child_([](vxm::test::HelperChild::Link& link) {
          ::prctl(PR_SET_NAME, "envmd");
          link.Report('n');  // the name is on
          link.WaitRelease();
          return 0;
        }) {
    child_.NextReport();
  }

 private:
  vxm::test::HelperChild child_;
};

class DiskEnum : public LiveDisks {
 protected:
  DiskEnum() {
    Add("sda", 41);
    Add("sdb", 42);
    Add("sdq", 43);  // USB
    Add("sde", 44);  // eSATA
  }
};

TEST_F(DiskEnum, ByKindInTheirOrder) {
  struct Case {
    const char* what;
    int32_t* mask;
    std::vector<Row> want;
  };
  int32_t esata = VORN_CONTAINER_ESATA, internal = VORN_CONTAINER_INTERNAL,
          usbAndInternal = VORN_CONTAINER_USB | VORN_CONTAINER_INTERNAL;
  const Row sda{"sda", 1, 41}, sdb{"sdb", 1, 42}, sdq{"sdq", 4, 0}, sde{"sde", 8, 44};
  const Case cases[] = {
      {"every kind", nullptr, {sda, sdb, sdq, sde}},
      {"eSATA only", &esata, {sde}},
      {"internal", &internal, {sda, sdb}},
      {"USB and internal", &usbAndInternal, {sda, sdb, sdq}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VORNDiskEnumFilter filter{c.mask};
    VORNDiskInfoList* raw = nullptr;
    const int n = DiskInfoEnum(&filter, &raw);
    List list(raw);
    EXPECT_EQ(n, static_cast<int>(c.want.size()));
    EXPECT_EQ(Rows(list.get()), c.want);
  }
  VORNDiskInfoList* raw = nullptr;
  EXPECT_EQ(VORNDiskInfoEnum(nullptr, &raw), 4);  // no daemon: read directly
  List list(raw);
  EXPECT_EQ(std::string(list->pInfo->model), "WDC WD40EFRX-68N32N0");
  EXPECT_EQ(list->pInfo->size, 7814037168ULL * 512);
  EXPECT_EQ(DiskInfoEnum(nullptr, nullptr), -1);
  EXPECT_EQ(VORNDiskInfoEnum(nullptr, nullptr), -1);
}

TEST_F(DiskEnum, MachineWithoutInternalDisks) {
  struct Case {
    const char* settings;
    int want;
  };
  const Case cases[] = {
      {"", -1},
      {"usbstation=\"yes\"\n", 1},
      {"root_on_isolated_disk=\"yes\"\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    Settings(std::string("usbportcfg=\"0x30000\"\ninternalportcfg=\"0x0\"\n") + c.settings);
    int32_t mask = VORN_CONTAINER_INTERNAL | VORN_CONTAINER_USB;
    VORNDiskEnumFilter filter{&mask};
    VORNDiskInfoList* raw = nullptr;
    EXPECT_EQ(DiskInfoEnum(&filter, &raw), c.want);
    List list(raw);
  }
}

TEST_F(DiskEnum, SnapshotRoundTrip) {
  ASSERT_EQ(VORNDiskInfoEnumSave(nullptr), 0);
  const std::string bytes = root.Read(SZF_ENUM_DETAIL_LIST);
  ASSERT_EQ(bytes.size(), 4u * 312);
  // The second record: sdb, index 2, internal; name at 20, size at 296.
  const char* r = bytes.data() + 312;
  int32_t index, container;
  uint64_t size;
  std::memcpy(&index, r, 4);
  std::memcpy(&container, r + 8, 4);
  std::memcpy(&size, r + 296, 8);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(container, VORN_CONTAINER_INTERNAL);
  EXPECT_STREQ(r + 20, "sdb");
  EXPECT_STREQ(r + 36, "/dev/sdb");
  EXPECT_EQ(size, 7814037168ULL * 512);

  HardwareDaemon daemon;
  ASSERT_EQ(VLIBCProcIsProcAlive("envmd"), 1);
  // Answers from the snapshot, not the disks: change a disk behind it.
  sysfs.WriteBlockFile("sda", "device/state", "offline\n");
  int32_t mask = VORN_CONTAINER_INTERNAL | VORN_CONTAINER_ESATA;
  VORNDiskEnumFilter filter{&mask};
  VORNDiskInfoList* raw = nullptr;
  EXPECT_EQ(VORNDiskInfoEnum(&filter, &raw), 3);
  List list(raw);
  const std::vector<Row> want = {{"sda", 1, 41}, {"sdb", 1, 42}, {"sde", 8, 44}};
  EXPECT_EQ(Rows(list.get()), want);
  EXPECT_EQ(list->pInfo->size, 7814037168ULL * 512);
  EXPECT_EQ(list->pInfo->logicalBlockSize, 512);
  EXPECT_EQ(std::string(list->pInfo->path), "/dev/sda");
  EXPECT_EQ(std::string(list->pInfo->model), "WDC WD40EFRX-68N32N0");
}

TEST_F(DiskEnum, SnapshotRecordsAndFallbacks) {
  HardwareDaemon daemon;
  ASSERT_EQ(VLIBCProcIsProcAlive("envmd"), 1);
  int32_t internal = VORN_CONTAINER_INTERNAL;
  VORNDiskEnumFilter filter{&internal};
  auto enumerate = [&](const VORNDiskEnumFilter* f) {
    VORNDiskInfoList* raw = nullptr;
    const int n = VORNDiskInfoEnum(f, &raw);
    List list(raw);
    return std::make_pair(n, Rows(list.get()));
  };
  // Two USB records and a part of a third.
  VORNDiskInfo usb{};
  usb.container = VORN_CONTAINER_USB;
  std::strcpy(usb.name, "sdz");
  std::strcpy(usb.path, "/dev/sdz");
  usb.temperature = 7;
  std::string file;
  {
    vxm::UniqueFile f(std::fopen(root.Host("/tmp/snap").c_str(), "w+b"));
    ASSERT_TRUE(f);
    ASSERT_EQ(DiskInfoCacheRecordWrite(f.get(), &usb), 0);
    ASSERT_EQ(DiskInfoCacheRecordWrite(f.get(), &usb), 0);
  }
  file = root.Read("/tmp/snap") + std::string(76, 'x');
  root.Write(SZF_ENUM_DETAIL_LIST, file);
  auto all = enumerate(nullptr);
  EXPECT_EQ(all.first, 2);  // 700 bytes hold two records
  EXPECT_EQ(all.second, (std::vector<Row>{{"sdz", 4, 7}, {"sdz", 4, 7}}));
  // Only USB disks in it: internal ones come from the disks.
  auto fallback = enumerate(&filter);
  EXPECT_EQ(fallback.first, 2);
  EXPECT_EQ(fallback.second, (std::vector<Row>{{"sda", 1, 41}, {"sdb", 1, 42}}));
  root.Write(SZF_ENUM_DETAIL_LIST, std::string(100, '\0'));  // no whole record
  EXPECT_EQ(enumerate(&filter).first, 2);
  root.Remove(SZF_ENUM_DETAIL_LIST);
  EXPECT_EQ(enumerate(&filter).first, 2);
}

TEST_F(DiskEnum, SaveSkipsTemperaturesOfSleepingDisks) {
  VORNDiskHibernationFilter skipAll{1, nullptr, nullptr};
  ASSERT_EQ(VORNDiskInfoEnumSave(&skipAll), 0);
  const std::string bytes = root.Read(SZF_ENUM_DETAIL_LIST);
  ASSERT_EQ(bytes.size(), 4u * 312);
  for (size_t i = 0; i < 4; ++i) {
    int32_t temperature;
    std::memcpy(&temperature, bytes.data() + i * 312 + 304, 4);
    EXPECT_EQ(temperature, 0) << i;
  }
  VORNDiskHibernationFilter none{0, nullptr, nullptr};
  ASSERT_EQ(VORNDiskInfoEnumSave(&none), 0);
  int32_t temperature;
  std::memcpy(&temperature, root.Read(SZF_ENUM_DETAIL_LIST).data() + 304, 4);
  EXPECT_EQ(temperature, 41);
}

TEST_F(DiskEnum, SaveSkipsSleepingUnitDisks) {
  Add("sdea", 39);
  Add("sdeb", 38);
  Settings(
      "usbportcfg=\"0x30000\"\ninternalportcfg=\"0xf\"\nesataportcfg=\"0x10\"\n"
      "supportsas=\"yes\"\n");
  VORNDiskNameNode sleeping{nullptr, "/dev/sdeb"};
  VORNDiskHibernationFilter filter{0, &sleeping, nullptr};
  ASSERT_EQ(VORNDiskInfoEnumSave(&filter), 0);
  const std::string bytes = root.Read(SZF_ENUM_DETAIL_LIST);
  ASSERT_EQ(bytes.size(), 6u * 312);
  // The save order: internal, units, then USB and eSATA.
  std::vector<Row> rows;
  for (size_t i = 0; i < 6; ++i) {
    const char* r = bytes.data() + i * 312;
    int32_t container, temperature;
    std::memcpy(&container, r + 8, 4);
    std::memcpy(&temperature, r + 304, 4);
    rows.push_back({r + 20, container, temperature});
  }
  const std::vector<Row> want = {{"sda", 1, 41}, {"sdb", 1, 42}, {"sdea", 2, 39},
                                 {"sdeb", 2, 0}, {"sdq", 4, 0},  {"sde", 8, 44}};
  EXPECT_EQ(rows, want);
}

TEST_F(DiskEnum, SaveFailuresKeepTheOldSnapshot) {
  // The snapshot's place is taken by a folder: the new file cannot go there.
  root.Mkdir(SZF_ENUM_DETAIL_LIST);
  EXPECT_EQ(VORNDiskInfoEnumSave(nullptr), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Failed to rename"));
  // No file left behind under a temporary name.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(root.Host("/tmp")))
    if (e.path().filename().string().rfind("enumlist_det.", 0) == 0) left.push_back(e.path());
  EXPECT_TRUE(left.empty());
  root.Remove("/tmp");
  EXPECT_EQ(VORNDiskInfoEnumSave(nullptr), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "fail to save enumlist, device is busy...."));
  root.Mkdir("/tmp");
  Settings("usbportcfg=\"0x30000\"\ninternalportcfg=\"0x0\"\n");
  EXPECT_EQ(VORNDiskInfoEnumSave(nullptr), -1);  // no internal disk
}

TEST_F(DiskEnum, ListFilterDropsSystemDisks) {
  VORNDiskInfoList* raw = nullptr;
  for (const char* path : {"/dev/sysd1", "/dev/sda", "/dev/sysd2", "/dev/sdb"}) {
    auto* info = static_cast<VORNDiskInfo*>(calloc(1, sizeof(VORNDiskInfo)));
    std::strcpy(info->path, path);
    VORNDiskListPush(&raw, info);
  }
  VORNDiskListPush(&raw, nullptr);
  VORNDiskListPush(nullptr, nullptr);
  EXPECT_EQ(VORNDiskInfoListFilter(&raw, VORNDiskInfoNodeIsSysd), 2);
  List list(raw);
  ASSERT_TRUE(list);
  EXPECT_STREQ(list->pInfo->path, "/dev/sda");
  ASSERT_TRUE(list->next);
  EXPECT_STREQ(list->next->pInfo->path, "/dev/sdb");
  EXPECT_EQ(list->next->next, nullptr);
  EXPECT_EQ(VORNDiskInfoNodeIsSysd(nullptr), 1);
  EXPECT_EQ(VORNDiskInfoListFilter(nullptr, VORNDiskInfoNodeIsSysd), 0);
}

}  // namespace
