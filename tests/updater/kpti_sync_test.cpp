// The KPTI setting carried to the passive node: when nothing is done, the
// local answer, the request sent, and the partner's answer file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "support/root.h"
#include "updater/hook_actions.h"
#include "updater/hook_sync_kpti.h"

namespace {

using vxm::test::TestRoot;

std::string AnswerPath() { return "/tmp/ha/ha.webapi.return." + std::to_string(::getpid()); }

class KPTISync : public ::testing::Test {
 protected:
  void SetUp() override {
    vxm::clock::SetScale(0);
    root_.Write("/tmp/.ha.running", "");
    root_.Write("/tmp/ha_role_active", "");
    root_.Mkdir("/tmp/ha");
    root_.Write("/etc.defaults/vorninfo.conf", "support_spectre_meltdown_mitigation=\"yes\"\n");
    Local("{\"data\":{\"enable_spectre_meltdown_mitigation\":true},\"success\":true}\n");
    root_.StubTool("/usr/vorn/vornha/sbin/vornha", TestRoot::Stub{"nodeB\n", 0, ""});
  }
  void TearDown() override { vxm::clock::SetScale(1); }

  void Local(const std::string& json) {
    root_.StubTool("/usr/vorn/bin/vornwebapi", TestRoot::Stub{json, 0, ""});
  }
  // The partner answers as soon as the request is sent; the sender then
  // runs `then` (an exit, a signal).
  void Partner(const std::string& answer, const std::string& then = "") {
    root_.StubTool("/usr/bin/crm_node", TestRoot::Stub{"", 0,
                                                       "printf '%s' '" + answer + "' > " +
                                                           root_.Host(AnswerPath()) + "\n" + then});
  }

  TestRoot root_;
};

TEST_F(KPTISync, SendsTheLocalSetting) {
  struct Case {
    const char* local;
    const char* value;
  } cases[] = {
      {"{\"data\":{\"enable_spectre_meltdown_mitigation\":true}}", "true"},
      {"{\"data\":{\"enable_spectre_meltdown_mitigation\":false}}", "false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Local(c.local);
    Partner("{\"success\": true}");
    ASSERT_EQ(UPDTHookSyncKPTI(), 0);
    auto calls = root_.StubCalls("/usr/bin/crm_node");
    ASSERT_FALSE(calls.empty());
    char pid[16];
    std::snprintf(pid, sizeof pid, "%8d", static_cast<int>(::getpid()));
    EXPECT_EQ(calls.back(),
              (std::vector<std::string>{
                  "--node", "nodeB", "--mesg",
                  std::string("API_REQ ") + pid +
                      "--exec api=VORN.Core.Hardware.SpectreMeltdown method=set version=1 "
                      "enable_spectre_meltdown_mitigation=" +
                      c.value}));
    EXPECT_TRUE(
        vxm::test::Contains(root_.SyslogLines(), "Succeeded in synchronizing KPTI setting"));
  }
}

TEST_F(KPTISync, LocalAnswersThatFailBeforeSending) {
  struct Case {
    const char* local;
    const char* line;
  } cases[] = {
      {"", "Failed to read process output"},
      {"not json", "Failed to check KPTI resposne"},
      {"{\"data\":{}}", "Failed to check KPTI resposne"},
      {"{\"data\":{\"enable_spectre_meltdown_mitigation\":\"yes\"}}",
       "Failed to check KPTI resposne"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.local);
    Local(c.local);
    Partner("{\"success\": true}");
    root_.Remove("/.emu/calls/crm_node");
    EXPECT_EQ(UPDTHookSyncKPTI(), -1);
    EXPECT_TRUE(vxm::test::Contains(root_.SyslogLines(), c.line));
    EXPECT_TRUE(root_.StubCalls("/usr/bin/crm_node").empty());
  }
}

TEST_F(KPTISync, PartnerAnswers) {
  struct Case {
    const char* answer;  // nullptr: none comes
    int rc;
    const char* line;
  } cases[] = {
      {"{\"success\": false}", -1, "WebAPI failure"},
      {"garbage", -1, "WebAPI failure"},
      {"", -1, "Can't read remote response"},
      {nullptr, -1, "No response"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "(none)");
    if (c.answer)
      Partner(c.answer);
    else
      root_.StubTool("/usr/bin/crm_node");
    EXPECT_EQ(UPDTHookSyncKPTI(), c.rc);
    EXPECT_TRUE(vxm::test::Contains(root_.SyslogLines(), c.line));
  }
}

TEST_F(KPTISync, SenderThatRanLeavesTheVerdictToTheAnswer) {
  struct Case {
    const char* name;
    const char* then;
    int rc;
    const char* line;  // nullptr: success
  } cases[] = {
      {"exit 1", "exit 1", 0, nullptr},
      {"exit 255", "exit 255", 0, nullptr},
      {"killed", "kill -9 $$", -1, "Command failure"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Partner("{\"success\": true}", c.then);
    EXPECT_EQ(UPDTHookSyncKPTI(), c.rc);
    auto lines = root_.SyslogLines();
    EXPECT_TRUE(
        vxm::test::Contains(lines, c.line ? c.line : "Succeeded in synchronizing KPTI setting"));
    if (c.line) {
      EXPECT_FALSE(vxm::test::Contains(lines, "Succeeded"));
    }
    root_.Remove("/.emu/syslog");
  }
}

TEST_F(KPTISync, AnOldAnswerIsNotTaken) {
  root_.Write(AnswerPath(), "{\"success\": true}");
  root_.StubTool("/usr/bin/crm_node");
  EXPECT_EQ(UPDTHASetRemoteKPTI(1), 0);
  EXPECT_TRUE(vxm::test::Contains(root_.SyslogLines(), "No response"));
}

TEST_F(KPTISync, NothingToDo) {
  struct Case {
    const char* name;
    const char* removed;
    const char* line;
  } cases[] = {
      {"passive node", "/tmp/ha_role_active", nullptr},
      {"no support", "/etc.defaults/vorninfo.conf", "Do not support KPTI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    root.Write("/tmp/.ha.running", "");
    root.Write("/tmp/ha_role_active", "");
    root.Write("/etc.defaults/vorninfo.conf", "support_spectre_meltdown_mitigation=\"yes\"\n");
    root.StubTool("/usr/vorn/bin/vornwebapi");
    root.Remove(c.removed);
    EXPECT_EQ(UPDTHookSyncKPTI(), 0);
    EXPECT_TRUE(root.StubCalls("/usr/vorn/bin/vornwebapi").empty());
    if (c.line) {
      EXPECT_TRUE(vxm::test::Contains(root.SyslogLines(), c.line));
    }
  }
}

TEST(ReadPipe, Sizes) {
  struct Case {
    size_t bytes;
    int rc;
  } cases[] = {{0, 1}, {1, 2}, {1023, 1024}, {1024, 1025}, {1025, 1026}, {5000, 5001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::string data(c.bytes, 'k');
    std::fwrite(data.data(), 1, data.size(), f);
    std::rewind(f);
    char* out = nullptr;
    EXPECT_EQ(UPDTReadPipe(f, &out), c.rc);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out), data);
    char* again = out;
    EXPECT_EQ(UPDTReadPipe(f, &again), 0);  // out must be NULL on entry
    std::free(out);
    std::fclose(f);
  }
  char* out = nullptr;
  EXPECT_EQ(UPDTReadPipe(nullptr, &out), 0);
}

TEST(Snprintf512, Fits) {
  char buf[512];
  EXPECT_EQ(UPDTSnprintf512(buf, "%s", std::string(511, 'a').c_str()), 511);
  EXPECT_EQ(UPDTSnprintf512(buf, "%s", std::string(512, 'a').c_str()), -1);
}

}  // namespace
