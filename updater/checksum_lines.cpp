#include "updater/checksum_lines.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "core/file_regular.h"
#include "platform/io.h"

namespace {

std::string_view NameField(std::string_view line) {
  size_t i = 0;
  for (int field = 0;; ++field) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\n' &&
           line[end] != '\r')
      ++end;
    if (field == 2 || end == i) return line.substr(i, end - i);
    i = end;
  }
}

}  // namespace

int UPDTChecksumLinesFor(const char* list, const std::string& name, std::string* out, bool folder) {
  // Not waited on: a FIFO in the list's place reads as no list.
  vxm::UniqueFile in(vlibc::file::OpenRegularStream(list));
  if (!in) return 2;
  char* buf = nullptr;
  size_t cap = 0;
  ssize_t n;
  int rc = 1;
  while ((n = ::getline(&buf, &cap, in.get())) > 0) {
    std::string_view line(buf, static_cast<size_t>(n));
    size_t lead = line.find_first_not_of(" \t");
    if (lead != std::string_view::npos && line[lead] == '#') continue;
    const std::string_view field = NameField(line);
    const bool inside = folder && field.size() > name.size() && field.starts_with(name) &&
                        field[name.size()] == '/';
    if (field != name && !inside) continue;
    out->append(line);
    if (line.back() != '\n') out->push_back('\n');
    rc = 0;
  }
  std::free(buf);
  if (std::ferror(in.get())) rc = 2;
  return rc;
}
