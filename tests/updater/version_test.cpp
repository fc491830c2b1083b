// Version records, the upgrade path and the version-tag ranking.
#include "updater/version.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/root.h"
#include "updater/machine.h"

namespace {

using updt_test::FixtureText;
using updt_test::HasLine;
using vxm::test::TestRoot;

UPDTSysVersion Sys(int major, int minor, int build, const char* product = "") {
  UPDTSysVersion s{};
  s.major = major;
  s.minor = minor;
  s.version = major * 100 + minor % 100;
  s.buildnumber = build;
  std::snprintf(s.productversion, sizeof s.productversion, "%s", product);
  return s;
}

UPDTPatchVersion Patch(int major, int build, const char* product = "7.2") {
  UPDTPatchVersion p{};
  p.major = major;
  p.buildnumber = build;
  std::snprintf(p.productversion, sizeof p.productversion, "%s", product);
  return p;
}

TEST(CheckVersion, UpgradePathBoundaries) {
  struct Case {
    int major, minor, build, patchMajor, patchBuild, allowA, allowB, rc, err;
    const char* message;  // extramsg, or nullptr for none
  };
  const Case cases[] = {
      {1, 0, 30000, 7, 40000, 0, 0, -1, 13, nullptr},
      {7, 0, 30000, 1, 40000, 0, 0, -1, 13, nullptr},
      {2, 0, 7320, 7, 40000, 0, 0, -1, 20, "Please upgrade to VXM 2.1 first."},
      {2, 1, 7320, 7, 40000, 0, 0, -1, 20, "Please upgrade to VXM 4.3 first."},
      {4, 2, 7320, 7, 40000, 0, 0, -1, 20, "Please upgrade to VXM 4.3 first."},
      {4, 3, 7320, 7, 40000, 0, 0, -1, 20, "Please upgrade to VXM 5.0 first."},
      {4, 99, 7320, 7, 40000, 0, 0, -1, 20, "Please upgrade to VXM 5.0 first."},
      {5, 0, 5564, 7, 40000, 0, 0, -1, 20, "Please upgrade to VXM 5.2-5565 first."},
      {5, 0, 5565, 7, 40000, 0, 0, -1, 20, "Please upgrade to VXM 6.0-7321 first."},
      {6, 0, 7000, 7, 40000, 0, 0, -1, 20, "Please upgrade to VXM 6.0-7321 first."},
      {6, 0, 7321, 7, 40000, 0, 0, 0, 0, nullptr},
      {6, 0, 7000, 7, 40000, 1, 0, 0, 0, nullptr},
      {6, 2, 25556, 6, 25556, 0, 0, -1, 10, nullptr},
      {6, 2, 25556, 6, 25556, 1, 1, 0, 0, nullptr},
      {6, 2, 25556, 6, 25556, 0, 1, 0, 0, nullptr},
      {6, 2, 25556, 6, 25557, 0, 0, 0, 0, nullptr},
      {6, 2, 25556, 6, 25555, 1, 1, -1, 10, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << "-" << c.build << " -> "
                                    << c.patchBuild << " (" << c.allowA << "," << c.allowB << ")");
    TestRoot root;
    UPDTSysVersion sys = Sys(c.major, c.minor, c.build);
    UPDTPatchVersion patch = Patch(c.patchMajor, c.patchBuild);
    int err = 0;
    EXPECT_EQ(UPDTCheckVersion(&sys, &patch, c.allowA, c.allowB, &err), c.rc);
    EXPECT_EQ(err, c.err);
    if (c.message) {
      EXPECT_EQ(root.Read("/tmp/update.message"), std::string("extramsg=\"") + c.message + "\"\n");
    } else {
      EXPECT_FALSE(root.Exists("/tmp/update.message"));
    }
  }
}

TEST(CheckVersion, UpdateLogNamesBothVersions) {
  TestRoot root;
  int err = 0;
  UPDTSysVersion named = Sys(6, 2, 25556, "6.2");
  UPDTSysVersion bare = Sys(6, 2, 25556);
  bare.buildphase = 3;
  UPDTPatchVersion patch = Patch(7, 40000);
  ASSERT_EQ(UPDTCheckVersion(&named, &patch, 0, 0, &err), 0);
  ASSERT_EQ(UPDTCheckVersion(&bare, &patch, 0, 0, &err), 0);
  std::string log = root.Read("/var/log/vornupdate.log");
  EXPECT_NE(log.find("\tUpgrade from version 6.2.25556 to version 7.2.40000\n"), std::string::npos);
  EXPECT_NE(log.find("\tUpgrade from version 6.2.3.25556 to version 7.2.40000\n"),
            std::string::npos);
  EXPECT_TRUE(HasLine(root, "orgBuildNumber = 25556, newBuildNumber=40000"));
}

TEST(SysVersionGet, Readers) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> version, conf;
    int rc, err;
    const char* line;
  };
  const std::vector<std::pair<std::string, std::string>> goodVersion = {{"majorversion", "7"},
                                                                        {"minorversion", "1"},
                                                                        {"buildphase", "1"},
                                                                        {"productversion", "7.1"},
                                                                        {"buildnumber", "42218"}};
  const std::vector<std::pair<std::string, std::string>> goodConf = {{"unique", "vxm_armada_ds2"}};
  auto without = [&](const char* key) {
    auto v = goodVersion;
    std::erase_if(v, [&](const auto& kv) { return kv.first == key; });
    return v;
  };
  auto with = [&](const char* key, const char* value) {
    auto v = goodVersion;
    for (auto& kv : v)
      if (kv.first == key) kv.second = value;
    return v;
  };
  const Case cases[] = {
      {"good", goodVersion, goodConf, 0, 0, nullptr},
      {"no unique", goodVersion, {{"os_name", "VXM"}}, -1, 8, "fail to read unique in "},
      {"no major", without("majorversion"), goodConf, -1, 6, "fail to read major version in "},
      {"long major", with("majorversion", "12345"), goodConf, -1, 6,
       "fail to read major version in "},
      {"no minor", without("minorversion"), goodConf, -1, 6, "fail to read minor version in "},
      {"no phase", without("buildphase"), goodConf, -1, 6, "fail to read buildphase in "},
      {"no build", without("buildnumber"), goodConf, -1, 6, "fail to read buildnumber in "},
      {"build 0", with("buildnumber", "0"), goodConf, -1, 6,
       "bad buildnumber or version of system in [/]: 0, 7, 1"},
      {"version 99", with("majorversion", "0"), goodConf, -1, 6, "bad buildnumber or version"},
      {"no product", without("productversion"), goodConf, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    root.WriteVersion("/etc.defaults/VERSION", c.version);
    root.WriteVersion("/etc.defaults/vorninfo.conf", c.conf);
    UPDTSysVersion sys;
    int err = 0;
    EXPECT_EQ(UPDTSysVersionGet("/", &sys, &err), c.rc);
    EXPECT_EQ(err, c.err);
    if (c.line) {
      EXPECT_TRUE(HasLine(root, c.line));
    }
    if (c.rc == 0) {
      EXPECT_EQ(sys.version, 701);
      EXPECT_EQ(sys.buildnumber, 42218);
      EXPECT_STREQ(sys.unique, "vxm_armada_ds2");
      EXPECT_STREQ(sys.os_name, "VXM");
    }
  }
}

TEST(SysVersionGet, SystemOnDiskAndEmptyProduct) {
  TestRoot root;
  root.WriteVersion("/tmpRoot/etc.defaults/VERSION", {{"majorversion", "6"},
                                                      {"minorversion", "2"},
                                                      {"buildphase", "0"},
                                                      {"buildnumber", "25556"}});
  root.WriteVersion("/tmpRoot/etc.defaults/vorninfo.conf",
                    {{"unique", "vxm_x"}, {"os_name", "VXMX"}});
  UPDTSysVersion sys;
  int err = 0;
  ASSERT_EQ(UPDTSysVersionGet("/tmpRoot", &sys, &err), 0);
  EXPECT_EQ(sys.version, 602);
  EXPECT_STREQ(sys.productversion, "");
  EXPECT_STREQ(sys.os_name, "VXMX");
  EXPECT_EQ(UPDTSysVersionGet(nullptr, &sys, &err), -1);
}

TEST(PatchVersionGet, Readers) {
  const std::string good = FixtureText("patch/VERSION");
  auto drop = [&](const std::string& key) {
    std::string out;
    size_t i = 0;
    while (i < good.size()) {
      size_t j = good.find('\n', i);
      std::string line = good.substr(i, j - i + 1);
      if (line.rfind(key + "=", 0) != 0) out += line;
      i = j + 1;
    }
    return out;
  };
  struct Case {
    const char* name;
    std::string text;
    int rc, err;
    const char* line;
  };
  const Case cases[] = {
      {"good", good, 0, 0, nullptr},
      {"empty", "", -1, 7, "the file [/volume1/upd@te/VERSION]"},
      {"no unique", drop("unique"), -1, 9, nullptr},
      {"no major", drop("majorversion"), -1, 7, "Fail to read new major version"},
      {"no minor", drop("minorversion"), -1, 7, "Fail to read new minor version"},
      {"no phase", drop("buildphase"), -1, 7, "Fail to read new build phase"},
      {"no product", drop("productversion"), 0, 0, nullptr},
      {"no build", drop("buildnumber"), -1, 7, "Fail to read new build number"},
      {"no extract size", drop("extractsize"), -1, 7, "Fail to get patch size"},
      {"no package size", drop("packageextractsize"), -1, 7, "Fail to get package size"},
      {"no indexdb size", drop("indexdbextractsize"), -1, 7, "Fail to get indexdb size"},
      {"no hdpack size", drop("vornhdpackimgextractsize"), -1, 7, "Fail to get vornhdpack size"},
      {"build 0", drop("buildnumber") + "buildnumber=\"0\"\n", -1, 7,
       "bad buildnumber or version of patch in [/volume1/upd@te]: 0, 7, 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    root.Write("/volume1/upd@te/VERSION", c.text);
    UPDTPatchVersion patch;
    int err = 0;
    EXPECT_EQ(UPDTPatchVersionGet("/volume1/upd@te", &patch, &err), c.rc);
    EXPECT_EQ(err, c.err);
    if (c.line) {
      EXPECT_TRUE(HasLine(root, c.line));
    }
    if (c.err == 9) {
      EXPECT_TRUE(root.SyslogLines().empty());
    }
    if (c.rc == 0) {
      EXPECT_EQ(patch.version, 702);
      EXPECT_EQ(patch.buildnumber, 64570);
      EXPECT_EQ(patch.extractsize, 412000);
      EXPECT_EQ(patch.vornhdpackimgextractsize, 9000);
    }
  }
}

TEST(PatchVersionGet, FileMustBeRegularReadableAndSized) {
  TestRoot root;
  UPDTPatchVersion patch;
  int err = 0;
  EXPECT_EQ(UPDTPatchVersionGet("/volume1/upd@te", &patch, &err), -1);
  EXPECT_EQ(err, 7);
  root.Mkdir("/volume1/upd@te/VERSION");
  err = 0;
  EXPECT_EQ(UPDTPatchVersionGet("/volume1/upd@te", &patch, &err), -1);
  EXPECT_EQ(err, 7);
  root.Remove("/volume1/upd@te/VERSION");
  root.Write("/volume1/upd@te/VERSION", FixtureText("patch/VERSION"), 0044);
  err = 0;
  EXPECT_EQ(UPDTPatchVersionGet("/volume1/upd@te", &patch, &err), -1);
  EXPECT_EQ(err, 7);
  // Sizes beyond 32 bits.
  root.Remove("/volume1/upd@te/VERSION");
  std::string text = FixtureText("patch/VERSION");
  text.replace(text.find("extractsize=\"412000\""), 20, "extractsize=\"5000000000\"");
  root.Write("/volume1/upd@te/VERSION", text);
  ASSERT_EQ(UPDTPatchVersionGet("/volume1/upd@te", &patch, &err), 0);
  EXPECT_EQ(patch.extractsize, 5000000000LL);
}

TEST(SmallUpdateUniqueCheck, ComparesIgnoringCase) {
  struct Case {
    const char* patchUnique;  // nullptr: no VERSION in the patch
    int rc;
    const char* line;
  };
  const Case cases[] = {
      {"VXM_Armada_DS2", 0, nullptr},
      {"vxm_other", -1, "Org Unique = [vxm_armada_ds2], New Unique=[vxm_other]"},
      {"", -1, "Fail to Read Patch Unique"},
      {nullptr, -1, "the file [/volume1/upd@te/VERSION] is not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patchUnique ? c.patchUnique : "(none)");
    TestRoot root;
    updt_test::MakeMachine(root);
    root.Remove("/volume1/upd@te/VERSION");
    if (c.patchUnique) {
      root.WriteVersion("/volume1/upd@te/VERSION",
                        {{"unique", c.patchUnique}, {"buildnumber", "64570"}});
    }
    EXPECT_EQ(UPDTSmallUpdateUniqueCheck("/volume1/upd@te"), c.rc);
    if (c.line) {
      EXPECT_TRUE(HasLine(root, c.line));
      EXPECT_TRUE(HasLine(root, "fail to analyze smallupdate Unique"));
    }
  }
}

TEST(ParseVersionTag, RanksByComponentsAndWeights) {
  struct Case {
    const char *a, *b;
    int rc;
  };
  const Case cases[] = {
      {"1.0.beta", "1.0.rc", -1},
      {"1.2", "1.2.0", -1},
      {"1.2.1", "1.2", 1},
      {"1.2", "1.2", 0},
      // alpha < beta < rc < a plain zero, whatever the case.
      {"1.0.alpha", "1.0.beta", -1},
      {"1.0.RC", "1.0.rc", 0},
      {"1.0.rc", "1.0.0", -1},
      {"1.0.0", "1.0.alpha", 1},
      {"1.0.Beta", "1.0.ALPHA", 1},
      {"1.0.gamma", "1.0.0", 0},
      {"2", "10", -1},
      {"1.10", "1.9", 1},
      {"", "", 0},
      {"", "1", -1},
      {"1", "", 1},
      {"1.2.", "1.2", 0},
      {"1.2", "1.2.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(UPDTParseVersionTag(c.a, c.b), c.rc);
  }
  EXPECT_EQ(UPDTParseVersionTag(nullptr, "1"), 0);
  EXPECT_EQ(UPDTParseVersionTag("1", nullptr), 0);
}

}  // namespace
