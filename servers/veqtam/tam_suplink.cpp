// Links to the ambassadors of other nodes: forwarding the current request
// (tam_rambo), the remote registrations of clients whose loads went to
// another node, and the fetch of other nodes' global entries.
//
// A forward goes through the ambassador's own client connection (the one
// every program has, veq/tai.h) to the pipe "\node\<node>" + the
// ambassador's pipe name, which the transport reaches through the pipe
// gateway of that node (authenticated by the shared secret). The received
// message is copied whole, its environment level cut down first; the other
// node's reply becomes the reply, its pipe name put into node form.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "tam_int.h"
#include "veq/bind_tbid.h"
#include "veq/tlv_levl.h"

namespace {

struct Link {
  TAI_PB *pb = nullptr;  // the ambassador's own client block
  std::string kept;      // its pipe name from TAM_PORT
  std::string target;    // "\node\<node>" + kept; the connection points here
};
Link &link() {
  static Link l;
  return l;
}

// The names of the environment variables a forwarded load keeps.
std::set<std::string> nameSet(const char *names) {
  std::set<std::string> out;
  std::string cur;
  for (const char *p = names;; ++p) {
    if (!*p || *p == ',' || *p == ' ' || *p == '\t' || *p == ';') {
      if (!cur.empty()) out.insert(cur);
      cur.clear();
      if (!*p) break;
    } else {
      cur += *p;
    }
  }
  return out;
}

// Copies all items of from's message level into to's.
bool copyMessage(TLV_ADM *from, TLV_ADM *to) {
  const int32_t n = tlv_admEffSize(from);
  tlv_dall(to);
  return n == 0 || tlv_wall(to, n, tlv_admBufStart(from)) != 0;
}

// Keeps only the variables the other node may see.
void cutEnvironment(TLV_ADM *message, bool inherit, const char *names) {
  if (inherit) return;
  TLV_ADM *l = tlv_low(message, 0xD402, nullptr, nullptr);
  if (!l) return;
  if (!names || !*names) {
    tlv_dall(l);
  } else {
    const std::set<std::string> keep = nameSet(names);
    std::vector<std::string> drop;
    for (TLV_ITEMREF *r = tlv_sstart(l); r; r = tlv_snext(l)) {
      const char *name = tlv_typeFid(r->item) ? tlv_dataFid(r->item) : "";
      if (!keep.count(name)) drop.emplace_back(name);
    }
    for (const std::string &d : drop) tlv_ditem(l, TLV_BYTES, d.c_str());
  }
  tlv_lcl(l);
}

}  // namespace

int tam_rambo(const char *node, bool inherit, const char *names) {
  TAI_PB *pb = tam_cur.pb;
  std::free(pb->pn);
  pb->pn = nullptr;
  pb->vi = 0;
  Link &k = link();
  if (!k.pb) {
    if (tai_pball(&k.pb) != 0 || tai_init() != 0) {
      k.pb = nullptr;
      return TAM_NOMEM;
    }
    const char *port = tai_gdihcb()->port_name;
    k.kept = port ? port : TAI_DEFPORT;
    if (k.kept.empty() || k.kept[0] != '\\') k.kept.insert(0, "\\");
  }
  DIH_CB *cb = tai_gdihcb();
  TAI_PB *cli = k.pb;
  std::free(cli->pn);
  *cli = *pb;
  cli->pn = nullptr;
  if (!cli->nd[0]) tai_cpy(cli->nd, tam_cur.node.c_str(), sizeof cli->nd);
  k.target = "\\node\\" + std::string(node) + k.kept;
  cb->port_name = k.target.data();

  if (!copyMessage(tam_cur.cb->bid, cb->bid)) return TAM_NOMEM;
  cli->cd[0] = 0;
  cutEnvironment(cb->bid, inherit, names);

  const int rc = tai_func(pb->fu, cli);
  // The transport's own code is not kept by the client; its result for a
  // node that cannot be reached or a pipe that broke stands for it.
  tam_cur.dihStatus = (rc == 44 || rc == 70) ? rc : 0;

  char *pn = cli->pn;
  cli->pn = nullptr;
  *pb = *cli;
  pb->pn = nullptr;
  if (pn && *pn) {
    const std::string full = "\\node\\" + std::string(node) + (pn[0] == '\\' ? "" : "\\") + pn;
    pb->pn = strdup(full.c_str());
  }
  std::free(pn);
  // A reply arrived: it becomes the ambassador's reply message.
  if (rc != 44 && rc != 70 && rc != 51 && rc != 90 && rc != 97) copyMessage(cb->bid, tam_cur.cb->bid);
  return rc;
}

void tam_inrtam(const char *node) {
  const int32_t pid = tam_cur.pb->pi;
  for (const TAM_RTAM &r : tam_cur.rtam)
    if (r.pid == pid && strcasecmp(r.node.c_str(), node) == 0) return;
  tam_cur.rtam.push_back(TAM_RTAM{pid, node});
}

// Least form: the global entries of other nodes are not fetched yet; a
// local request for them changes nothing.
int tam_fetchglobal() { return 0; }
