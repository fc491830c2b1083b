#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "hw/hw.h"
#include "platform/bios.h"
#include "platform/clock.h"
#include "support/bios.h"
#include "support/root.h"
#include "vlibc/conf.h"
#include "vlibc/errstate.h"

namespace {

using vxm::test::BiosRequests;
using vxm::test::Contains;
using vxm::test::MakeBios;
using vxm::test::SerialLine;
using vxm::test::TestRoot;

// A time zone for the scope of a test.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* tz) {
    if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ZoneGuard() {
    if (had_)
      ::setenv("TZ", saved_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::string saved_;
  bool had_ = false;
};

// A machine with the BIOS device, with or without the serial line setting.
void Platform(const TestRoot& root, bool uart2) {
  MakeBios(root);
  root.Write(VLIBC_DEFAULTS_CONF, uart2 ? "supportuart2=\"yes\"\n" : "");
  VLIBCConfResetCache();
}

VORNAutoPowerOnInfo Schedule(int count, int enabled,
                             std::initializer_list<VORNAutoPowerOnEntry> e) {
  VORNAutoPowerOnInfo s{};
  s.count = count;
  s.enabled = enabled;
  int i = 0;
  for (const auto& entry : e) s.entries[i++] = entry;
  return s;
}

VORNAutoPowerOnInfo SentSchedule(const vxm::test::BiosRequest& r) {
  VORNAutoPowerOnInfo s{};
  EXPECT_EQ(r.number, vxm::bios::kSetAutoPowerOn);
  EXPECT_EQ(r.bytes.size(), sizeof s);
  std::memcpy(&s, r.bytes.data(), std::min(sizeof s, r.bytes.size()));
  return s;
}

vxm::bios::ControlRecord SentControl(const vxm::test::BiosRequest& r) {
  vxm::bios::ControlRecord c{};
  EXPECT_EQ(r.number, vxm::bios::kExternalControl);
  EXPECT_EQ(r.bytes.size(), sizeof c);
  std::memcpy(&c, r.bytes.data(), std::min(sizeof c, r.bytes.size()));
  return c;
}

class ExternalTest : public ::testing::Test {
 protected:
  void SetUp() override { vxm::clock::SetScale(0); }
  void TearDown() override {
    vxm::clock::SetScale(1);
    VLIBCConfResetCache();
  }
};

TEST_F(ExternalTest, ScheduleReachesBiosInUtc) {
  struct Case {
    const char* tz;
    VORNAutoPowerOnEntry local, utc;
  };
  const Case cases[] = {
      {"UTC0", {10, 12, 0x7F}, {10, 12, 0x7F}},
      // Two hours east: back across midnight, weekday 0 wraps to 6.
      {"EST-2", {30, 0, 0x01}, {30, 22, 0x40}},
      {"EST-2", {30, 0, 0x03}, {30, 22, 0x41}},
      // Half an hour west: the minutes carry into the next day.
      {"WST+0:30", {45, 23, 0x01}, {15, 0, 0x02}},
      // Five hours west: weekday 6 wraps to 0.
      {"WST+5", {0, 22, 0x40}, {0, 3, 0x01}},
      // 45 minutes east: the minutes borrow from the hour.
      {"EST-0:45", {10, 5, 0x01}, {25, 4, 0x01}},
      // One hour east with daylight-saving time in force all year: two hours.
      {"STD-1DST,J1/0,J365/25", {30, 0, 0x01}, {30, 22, 0x40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    ZoneGuard zone(c.tz);
    TestRoot root;
    Platform(root, false);
    VORNAutoPowerOnInfo in = Schedule(1, 1, {c.local});
    ASSERT_EQ(VORNExternalAutoPowerOnHWSet(&in), 0);
    auto sent = BiosRequests(root);
    ASSERT_EQ(sent.size(), 2u);
    VORNAutoPowerOnInfo s = SentSchedule(sent[0]);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.enabled, 1);
    EXPECT_EQ(s.entries[0].minute, c.utc.minute);
    EXPECT_EQ(s.entries[0].hour, c.utc.hour);
    EXPECT_EQ(s.entries[0].weekday, c.utc.weekday);
    EXPECT_EQ(SentControl(sent[1]).code, 0x5700);
    // The caller's record is not touched.
    EXPECT_EQ(in.entries[0].hour, c.local.hour);
  }
}

TEST_F(ExternalTest, DisabledScheduleIsSentAsGivenAndSwitchedOff) {
  ZoneGuard zone("EST-2");
  for (bool uart2 : {false, true}) {
    SCOPED_TRACE(uart2 ? "serial line" : "BIOS device");
    TestRoot root;
    Platform(root, uart2);
    SerialLine line(root);
    VORNAutoPowerOnInfo in = Schedule(2, 0, {{30, 0, 0x01}, {59, 23, 0x40}});
    ASSERT_EQ(VORNExternalAutoPowerOnHWSet(&in), 0);
    auto sent = BiosRequests(root);
    ASSERT_EQ(sent.size(), uart2 ? 1u : 2u);
    VORNAutoPowerOnInfo s = SentSchedule(sent[0]);
    EXPECT_EQ(std::memcmp(&s, &in, sizeof s), 0);
    if (uart2) {
      EXPECT_EQ(line.Received(), "r");
    } else {
      EXPECT_EQ(SentControl(sent[1]).code, 0x5701);
      EXPECT_EQ(line.Received(), "");
    }
  }
}

TEST_F(ExternalTest, EntryCountStaysInsideTheRecord) {
  ZoneGuard zone("UTC0");
  struct Case {
    int count, sent;
  };
  for (const Case c : {Case{100, 100}, Case{101, 100}, Case{100000, 100}, Case{-5, 0}}) {
    SCOPED_TRACE(c.count);
    TestRoot root;
    Platform(root, false);
    VORNAutoPowerOnInfo in = Schedule(c.count, 1, {});
    for (auto& e : in.entries) e = {1, 2, 0x04};
    ASSERT_EQ(VORNExternalAutoPowerOnHWSet(&in), 0);
    auto sent = BiosRequests(root);
    ASSERT_FALSE(sent.empty());
    VORNAutoPowerOnInfo s = SentSchedule(sent[0]);
    EXPECT_EQ(s.count, c.sent);
    EXPECT_EQ(s.entries[99].weekday, c.sent == 100 ? 0x04 : 0);
  }
}

TEST_F(ExternalTest, ScheduleFailures) {
  {
    SCOPED_TRACE("no record");
    TestRoot root;
    Platform(root, false);
    VLIBCErrSet(0, "test");
    EXPECT_EQ(VORNExternalAutoPowerOnHWSet(nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
    EXPECT_TRUE(BiosRequests(root).empty());
  }
  {
    SCOPED_TRACE("no BIOS device");
    TestRoot root;
    VORNAutoPowerOnInfo in = Schedule(1, 1, {{0, 0, 1}});
    EXPECT_EQ(VORNExternalAutoPowerOnHWSet(&in), -1);
  }
  {
    SCOPED_TRACE("schedule refused: the controller is not switched");
    TestRoot root;
    MakeBios(root, {{"fail", "0xC1344B13"}});
    VLIBCConfResetCache();
    VORNAutoPowerOnInfo in = Schedule(1, 1, {{0, 0, 1}});
    EXPECT_EQ(VORNExternalAutoPowerOnHWSet(&in), -1);
    auto sent = BiosRequests(root);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].number, vxm::bios::kSetAutoPowerOn);
  }
}

TEST_F(ExternalTest, SerialBytesByCode) {
  struct Case {
    int code;
    std::string bytes;
  };
  const Case cases[] = {
      {0x4002, "4"},
      {0x4003, "5"},
      {0x0800, "8"},
      {0x08FF, "8"},
      {0x0900, ";"},
      {0x09AB, ";"},
      {0x1000, "8"},
      {0x10FF, "8"},
      {0x1100, ";"},
      {0x11FF, ";"},
      {0x5100, "B"},
      {0x5101, "@"},
      {0x5102, "A"},
      {0x5200, "8"},
      {0x5201, ":"},
      {0x5202, ";"},
      {0x5203, "7"},
      {0x5204, "9"},
      {0x5205, "LA1"},
      {0x5206, "LA2"},
      {0x5207, "LA3"},
      {0x5301, "3"},
      {0x5302, "2"},
      {0x5400, "1"},
      {0x5500, "q"},
      {0x5600, "p"},
      {0x5700, "s"},
      {0x5701, "r"},
      {0x5800, "u"},
      {0x5801, "t"},
      // Codes the controller does not know: one zero byte.
      {0x0A00, std::string(1, '\0')},
      {0x5208, std::string(1, '\0')},
      {0x4001, std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    TestRoot root;
    Platform(root, true);
    SerialLine line(root);
    EXPECT_EQ(VORNExternalHWExternalControl(c.code, 0, nullptr, 3), 0);
    EXPECT_EQ(line.Received(), c.bytes);
    EXPECT_TRUE(BiosRequests(root).empty());
  }
}

TEST_F(ExternalTest, PausesGoThroughTheClock) {
  TestRoot root;
  Platform(root, true);
  SerialLine line(root);
  vxm::clock::SetScale(0.05);  // 1.2 s -> 60 ms
  timespec a{}, b{};
  ::clock_gettime(CLOCK_MONOTONIC, &a);
  EXPECT_EQ(VORNExternalHWExternalControl(0x5301, 0, nullptr, 3), 0);
  ::clock_gettime(CLOCK_MONOTONIC, &b);
  const double ms = (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
  EXPECT_GE(ms, 55);
  EXPECT_LT(ms, 1000);
  EXPECT_EQ(line.Received(), "3");
}

TEST_F(ExternalTest, BiosControlRecord) {
  const std::string longData(200, 'x');
  const std::string withNuls("ab\0cd\0\0ef", 10);
  struct Case {
    const char* name;
    int code, value;
    const char* data;
    std::string want;
  };
  const Case cases[] = {
      {"no data", 0x5100, 0, nullptr, ""},
      {"first value bytes", 0x1234, 5, "abcdefgh", "abcde"},
      {"NUL bytes copied by count", 0x1234, 9, withNuls.data(), withNuls.substr(0, 9)},
      {"at most 127 bytes", 0x1234, 200, longData.c_str(), std::string(127, 'x')},
      {"exactly 127", 0x1234, 127, longData.c_str(), std::string(127, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    Platform(root, false);
    ASSERT_EQ(VORNExternalHWExternalControl(c.code, c.value, c.data, 101), 0);
    auto sent = BiosRequests(root);
    ASSERT_EQ(sent.size(), 1u);
    auto r = SentControl(sent[0]);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(std::string(r.data, c.want.size()), c.want);
    for (size_t i = c.want.size(); i < sizeof r.data; ++i) ASSERT_EQ(r.data[i], 0) << i;
  }
}

TEST_F(ExternalTest, BiosRequestResultIsReturned) {
  TestRoot root;
  MakeBios(root, {{"result.0xC0884B01", "7"}});
  VLIBCConfResetCache();
  EXPECT_EQ(VORNExternalHWExternalControl(0x5400, 0, nullptr, 1), 7);
  TestRoot bare;  // no BIOS device
  VLIBCConfResetCache();
  EXPECT_EQ(VORNExternalHWExternalControl(0x5400, 0, nullptr, 1), -1);
}

TEST_F(ExternalTest, ArgumentsThatSendNothing) {
  struct Case {
    const char* name;
    int value;
    const char* data;
    int type;
    int rc;
    bool typeRefused;
  };
  const Case cases[] = {
      {"type 0", 0, nullptr, 0, -1, true},
      {"type 9", 0, nullptr, 9, -1, true},
      {"type 100", 0, nullptr, 100, -1, true},
      {"type 105", 0, nullptr, 105, -1, true},
      {"value without data", 4, nullptr, 3, -1, false},
      {"negative value", -1, "abc", 3, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool uart2 : {false, true}) {
      TestRoot root;
      Platform(root, uart2);
      SerialLine line(root);
      EXPECT_EQ(VORNExternalHWExternalControl(0x5400, c.value, c.data, c.type), c.rc);
      EXPECT_EQ(
          Contains(root.SyslogLines(), "CheckControlType failed, type=" + std::to_string(c.type)),
          c.typeRefused);
      EXPECT_TRUE(BiosRequests(root).empty());
      EXPECT_EQ(line.Received(), "");
    }
  }
  for (int type : {1, 8, 101, 104}) {
    SCOPED_TRACE(type);
    TestRoot root;
    Platform(root, false);
    EXPECT_EQ(VORNExternalHWExternalControl(0x5400, 0, nullptr, type), 0);
    EXPECT_EQ(BiosRequests(root).size(), 1u);
  }
}

TEST_F(ExternalTest, DebugFlagOnlyAsRegularFile) {
  for (bool regular : {true, false}) {
    TestRoot root;
    Platform(root, false);
    if (regular)
      root.Write("/tmp/hwexternalctl_dbg", "");
    else
      root.Mkdir("/tmp/hwexternalctl_dbg");
    EXPECT_EQ(VORNExternalHWExternalControl(0x5400, 0, nullptr, 3), 0);
    EXPECT_EQ(Contains(root.SyslogLines(), "CheckControlType, type=3"), regular);
  }
}

TEST_F(ExternalTest, SerialLineMissing) {
  TestRoot root;
  Platform(root, true);
  EXPECT_EQ(VORNExternalHWExternalControl(0x5400, 0, nullptr, 3), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "open uart2 error, error=(2)No such file or directory"));
  EXPECT_TRUE(BiosRequests(root).empty());
}

}  // namespace
