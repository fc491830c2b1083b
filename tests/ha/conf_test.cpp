/*
 * Checks the library's configuration calls from the outside: a test lays out ha.conf with
 * HaRoot::Conf, calls the C function, then compares the returned value with the text of the file,
 * the cache in /tmp and the syslog. The cache is the state that decides many answers, since a
 * value read once is answered from it until one of the library's own writers drops it. Tests about
 * the local and remote node must write the host name file first, because matching that name with
 * host0 and host1 tells the two apart. Single values, hashes and whole records all work on the
 * same file.
 */
#include <cstring>
#include <string>

#include "ha/ha.h"
#include "ha_fixture.h"
#include "vlibc/errstate.h"
#include "vlibc/szhash.h"

namespace vxm::test {
namespace {

constexpr char kConf[] = "/usr/vorn/etc/packages/TwinGuard/ha.conf";
constexpr char kCache[] = "/tmp/.ha.conf";

// Turns a lookup into a string that compares in one line. The buffer starts full of 0x7f, so a
// value left unterminated shows as trailing junk, and the string's own terminator still bounds the
// read. A nonzero return becomes "<fail>", which keeps a failed lookup apart from an empty value.
std::string Get(int type, int idx = 0, int size = 64) {
  std::string buf(static_cast<size_t>(size), '\x7f');
  if (HAConfGet(type, idx, buf.data(), size) != 0) return "<fail>";
  return std::string(buf.c_str());
}

TEST(HaConfGet, FirstReadFillsTheCache) {
  HaRoot root;
  root.Conf({{"ha_ip2", "10.0.0.2"}, {"corosync_key", "secret"}});
  EXPECT_EQ(Get(HA_CONF_IP, 2), "10.0.0.2");
  // Conf wrote the value in quotes, yet the cached line has none: a read caches the parsed value,
  // while HAConfSet caches the quoted line, as QuotedLineInFileAndCache expects.
  EXPECT_EQ(root.Read(kCache), "ha_ip2=10.0.0.2\n");
  EXPECT_EQ(Get(HA_CONF_COROSYNC_KEY), "secret");
  EXPECT_EQ(root.Read(kCache), "ha_ip2=10.0.0.2\n") << "the key is never cached";
  root.Write(kCache, "corosync_key=stale\n");
  EXPECT_EQ(Get(HA_CONF_COROSYNC_KEY), "secret") << "nor read from the cache";
  // A key that is absent is a failure, unlike a key that is present with an empty value, which
  // reads as "" in EmptiesEveryValue.
  EXPECT_EQ(Get(HA_CONF_IP, 3), "<fail>");
}

TEST(HaConfGet, KeyNamesAndIndexes) {
  HaRoot root;
  root.Conf({{"ha_mac_11", "aa"}});
  EXPECT_EQ(Get(HA_CONF_MAC, 11), "aa");
  EXPECT_EQ(Get(HA_CONF_IP, 12), "<fail>");
  EXPECT_TRUE(root.Logged("Failed to get the key of conf type 31, idx 12"));
  EXPECT_EQ(Get(50), "<fail>");
  vlibc::SzHash hash;
  // The hash setter takes index 12, which the reader above refuses. A negative index and the
  // virtual local host type are refused.
  ASSERT_EQ(HAConfHashSet(hash.addr(), HA_CONF_IP, "10.0.0.12", 12), 0);
  EXPECT_STREQ(hash["ha_ip12"], "10.0.0.12");
  EXPECT_EQ(HAConfHashSet(hash.addr(), HA_CONF_IP, "x", -1), -1);
  EXPECT_EQ(HAConfHashSet(hash.addr(), HA_CONF_LOCAL_HOST, "x", 0), -1);
}

// Every write of the configuration file past the cache drops the cache,
// so that a read does not answer an old value.
TEST(HaConfCache, OldValueUntilTheFileIsWritten) {
  // The three writers reach ha_hostname "new" by different routes. An ASSERT inside a lambda
  // returns from that lambda alone, so the checks after c.write still run and fail on their own.
  struct Case {
    const char* label;
    void (*write)(const HaRoot&);
  } cases[] = {
      {"hash write",
       [](const HaRoot&) {
         vlibc::SzHash hash;
         HAConfHashSet(hash.addr(), HA_CONF_HOSTNAME, "new", 0);
         ASSERT_EQ(HAConfHashWrite(hash.get()), 0);
       }},
      {"save",
       [](const HaRoot&) {
         HAConfRecord r;
         ASSERT_EQ(HAConfLoad(&r), 0);
         std::strcpy(r.ha_hostname, "new");
         ASSERT_EQ(HAConfSave(&r), 0);
       }},
      {"reset from the package's copy",
       [](const HaRoot& root) {
         root.LinkTool("/bin/cp");
         // With this file in place the reset installs its text; without it, as in
         // EmptiesEveryValue, the reset keeps the keys and blanks their values.
         root.Write("/var/packages/TwinGuard/target/etc/ha.conf", "ha_hostname=\"new\"\n");
         ASSERT_EQ(HAConfReset(), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HaRoot root;
    root.Conf({{"ha_hostname", "old"}, {"corosync_key", "k"}});
    // This read puts "old" into the cache. Without it the cache would be empty, the next read
    // would already see "changed", and the test could not tell whether the writer dropped
    // anything.
    EXPECT_EQ(Get(HA_CONF_HOSTNAME), "old");
    root.Conf({{"ha_hostname", "changed"}, {"corosync_key", "k"}});
    EXPECT_EQ(Get(HA_CONF_HOSTNAME), "old") << "the cache wins";
    c.write(root);
    EXPECT_FALSE(root.Exists(kCache));
    EXPECT_EQ(Get(HA_CONF_HOSTNAME), "new");
  }
}

TEST(HaConfGet, AlwaysTerminated) {
  // `want` is the length left after cutting, the smaller of valueLength and size - 1. A 31-byte
  // value keeps 30 bytes in a buffer of 31 and all 31 in a buffer of 32; a buffer of 1 holds just
  // the terminator.
  struct Case {
    int size;
    size_t valueLength;
    size_t want;
  } cases[] = {{31, 31, 30}, {32, 31, 31}, {20, 25, 19}, {1, 5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    HaRoot root;
    std::string value(c.valueLength, 'S');
    root.Conf({{"ha_sn_custom", value}});
    // One byte longer than the size passed to the call. The extra byte at index size keeps its
    // 0x7f unless the call writes past its buffer.
    std::string buf(static_cast<size_t>(c.size) + 1, '\x7f');
    ASSERT_EQ(HAConfGet(HA_CONF_SN_CUSTOM, 0, buf.data(), c.size), 0);
    EXPECT_EQ(buf[c.want], '\0');
    EXPECT_EQ(std::string(buf.c_str()), value.substr(0, c.want));
    EXPECT_EQ(buf[static_cast<size_t>(c.size)], '\x7f') << "nothing past the buffer";
  }
}

TEST(HaConfSet, QuotedLineInFileAndCache) {
  HaRoot root;
  root.Conf({{"ha_gateway", "1.1.1.1"}});
  ASSERT_EQ(HAConfSet(HA_CONF_GATEWAY, 0, "10.0.0.254"), 0);
  EXPECT_EQ(root.Read(kConf), "ha_gateway=\"10.0.0.254\"\n");
  EXPECT_EQ(root.Read(kCache), "ha_gateway=\"10.0.0.254\"\n");
  // The set returns 0 but the cache text stays as it was, so writing keeps the key out of /tmp
  // just as reading does.
  ASSERT_EQ(HAConfSet(HA_CONF_COROSYNC_KEY, 0, "k"), 0);
  EXPECT_EQ(root.Read(kCache), "ha_gateway=\"10.0.0.254\"\n");
}

TEST(HaConfSet, LineEndWouldAddKeys) {
  HaRoot root;
  root.Conf({{"ha_hostname", "old"}});
  // The file is made of lines, so a line end inside a value could come back as a further key: the
  // first value would add a host0 line. Both setters must refuse it, and the file must keep its
  // old text.
  for (const char* value : {"x\nhost0=\"evil\"", "x\rhost0=evil"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(HAConfSet(HA_CONF_HOSTNAME, 0, value), -1);
    EXPECT_EQ(root.Read(kConf), "ha_hostname=\"old\"\n");
    vlibc::SzHash hash;
    EXPECT_EQ(HAConfHashSet(hash.addr(), HA_CONF_HOSTNAME, value, 0), -1);
  }
  EXPECT_TRUE(root.Logged("Invalid argument"));
}

TEST(HaConfSingleValues, MacRefusesSizesBelowOne) {
  HaRoot root;
  root.Conf({{"ha_mac_0", "aa:bb"}});
  // A size below one has no room even for the terminator. The refusal must not depend on whether
  // the package runs, so both states are tried with the same sizes.
  for (bool running : {false, true}) {
    if (running) root.Running();
    for (int size : {0, -1, -4096}) {
      SCOPED_TRACE(testing::Message() << "running " << running << " size " << size);
      char buf[8] = "x";
      // Clears the error code, so that the VLIBC_ERR_BAD_PARAM below comes from this call and not
      // from the round before.
      VLIBCErrSet(0, "test");
      EXPECT_EQ(HAConfIfMacGet(0, buf, size), -1);
      EXPECT_STREQ(buf, "x");
      EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_BAD_PARAM);
    }
  }
  EXPECT_TRUE(root.Logged("Invalid argument"));
}

TEST(HaConfDirection, VirtualTypes) {
  struct Case {
    const char* self;  // nullptr: no host name file, and the system's name
    int direction;
    const char* local;
    const char* remote;
  } cases[] = {
      {"nodeA", 0, "nodeA", "nodeB"},
      {"nodeB", 1, "nodeB", "nodeA"},
      // A stranger taken for the right node could wipe or fence its own
      // entries as the remote node's.
      {"nodeC", -1, "<fail>", "<fail>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.self);
    HaRoot root;
    root.Hostname(c.self);
    root.Conf({{"host0", "nodeA"}, {"host1", "nodeB"}});
    // The direction is the number of the host key that holds this machine's name: nodeA matches
    // host0 and gives 0, nodeB matches host1 and gives 1, nodeC matches neither and gives -1. The
    // local type then reads that key and the remote type the other one.
    EXPECT_EQ(HAConfHostDirectionGet(), c.direction);
    EXPECT_EQ(Get(HA_CONF_LOCAL_HOST), c.local);
    EXPECT_EQ(Get(HA_CONF_REMOTE_HOST), c.remote);
    int real = -1;
    // A remote type can be mapped to a real one just when the direction is known, so the stranger
    // gets 0 here.
    EXPECT_EQ(HAConfTypeMap(HA_CONF_REMOTE_MAC, &real), c.direction >= 0 ? 1 : 0);
  }
  // Knowing one's own name is not enough: with no host0 to compare it with, the direction is an
  // error too.
  HaRoot root;
  root.Hostname("nodeA");
  EXPECT_EQ(HAConfHostDirectionGet(), -1);
  EXPECT_TRUE(root.Logged("Failed to get conf host0"));
}

TEST(HaConfRemoteClean, ClearsOnlyTheOtherNode) {
  HaRoot root;
  root.Hostname("nodeB");
  root.Conf({{"host0", "nodeA"},
             {"host1", "nodeB"},
             {"ip0", "1"},
             {"ip1", "2"},
             {"mac0_0", "m0"},
             {"mac1_0", "m1"},
             {"is_hybrid", "true"}});
  ASSERT_EQ(HAConfRemoteClean(), 0);
  // On nodeB the other node has index 0, so host0, ip0 and mac0_0 are emptied in place while the
  // keys of index 1 keep their values. The missing mac0_1 to mac0_11 are appended as empty lines,
  // and is_hybrid falls to "false" although it carries no node index.
  EXPECT_EQ(root.Read(kConf),
            "host0=\"\"\nhost1=\"nodeB\"\nip0=\"\"\nip1=\"2\"\nmac0_0=\"\"\nmac1_0=\"m1\"\n"
            "is_hybrid=\"false\"\nmac0_1=\"\"\nmac0_2=\"\"\nmac0_3=\"\"\nmac0_4=\"\"\n"
            "mac0_5=\"\"\nmac0_6=\"\"\nmac0_7=\"\"\nmac0_8=\"\"\nmac0_9=\"\"\nmac0_10=\"\"\n"
            "mac0_11=\"\"\n");
}

TEST(HaConfRemoteClean, StrangerCleansNothingOfItsOwn) {
  HaRoot root;
  root.Hostname("nodeC");
  root.Conf({{"host0", "nodeA"}, {"host1", "nodeB"}});
  EXPECT_EQ(HAConfRemoteClean(), -1);
  EXPECT_TRUE(root.Logged("failed to clean remote host."));
  // Position 0 means both host lines still open the file unchanged; the check leaves open what
  // follows them.
  EXPECT_EQ(root.Read(kConf).find("host0=\"nodeA\"\nhost1=\"nodeB\"\n"), 0u);
}

TEST(HaConfReset, EmptiesEveryValue) {
  HaRoot root;
  root.Conf({{"host0", "nodeA"}, {"ha_ip0", "10.0.0.1"}});
  // Fills the cache, so that its absence after the reset shows that the reset removed it.
  Get(HA_CONF_HOST0);
  ASSERT_EQ(HAConfReset(), 0);
  EXPECT_EQ(root.Read(kConf), "host0=\"\"\nha_ip0=\"\"\n");
  EXPECT_FALSE(root.Exists(kCache));
  EXPECT_EQ(Get(HA_CONF_HOST0), "");
}

TEST(HaConfRecord, LoadAndSave) {
  HaRoot root;
  root.Conf({{"host0", "nodeA"},
             {"corosync_key", "k"},
             {"ha_if_enabled3", "true"},
             {"drbd_bond_mode_origin", "42"}});
  HAConfRecord r;
  ASSERT_EQ(HAConfLoad(&r), 0);
  EXPECT_STREQ(r.host0, "nodeA");
  EXPECT_STREQ(r.corosync_key, "k");
  EXPECT_STREQ(r.ha_if_enabled[3], "true");
  // The field has room for one character and its terminator, so "42" loads as "4" and the load
  // still succeeds.
  EXPECT_STREQ(r.drbd_bond_mode_origin, "4") << "cut to the field";
  // The save must ignore this change: the file keeps "k", while the new ha_ip11 is written.
  std::strcpy(r.corosync_key, "changed");
  std::strcpy(r.ha_ip[11], "10.0.0.11");
  ASSERT_EQ(HAConfSave(&r), 0);
  std::string text = root.Read(kConf);
  EXPECT_NE(text.find("corosync_key=\"k\"\n"), std::string::npos);
  EXPECT_NE(text.find("ha_ip11=\"10.0.0.11\"\n"), std::string::npos);
  // lan_num was not in the file, so it loads as an empty field and the save writes it as an empty
  // value.
  EXPECT_NE(text.find("lan_num=\"\"\n"), std::string::npos);
  root.Conf({});
  EXPECT_EQ(HAConfLoad(&r), -1);
}

TEST(HaConfInterfaces, EnabledListAndAddresses) {
  HaRoot root;
  root.Running();
  root.Conf({{"ha_if_enabled0", "true"},
             {"ha_if0", "eth0"},
             {"ha_ip0", "10.0.0.1"},
             {"ha_netmask0", "255.0.0.0"},
             {"ha_bond_if_enabled0", "true"},
             {"ha_bond_if0", "bond0"},
             {"ha_bond_ip0", "10.1.0.1"},
             {"ha_bond_netmask0", "255.255.0.0"},
             {"ha_if_enabled1", "false"}});
  HAConfIfEntry list[HA_CONF_INDEXES];
  // Index 0 yields two entries, the plain interface before the bond, and index 1 yields none
  // because its flag is "false".
  ASSERT_EQ(HAConfEnabledIfList(list, HA_CONF_INDEXES), 2);
  EXPECT_STREQ(list[0].name, "eth0");
  EXPECT_STREQ(list[0].address, "10.0.0.1");
  EXPECT_STREQ(list[1].name, "bond0");
  EXPECT_STREQ(list[1].netmask, "255.255.0.0");
  // Room for 11 is refused although the two entries would fit: the required capacity does not
  // follow from how many are enabled.
  EXPECT_EQ(HAConfEnabledIfList(list, 11), -1);
  char address[20], netmask[20];
  int enabled = -1;
  ASSERT_EQ(HAConfIfAddressGet("bond0", address, sizeof address, netmask, sizeof netmask, &enabled),
            0);
  EXPECT_STREQ(address, "10.1.0.1");
  EXPECT_EQ(enabled, 1);
  char buf[20];
  // "ovs_eth0" finds the entry stored as eth0, so the prefix does not count in the lookup.
  ASSERT_EQ(HAConfIfInfoGet(1, "ovs_eth0", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "10.0.0.1");
  EXPECT_EQ(HAConfIfInfoGet(4, "eth0", buf, sizeof buf), -1);
}

TEST(HaConfIfSet, DisableWritesOnlyTheFlagThenRestartsTheAddress) {
  HaRoot root;
  root.Running();
  root.Stack(true, true);
  root.StubCib();
  root.StubCrmResource();
  root.StubAgent();
  root.Conf({{"ha_if0", "eth0"}});
  // The address and netmask passed in are not stored when disabling, so no ha_ip0 line appears.
  // The restart that follows needs the cibadmin, crm_resource and agent stubs set up above.
  ASSERT_EQ(HAConfIfSet("eth0", "10.0.0.1", "255.0.0.0", 0), 0);
  EXPECT_EQ(root.Read(kConf), "ha_if0=\"eth0\"\nha_if_enabled0=\"false\"\n");
  auto agent = root.Calls("/var/packages/TwinGuard/target/lib/ocf/resource.d/vornimax/IPaddr2");
  ASSERT_EQ(agent.size(), 2u);
  EXPECT_EQ(agent[0], std::vector<std::string>{"stop"});
  EXPECT_EQ(agent[1], std::vector<std::string>{"start"});
  // No bond key exists yet and slot 0 is free, but the entry lands in slot 1: the index comes from
  // the name. The enabled flag is written after the values it switches on.
  ASSERT_EQ(HAConfIfSet("bond1", "10.1.0.1", "255.255.0.0", 1), 0);
  std::string text = root.Read(kConf);
  EXPECT_NE(text.find("ha_bond_if1=\"bond1\"\nha_bond_ip1=\"10.1.0.1\"\n"
                      "ha_bond_netmask1=\"255.255.0.0\"\nha_bond_if_enabled1=\"true\"\n"),
            std::string::npos);
}

TEST(HaConfSingleValues, PackageNotRunning) {
  HaRoot root;
  root.Conf({{"ha_if_main", "eth0"}, {"ha_mac_0", "aa:bb"}});
  char buf[64] = "x";
  EXPECT_EQ(HAConfMainIfGet(buf, sizeof buf), -1);
  EXPECT_EQ(HAConfNodeHostnameGet(buf, 63, 1), -1);
  ASSERT_EQ(HAConfNodeHostnameGet(buf, sizeof buf, 0), 0);
  char self[HA_HOSTNAME_SIZE];
  ASSERT_EQ(HANetGetHostname(self), 1);
  EXPECT_STREQ(buf, self) << "this machine's own name, whatever the flag";
  // A negative running answer is kept as a file, so both markers are brought to the running state
  // before asking again.
  root.Remove("/tmp/.ha.not.running");
  root.Running();
  ASSERT_EQ(HAConfMainIfGet(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "eth0");
  ASSERT_EQ(HAConfIfMacGet(0, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "aa:bb");
}

}  // namespace
}  // namespace vxm::test
