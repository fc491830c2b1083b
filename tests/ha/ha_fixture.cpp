/*
 * Lays out the files and stub tools that the cluster tests need inside a test root. The stubs are
 * shell scripts that find their state beside themselves through $0, and the C++ side steers them
 * by writing small answer files into the same folder. A test installs a stub, writes its answers,
 * runs the library, and then reads the recorded calls back. The cibadmin and crm_resource stubs
 * share one folder, which is how a parameter set through one is seen by a query to the other.
 */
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
  // The scripted stubs copy a node status file into this folder with cp, which would fail if the
  // folder did not exist.
  Mkdir("/tmp/ha");
}

void HaRoot::Conf(const Pairs& pairs) const {
  std::string s;
  // Values go in without escaping, so a quote inside a value lands in the line as it is.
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
  // Both files go first, so a later call on the same root can take a daemon down again.
  Remove("/var/run/corosync.pid");
  Remove("/var/run/pacemaker.pid");
  if (corosync) Write("/var/run/corosync.pid", pid);
  if (pacemaker) Write("/var/run/pacemaker.pid", pid);
}

void HaRoot::StubCib() const {
  // The last argument holds the XML or the XPath, and sed cuts the id out of it, trying single
  // quotes before double ones in a query. Deleting filters whole lines of fixed text, so removing
  // RULE_A would leave RULE_AB. The cib.rc check stands after --create and --delete, which it must
  // not affect, and before the queries, which it overrides.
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

// The shell function that every scripted stub answers through: `answer
// kind code` counts the call and plays the kind's n-th answer (files
// kind.<n>, kind.<n>.rc, kind.<n>.status) or its standing one (kind,
// kind.rc, kind.status); without either it exits with `code`.
constexpr char kAnswerFn[] = R"SH(dir=${0%/*}
root="$dir/../../../../../.."
# Shell builtins only: the waits run a stub a thousand times.
answer() {
  n=0
  [ -f "$dir/$1.count" ] && read n < "$dir/$1.count"
  n=$((n + 1))
  echo "$n" > "$dir/$1.count"
  f="$dir/$1.$n"
  [ -f "$f.rc" ] || f="$dir/$1"
  [ -s "$f" ] && cat "$f"
  [ -f "$f.status" ] && cp "$f.status" "$root/tmp/ha/ha_node_status"
  rc=$2
  [ -f "$f.rc" ] && read rc < "$f.rc"
  exit "$rc"
}
)SH";

void HaRoot::StubCrmResource() const {
  // `answer` ends in exit, so the lines after it run just for calls without --locate. A last
  // argument of "false" creates the ip.unmanaged file that the cibadmin stub's is-managed query
  // looks for.
  StubTool(std::string(kBin) + "crm_resource", Stub{"", 0, std::string(kAnswerFn) + R"SH(
[ "$3" = "--locate" ] && answer "locate.$2" 234
last=""
for a in "$@"; do last="$a"; done
if [ "$3" = "--set-parameter" ]; then
  if [ "$last" = "false" ]; then touch "$dir/ip.unmanaged"; else rm -f "$dir/ip.unmanaged"; fi
fi
exit 0)SH"});
}

void HaRoot::Locate(const std::string& resource, const std::string& lines, int rc) const {
  Answers("locate." + resource, {{lines, rc, std::nullopt}});
}

void HaRoot::StubCrm() const {
  StubTool(std::string(kBin) + "crm", Stub{"", 0, std::string(kAnswerFn) + R"SH(
[ "$1" = "-F" ] && shift
[ "$1" = "node" ] && answer "crm.$2" 0
answer "crm.$1" 0)SH"});
}

void HaRoot::StubCrmNode() const {
  StubTool(std::string(kBin) + "crm_node", Stub{"", 0, std::string(kAnswerFn) + R"SH(
case "$1" in
  --list) answer list 0;;
  --node) answer mesg 0;;
  -R) answer remove 0;;
esac
exit 0)SH"});
}

// Answers before the last go into numbered files and the last into the bare name: three answers
// for crm.online give crm.online.1, crm.online.2 and crm.online. A fourth call finds no
// crm.online.4.rc and falls back to the bare one. Removing the count starts the numbering over.
void HaRoot::Answers(const std::string& kind, const std::vector<Answer>& answers) const {
  const std::string base = std::string(kBin) + kind;
  Remove(base + ".count");
  for (size_t i = 0; i < answers.size(); ++i) {
    const bool standing = i + 1 == answers.size();
    const std::string f = standing ? base : base + "." + std::to_string(i + 1);
    const Answer& a = answers[i];
    Write(f, a.out);
    // Written even for 0, because the stub picks a numbered answer by the presence of its .rc
    // file.
    Write(f + ".rc", std::to_string(a.rc) + "\n");
    if (a.status)
      Write(f + ".status", *a.status);
    else
      Remove(f + ".status");
  }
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
