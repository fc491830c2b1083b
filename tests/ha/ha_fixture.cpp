#include "ha_fixture.h"

#include <unistd.h>

#include "platform/clock.h"

namespace vxm::test {
namespace {
constexpr char kBin[] = "/var/packages/TwinGuard/target/usr/bin/";
constexpr char kAgent[] = "/var/packages/TwinGuard/target/lib/ocf/resource.d/vornimax/IPaddr2";
}  // namespace

HaRoot::HaRoot() {
  vxm::clock::SetScale(0);
  Mkdir("/run/vornsdk/lock");
  Mkdir("/tmp/ha");
}

void HaRoot::Conf(const Pairs& pairs) const {
  std::string s;
  for (const auto& [k, v] : pairs) s += k + "=\"" + v + "\"\n";
  Write("/usr/vorn/etc/packages/TwinGuard/ha.conf", s);
}

void HaRoot::TwoNodes(const std::string& self) const {
  Running();
  Hostname(self);
  Conf({{"host0", "nodeA"}, {"host1", "nodeB"}});
}

void HaRoot::Stack(bool corosync, bool pacemaker) const {
  const std::string pid = std::to_string(::getpid()) + "\n";
  Remove("/var/run/corosync.pid");
  Remove("/var/run/pacemaker.pid");
  if (corosync) Write("/var/run/corosync.pid", pid);
  if (pacemaker) Write("/var/run/pacemaker.pid", pid);
}

void HaRoot::StubCib() const {
  StubTool(std::string(kBin) + "cibadmin", Stub{"", 0, R"SH(dir=$(dirname "$0")
state="$dir/cib.state"
touch "$state"
last=""
for a in "$@"; do last="$a"; done
case "$1" in
  --create)
    id=$(printf '%s' "$last" | sed -n 's/.*rsc_location id="\([^"]*\)".*/\1/p')
    echo "$id" >> "$state"; exit 0;;
  --delete)
    id=$(printf '%s' "$last" | sed -n "s/.*@id='\([^']*\)'.*/\1/p")
    grep -vxF "$id" "$state" > "$state.new"; mv "$state.new" "$state"; exit 0;;
esac
[ -f "$dir/cib.rc" ] && exit $(cat "$dir/cib.rc")
case "$last" in
  *is-managed*) [ -f "$dir/ip.unmanaged" ] && exit 0; exit 105;;
esac
id=$(printf '%s' "$last" | sed -n "s/.*@id='\([^']*\)'.*/\1/p")
[ -n "$id" ] || id=$(printf '%s' "$last" | sed -n 's/.*@id="\([^"]*\)".*/\1/p')
[ -n "$id" ] && grep -qxF "$id" "$state" && exit 0
exit 105)SH"});
}

void HaRoot::StubCrmResource() const {
  StubTool(std::string(kBin) + "crm_resource", Stub{"", 0, R"SH(dir=$(dirname "$0")
if [ "$3" = "--locate" ]; then
  [ -f "$dir/locate.$2" ] && cat "$dir/locate.$2"
  [ -f "$dir/locate.$2.rc" ] && exit $(cat "$dir/locate.$2.rc")
  exit 234
fi
last=""
for a in "$@"; do last="$a"; done
if [ "$3" = "--set-parameter" ]; then
  if [ "$last" = "false" ]; then touch "$dir/ip.unmanaged"; else rm -f "$dir/ip.unmanaged"; fi
fi
exit 0)SH"});
}

void HaRoot::Locate(const std::string& resource, const std::string& lines, int rc) const {
  Write(std::string(kBin) + "locate." + resource, lines);
  Write(std::string(kBin) + "locate." + resource + ".rc", std::to_string(rc) + "\n");
}

void HaRoot::StubAgent(int stopRc, int startRc) const {
  std::string dir = std::string(kAgent).substr(0, std::string(kAgent).rfind('/') + 1);
  StubTool(kAgent, Stub{"", 0, R"SH(dir=$(dirname "$0")
[ -f "$dir/agent.$1.rc" ] && exit $(cat "$dir/agent.$1.rc")
exit 0)SH"});
  Write(dir + "agent.stop.rc", std::to_string(stopRc) + "\n");
  Write(dir + "agent.start.rc", std::to_string(startRc) + "\n");
}

std::vector<std::vector<std::string>> HaRoot::Calls(const std::string& tool) const {
  return StubCalls(tool);
}

}  // namespace vxm::test
