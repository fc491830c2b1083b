#include "hw/compat/json_file.h"

#include <fcntl.h>

#include "platform/io.h"
#include "platform/sys.h"

namespace vxm::hw {

JsonPtr LoadJsonFile(const char* path) {
  vxm::UniqueFd fd(vxm::sys::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd) return nullptr;
  std::unique_ptr<json_tokener, void (*)(json_tokener*)> tok(json_tokener_new(), json_tokener_free);
  if (!tok) return nullptr;
  char buf[16384];
  for (;;) {
    const ssize_t n = vxm::io::ReadFull(fd.get(), buf, sizeof buf);
    if (n < 0) return nullptr;
    JsonPtr value(json_tokener_parse_ex(tok.get(), buf, static_cast<int>(n)));
    const json_tokener_error e = json_tokener_get_error(tok.get());
    if (value) return value;
    if (e != json_tokener_continue) return nullptr;
    // The end of the file ends a value still open (a bare number, say).
    if (static_cast<size_t>(n) < sizeof buf)
      return JsonPtr(json_tokener_parse_ex(tok.get(), "", 1));
  }
}

std::string JsonText(json_object* o) {
  const char* text = o ? json_object_to_json_string_ext(o, JSON_C_TO_STRING_PLAIN) : "null";
  return text ? text : "";
}

}  // namespace vxm::hw
