// Pieces the start, the blocking checks and the warnings of the pre-update
// check share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace updt::precheck {

inline constexpr const char* kVerdictFile = "/tmp/customized_reason";
inline constexpr int kTellUser = 62;
// Longest reason the user interface is given.
inline constexpr size_t kReasonMax = 8191;

// The patch's localised strings file.
class Texts {
 public:
  explicit Texts(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  // The text of `key`, at most `max` characters; "" when it can't be read
  // (logged), and the check goes on with it.
  std::string Get(const char* key, size_t max) const;

 private:
  std::string path_;
};

// The text cut to at most max characters.
std::string Cut(std::string text, size_t max);
// One key of the verdict file; a failed write is logged and changes
// nothing else.
void SetVerdict(const char* key, const std::string& value);
// can_continue=no with the reason.
void WriteBlock(const std::string& reason);

// The patch folder: gszProgramPath up to its last '/'.
std::string PatchDir();

// The first value of `key` in a key=value file, cut to max characters;
// false when it can't be read.
bool KeyValue(const char* path, const char* key, size_t max, std::string* out);
// The version of a package INFO file split at `sep`; false (each failure
// logged, naming the package as `owner` and `what`) when the value is
// missing, can't be split or gives no token.
bool PackageVersionTokens(const char* info, const char* sep, const char* owner, const char* what,
                          std::vector<std::string>* tokens);

// The chains: 0 when every check let the update go on, else 62.
int BlockingChecks(const Texts& texts);
int Warnings(const Texts& texts);

}  // namespace updt::precheck
