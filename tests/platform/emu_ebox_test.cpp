#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sys.h"
#include "support/root.h"

namespace {

using vxm::test::TestRoot;

constexpr const char* kGpio = "/sys/class/scsi_host/host2/vorn_pm_gpio";
constexpr const char* kState = "/.emu/gpio/host2";

TEST(EmuGpio, PlainAttributeTakesTheWordAsText) {
  TestRoot root;
  root.Write(kGpio, "gpio=0x1234\n");
  EXPECT_EQ(vxm::sys::gpioWrite(kGpio, 0x40), 4);
  EXPECT_EQ(root.Read(kGpio), "0x40");
}

TEST(EmuGpio, MissingAttributeIsNotCreated) {
  TestRoot root;
  errno = 0;
  EXPECT_EQ(vxm::sys::gpioWrite(kGpio, 0x40), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(root.Exists(kGpio));
}

TEST(EmuGpio, ChipsAnswerInTheAttribute) {
  struct Step {
    uint32_t word;
    const char* read;  // the attribute afterwards
  };
  struct Case {
    const char* family;
    std::vector<Step> steps;
    const char* output;  // 3xxx: the image kept
  };
  const Case cases[] = {
      // Select register 4, select one the chip does not hold, write an image.
      {"3xxx",
       {{0x200, "gpio=0x18\n"}, {0x280, ""}, {0x200, "gpio=0x18\n"}, {0x9c25, "gpio=0x18\n"}},
       "0x9c25"},
      // Register 20: read strobe, write strobe with data 0x26, read again.
      {"9705",
       {{0x1300, ""},
        {0x1100, "gpio=0x35\n"},
        {0x1326, "gpio=0x35\n"},
        {0x1226, "gpio=0x35\n"},
        {0x1100, "gpio=0x26\n"}},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    TestRoot root;
    root.Write(kGpio, "");
    root.Write(kState, std::string("family=") + c.family + "\nreg.4=0x18\nreg.20=0x35\n");
    std::string writes;
    for (const auto& s : c.steps) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%x", s.word);
      EXPECT_EQ(vxm::sys::gpioWrite(kGpio, s.word), static_cast<int>(std::string(hex).size()));
      EXPECT_EQ(root.Read(kGpio), s.read) << hex;
      writes += (writes.empty() ? "" : ",") + std::string(hex);
    }
    const std::string state = root.Read(kState);
    EXPECT_NE(state.find("writes=" + writes + "\n"), std::string::npos) << state;
    if (c.output) {
      EXPECT_NE(state.find(std::string("output=") + c.output), std::string::npos);
    }
  }
}

TEST(EmuGpio, WritesFailOnceTheCountIsReached) {
  TestRoot root;
  root.Write(kGpio, "");
  root.Write(kState, "family=9705\nfail_write_after=1\n");
  EXPECT_GT(vxm::sys::gpioWrite(kGpio, 0x1300), 0);
  errno = 0;
  EXPECT_EQ(vxm::sys::gpioWrite(kGpio, 0x1100), -1);
  EXPECT_EQ(errno, EIO);
}

}  // namespace
