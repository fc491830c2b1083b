#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <scsi/sg.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/io.h"
#include "platform/sys.h"
#include "support/disk_emu.h"
#include "support/root.h"

namespace {

using vxm::test::Bytes;
using vxm::test::PassThroughDisk;

class EmuDisk : public ::testing::Test {
 protected:
  EmuDisk() : disk(root, "sda") {
    disk.Answer("inquiry", Bytes(36, 0x20));
    fd.reset(vxm::sys::open("/dev/sda", O_RDONLY | O_CLOEXEC));
  }

  // One SG_IO request of a CDB reading into `data`.
  int Send(const Bytes& cdb, unsigned char* data, unsigned len, sg_io_hdr_t* h,
           unsigned char* sense, char id = 'S') {
    std::memset(h, 0, sizeof *h);
    h->interface_id = id;
    h->cmd_len = static_cast<unsigned char>(cdb.size());
    h->cmdp = const_cast<unsigned char*>(cdb.data());
    h->dxfer_direction = len ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
    h->dxfer_len = len;
    h->dxferp = data;
    h->mx_sb_len = 32;
    h->sbp = sense;
    h->timeout = 1000;
    return vxm::sys::ioctl(fd.get(), SG_IO, h);
  }

  vxm::test::TestRoot root;
  PassThroughDisk disk;
  vxm::UniqueFd fd;
};

TEST_F(EmuDisk, ScsiAnswersAndRefusals) {
  struct Case {
    const char* what;
    Bytes cdb;
    unsigned len;
    int status;
    int senseKey, asc;
    int resid;
  };
  const Case cases[] = {
      {"inquiry", {0x12, 0, 0, 0, 36, 0}, 36, 0, -1, -1, 0},
      {"inquiry cut to its allocation", {0x12, 0, 0, 0, 8, 0}, 36, 0, -1, -1, 28},
      {"page it lacks", {0x12, 1, 0x83, 0, 0xFC, 0}, 252, 2, 5, 0x24, 252},
      {"unknown operation", {0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 2, 5, 0x20, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned char data[512] = {}, sense[32] = {};
    sg_io_hdr_t h;
    ASSERT_EQ(Send(c.cdb, data, c.len, &h, sense), 0);  // the outcome is in the header
    EXPECT_EQ(h.status, c.status);
    EXPECT_EQ(h.masked_status, c.status >> 1);
    EXPECT_EQ(h.resid, c.resid);
    if (c.senseKey < 0) {
      EXPECT_EQ(h.driver_status, 0);
      EXPECT_EQ(h.sb_len_wr, 0);
    } else {
      EXPECT_EQ(h.driver_status, 0x08);
      EXPECT_EQ(h.sb_len_wr, 18);
      EXPECT_EQ(sense[0], 0x70);
      EXPECT_EQ(sense[2], c.senseKey);
      EXPECT_EQ(sense[12], c.asc);
    }
  }
}

TEST_F(EmuDisk, MalformedRequestsFailTheCall) {
  unsigned char data[512], sense[32];
  sg_io_hdr_t h;
  errno = 0;
  EXPECT_EQ(Send({0x12, 0, 0, 0, 36, 0}, data, 36, &h, sense, 'Q'), -1);
  EXPECT_EQ(errno, ENOSYS);
  EXPECT_EQ(Send({0x12, 0, 0}, data, 36, &h, sense), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(vxm::sys::ioctl(fd.get(), HDIO_DRIVE_CMD, nullptr), -1);
  EXPECT_EQ(errno, EINVAL);
  unsigned char args[4 + 512] = {0xEC, 0, 0, 1};
  EXPECT_EQ(vxm::sys::ioctl(fd.get(), HDIO_DRIVE_CMD, args), -1);  // no identify answer
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(args[0], 0x51);
  EXPECT_EQ(args[1], 0x04);
  // A plain file without a description has no pass-through at all.
  root.Write("/dev/sdb", "");
  vxm::UniqueFd plain(vxm::sys::open("/dev/sdb", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(vxm::sys::ioctl(plain.get(), HDIO_DRIVE_CMD, args), -1);
  EXPECT_EQ(errno, ENOTTY);
  uint64_t size = 0;
  EXPECT_EQ(vxm::sys::ioctl(fd.get(), BLKGETSIZE64, &size), 0);  // still a block device
}

TEST_F(EmuDisk, AtaPassThroughReturnsTheRegistersWhenAsked) {
  disk.Settings("power_mode=0x40\n");
  // CHECK POWER MODE, non-data, with the check-condition bit.
  const Bytes cdb = {0x85, 0x06, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE5, 0};
  unsigned char sense[32] = {};
  sg_io_hdr_t h;
  ASSERT_EQ(Send(cdb, nullptr, 0, &h, sense), 0);
  EXPECT_EQ(h.status, 2);
  EXPECT_EQ(sense[0], 0x72);
  EXPECT_EQ(sense[1], 0x01);  // recovered error
  EXPECT_EQ(sense[3], 0x1D);  // ATA pass-through information available
  EXPECT_EQ(sense[8], 0x09);
  EXPECT_EQ(sense[13], 0x40);
  EXPECT_EQ(sense[21], 0x50);
  // SMART without the signature in LBA mid/high: the disk aborts.
  const Bytes smart = {0x85, 0x08, 0x0E, 0, 0xD0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xB0, 0};
  unsigned char data[512];
  ASSERT_EQ(Send(smart, data, 512, &h, sense), 0);
  EXPECT_EQ(h.status, 2);
  EXPECT_EQ(sense[1], 0x0B);  // aborted command
  EXPECT_EQ(sense[21], 0x51);
  EXPECT_EQ(disk.TakeRequests().size(), 2u);
}

}  // namespace
