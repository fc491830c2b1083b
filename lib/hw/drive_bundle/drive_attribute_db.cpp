// The drive attribute database: per disk model, whether it belongs to the
// bundle and how its wear figures are read from the SMART attributes.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hw/compat/json_file.h"
#include "hw/disk/disk_internal.h"
#include "platform/io.h"
#include "platform/sys.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/str.h"

namespace {

constexpr const char* kSrcDb = "drive_bundle/drive_bundle_drive_attribute_db";
constexpr const char* kSrcGet = "drive_bundle/drive_bundle_model_conf_get";
constexpr const char* kSrcFree = "drive_bundle/drive_bundle_model_conf_free";
constexpr const char* kCopy = "/tmp/drive_attribute.db";
constexpr const char* kShipped = "/var/lib/drive_attribute/drive_attribute.db";
constexpr const char* kDbName = "drive_attribute.db";

// The copy in /tmp counts only as a regular file of its own, not through
// a link someone else may have put there.
bool IsOwnRegularFile(const char* path) {
  struct stat st;
  return vxm::sys::lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The shipped database copied to /tmp under a fresh name, then renamed
// over the copy's name: a link at that name is replaced, never followed.
bool WriteCopy() {
  vxm::UniqueFd in(vxm::sys::open(kShipped, O_RDONLY | O_CLOEXEC));
  if (!in) return false;
  vxm::io::ReplaceFile out(kCopy);
  bool ok = static_cast<bool>(out);
  char buf[16384];
  while (ok) {
    const ssize_t n = vxm::io::ReadFull(in.get(), buf, sizeof buf);
    // The sign is tested first: a negative count cast to size_t would ask WriteAll for an enormous
    // length.
    ok = n >= 0 && vxm::io::WriteAll(out.fd(), buf, static_cast<size_t>(n));
    // A short count means the end of the file or an error. A file of 20000 bytes takes rounds of
    // 16384 and 3616; one of exactly 16384 needs a second round that reads nothing.
    if (n < static_cast<ssize_t>(sizeof buf)) break;
  }
  // Synced: after a crash a cut copy would be read in place of the shipped one.
  return ok && out.Commit(vxm::io::ReplaceOptions().Mode(0644));
}

// While a regular file exists at kCopy, the shipped database is not looked at. Otherwise this call
// reads the shipped file itself, and the copy made on the way serves later calls, so failing to
// write it is only logged.
vxm::hw::JsonPtr LoadDb() {
  const char* path = kCopy;
  if (!IsOwnRegularFile(kCopy)) {
    if (!VLIBCFileIsFile(kShipped)) {
      VLIBCErrSet(VLIBC_ERR_NO_FILE, kSrcDb);
      VXM_LOG_SRC(LOG_ERR, kSrcDb, "%s not exits in cache and disk", kDbName);
      return nullptr;
    }
    path = kShipped;
    if (!WriteCopy()) VXM_LOG_SRC(LOG_ERR, kSrcDb, "Failed to write db to %s", kCopy);
  }
  vxm::hw::JsonPtr db = vxm::hw::LoadJsonFile(path);
  // Models are looked up as members of the root, so a file whose root is an array or a plain value
  // counts as not loaded.
  if (!db || !json_object_is_type(db.get(), json_type_object)) {
    VLIBCErrSet(VLIBC_ERR_OPEN, kSrcDb);
    VXM_LOG_SRC(LOG_ERR, kSrcDb, "Failed to load DB %s", path);
    return nullptr;
  }
  return db;
}

// A member the bundle configuration needs.
json_object* Member(json_object* o, const char* key) {
  // The result is borrowed: json_object_object_get_ex adds no reference, so it lives only as long
  // as o and must not be released. A JSON null gives a null pointer, the same as a missing key.
  json_object* value = nullptr;
  return json_object_object_get_ex(o, key, &value) ? value : nullptr;
}

struct AttrRow {
  const char* name;
  int kind;
};
// Read in this order, each put in front of the list.
constexpr AttrRow kAttrs[] = {
    {"avg_erase_count", VORN_BUNDLE_ATTR_AVG_ERASE_COUNT},
    {"power_on_hour", VORN_BUNDLE_ATTR_POWER_ON_HOUR},
    {"later_bad_block_count", VORN_BUNDLE_ATTR_LATER_BAD_BLOCK_COUNT},
};

bool ReadAttrs(json_object* attrs, VORNDriveBundleModelConf* conf) {
  for (const AttrRow& row : kAttrs) {
    json_object* desc = Member(attrs, row.name);
    if (!desc) {
      VXM_LOG_SRC(LOG_ERR, kSrcGet, "Failed to get %s from db", row.name);
      return false;
    }
    auto* attr =
        static_cast<VORNDriveBundleSmartAttr*>(std::calloc(1, sizeof(VORNDriveBundleSmartAttr)));
    if (!attr) {
      VXM_LOG_SRC(LOG_ERR, kSrcGet, "Failed to calloc %zu", sizeof(VORNDriveBundleSmartAttr));
      return false;
    }
    // Linked into conf before its description is checked, so that after a failure
    // VORNDriveBundleModelConfFree finds and frees this node too. Putting each node in front
    // leaves the finished list in the reverse of the table's order, with later_bad_block_count
    // first.
    attr->kind = row.kind;
    attr->pNext = conf->pAttrs;
    conf->pAttrs = attr;
    // All three keys must be present before any is read; a missing "mask" would hand strtoull a
    // null pointer.
    for (const char* key : {"id", "mask", "shift"}) {
      if (!Member(desc, key)) {
        VXM_LOG_SRC(LOG_ERR, kSrcGet, "Failed to get %s", key);
        return false;
      }
    }
    attr->id = json_object_get_int(Member(desc, "id"));
    // The mask is parsed as hexadecimal text: "FF" and "0xFF" both give 255, and a plain JSON
    // number 10 would be read as 0x10, that is 16.
    attr->mask = std::strtoull(json_object_get_string(Member(desc, "mask")), nullptr, 16);
    attr->shift = json_object_get_int(Member(desc, "shift"));
  }
  return true;
}

}  // namespace

// Returns a reference the caller must release, or null. VLIBC_ERR_NOT_FOUND is set here only when
// the database loaded but has no entry for the model, and VORNDriveBundleModelConfGet relies on
// that to tell an unknown model from a failure.
json_object* VORNDriveAttributeDbModelGet(const char* szDevPath) {
  if (!szDevPath) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, kSrcDb);
    return nullptr;
  }
  char model[64];
  const int cached = VORNDiskGetAttrStrFromCache(szDevPath, VORN_CACHE_MODEL, model, sizeof model);
  if (cached < 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcDb, "Failed to get model name for %s from cache", szDevPath);
    return nullptr;
  }
  // A positive answer means the cache did not supply the model, so the disk is asked; zero means
  // the buffer is already filled.
  if (cached > 0 && VORNLnxDiskModelGet(szDevPath, model, sizeof model) != 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcDb, "Failed to get model name for %s", szDevPath);
    return nullptr;
  }
  char trimmed[64] = "";
  // Database keys are compared exactly, so padding around the model name would prevent a match. A
  // name that is nothing but spaces is refused.
  if (VLIBCStrTrimSpace(model, trimmed) <= 0) {
    VXM_LOG_SRC(LOG_ERR, kSrcDb, "Trim space error %s", model);
    return nullptr;
  }
  vxm::hw::JsonPtr db = LoadDb();
  if (!db) return nullptr;
  json_object* entry = Member(db.get(), trimmed);
  if (!entry) {
    VLIBCErrSet(VLIBC_ERR_NOT_FOUND, kSrcDb);
    return nullptr;
  }
  // The extra reference keeps the entry alive when db releases the whole tree on return.
  return json_object_get(entry);
}

// Gives 0 with a configuration the caller frees with VORNDriveBundleModelConfFree, 1 for a model
// that is not a bundle one, 2 for a model not in the database, and -1 on failure. *ppConf must be
// null on entry, so an earlier result cannot be overwritten and leaked, and it is set only
// together with 0.
int VORNDriveBundleModelConfGet(const char* szDevPath, VORNDriveBundleModelConf** ppConf) {
  if (!szDevPath || !ppConf || *ppConf) {
    VXM_LOG_SRC(LOG_ERR, kSrcGet, "Invalid input arguments");
    return -1;
  }
  // Cleared first, or a "not found" left by an earlier call could turn another failure below into
  // the answer 2.
  VLIBCErrSet(0, kSrcGet);
  vxm::hw::JsonPtr model(VORNDriveAttributeDbModelGet(szDevPath));
  if (!model) {
    if (VLIBCErrGet() == VLIBC_ERR_NOT_FOUND) return 2;
    VXM_LOG_SRC(LOG_ERR, kSrcGet, "Failed to load attribute DB of disk %s", szDevPath);
    return -1;
  }
  json_object* isBundle = Member(model.get(), "is_bundle");
  if (!isBundle || json_object_get_int64(isBundle) == 0) return 1;
  auto* conf =
      static_cast<VORNDriveBundleModelConf*>(std::calloc(1, sizeof(VORNDriveBundleModelConf)));
  if (!conf) {
    VXM_LOG_SRC(LOG_ERR, kSrcGet, "calloc failed to alloc %zu", sizeof(VORNDriveBundleModelConf));
    return -1;
  }
  bool ok = true;
  json_object* reserve = Member(model.get(), "bundle_reserve_1");
  json_object* attrs = Member(model.get(), "bundle_smart_attrs");
  if (!reserve) {
    VXM_LOG_SRC(LOG_ERR, kSrcGet, "Failed to get %s in %s", "bundle_reserve_1", kDbName);
    ok = false;
  } else if (!attrs) {
    VXM_LOG_SRC(LOG_ERR, kSrcGet, "Failed to get %s in %s", "bundle_smart_attrs", kDbName);
    ok = false;
  } else {
    conf->bundleReserve1 = json_object_get_int(reserve);
    json_object* threshold = Member(model.get(), "bad_block_cnt_thr");
    // Unlike the two members checked above, the threshold is optional and becomes 0 when absent.
    conf->badBlockCntThr = threshold ? json_object_get_int(threshold) : 0;
    ok = ReadAttrs(attrs, conf);
  }
  if (!ok) {
    VORNDriveBundleModelConfFree(&conf);
    return -1;
  }
  *ppConf = conf;
  return 0;
}

void VORNDriveBundleModelConfFree(VORNDriveBundleModelConf** ppConf) {
  if (!ppConf) {
    VXM_LOG_SRC(LOG_ERR, kSrcFree, "Invalid input parameters");
    return;
  }
  // Nothing to free is no error, so callers may come here after any result of
  // VORNDriveBundleModelConfGet.
  if (!*ppConf) return;
  for (VORNDriveBundleSmartAttr* a = (*ppConf)->pAttrs; a;) {
    // The link is read before the node is freed, since it lies inside it.
    VORNDriveBundleSmartAttr* next = a->pNext;
    std::free(a);
    a = next;
  }
  std::free(*ppConf);
  *ppConf = nullptr;
}
