#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/root.h"
#include "vlibc/errstate.h"
#include "volume/volume.h"

namespace {

using vxm::test::Contains;
using vxm::test::TestRoot;

TEST(VolumePathParse, Table) {
  struct Case {
    const char* path;
    int rc, number, type;
  };
  const Case cases[] = {
      {"/volume12/photo", 1, 12, VORN_VOLUME_INTERNAL},
      {"/volume1", 1, 1, VORN_VOLUME_INTERNAL},
      {"/volume", 1, 0, VORN_VOLUME_INTERNAL},
      {"/volume1a", 0, 0, 0},
      {"/volume1.snap_2/x", 0, 0, 0},
      {"/volumeX2", 1, 2, VORN_VOLUME_EUNIT},
      {"/volumeX1b/c", 0, 0, 0},
      {"/volumeUSB1/usbshare1", 1, 1, VORN_VOLUME_USB},
      {"/volumeUSBx/usbshare1", 1, 0, VORN_VOLUME_USB},  // no digit check
      {"/volumeSATA3/satashare", 1, 3, VORN_VOLUME_SATA},
      {"/volumeGluster4/a", 1, 4, VORN_VOLUME_GLUSTER},
      {"/volumeFoo1", 0, 0, 0},
      {"/home/x", 0, 0, 0},
      {"/volume99999999999999", 0, 0, 0},  // does not fit the number
  };
  TestRoot root;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    VORNVolumePathId id{-7, -7};
    EXPECT_EQ(VORNVolumePathParse(c.path, &id), c.rc);
    if (c.rc == 1) {
      EXPECT_EQ(id.number, c.number);
      EXPECT_EQ(id.type, c.type);
    }
  }
  EXPECT_TRUE(Contains(root.SyslogLines(), "NOT supported volume path: /volume1a"));
  VORNVolumePathId id;
  EXPECT_EQ(VORNVolumePathParse(nullptr, &id), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  EXPECT_EQ(VORNVolumePathParse("/volume1", nullptr), -1);
}

TEST(VolumePathParseEx, Table) {
  struct Case {
    const char* path;
    const char* root;  // nullptr: no pattern fits
    int type;
  };
  const std::string longShare = "/volumeUSB1/usbshare" + std::string(200, 'z') + "/a";
  const Case cases[] = {
      {"/volume2.snap_5/folder", "/volume2.snap_5", VORN_VOLUME_INTERNAL},
      {"/volume1", "/volume1", VORN_VOLUME_INTERNAL},
      {"/volume1/", "/volume1", VORN_VOLUME_INTERNAL},
      {"/volume1xyz/a", "/volume1", VORN_VOLUME_INTERNAL},
      {"/volumeGluster3/a", "/volumeGluster3", VORN_VOLUME_GLUSTER},
      {"/volumeX2/a", "/volumeX2", VORN_VOLUME_EUNIT},
      {"/volumeUSB3/usbshare2-1/a", "/volumeUSB3/usbshare2-1", VORN_VOLUME_USB},
      {"/volumeUSB3/usbsharefoo/a", "/volumeUSB3/usbsharefoo", VORN_VOLUME_USB},
      {"/volumeUSB3/other/a", nullptr, 0},
      {"/volumeSATA1/satashare1-2/a", "/volumeSATA1/satashare1-2", VORN_VOLUME_SATA},
      {"/volumeSATA1/satashare/a", "/volumeSATA1/satashare", VORN_VOLUME_SATA},
      {"/volumeSATA1/satashareB/a", nullptr, 0},
      {"/volumeSATA/satashare2-3/a", "/volumeSATA/satashare2-3", VORN_VOLUME_SATA},
      {"/volumeSATA/satashareQ/a", "/volumeSATA/satashare", VORN_VOLUME_SATA},
      {"/home/x", nullptr, 0},
      // Longer than the root field: refused, not cut to another folder.
      {longShare.c_str(), nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    VORNVolumeRoot r{};
    int rc = VORNVolumePathParseEx(c.path, &r);
    if (!c.root) {
      EXPECT_EQ(rc, -1);
      continue;
    }
    ASSERT_EQ(rc, 0);
    EXPECT_STREQ(r.szPath, c.root);
    EXPECT_EQ(r.type, c.type);
  }
  VORNVolumeRoot r;
  EXPECT_EQ(VORNVolumePathParseEx(nullptr, &r), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

int KeepAll(const VORNVolumeTableRow*, intptr_t) { return VORN_VOLTAB_KEEP; }

std::vector<std::string> MountPoints(const VORNVolumeTableRow* r) {
  std::vector<std::string> out;
  for (; r; r = r->pNext) out.emplace_back(r->szMountPoint);
  return out;
}

struct Rows {
  VORNVolumeTableRow* p = nullptr;
  ~Rows() { VORNVolumeTableRowListFree(p); }
};

TEST(VolumeTableEnum, RowsAndColumns) {
  TestRoot root;
  root.Write(VORN_VOLUME_TABLE,
             "/dev/vg1/volume_1 /volume1 normal none loc-internal cnr-internal\n"
             "\n"
             "/dev/md3\t/volume3  crashed building loc-eunit  cnr-eunit\n"
             "/dev/sdq1 /volumeUSB1/usbshare not_support none loc-usb cnr-cross\n"
             "/dev/sdr1 /volumeSATA1/satashare normal none loc-esata weird\n"
             "/dev/x /volume9 normal none loc-internal\n"
             "/dev/y /volume8 normal none loc-internal cnr-internal extra\n");
  VLIBCErrSetEx(0, "", 0);
  Rows rows;
  VORNVolumeTableFilter f{KeepAll, 0};
  ASSERT_EQ(VORNVolumeTableEnum(&rows.p, &f), 0);
  EXPECT_EQ(MountPoints(rows.p),
            (std::vector<std::string>{"/volumeSATA1/satashare", "/volumeUSB1/usbshare", "/volume3",
                                      "/volume1"}));
  struct Want {
    const char* dev;
    int status, task, location, container;
  };
  const Want want[] = {
      {"/dev/sdr1", 1, 1, 8, 8},
      {"/dev/sdq1", 3, 1, 4, 1},
      {"/dev/md3", 2, 2, 2, 4},
      {"/dev/vg1/volume_1", 1, 1, 1, 2},
  };
  const VORNVolumeTableRow* r = rows.p;
  for (const auto& w : want) {
    ASSERT_NE(r, nullptr);
    SCOPED_TRACE(w.dev);
    EXPECT_STREQ(r->szDevPath, w.dev);
    EXPECT_EQ(r->status, w.status);
    EXPECT_EQ(r->task, w.task);
    EXPECT_EQ(r->location, w.location);
    EXPECT_EQ(r->containerType, w.container);
    r = r->pNext;
  }
  auto log = root.SyslogLines();
  EXPECT_TRUE(Contains(log, "Wrong volume table row format [/dev/x /volume9"));
  EXPECT_TRUE(Contains(log, "Wrong volume table row format [/dev/y"));
  EXPECT_EQ(VLIBCErrGet(), 0);
}

TEST(VolumeTableEnum, BadRowsAndMissingTable) {
  TestRoot root;
  Rows rows;
  VORNVolumeTableFilter f{KeepAll, 0};
  EXPECT_EQ(VORNVolumeTableEnum(&rows.p, &f), 0);  // no table
  EXPECT_EQ(rows.p, nullptr);

  root.Write(VORN_VOLUME_TABLE,
             "/dev/a /volume1 normal none loc-cross cnr-internal\n"
             "/dev/b /" +
                 std::string(130, 'v') +
                 " normal none loc-internal cnr-internal\n"
                 "/dev/c /volume2 normal none loc-internal cnr-internal\n");
  VLIBCErrSetEx(0, "", 0);
  ASSERT_EQ(VORNVolumeTableEnum(&rows.p, &f), 0);
  EXPECT_EQ(MountPoints(rows.p), std::vector<std::string>{"/volume2"});
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_VOLUME_ENUM);  // stays set on success
  auto log = root.SyslogLines();
  EXPECT_TRUE(Contains(log, "Invalid location [loc-cross] in volumetab column"));
  EXPECT_TRUE(Contains(log, "Fail to parse volume table column from [/dev/a /volume1"));
  EXPECT_TRUE(Contains(log, "Fail to parse volume table column from [/dev/b"));

  EXPECT_EQ(VORNVolumeTableEnum(nullptr, &f), -1);
  EXPECT_EQ(VORNVolumeTableEnum(&rows.p, nullptr), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Bad parameters"));
}

TEST(VolumeTableEnum, FilterDecisions) {
  TestRoot root;
  root.Write(VORN_VOLUME_TABLE,
             "/dev/a /volume1 normal none loc-internal cnr-internal\n"
             "/dev/b /volumeUSB1/usbshare normal none loc-usb cnr-internal\n"
             "/dev/c /volume2 normal none loc-eunit cnr-internal\n"
             "/dev/d /volume3 normal none loc-internal cnr-internal\n");
  struct Case {
    int (*fn)(const VORNVolumeTableRow*, intptr_t);
    intptr_t arg;
    int rc;
    std::vector<std::string> want;
  };
  auto byMask = [](const VORNVolumeTableRow* r, intptr_t mask) -> int {
    return (r->location & mask) ? VORN_VOLTAB_KEEP : VORN_VOLTAB_DROP;
  };
  auto stopAtEunit = [](const VORNVolumeTableRow* r, intptr_t) -> int {
    return r->location == VORN_VOLTAB_LOC_EUNIT ? VORN_VOLTAB_KEEP_STOP : VORN_VOLTAB_KEEP;
  };
  auto abortAtUsb = [](const VORNVolumeTableRow* r, intptr_t) -> int {
    return r->location == VORN_VOLTAB_LOC_USB ? VORN_VOLTAB_ABORT : VORN_VOLTAB_KEEP;
  };
  const Case cases[] = {
      {byMask, 3, 0, {"/volume3", "/volume2", "/volume1"}},
      {byMask, 12, 0, {"/volumeUSB1/usbshare"}},
      {stopAtEunit, 0, 0, {"/volume2", "/volumeUSB1/usbshare", "/volume1"}},
      {abortAtUsb, 0, -1, {}},
  };
  for (const auto& c : cases) {
    Rows rows;
    VORNVolumeTableFilter f{c.fn, c.arg};
    EXPECT_EQ(VORNVolumeTableEnum(&rows.p, &f), c.rc);
    EXPECT_EQ(MountPoints(rows.p), c.want);
  }
}

}  // namespace
