// The flash image's readers never wait on a FIFO in the image's place:
// each call runs in a child bounded in time, so a reader that waits fails
// its test instead of hanging it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/child.h"
#include "support/fifo.h"
#include "support/root.h"
#include "updater/boot/flash_update.h"

namespace {

using vxm::test::TestRoot;

TEST(FifoReaders, AFifoForTheFlashImageIsRefused) {
  TestRoot root;
  root.Write("/volume1/upd@te/zImage", "kernel");
  root.Write("/dev/mtd1", std::string(16, '\xff'));
  vxm::test::PlantedFifo fifo(root, "/volume1/upd@te/zImage");
  ASSERT_TRUE(fifo.planted());
  for (bool verify : {false, true}) {
    SCOPED_TRACE(verify ? "UPDTVerifyFile" : "UPDTCopyFile");
    root.Remove("/.emu/syslog");
    EXPECT_EQ(vxm::test::RunInChild(
                  [verify] {
                    const char* image = "/volume1/upd@te/zImage";
                    const int rc = verify ? UPDTVerifyFile(image, "/dev/mtd1", 6, 4)
                                          : UPDTCopyFile(image, "/dev/mtd1", 6, 4);
                    return rc == -1 ? "" : "result " + std::to_string(rc);
                  },
                  std::chrono::seconds(10)),
              "");
    EXPECT_TRUE(vxm::test::Contains(
        root.SyslogLines(), std::string("(") + (verify ? "UPDTVerifyFile" : "UPDTCopyFile") +
                                ") open [/volume1/upd@te/zImage] error: (22)"));
  }
  EXPECT_EQ(root.Read("/dev/mtd1"), std::string(16, '\xff'));
}

}  // namespace
