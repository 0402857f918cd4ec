// The ambassador's request loop: one request per connection on its pipe,
// decoded into the request block, checked, dispatched and answered.
//
// Administrative requests (capability changes, reload, stop, status,
// logging, recovery) are served only for a peer of the ambassador's own
// user, of the group that TAM_ADMGROUP names, or for the pipe gateway that
// links ambassadors (it runs as the ambassador's user). The peer is the
// one the kernel reports for the connection, never what the request says.
// A refused request is answered at once with 90 and nothing is done.
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tam_int.h"
#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/bind_opcm.h"
#include "veq/bind_tbid.h"
#include "veq/tlv_levl.h"

namespace {

bool g_first = true;

bool ieq(const char *a, const char *b) { return strcasecmp(a, b) == 0; }

// Makes the message level an empty constructor of type again.
void fresh(DIH_CB *cb) {
  TLV_ADM *f = cb->bid->father;
  tlv_lend(cb->bid);
  tlv_dall(f);
  tlvloa(comGetDllHandle(), f, 0xD402, nullptr, cb->bid);
}

const char *logText(int code, char *buf, std::size_t room) {
  const char *sn = tam_cur.pb->sn;
  switch (code) {
    case 2: std::snprintf(buf, room, "Load %s", sn); break;
    case 0x0801: std::snprintf(buf, room, "Preload of %s", sn); break;
    case 3: std::snprintf(buf, room, "Check if %s is running", sn); break;
    case 8: return "List defined UPSs";
    case 9: std::snprintf(buf, room, "Get UPS cap entry for %s", sn); break;
    case 10: return "Append a UPS cap entry";
    case 11: std::snprintf(buf, room, "Delete UPS cap entry for %s", sn); break;
    case 12: return "Test executable for a UPS cap entry";
    case 13: return "List of server nodes";
    case 14: return "Get server node info";
    case 15: return "Load server caps";
    case 16: return "Get global caps";
    case 17: return "Recovery";
    case 18: return "Test node";
    case 19: return "Topics to TAM";
    case 20: return "Get TAM identity info";
    case 0x0402: std::snprintf(buf, room, "Load ctrl prog %s", sn); break;
    case 0x0804: std::snprintf(buf, room, "Client %d is dying", static_cast<int>(tam_cur.pb->pi)); break;
    case 0x0805: std::snprintf(buf, room, "Close %s", sn); break;
    case 0x0806: return "Reload radaze files";
    case 0x0807: return "Re-advertise to name server";
    case 0x8801: return "Kill ambassador";
    case 0x8802: return "Print TAM status";
    case 0x8803: return "Check allocated memory in TAM";
    case 0x8804: return "Turn logging on";
    case 0x8805: return "Turn logging off";
    default: std::snprintf(buf, room, "0x%x", static_cast<unsigned>(code)); break;
  }
  return buf;
}

// Supplementary groups of a peer process, from /proc (empty when gone).
std::vector<gid_t> peerGroups(int32_t pid) {
  std::vector<gid_t> out;
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("Groups:", 0) != 0) continue;
    std::istringstream is(line.substr(7));
    unsigned long g;
    while (is >> g) out.push_back(static_cast<gid_t>(g));
  }
  return out;
}

long adminGid() {
  const char *g = std::getenv("TAM_ADMGROUP");
  if (!g || !*g) return -1;
  char *end = nullptr;
  const long n = std::strtol(g, &end, 10);
  if (end && !*end && n >= 0) return n;
  if (const struct group *gr = getgrnam(g)) return static_cast<long>(gr->gr_gid);
  return -1;
}

// Is the request for the ambassador of another node (9, 10, 11, 14, 15, 18)?
int forward(bool listed) {
  if (listed) {
    bool found = false;
    for (const auto &n : tam_cur.snd) found = found || ieq(n.c_str(), tam_cur.pb->rnd);
    if (!found) return TAM_NOTFOUND;
  }
  return tam_rambo(tam_cur.pb->rnd, false, "");
}

int ident() {
  TLV_ADM *l = tam_ansl();
  if (!l) return TAM_NOMEM;
  int rc = 0;
  static const char *const names[] = {"platform", "release", "turnover", "gendate"};
  for (int i = 0; i < 4 && rc == 0; ++i) rc = tai_wtxt(l, names[i], veq_ident(3 + i));
  tlv_lcl(l);
  return rc ? TAM_NOMEM : 0;
}

int nodeInfo() {
  TLV_ADM *l = tam_ansl();
  if (!l) return TAM_NOMEM;
  const int rc = tai_wtxt(l, "OS", veq_ident(3));
  tlv_lcl(l);
  return rc ? TAM_NOMEM : 0;
}

// Answers the message as it stands now (the early answer, a refusal).
void replyNow(int rc) {
  DIH_CB *cb = tam_cur.cb;
  if (rc >= 0) {
    tam_cur.pb->rc = static_cast<uint16_t>(rc);
    if (tai_pcppb(tam_cur.pb, cb->bid, nullptr) != 0) {
      tlv_dall(cb->bid);
      tai_pcppb(tam_cur.pb, cb->bid, nullptr);
    }
  }
  dih_reply(cb);
}

}  // namespace

bool tam_admok(uid_t peerUid, gid_t peerGid, const gid_t *groups, int ngroups, uid_t ownUid, long admGid) {
  if (peerUid == ownUid) return true;
  if (admGid < 0) return false;
  if (static_cast<long>(peerGid) == admGid) return true;
  for (int i = 0; i < ngroups; ++i)
    if (static_cast<long>(groups[i]) == admGid) return true;
  return false;
}

bool tam_isadmin(int code) {
  switch (code) {
    case 10: case 11: case 15: case 17: case 0x0806:
    case 0x8801: case 0x8802: case 0x8803: case 0x8804: case 0x8805:
      return true;
    default:
      return false;
  }
}

bool tam_forother() {
  const TAI_PB *pb = tam_cur.pb;
  return ieq(pb->nd, tam_cur.node.c_str()) && pb->rnd[0] && !ieq(pb->rnd, tam_cur.node.c_str());
}

TLV_ADM *tam_ansl() {
  TLV_ADM *msg = tam_cur.cb->bid;
  while (tlv_ditem(msg, 0xD403, nullptr) == 0) {
  }
  return tlv_low(msg, 0xD403, nullptr, nullptr);
}

std::vector<std::pair<std::string, std::string>> tam_items(uint16_t type) {
  std::vector<std::pair<std::string, std::string>> out;
  TLV_ADM *l = tlv_lor(tam_cur.cb->bid, type, nullptr, nullptr);
  if (!l) return out;
  for (TLV_ITEMREF *r = tlv_sstart(l); r; r = tlv_snext(l)) {
    TLV_ITEM *item = r->item;
    if (!tlv_typeFid(item)) continue;
    const char *name = tlv_dataFid(item);
    const int32_t total = tlv_length(item);
    const int32_t off = static_cast<int32_t>(r->value - item);
    std::string value;
    for (int32_t i = 0; i < total - off && r->value[i]; ++i) value += static_cast<char>(r->value[i]);
    out.emplace_back(name, value);
  }
  tlv_close(l);
  return out;
}

int tam_lisnd() {
  if (tam_cur.snd.empty()) return TAM_NOTFOUND;
  std::string list;
  for (const auto &n : tam_cur.snd) list += "<li>" + n;
  TLV_ADM *l = tam_ansl();
  if (!l) return TAM_NOMEM;
  const bool ok = tlv_wapp(l, TLV_BYTES, "li", static_cast<int32_t>(list.size() + 1), list.c_str()) != nullptr;
  tlv_lcl(l);
  return ok ? 0 : TAM_NOMEM;
}

int tam_func() {
  const int code = tam_cur.pb->fu;
  char buf[120];
  tam_wlog("Request from [%d]: %s", static_cast<int>(tam_cur.pb->pi), logText(code, buf, sizeof buf));
  tam_cur.dihStatus = 0;
  int rc = 0;
  switch (code) {
    case 2: case 0x0801: rc = tam_sstart(); break;
    case 3: rc = tam_srun(); break;
    case 8: rc = tam_licap(); break;
    case 9: rc = tam_forother() ? forward(true) : tam_gecap(); break;
    case 10: rc = tam_forother() ? forward(false) : tam_apcap(); break;
    case 11: rc = tam_forother() ? forward(false) : tam_decap(); break;
    case 12: rc = tam_test(); break;
    case 13: rc = tam_lisnd(); break;
    case 14: rc = tam_forother() ? forward(true) : nodeInfo(); break;
    case 15:
      if (tam_forother()) {
        rc = forward(false);
        if (rc) break;
      }
      rc = tam_chcap();
      break;
    case 16:
      if (!ieq(tam_cur.pb->nd, tam_cur.node.c_str())) rc = tam_geglobal();
      else rc = tam_cur.recovery ? tam_chcap() : 0;
      break;
    case 17: rc = tam_recovery(); break;
    case 18: rc = tam_forother() ? forward(true) : 0; break;
    case 19: rc = 0; break;  // no DDE topics are served yet
    case 20: rc = ident(); break;
    case 0x0804: rc = tam_cdying(); break;
    case 0x0805: rc = tam_close(); break;
    case 0x0806: rc = tam_chcap(); break;
    case 0x0807: rc = 0; break;
    case 0x8801: tam_terminate("", 0); rc = 0; break;
    case 0x8802: rc = tam_status(); break;
    case 0x8803: rc = 0; break;
    case 0x8804: rc = tam_logon(); break;
    case 0x8805: rc = tam_logoff(); break;
    default: rc = TAM_BADREQ; break;  // 0x0402 and unknown codes
  }
  tam_wlog("    Response: rc= %d dih_rc= %d", rc, static_cast<int>(tam_cur.dihStatus));
  return rc;
}

void tam_reqh() {
  DIH_CB *cb = tam_cur.cb;
  TAI_PB *pb = tam_cur.pb;
  while (!tam_cur.term) {
    int rc = dih_receiv(cb);
    if (tam_cur.term) break;
    if (rc == -70 || rc == -42) {
      fresh(cb);
      continue;
    }
    if (rc < 0) {
      char line[120];
      std::snprintf(line, sizeof line, "VEQTAM: Fatal data communication error [%d]", rc);
      tam_omsg(line);
      if (!cb->dual_port) {
        fresh(cb);
        continue;
      }
    }
    if (g_first && rc == 0) {
      // The first request of the ambassador's life reloads the capability
      // definitions, so that files changed since the start count.
      g_first = false;
      tam_chcap();
    }
    std::free(pb->pn);
    *pb = TAI_PB{};
    if (rc == 0) {
      if (tai_gcppb(cb->bid, pb, nullptr) != 0) rc = '_';
    }
    char clientNd[sizeof pb->nd];
    std::memcpy(clientNd, pb->nd, sizeof clientNd);
    if (rc == 0) {
      tam_localnd(pb);
    }
    if (rc != 0) {
      tam_wlog("Request not read: rc= %d", rc);
      replyNow(rc > 0 ? rc : TAM_BADREQ);
      fresh(cb);
      continue;
    }
    int32_t ppid = 0;
    uint32_t puid = 0, pgid = 0;
    tam_cur.peerKnown = cb->dual_port && dnp_peercred(cb->dual_port, &ppid, &puid, &pgid) == 0;
    tam_cur.peerPid = tam_cur.peerKnown ? static_cast<pid_t>(ppid) : 0;
    tam_cur.peerUid = puid;
    tam_cur.peerGid = pgid;
    const int code = pb->fu;
    if (tam_isadmin(code)) {
      const std::vector<gid_t> groups = tam_cur.peerKnown ? peerGroups(ppid) : std::vector<gid_t>{};
      if (!tam_cur.peerKnown ||
          !tam_admok(puid, pgid, groups.data(), static_cast<int>(groups.size()), getuid(), adminGid())) {
        char line[160];
        std::snprintf(line, sizeof line, "VEQTAM: Warning. Request 0x%x refused for user %u", code,
                      static_cast<unsigned>(puid));
        tam_omsg(line);
        replyNow(TAM_BADREQ);
        fresh(cb);
        continue;
      }
    }
    const bool early = (code & 0x0800) != 0;
    tam_seen();
    if (early) replyNow(-1);  // the client gets its own message back
    const int result = tam_func();
    if (!early) {
      // The client's parameters and environment do not travel back.
      while (tlv_ditem(cb->bid, 0xD401, nullptr) == 0) {
      }
      while (tlv_ditem(cb->bid, 0xD402, nullptr) == 0) {
      }
      std::memcpy(pb->nd, clientNd, sizeof clientNd);  // the client's block comes back as it was sent
      replyNow(result);
    }
    fresh(cb);
    if (code == 0x8801) break;
    tam_tidy();
  }
}
