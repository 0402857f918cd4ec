// kozu_reqh, kozu_call, ups_regclnt: the request loop, serving one request
// and the list of clients.
#include <strings.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "ups_int.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_opcm.h"

namespace veq::ups {
namespace {

void fromRecord(const UPS_CLNT &c) {
  client.uid = c.uid;
  client.gid = c.gid;
  client.pid = c.pid;
  copyText(client.ndname, c.node, sizeof client.ndname);
  copyText(client.username, c.user, sizeof client.username);
  copyText(client.groupname, c.group, sizeof client.groupname);
  copyText(client.domainname, c.domain, sizeof client.domainname);
  copyText(client.tty, c.tty, sizeof client.tty);
  copyText(client.cwd, c.cwd, sizeof client.cwd);
}

// The index over `clients`: the record of a client, and the records that
// last spoke over a pipe instance (usually one; a client that names
// several nodes over one pipe has several).
using Rec = std::list<UPS_CLNT>::iterator;
std::unordered_map<std::string, Rec> byClient;
std::unordered_map<uint32_t, std::vector<Rec>> byPipe;
std::unordered_map<const UPS_CLNT *, uint32_t> pipeOf;

std::string clientKey(int32_t pid, const char *node) {
  std::string key(reinterpret_cast<const char *>(&pid), sizeof pid);
  for (const char *p = node; *p; ++p) key += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return key;
}

void unlinkPipe(Rec r) {
  auto at = pipeOf.find(&*r);
  if (at == pipeOf.end()) return;
  auto list = byPipe.find(at->second);
  if (list != byPipe.end()) {
    std::erase(list->second, r);
    if (list->second.empty()) byPipe.erase(list);
  }
  pipeOf.erase(at);
}

void linkPipe(Rec r, uint32_t handle) {
  unlinkPipe(r);
  if (!handle) return;
  pipeOf[&*r] = handle;
  byPipe[handle].push_back(r);
}

// Unlinks and frees a record.
void forget(Rec r) {
  unlinkPipe(r);
  byClient.erase(clientKey(r->pid, r->node));
  clients.erase(r);
}

// The pipe of a client closed or broke: every record that last spoke over
// it goes (an open one after the close callback), whether a close or a
// disconnect request came first or not; a server that is not permanent
// ends with its last open client.
void onBreak() {
  const uint32_t handle = dih_curhndl();
  auto list = byPipe.find(handle);
  if (!handle || list == byPipe.end()) return;
  const std::vector<Rec> gone = std::move(list->second);
  byPipe.erase(list);
  bool closedOpen = false;
  for (Rec r : gone) {
    pipeOf.erase(&*r);
    if (r->flags & UPS_CL_OPEN) {
      fromRecord(*r);
      r->flags = static_cast<uint16_t>(r->flags & ~UPS_CL_OPEN);
      if (ups_funcs.close) ups_funcs.close(&*r);
      closedOpen = true;
    }
    forget(r);
  }
  if (closedOpen && clients.empty() && server.duration != "permanent") {
    wlogf("  Client disconnected [%d]", server.id);
    // The stop comes back through the signal queue; without a queue the
    // stop is made here.
    if (osd_signal(server.id, 15) != 0) ups_terminate(15);
  }
}

}  // namespace

std::size_t ups_nclients() { return clients.size(); }

void ups_dropclients() {
  byClient.clear();
  byPipe.clear();
  pipeOf.clear();
  clients.clear();
}

UPS_CLNT *ups_regclnt(const UPS_RQPB *pb) {
  const uint32_t handle = dih_curhndl();
  std::string key = clientKey(client.pid, pb->nd);
  if (auto found = byClient.find(key); found != byClient.end()) {
    UPS_CLNT &c = *found->second;
    if (c.flags & UPS_CL_DISCONNECTED) {
      c.handle = handle;
      c.flags = static_cast<uint16_t>(c.flags & ~UPS_CL_DISCONNECTED);
      try {
        linkPipe(found->second, handle);
      } catch (const std::bad_alloc &) {
        // Not linked to a pipe: it goes at the server's exit.
      }
    }
    return &c;
  }
  try {
    clients.push_front(UPS_CLNT{});
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  UPS_CLNT &c = clients.front();
  c.pid = client.pid;
  c.uid = client.uid;
  c.gid = client.gid;
  copyText(c.node, pb->nd, sizeof c.node);
  copyText(c.user, pb->us, sizeof c.user);
  copyText(c.group, pb->gr, sizeof c.group);
  copyText(c.domain, pb->do_, sizeof c.domain);
  copyText(c.tty, pb->tn, sizeof c.tty);
  copyText(c.cwd, pb->cd, sizeof c.cwd);
  c.handle = handle;
  try {
    byClient.emplace(std::move(key), clients.begin());
    linkPipe(clients.begin(), handle);
  } catch (const std::bad_alloc &) {
    forget(clients.begin());
    return nullptr;
  }
  if (ups_funcs.open) ups_funcs.open();
  c.flags |= UPS_CL_OPEN;
  return &c;
}

int kozu_call() {
  if (int rc = kozu_margs(); rc != 0) {
    tlv_dall(cur->cb->bid);
    return rc;
  }
  tlv_dall(cur->cb->bid);
  const UPS_RQPB &pb = cur->pb;
  // Who the client is comes from the kernel's view of the pipe, not from
  // what the request says; names are the client's own words.
  int32_t pid = 0;
  uint32_t uid = 0, gid = 0;
  dnp_peercred(cur->cb->dual_port, &pid, &uid, &gid);
  client.uid = uid;
  client.gid = gid;
  client.pid = pid;
  copyText(client.ndname, pb.nd, sizeof client.ndname);
  copyText(client.username, pb.us, sizeof client.username);
  copyText(client.groupname, pb.gr, sizeof client.groupname);
  copyText(client.domainname, pb.do_, sizeof client.domainname);
  copyText(client.tty, pb.tn, sizeof client.tty);
  copyText(client.cwd, pb.cd, sizeof client.cwd);
  UPS_CLNT *rec = ups_regclnt(&pb);
  const int id = server.id;
  switch (pb.fu) {
    case 0:
      wlogf("  Function request from %d to %s [%d]", client.pid, cur->parCount ? cur->parv[0] : "", id);
      if (ups_funcs.func)
        cur->pb.sr = ups_funcs.func(static_cast<int>(cur->parCount), cur->parv.data(), cur->pargc, cur->pargv);
      wlogf("  Function request returned. %s [%d]", cur->parCount ? cur->parv[0] : "", id);
      break;
    case 1:
      wlogf("  Close request from %d to [%d]", client.pid, id);
      if (rec && (rec->flags & UPS_CL_OPEN)) {
        rec->flags = static_cast<uint16_t>(rec->flags & ~UPS_CL_OPEN);
        if (ups_funcs.close) ups_funcs.close(rec);
      }
      cur->pb.sr = 0;
      wlogf("  Close request returned. [%d]", id);
      break;
    case 113:
      wlogf("  Disconnect request from %d to [%d]", client.pid, id);
      if (rec) {
        rec->flags |= UPS_CL_DISCONNECTED;
        rec->handle = 0;
      }
      cur->pb.sr = 0;
      wlogf("  Disconnect request returned. [%d]", id);
      break;
    default:
      wlogf("  0x%x request from %d to [%d]", pb.fu, client.pid, id);
      cur->pb.sr = 0;
      wlogf("  0x%x request returned. [%d]", pb.fu, id);
      break;
  }
  kozu_tidy();
  return 0;
}

void kozu_reqh() {
  if (!cur || !cur->cb) return;  // started without a pipe: nothing to serve
  DIH_CB *cb = cur->cb;
  for (;;) {
    const int rc = receive(cb);
    if (server.term.load()) return;
    if (rc == -70 || rc == -42) {
      onBreak();
      continue;
    }
    if (rc < 0) {
      char text[300];
      std::snprintf(text, sizeof text, "%s: Fatal data communication error [%d]", cur->prog.c_str(), rc);
      com_opcom(text);
      ups_exit(rc);
    }
    if (rc > 0) {
      tlv_dall(cb->bid);
      cur->replied = false;
      cur->pb.rc = static_cast<uint16_t>(rc);
      veq_return(0);
      continue;
    }
    kozu_gcppb(cb->bid, &cur->pb);
    cur->replied = false;
    if (cur->pb.ut) cur->timing = true;
    const auto started = std::chrono::steady_clock::now();
    if (cur->pb.fu == 112) {
      tlv_dall(cb->bid);
      const char *vtid = com_genv("UPS_VTID");
      cur->pb.op = vtid ? static_cast<uint32_t>(std::strtoul(vtid, nullptr, 10)) : 0;
      cur->pb.rc = 0;
    } else {
      cur->pb.rc = static_cast<uint16_t>(kozu_call());
    }
    if (cur->timing) {
      cur->pb.rt = static_cast<int32_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
      cur->pb.ut = 0;
      cur->pb.st = 0;
    }
    veq_return(cur->pb.sr);
  }
}

}  // namespace veq::ups
