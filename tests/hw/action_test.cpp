#include <string>
#include <utility>
#include <vector>

#include "live_disks.h"

namespace {

using vxm::test::Contains;
using vxm::test::LiveDisks;

constexpr const char* kRules = "/var/lib/diskaction/diskaction.xml";

std::string Rules(const std::string& disks) {
  return "<?xml version=\"1.0\"?>\n<disk_control>\n" + disks + "</disk_control>\n";
}

struct Answer {
  int rc = 0;
  unsigned mask = 0;
  std::vector<std::pair<int, std::string>> actions;  // code, extra text
};

Answer Ask(const char* disk) {
  Answer a;
  DISK_ACTION_LIST* list = nullptr;
  a.rc = VORNDiskConfigDiskActionGet(disk, &a.mask, &list);
  for (const DISK_ACTION_LIST* n = list; n; n = n->next)
    a.actions.emplace_back(n->action, n->extraInfo);
  VORNDiskActionListFree(&list);
  return a;
}

class DiskAction : public LiveDisks {
 protected:
  DiskAction() {
    Add("sda");                             // internal
    Add("sdea", 40, "ST4000VN008-2DR166");  // in an expansion unit
  }
};

TEST_F(DiskAction, RulesThatApplyToADisk) {
  struct Case {
    const char* what;
    const char* disk;
    std::string rules;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"ALL", "/dev/sda", "<disk model=\"ALL\">NCQ_OFF</disk>", {2}},
      {"all, any case", "/dev/sda", "<disk model=\"all\">ncq_off</disk>", {2}},
      {"model pattern anywhere", "/dev/sda", "<disk model=\"WD[0-9]+EFRX\">APM_254</disk>", {1}},
      {"anchored at the end", "/dev/sda", "<disk model=\"68N32N0$\">APM_254</disk>", {}},
      {"other model", "/dev/sda", "<disk model=\"^ST\">APM_254</disk>", {}},
      {"empty model", "/dev/sda", "<disk>TRIM_OFF</disk>", {16}},
      {"build in range",
       "/dev/sda",
       "<disk model=\"ALL\" version=\"10-20,30-$\">EPC_OFF</disk>",
       {13}},
      {"build outside", "/dev/sda", "<disk model=\"ALL\" version=\"1-14,16-$\">EPC_OFF</disk>", {}},
      {"open range only last",
       "/dev/sda",
       "<disk model=\"ALL\" version=\"3-$,1-2\">EPC_OFF</disk>",
       {}},
      {"firmware part", "/dev/sda", "<disk model=\"ALL\" firmware=\"00a8\">DSL_OFF</disk>", {18}},
      {"firmware other", "/dev/sda", "<disk model=\"ALL\" firmware=\"81.\">DSL_OFF</disk>", {}},
      {"vendor", "/dev/sda", "<disk model=\"ALL\" vendor=\"^Western\">WCACHE_OFF</disk>", {7}},
      {"vendor other", "/dev/sda", "<disk model=\"ALL\" vendor=\"Seagate\">WCACHE_OFF</disk>", {}},
      {"card on a bay disk",
       "/dev/sda",
       "<disk model=\"ALL\" adaptercard=\"Tarvix\">NCQ_ON</disk>",
       {}},
      {"internal", "/dev/sda", "<disk model=\"ALL\" internal=\"\">SCT_OFF</disk>", {14}},
      {"internal, unit disk", "/dev/sdea", "<disk model=\"ALL\" internal=\"1\">SCT_OFF</disk>", {}},
      {"internal plus eunit",
       "/dev/sda",
       "<disk model=\"ALL\" internal=\"yes\" eunit=\"ALL\">SCT_OFF</disk>",
       {}},
      {"internal plus eunit, unit disk",
       "/dev/sdea",
       "<disk model=\"ALL\" internal=\"yes\" eunit=\"ALL\">SCT_OFF</disk>",
       {}},
      {"eunit ALL", "/dev/sdea", "<disk model=\"ALL\" eunit=\"all\">HIBERNATION_OFF</disk>", {8}},
      {"eunit name part",
       "/dev/sdea",
       "<disk model=\"ALL\" eunit=\"enclosure\">DSLEEP_OFF</disk>",
       {9}},
      {"eunit other name",
       "/dev/sdea",
       "<disk model=\"ALL\" eunit=\"Tivra\">DSLEEP_OFF</disk>",
       {}},
      {"eunit, bay disk", "/dev/sda", "<disk model=\"ALL\" eunit=\"ALL\">DSLEEP_OFF</disk>", {}},
      {"rules in order",
       "/dev/sda",
       "<disk model=\"ALL\">TIMEOUT_23</disk><disk model=\"ALL\">APM_255</disk>",
       {11, 0}},
      // The dropped rule's firmware must not stay on the slot the next rule takes.
      {"unknown keyword dropped",
       "/dev/sda",
       "<disk model=\"ALL\" firmware=\"ZZZ\">NO_SUCH</disk><disk model=\"ALL\">NCQ_OFF</disk>"
       "<disk model=\"ALL\">START_STOP</disk>",
       {2, 21}},
      {"other elements",
       "/dev/sda",
       "<note model=\"ALL\">NCQ_OFF</note><disk model=\"ALL\">DUMMY</disk>",
       {20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    root.Write(kRules, Rules(c.rules));
    const Answer a = Ask(c.disk);
    EXPECT_EQ(a.rc, 0);
    unsigned mask = 0;
    std::vector<int> codes;
    for (const auto& [code, extra] : a.actions) codes.push_back(code);
    for (int code : c.codes) mask |= 1u << code;
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(a.mask, mask);
  }
}

TEST_F(DiskAction, ExtraTextAndTheDummyAction) {
  root.Write(kRules, Rules("<disk model=\"ALL\" extra_info=\"  0x1f  \">DUMMY</disk>"
                           "<disk model=\"ALL\" serial=\"x\">TIMEOUT_15</disk>"));
  const Answer a = Ask("/dev/sda");
  EXPECT_EQ(a.mask, (1u << 20) | (1u << 10));
  const std::vector<std::pair<int, std::string>> want = {{20, "0x1f"}, {10, ""}};
  EXPECT_EQ(a.actions, want);
}

TEST_F(DiskAction, CustomRulesUnderTheMachineModel) {
  root.Write(kRules, Rules("<disk model=\"ALL\">NCQ_OFF</disk>"));
  const char* custom =
      "<disk_control_custom><disk model=\"ALL\">WD_IDLE_OFF</disk></disk_control_custom>";
  root.Write("/var/lib/diskaction/vx1621_diskaction_custom.xml", custom);
  EXPECT_EQ(Ask("/dev/sda").actions.size(), 1u);  // no model known: no custom file
  root.Write("/proc/sys/kernel/vorn_hw_version", "VX1621-j\n");
  EXPECT_EQ(Ask("/dev/sda").mask, (1u << 2) | (1u << 6));
  root.Write("/var/lib/diskaction/vx1621_diskaction_custom.xml", "<broken");
  EXPECT_EQ(Ask("/dev/sda").mask, 1u << 2);
  root.Remove("/var/lib/diskaction/vx1621_diskaction_custom.xml");
  EXPECT_EQ(Ask("/dev/sda").mask, 1u << 2);
}

TEST_F(DiskAction, FailuresLeaveNoActions) {
  struct Case {
    const char* what;
    std::string rules;  // "" removes the file
    const char* disk;
    int err;
  };
  const Case cases[] = {
      {"no rule file", "", "/dev/sda", VLIBC_ERR_NO_ACTION},
      {"no rule element", Rules("<other/>"), "/dev/sda", VLIBC_ERR_NO_ACTION},
      {"not xml", "<disk_control>", "/dev/sda", VLIBC_ERR_NO_ACTION},
      {"external entity",
       "<!DOCTYPE d [<!ENTITY e SYSTEM \"http://192.0.2.1/x\">]>"
       "<disk_control><disk model=\"ALL\">&e;</disk></disk_control>",
       "/dev/sda", 0},
      {"disk without identity", Rules("<disk model=\"ALL\">NCQ_OFF</disk>"), "/dev/sdb", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.rules.empty())
      root.Remove(kRules);
    else
      root.Write(kRules, c.rules);
    VLIBCErrSetEx(0, "", 0);
    const Answer a = Ask(c.disk);
    if (c.err == 0 && std::string(c.what) == "external entity") {
      // Read without the network: the entity stays unexpanded, no keyword.
      EXPECT_EQ(a.rc, 0);
    } else {
      EXPECT_EQ(a.rc, -1);
      EXPECT_EQ(VLIBCErrGet(), c.err);
    }
    EXPECT_EQ(a.mask, 0u);
    EXPECT_TRUE(a.actions.empty());
  }
  unsigned mask = 7;
  DISK_ACTION_LIST* held = static_cast<DISK_ACTION_LIST*>(calloc(1, sizeof(DISK_ACTION_LIST)));
  EXPECT_EQ(VORNDiskConfigDiskActionGet("/dev/sda", &mask, &held), -1);
  EXPECT_EQ(held, nullptr);  // freed, as it would otherwise be lost
  EXPECT_TRUE(Contains(root.SyslogLines(), "Invalid parameter."));
}

TEST(DiskActionParts, VersionRanges) {
  struct Case {
    const char* field;
    int build;
    int want;
  };
  const Case cases[] = {
      {"10-20,30-$", 15, 1}, {"10-20,30-$", 99, 1},
      {"10-20,30-$", 25, 0}, {"10-20,30-$", 30, 1},
      {"30-$,1-2", 99, 0},   {"30-$,1-2", 2, 1},
      {"10-20", 20, 1},      {"10-20", 21, 0},
      {"x", 1, 0},           {"", 1, 0},
      {"5", 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.build));
    EXPECT_EQ(VORNDiskVersionRangeMatch(c.build, c.field), c.want);
  }
}

TEST(DiskActionParts, Keywords) {
  struct Case {
    const char* keyword;
    int rc, code;
    const char* name;
  };
  const Case cases[] = {
      {"apm_255", 0, 0, "APM_255"},
      {"Sct_Off", 0, 14, "SCT_OFF"},
      {"START_STOP", 0, 21, "START_STOP"},
      {"DUMMY", 0, 20, "DUMMY"},
      {"APM", -1, 22, ""},
      {"", -1, 22, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    int code = -5;
    char name[32] = "";
    EXPECT_EQ(VORNDiskParseAction(c.keyword, &code, name, sizeof name), c.rc);
    EXPECT_EQ(code, c.code);
    EXPECT_STREQ(name, c.name);
  }
  int code;
  char small[4];
  EXPECT_EQ(VORNDiskParseAction("NCQ_OFF", &code, small, sizeof small), 0);
  EXPECT_STREQ(small, "NCQ");
  EXPECT_EQ(VORNDiskParseAction(nullptr, &code, small, 4), -1);
  EXPECT_EQ(VORNDiskParseAction("NCQ_OFF", &code, small, 0), -1);
  EXPECT_EQ(VORNDiskParseEnumFree(nullptr), -1);
}

}  // namespace
