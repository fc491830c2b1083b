// Service configuration files: the format check, the layers and their
// merge, the run key, the string lists and the safe write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <json-c/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sys.h"
#include "support/root.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/szlist.h"
#include "volume/volume.h"

namespace {

using vxm::test::Contains;
using vxm::test::TestRoot;

constexpr const char* kMinimal = R"({"auto_start":"yes","init_job_map":{"upstart":["job"]}})";

std::string CfgPath(int kind, const std::string& name) {
  char p[4095];
  EXPECT_EQ(VORNServiceCfgConfigPathGet(kind, name.c_str(), p, sizeof p), 0);
  return p;
}

void WriteCfg(const TestRoot& root, int kind, const std::string& name, const std::string& text) {
  root.Write(CfgPath(kind, name), text);
}

struct Json {
  json_object* p;
  explicit Json(json_object* o) : p(o) {}
  ~Json() { json_object_put(p); }
  // A member as plain JSON text; "" when absent.
  std::string Member(const char* key) const {
    json_object* v = nullptr;
    if (!json_object_object_get_ex(p, key, &v)) return "";
    return json_object_to_json_string_ext(v, JSON_C_TO_STRING_PLAIN);
  }
};

Json FileJson(const TestRoot& root, const std::string& path) {
  return Json(json_tokener_parse(root.Read(path).c_str()));
}

std::vector<std::string> Items(const vlibc::SzList& l) {
  std::vector<std::string> out;
  for (int i = 0; i < l.count(); ++i) out.emplace_back(l[i]);
  return out;
}

// A regular file whose reads fail with EIO, as on a failing disk; false
// where the host cannot give one.
bool MakeUnreadable(const TestRoot& root, const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(root.Host(path)).parent_path());
  if (::symlink("/proc/self/mem", root.Host(path).c_str()) != 0) return false;
  int fd = vxm::sys::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  char c;
  bool fails = ::read(fd, &c, 1) < 0;
  ::close(fd);
  return fails && VLIBCFileIsFile(path.c_str()) == 1;
}

std::vector<std::string> TempFilesIn(const TestRoot& root, const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(root.Host(dir), ec)) {
    std::string n = e.path().filename();
    if (n.find(".cfg.") != std::string::npos) out.push_back(n);
  }
  return out;
}

TEST(ServiceCfgValidate, DefaultFiles) {
  struct Case {
    const char* name;
    const char* text;
    int rc;
    const char* line;  // nullptr: nothing particular
  };
  const Case cases[] = {
      {"minimal", kMinimal, 0, nullptr},
      {"every optional member",
       R"({"service_name":"s","auto_start":"no","required_resource":{"volume":["v"],"share":["s"],
       "custom":["c"]},"init_job_map":{"upstart":["u"],"sysv":["v"]},"required_vornservice":["a"],
       "request_service":["r"],"display_name":"d","set_stop_on_bootup":"x"})",
       0, nullptr},
      {"empty volume array",
       R"({"auto_start":"yes","required_resource":{"volume":[]},"init_job_map":{"upstart":["j"]}})",
       -1, "[volume] json array is empty"},
      {"resources not an object",
       R"({"auto_start":"yes","required_resource":["v"],"init_job_map":{"upstart":["j"]}})", -1,
       "[required_resource] is not a json type object"},
      {"no auto_start", R"({"init_job_map":{"upstart":["j"]}})", -1,
       "required key [auto_start] not exist"},
      {"auto_start a number", R"({"auto_start":1,"init_job_map":{"upstart":["j"]}})", -1,
       "[auto_start] json type is not correct"},
      {"no init_job_map", R"({"auto_start":"yes"})", -1, "required key [init_job_map] not exist"},
      {"init_job_map a string", R"({"auto_start":"yes","init_job_map":"j"})", -1,
       "[init_job_map] json type is not correct"},
      {"no upstart", R"({"auto_start":"yes","init_job_map":{"sysv":["s"]}})", -1,
       "required key [upstart] not exist"},
      {"empty upstart", R"({"auto_start":"yes","init_job_map":{"upstart":[]}})", -1,
       "[upstart] json array is empty"},
      {"hook an array", R"({"auto_start":"yes","init_job_map":{"upstart":["j"]},"stop_hook":[1]})",
       -1, "[stop_hook] json type is not correct"},
      {"root an array", R"([{"auto_start":"yes"}])", -1, "required key [auto_start] not exist"},
      {"not json", R"({"auto_start":)", -1, "is not a json format file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    root.Write("/tmp/s.cfg", c.text);
    VLIBCErrSetEx(0, "", 0);
    EXPECT_EQ(VORNServiceCfgValidate("/tmp/s.cfg"), c.rc);
    if (c.rc != 0) {
      EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_FORMAT);
      EXPECT_TRUE(Contains(root.SyslogLines(), c.line));
    }
    if (c.rc != 0 && std::string(c.name) != "not json") {
      EXPECT_TRUE(Contains(root.SyslogLines(), "[/tmp/s.cfg] CheckFromat failed"));
    }
  }
}

TEST(ServiceCfgValidate, FilesThatCannotBeRead) {
  TestRoot root;
  EXPECT_EQ(VORNServiceCfgValidate("/tmp/none.cfg"), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_NO_FILE);
  root.Mkdir("/tmp/dir.cfg");
  EXPECT_EQ(VORNServiceCfgValidate("/tmp/dir.cfg"), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_SYSCALL);
  EXPECT_EQ(VORNServiceCfgValidate(nullptr), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Bad Parameters."));
}

// Only a file that fails the check goes into error/: one that could not be
// read stays a service for the next walk.
TEST(ServiceCfgEnum, QuarantinesOnlyInvalidFiles) {
  TestRoot root;
  WriteCfg(root, 0, "nfs", kMinimal);
  WriteCfg(root, 0, "smb", kMinimal);
  WriteCfg(root, 0, "bad", R"({"auto_start":"yes"})");
  WriteCfg(root, 0, "garbage", "not json");
  root.Write(VORN_SERVICE_CFG_DIR "/notes.txt", "not json");
  root.Mkdir(VORN_SERVICE_CFG_DIR "/folder.cfg");
  const bool flaky = MakeUnreadable(root, VORN_SERVICE_CFG_DIR "/flaky.cfg");

  vlibc::SzList names(1024);
  ASSERT_EQ(VORNServiceEnum(names.addr()), 0);
  std::vector<std::string> got = Items(names);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"nfs", "smb"}));
  for (const char* moved : {"bad.cfg", "garbage.cfg"}) {
    SCOPED_TRACE(moved);
    EXPECT_FALSE(root.Exists(std::string(VORN_SERVICE_CFG_DIR "/") + moved));
    EXPECT_TRUE(root.Exists(std::string(VORN_SERVICE_CFG_DIR "/error/") + moved));
  }
  EXPECT_TRUE(root.Exists(VORN_SERVICE_CFG_DIR "/notes.txt"));
  EXPECT_FALSE(root.Exists(VORN_SERVICE_CFG_DIR "/error/folder.cfg"));
  if (flaky) {
    EXPECT_TRUE(VLIBCFileIsFile(VORN_SERVICE_CFG_DIR "/flaky.cfg"));
    EXPECT_FALSE(root.Exists(VORN_SERVICE_CFG_DIR "/error/flaky.cfg"));
  }

  // The paths of the same walk.
  vlibc::SzList paths(1024);
  ASSERT_EQ(VORNServiceCfgEnum(paths.addr()), 0);
  got = Items(paths);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{VORN_SERVICE_CFG_DIR "/nfs.cfg",
                                           VORN_SERVICE_CFG_DIR "/smb.cfg"}));

  root.Remove(VORN_SERVICE_CFG_DIR);
  EXPECT_EQ(VORNServiceEnum(names.addr()), -1);
  EXPECT_EQ(VORNServiceEnum(nullptr), -1);
}

TEST(ServiceCfgMerge, LayerOrder) {
  const char* kDefault =
      R"({"auto_start":"yes","init_job_map":{"upstart":["j"]},"a":"d","b":"d","c":{"x":1}})";
  struct Case {
    const char* name;
    const char* override_;  // nullptr: no file
    const char* runtime;
    const char* a;
    const char* b;
    const char* c;
    bool overrideKept;
  };
  const Case cases[] = {
      {"default alone", nullptr, nullptr, R"("d")", R"("d")", R"({"x":1})", false},
      // Members are replaced whole: nothing of the default's "c" is left.
      {"override", R"({"b":"o","c":{"y":2}})", nullptr, R"("d")", R"("o")", R"({"y":2})", true},
      {"run-time over override", R"({"b":"o","c":{"y":2}})", R"({"b":"r"})", R"("d")", R"("r")",
       R"({"y":2})", true},
      {"override holding an array is removed", R"(["b"])", R"({"a":"r"})", R"("r")", R"("d")",
       R"({"x":1})", false},
      {"unparsable override reads as empty", "{nope", R"({"a":"r"})", R"("r")", R"("d")",
       R"({"x":1})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    WriteCfg(root, 0, "svc", kDefault);
    if (c.override_) WriteCfg(root, 1, "svc", c.override_);
    if (c.runtime) WriteCfg(root, 2, "svc", c.runtime);
    Json view(VORNServiceCfgMergedObjectGet("svc"));
    ASSERT_NE(view.p, nullptr);
    EXPECT_EQ(view.Member("a"), c.a);
    EXPECT_EQ(view.Member("b"), c.b);
    EXPECT_EQ(view.Member("c"), c.c);
    EXPECT_EQ(root.Exists(CfgPath(1, "svc")), c.overrideKept);
  }
}

TEST(ServiceCfgMerge, DefaultFileMissingOrInvalid) {
  TestRoot root;
  EXPECT_EQ(VORNServiceCfgMergedObjectGet("none"), nullptr);
  EXPECT_TRUE(Contains(root.SyslogLines(), "service config for service [none] is not exist"));
  WriteCfg(root, 0, "bad", R"({"auto_start":"yes"})");
  EXPECT_EQ(VORNServiceCfgMergedObjectGet("bad"), nullptr);
  EXPECT_TRUE(
      Contains(root.SyslogLines(), "Failed to validate service file [" + CfgPath(0, "bad") + "]"));
  WriteCfg(root, 0, "list", "[1]");
  EXPECT_EQ(VORNServiceCfgRootObjectGet("list", 0), nullptr);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Incorrect object format on service [list]"));
  EXPECT_TRUE(root.Exists(CfgPath(0, "list")));  // a default file is never deleted here
}

TEST(ServiceRunKey, AutoStartAndPause) {
  struct Case {
    const char* name;
    const char* autoStart;
    const char* pause;    // nullptr: absent
    const char* runtime;  // run-time layer; nullptr: none
    int rc, key, enabled;
  };
  const Case cases[] = {
      {"yes", "yes", nullptr, nullptr, 0, 1, 1},
      {"YES", "YES", nullptr, nullptr, 0, 1, 1},
      {"paused", "yes", "Yes", nullptr, 0, 3, 1},
      {"pause not yes", "yes", "no", nullptr, 0, 1, 1},
      {"auto_start pause", "pause", nullptr, nullptr, 0, 3, 1},
      {"no", "no", nullptr, nullptr, 0, 2, 0},
      {"run-time says no", "yes", nullptr, R"({"auto_start":"no"})", 0, 2, 0},
      {"unlisted word", "maybe", nullptr, nullptr, -1, 0, 0},
      {"longer than pause", "pauses", nullptr, nullptr, -1, 0, 0},
      {"not a string in the run-time layer", "yes", nullptr, R"({"auto_start":true})", -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    std::string text =
        std::string(R"({"init_job_map":{"upstart":["j"]},"auto_start":")") + c.autoStart + "\"";
    if (c.pause) text += std::string(R"(,"pause":")") + c.pause + "\"";
    WriteCfg(root, 0, "svc", text + "}");
    if (c.runtime) WriteCfg(root, 2, "svc", c.runtime);
    int key = 0;
    EXPECT_EQ(VORNServiceCfgServiceRunkeyGet("svc", &key), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(key, c.key);
    } else {
      EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_FORMAT);
    }
    EXPECT_EQ(VORNServiceIsEnabled("svc"), c.enabled);
  }
  TestRoot root;
  EXPECT_EQ(VORNServiceIsEnabled(nullptr), 0);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Invaild Argument (((void *)0) != szService)=[0]"));
}

TEST(ServiceCfgString, MembersAndPackages) {
  struct Case {
    const char* member;  // is_package's value as JSON; nullptr: absent
    int rc;
    const char* value;
    int package;
  };
  const Case cases[] = {
      {R"("yes")", 1, "yes", 1},
      {R"("YES")", 1, "YES", 0},
      {R"("a longer text than the buffer")", 1, "a lo", 0},
      {nullptr, 0, "", 0},
      {"1", -1, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member ? c.member : "absent");
    TestRoot root;
    std::string text = R"({"auto_start":"yes","init_job_map":{"upstart":["j"]})";
    if (c.member) text += std::string(R"(,"is_package":)") + c.member;
    WriteCfg(root, 0, "svc", text + "}");
    char value[5] = "";
    EXPECT_EQ(VORNServiceCfgStringValueGet("svc", "is_package", value, sizeof value), c.rc);
    EXPECT_STREQ(value, c.value);
    EXPECT_EQ(VORNServiceIsPackage("svc"), c.package);
  }
  char value[8];
  EXPECT_EQ(VORNServiceCfgStringValueGet("svc", nullptr, value, sizeof value), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

TEST(ServiceCfgInfo, Get) {
  TestRoot root;
  WriteCfg(root, 0, "svc",
           R"({"auto_start":"yes","init_job_map":{"upstart":["u1","u2"],"sysv":["s"]},
               "required_resource":{"volume":["/volume1"]},"custom":["x","x",5,"y"]})");
  struct Case {
    const char* name;
    const char* override_;
    int type;
    std::vector<std::string> before;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"upstart", nullptr, VORN_SERVICE_INFO_UPSTART, {}, {"u1", "u2"}},
      {"volume", nullptr, VORN_SERVICE_INFO_VOLUME, {}, {"/volume1"}},
      {"custom once each, strings only", nullptr, VORN_SERVICE_INFO_CUSTOM, {"y"}, {"y", "x"}},
      {"absent member", nullptr, VORN_SERVICE_INFO_FIREWALL, {}, {}},
      // The override replaces the whole map: its upstart is gone.
      {"map without upstart", R"({"init_job_map":{}})", VORN_SERVICE_INFO_UPSTART, {}, {}},
      {"parent without the member",
       R"({"required_resource":{}})",
       VORN_SERVICE_INFO_VOLUME,
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    root.Remove(CfgPath(1, "svc"));
    if (c.override_) WriteCfg(root, 1, "svc", c.override_);
    vlibc::SzList list(512);
    for (const auto& s : c.before) VLIBCSzListPush(list.addr(), s.c_str());
    EXPECT_EQ(VORNServiceCfgConfigInfoGet("svc", c.type, list.addr()), 0);
    EXPECT_EQ(Items(list), c.want);
  }
  WriteCfg(root, 0, "bare", kMinimal);
  vlibc::SzList list(512);
  EXPECT_EQ(VORNServiceCfgConfigInfoGet("bare", VORN_SERVICE_INFO_SHARE, list.addr()), 0);
  EXPECT_EQ(list.count(), 0);
  WriteCfg(root, 1, "svc", R"({"init_job_map":["u"]})");
  EXPECT_EQ(VORNServiceCfgConfigInfoGet("svc", VORN_SERVICE_INFO_UPSTART, list.addr()), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_FORMAT);
  EXPECT_EQ(VORNServiceCfgConfigInfoGet("svc", 3, list.addr()), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

TEST(ServiceCfgInfo, Set) {
  TestRoot root;
  WriteCfg(root, 0, "svc", kMinimal);
  vlibc::SzList two(512);
  VLIBCSzListPush(two.addr(), "b");
  VLIBCSzListPush(two.addr(), "a");
  ASSERT_EQ(VORNServiceCfgConfigInfoSet("svc", VORN_SERVICE_INFO_CUSTOM, two.get()), 0);
  const std::string runtime = CfgPath(2, "svc");
  EXPECT_EQ(FileJson(root, runtime).Member("custom"), R"(["b","a"])");
  struct stat st;
  ASSERT_EQ(vxm::sys::stat(runtime.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_TRUE(TempFilesIn(root, VORN_SERVICE_RUNTIME_DIR).empty());

  // An empty list removes the member and keeps the others.
  WriteCfg(root, 2, "svc", R"({"custom":["x"],"pause":"yes"})");
  vlibc::SzList none(512);
  ASSERT_EQ(VORNServiceCfgConfigInfoSet("svc", VORN_SERVICE_INFO_CUSTOM, none.get()), 0);
  Json after = FileJson(root, runtime);
  EXPECT_EQ(after.Member("custom"), "");
  EXPECT_EQ(after.Member("pause"), R"("yes")");

  // A parent that is no object is replaced; the override's other members stay.
  WriteCfg(root, 1, "svc", R"({"required_resource":"oops","display_name":"D"})");
  vlibc::SzList vols(512);
  VLIBCSzListPush(vols.addr(), "/volume2");
  ASSERT_EQ(VORNServiceCfgConfigInfoSet("svc", VORN_SERVICE_INFO_VOLUME, vols.get()), 0);
  Json over = FileJson(root, CfgPath(1, "svc"));
  EXPECT_EQ(over.Member("required_resource"), R"({"volume":["\/volume2"]})");
  EXPECT_EQ(over.Member("display_name"), R"("D")");

  EXPECT_EQ(VORNServiceCfgConfigInfoSet("svc", 3, two.get()), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
}

// A run-time file that cannot be read is not rewritten from an empty view.
TEST(ServiceCfgInfo, SetKeepsAnUnreadableFile) {
  TestRoot root;
  WriteCfg(root, 0, "svc", kMinimal);
  const std::string runtime = CfgPath(2, "svc");
  if (!MakeUnreadable(root, runtime)) GTEST_SKIP() << "no unreadable regular file here";
  vlibc::SzList list(512);
  VLIBCSzListPush(list.addr(), "x");
  EXPECT_EQ(VORNServiceCfgConfigInfoSet("svc", VORN_SERVICE_INFO_CUSTOM, list.get()), -1);
  EXPECT_TRUE(std::filesystem::is_symlink(root.Host(runtime)));
  EXPECT_TRUE(
      Contains(root.SyslogLines(), "Failed to get json object for set service config info"));
}

TEST(ServiceCfgWrite, SafeWrite) {
  TestRoot root;
  Json obj(json_tokener_parse(R"({"k":["v"]})"));
  // A run-time folder is made where none was.
  ASSERT_EQ(VORNServiceCfgRootObjectWrite("svc", obj.p, VORN_SERVICE_CFG_RUNTIME), 0);
  EXPECT_EQ(FileJson(root, CfgPath(2, "svc")).Member("k"), R"(["v"])");
  EXPECT_NE(root.Read(CfgPath(2, "svc")).find("\n"), std::string::npos);  // pretty form

  // The rename fails on a folder in the target's place: nothing is left
  // behind.
  root.Write(CfgPath(2, "busy") + "/inside", "");
  EXPECT_EQ(VORNServiceCfgRootObjectWrite("busy", obj.p, VORN_SERVICE_CFG_RUNTIME), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_RENAME);
  EXPECT_TRUE(TempFilesIn(root, VORN_SERVICE_RUNTIME_DIR).empty());

  EXPECT_EQ(VORNServiceCfgRootObjectSet("relative.cfg", obj.p), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "faild to get dir path [relative.cfg]"));
  EXPECT_EQ(VORNServiceCfgRootObjectSet("/tmp/x.cfg", nullptr), -1);
  EXPECT_TRUE(Contains(root.SyslogLines(), "Invaild Argument (NULL != pObj)=[0]"));
}

TEST(ServiceCfgPath, NamesAndBuffers) {
  struct Case {
    int kind;
    const char* service;
    int size;
    const char* path;  // nullptr: refused
  };
  const Case cases[] = {
      {0, "nfs", 4095, VORN_SERVICE_CFG_DIR "/nfs.cfg"},
      {1, "nfs", 4095, VORN_SERVICE_OVERRIDE_DIR "/nfs.cfg"},
      {2, "nfs", 4095, VORN_SERVICE_RUNTIME_DIR "/nfs.cfg"},
      {3, "nfs", 4095, nullptr},
      {0, "nfs", 10, nullptr},  // does not fit: not cut
      {2, "../../../etc/passwd", 4095, nullptr},
      {2, "a/b", 4095, nullptr},
      {2, "..", 4095, nullptr},
      {2, "", 4095, nullptr},
  };
  TestRoot root;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.service) + " " + std::to_string(c.kind));
    char path[4095] = "";
    int rc = VORNServiceCfgConfigPathGet(c.kind, c.service, path, c.size);
    EXPECT_EQ(rc, c.path ? 0 : -1);
    if (c.path) {
      EXPECT_STREQ(path, c.path);
    }
  }
  Json obj(json_object_new_object());
  EXPECT_EQ(VORNServiceCfgRootObjectWrite("../../../etc/x", obj.p, 2), -1);
  EXPECT_FALSE(root.Exists("/etc/x.cfg"));
  char path[16];
  EXPECT_EQ(VORNServiceCfgConfigPathGet(0, nullptr, path, sizeof path), -1);
  EXPECT_EQ(VORNServiceCfgConfigPathGet(0, "s", nullptr, 0), -1);
  EXPECT_EQ(VORNServiceCfgConfigPathGet(0, "s", path, 0), -1);
  auto log = root.SyslogLines();
  EXPECT_TRUE(Contains(log, "Invaild Argument (((void *)0) != szServ)=[0]"));
  EXPECT_TRUE(Contains(log, "Invaild Argument (((void *)0) != szPath)=[0]"));
  EXPECT_TRUE(Contains(log, "Invaild Argument (0 < cbPath)=[0]"));
}

}  // namespace
