// The upgrade stop reason of the package services, cleared after a failed
// update from the build that set it.
#include "updater/service_reason.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>
#include <vector>

#include "support/root.h"
#include "updater/machine.h"
#include "volume/volume.h"

namespace {

using updt_test::HasLine;
using vxm::test::TestRoot;

constexpr const char* kDefault = R"({"auto_start":"yes","init_job_map":{"upstart":["j"]}})";

std::string Path(int kind, const char* name) {
  char p[4095];
  EXPECT_EQ(VORNServiceCfgConfigPathGet(kind, name, p, sizeof p), 0);
  return p;
}

// "custom" of a run-time file as plain JSON; "" when the member is absent,
// "none" when the file is.
std::string RuntimeCustom(const TestRoot& root, const char* name) {
  if (!root.Exists(Path(VORN_SERVICE_CFG_RUNTIME, name))) return "none";
  json_object* o = json_tokener_parse(root.Read(Path(VORN_SERVICE_CFG_RUNTIME, name)).c_str());
  json_object* v = nullptr;
  std::string out;
  if (json_object_object_get_ex(o, "custom", &v))
    out = json_object_to_json_string_ext(v, JSON_C_TO_STRING_PLAIN);
  json_object_put(o);
  return out;
}

struct Service {
  const char* name;
  bool package;
  const char* runtime;  // the run-time file; nullptr: none
  const char* before;   // its "custom" as written
  const char* after;    // ... and after the reset
};
const Service kServices[] = {
    {"pkg-stopped", true, R"({"custom":["vxm-upgrade","user"],"pause":"no"})",
     R"(["vxm-upgrade","user"])", R"(["user"])"},
    {"pkg-only-reason", true, R"({"custom":["vxm-upgrade"]})", R"(["vxm-upgrade"])", ""},
    {"pkg-other-reason", true, R"({"custom":["user"]})", R"(["user"])", R"(["user"])"},
    {"pkg-no-file", true, nullptr, "none", "none"},
    {"system-service", false, R"({"custom":["vxm-upgrade"]})", R"(["vxm-upgrade"])",
     R"(["vxm-upgrade"])"},
};

void MakeServices(const TestRoot& root) {
  for (const Service& s : kServices) {
    std::string text = kDefault;
    if (s.package) text = text.substr(0, text.size() - 1) + R"(,"is_package":"yes"})";
    root.Write(Path(VORN_SERVICE_CFG_DEFAULT, s.name), text);
    if (s.runtime) root.Write(Path(VORN_SERVICE_CFG_RUNTIME, s.name), s.runtime);
  }
}

TEST(ServiceReasonReset, PackageServicesLoseTheUpgradeReason) {
  TestRoot root;
  MakeServices(root);
  UPDTServiceReasonReset();
  for (const Service& s : kServices) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(RuntimeCustom(root, s.name), s.after);
  }
  EXPECT_FALSE(HasLine(root, "Failed to"));
}

TEST(ServiceReasonReset, FailuresAreLogged) {
  TestRoot root;
  UPDTServiceReasonReset();  // no service folder
  EXPECT_TRUE(HasLine(root, "Failed to enum service [0x"));

  root.Write(Path(VORN_SERVICE_CFG_DEFAULT, "pkg"),
             R"({"auto_start":"yes","init_job_map":{"upstart":["j"]},"is_package":"yes",
                 "custom":["vxm-upgrade"]})");
  // A folder in the run-time file's place: the rewrite cannot land.
  root.Write(Path(VORN_SERVICE_CFG_RUNTIME, "pkg") + "/inside", "");
  UPDTServiceReasonReset();
  EXPECT_TRUE(HasLine(root, "Failed to reset pkg [0x"));
}

TEST(ServiceReasonReset, FailedUpdateEndToEnd) {
  struct Case {
    const char* build;
    bool cleared;
    const char* line;
  };
  const Case cases[] = {
      {"7135", true, "Start reset reason for v.7135 "},
      {"42218", false, "No need to reset reason for v.42218 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.build);
    TestRoot root;
    updt_test::MakeMachine(root);
    updt_test::SetKey(root, "/etc.defaults/VERSION", "buildnumber", c.build);
    // A patch for another model fails the small update's unique check.
    updt_test::SetKey(root, std::string(updt_test::kPatchDir) + "/VERSION", "unique", "vxm_other");
    MakeServices(root);

    vxm::test::UpdaterRun run = vxm::test::RunUpdater(root, {"-g", "-r", "/volume1"});
    EXPECT_EQ(run.rc, 12) << run.err;
    EXPECT_TRUE(HasLine(root, c.line));
    for (const Service& s : kServices) {
      SCOPED_TRACE(s.name);
      EXPECT_EQ(RuntimeCustom(root, s.name), c.cleared ? s.after : s.before);
    }
  }
}

}  // namespace
