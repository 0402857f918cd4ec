// Network names and printer queues (osd_net_..., osd_prnt_...).
//
// The names come from the system: the node name is the host name up to its
// first dot, the user the account of the effective user id, the logon
// domain the system's domain name (else the host name's part behind its
// first dot). This machine has no LAN group: that name stays empty and the
// binding library's fallbacks take over. Each name is made once per process
// and then returned unchanged from its buffer (node 16 bytes, user 21,
// group 21, domain 16), an empty name as well as a good one.
//
// Print queues are the print provider's (veqprn): the destinations of the
// CUPS server. Without a server (or without queues) the list is empty: not
// an error.
#include <pwd.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "osd_net_int.h"
#include "veq/osd.h"
#include "veq/kernel/lazy.h"
#include "veq/prn.h"

namespace {

struct NetNames {
  char node[16];
  char user[21];
  char group[21];
  char domain[16];
};

std::string hostName() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

std::string userName() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> work(hint > 0 ? static_cast<size_t>(hint) : 1024);
  for (;;) {
    passwd pw{};
    passwd *found = nullptr;
    const int rc = getpwuid_r(geteuid(), &pw, work.data(), work.size(), &found);
    if (rc == ERANGE && work.size() < (1u << 20)) {
      work.resize(work.size() * 2);
      continue;
    }
    return rc == 0 && found && found->pw_name ? found->pw_name : "";
  }
}

std::string domainName(const std::string &host) {
  char buf[256] = {};
  if (getdomainname(buf, sizeof buf - 1) == 0 && buf[0] && std::string(buf) != "(none)") return buf;
  const size_t dot = host.find('.');
  return dot == std::string::npos ? std::string() : host.substr(dot + 1);
}

const NetNames &names() {
  static NetNames n;
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string host = hostName();
    osdi::netName(host.substr(0, host.find('.')), n.node, sizeof n.node);
    osdi::netName(userName(), n.user, sizeof n.user);
    osdi::netName(std::string(), n.group, sizeof n.group);
    osdi::netName(domainName(host), n.domain, sizeof n.domain);
  });
  return n;
}

// The print provider's queues (the CUPS server's destinations, in its
// order): one enumeration serves the provider's jobs and these texts.
//
// The provider is opened on this first use, not at start: every program
// links veqosdp2, few ask for printers.
inline kn_lazy_lib osd_prn_lib{"libveqprn.so", true};
#define prn_queues KN_LAZY(osd_prn_lib, prn_queues)
#define prn_freeQueues KN_LAZY(osd_prn_lib, prn_freeQueues)

std::vector<osdi::PrintQueue> printQueues() {
  std::vector<osdi::PrintQueue> out;
  PRN_QUEUE *list = nullptr;
  const int32_t count = prn_queues(&list);
  for (int32_t i = 0; i < count; ++i) {
    osdi::PrintQueue q;
    q.description = list[i].description;
    q.driver = list[i].driver;
    q.isDefault = list[i].isDefault != 0;
    out.push_back(std::move(q));
  }
  prn_freeQueues(list, count);
  return out;
}

}  // namespace

extern "C" {

const char *osd_net_getNodeName(void) { return names().node; }
const char *osd_net_getUserName(void) { return names().user; }
const char *osd_net_getGroupName(void) { return names().group; }
const char *osd_net_getDomainName(void) { return names().domain; }

int osd_prnt_getDefault(char *buf, int size) {
  const std::vector<osdi::PrintQueue> queues = printQueues();
  if (queues.empty()) return -1;
  for (const osdi::PrintQueue &q : queues)
    if (q.isDefault) {
      osdi::prntText(q, buf, size);
      break;
    }
  return 0;
}

int osd_prnt_getOne(const char *description, char *buf, int size) {
  const std::vector<osdi::PrintQueue> queues = printQueues();
  if (queues.empty()) return -1;
  for (const osdi::PrintQueue &q : queues)
    if (description && q.description == description) {
      osdi::prntText(q, buf, size);
      break;
    }
  return 0;
}

int osd_prnt_getAll(char *buf, int size) { return osdi::prntList(printQueues(), buf, size); }

}  // extern "C"

#undef prn_queues
#undef prn_freeQueues
