// The DDE client (veq/ddc_dde.h): conversations on object windows of the
// runtime's user-interface thread, requests, pokes, executes, advise links
// and the delivery of arriving data into dialogue fields.
#include "veq/ddc_dde.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "veq/bas_ip.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/dci.h"
#include "veq/evt.h"
#include "veq/hoi_dd.h"
#include "veq/kernel/clock.h"
#include "veq/pm_ctl.h"
#include "veq/pm_dde.h"
#include "veq/stk_veq.h"

namespace {

namespace kn = veq::kernel;

constexpr int kTimeoutMs = 3000;
constexpr size_t kDdeMaxName = 39, kDdeMaxItem = 49, kMaxAdviseItem = 51;
constexpr const char *kDdeStructName = "VEQ_DATASTRUCT";

enum Pending { kNone = 0, kAdvise = 1, kUnadvise = 2, kPoke = 3, kRequest = 4, kExecute = 5 };

struct AdviseRec {
  std::string item;
  uint16_t format;
  std::string targets, subs, structs;  // comma-separated chains
};

struct DdeConv {
  bool terminating = false;
  int pending = kNone;
  kn::nanos pendingUntil{};
  PM_HWND partner = 0, own = 0;
  std::string channel, app, topic;
  // The request waiting for its answer.
  std::string reqItem, reqTarget, reqStruct, reqBuf;
  TLV_ADM *reqNs[3] = {};
  bool reqIsStruct = false;
  bool arrived = false;
  DDC_LOOKUP lookup = nullptr;
  std::vector<AdviseRec> advises;
};

struct Client {
  bool started = false;
  std::string cls;
  uint16_t format = 0;
  std::vector<std::unique_ptr<DdeConv>> convs;
  PM_HWND initiating = 0;
  kn::clock *clock = nullptr;
};

Client &cl() {
  static Client c;
  return c;
}

kn::clock &clk() { return cl().clock ? *cl().clock : kn::system_clock(); }

bool given(const char *t) { return t != nullptr && t[0] != '\0'; }

DdeConv *byChannel(const char *channel) {
  if (!given(channel)) return nullptr;
  for (auto &c : cl().convs)
    if (!c->channel.empty() && c->channel == channel) return c.get();
  return nullptr;
}

DdeConv *byWindows(PM_HWND own, PM_HWND partner) {
  for (auto &c : cl().convs)
    if (c->own == own && c->partner == partner) return c.get();
  return nullptr;
}

AdviseRec *adviseOf(DdeConv &c, const std::string &item) {
  for (AdviseRec &a : c.advises)
    if (a.item == item) return &a;
  return nullptr;
}

void removeConv(DdeConv *c) {
  PM_HWND own = c->own;
  std::erase_if(cl().convs, [&](const std::unique_ptr<DdeConv> &p) { return p.get() == c; });
  for (auto &o : cl().convs)
    if (o->own == own) return;
  pm_destroyWindow(own);
}

// Runs the thread's messages once; false when there was none.
bool dispatchOne() {
  PM_HAB hab = pm_queryThreadHab();
  PM_QMSG m;
  if (!hab || !pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) return false;
  if (m.msg == WM_QUIT) {
    pm_postQueueMsg(hab, WM_QUIT, m.mp1, m.mp2);  // for the loop outside
    return false;
  }
  pm_dispatchMsg(hab, &m);
  return true;
}

// Dispatches the thread's messages for the time-out.
void dispatchFor(int ms) {
  kn::deadline dl(std::chrono::milliseconds(ms), clk());
  while (!dl.passed())
    if (!dispatchOne()) kn::sleep_for(std::chrono::milliseconds(1), clk());
}

// Clears a pending mark whose time has run out (what the timer does).
void expire(DdeConv &c) {
  if (c.pending != kNone && clk().now() >= c.pendingUntil) c.pending = kNone;
}

// Dispatches until the conversation (found again by channel: it may end
// meanwhile) has no pending acknowledgement; false when it ended.
bool waitIdle(const std::string &channel) {
  for (;;) {
    DdeConv *c = byChannel(channel.c_str());
    if (!c) return false;
    expire(*c);
    if (c->pending == kNone) return true;
    if (!dispatchOne()) kn::sleep_for(std::chrono::milliseconds(1), clk());
  }
}

// Sends a message of the conversation with a new segment; 0 or -2.
int send(DdeConv &c, uint32_t msg, int pending, const std::string &item, uint16_t status, uint16_t format,
         const void *data, size_t len) {
  PM_DDESEG seg = pm_ddeAlloc(item.c_str(), status, format, data, static_cast<uint32_t>(len));
  if (!seg) return -4;
  c.pending = pending;
  c.pendingUntil = clk().now() + std::chrono::milliseconds(kTimeoutMs);
  if (!pm_ddePost(c.partner, c.own, msg, seg)) {
    c.pending = kNone;
    pm_ddeFree(seg);
    return -2;
  }
  return 0;
}

int terminate(DdeConv &c) {
  c.terminating = true;
  return pm_ddePost(c.partner, c.own, WM_DDE_TERMINATE, 0) ? 0 : -2;
}

bool ddeStart() {
  Client &s = cl();
  if (s.started) return true;
  PM_HAB hab = pm_queryThreadHab();
  if (!hab) return false;
  char name[64];
  std::snprintf(name, sizeof name, "%s%lu", "DDCWndClass", static_cast<unsigned long>(hab));
  if (!pm_registerClass(hab, name, VEQ_DDC_WNDPROC, 0, 0)) return false;
  PM_ATOM atom = pm_addAtom(kDdeStructName);
  if (!atom || atom > 0xFFFF) return false;
  s.cls = name;
  s.format = static_cast<uint16_t>(atom);
  s.started = true;
  return true;
}

// ---- Delivery ----

std::vector<std::string> split(const std::string &chain) {
  std::vector<std::string> out;
  size_t p = 0;
  while (!chain.empty() && p <= chain.size()) {
    size_t e = chain.find(',', p);
    if (e == std::string::npos) e = chain.size();
    out.push_back(chain.substr(p, e - p));
    p = e + 1;
  }
  return out;
}

// Adds a name to a chain unless the chain holds that very name (a name
// that only contains another, "rateX" and "rate", is a name of its own).
void appendChain(std::string &chain, const std::string &name) {
  if (chain.empty()) {
    chain = name;
    return;
  }
  const std::vector<std::string> names = split(chain);
  if (std::ranges::find(names, name) == names.end()) {
    chain += ',';
    chain += name;
  }
}

const char *kFid = "@@zzzz_fid_";

// The one-line program assigning source to target; empty when it would not
// fit a line (its length is one byte).
std::vector<uint8_t> assignment(const std::string &source, const std::string &target) {
  size_t total = 11 + source.size() + target.size();
  if (total >= 256) return {};
  std::vector<uint8_t> p;
  p.push_back(static_cast<uint8_t>(total));
  p.push_back(0);
  p.push_back(100);
  p.push_back(0);
  p.push_back(0);
  p.push_back(static_cast<uint8_t>(total - 4));
  p.push_back(0x33);
  p.insert(p.end(), source.begin(), source.end());
  p.push_back(0);
  p.push_back(1);
  p.push_back(target.find('.') != std::string::npos ? 0x33 : 0x25);
  p.insert(p.end(), target.begin(), target.end());
  p.push_back(0);
  return p;
}

// The length of the temporary source name: "@@zzzz_buf_nnnnn.@@zzzz_fid_".
constexpr size_t kSourceLen = 16 + 1 + 11;

bool fits(const char *target) { return 11 + kSourceLen + std::strlen(target) < 256; }

void deliverText(const std::string &target, const std::string &data) {
  HOI_ROOT *root = hoi_cddr();
  if (!root || !root->dial) return;
  std::string text;
  for (char ch : data)
    if (ch != '\r') text += ch;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  std::srand(7);
  char buf[32];
  do {
    std::snprintf(buf, sizeof buf, "@@zzzz_buf_%05d", std::rand() % 100000);
  } while (tlv_gbid(buf, 0, 0));
  TLV_ADM *tmp = tlv_openUsr(buf, 0, static_cast<int32_t>(text.size() + 64));
  if (!tmp) return;
  tlv_witem(tmp, TLV_TEXT, kFid, static_cast<int32_t>(text.size() + 1), text.c_str());
  std::vector<uint8_t> code = assignment(std::string(buf) + "." + kFid, target);
  if (!code.empty()) {
    BasicParamBlock pb{};
    uint8_t keyType = 0, keyValue = 0;
    bas_ip_fillPb(&pb, "ADVISE DATA", root->dial, root->dial, root->dial, &keyType, &keyValue, 0, nullptr);
    pb.codeStart = code.data();
    pb.codeEnd = code.data() + code.size();
    int pushed = stk_veq_pushDDESubr(nullptr);
    bas_ip(&pb);
    if (pushed != 0) stk_veq_popDebug(nullptr);
  }
  tlv_close(tmp);
}

// The conversation's lookup as the structure builder calls it: the builder
// takes a function giving the declaration's own type, the conversation
// keeps the interpreter's untyped one. Set only while a structure is built
// (the builder keeps no lookup beyond that).
thread_local DDC_LOOKUP t_lookup = nullptr;
DCI_STDECL *typedLookup(const char *name) { return t_lookup ? static_cast<DCI_STDECL *>(t_lookup(name)) : nullptr; }

// Fills a declared structure from received memory: true when taken.
bool deliverStruct(const DdeConv &c, const std::string &target, const void *mem, TLV_ADM *const ns[3]) {
  HOI_ROOT *root = hoi_cddr();
  if (!root || !root->dial || !c.lookup) return false;
  std::string name = target, bufName;
  if (size_t p = target.find(';'); p != std::string::npos) {
    name = target.substr(0, p);
    bufName = target.substr(p + 1);
  }
  t_lookup = c.lookup;
  DCI_STDECL *decl = typedLookup(name.c_str());
  if (!decl) {
    t_lookup = nullptr;
    return false;
  }
  TLV_ADM *sect = tlv_gbid("sect", 0, 0);
  TLV_ADM *space[3] = {sect ? sect : root->dial, sect ? sect : root->dial, root->dial};
  if (ns && ns[2]) std::copy(ns, ns + 3, space);
  TLV_ADM *buffer = bufName.empty() ? nullptr : tlv_gbid(bufName.c_str(), 0, 0);
  DCI_STCALL *call = dci_stCall_new(decl, typedLookup, nullptr, 0, 0, buffer, space[0], space[1], space[2]);
  t_lookup = nullptr;
  if (!call) return false;
  bool taken = dci_stCall_fillBuf(call, mem) > 8;
  dci_stCall_delete(call);
  return taken;
}

// ---- Received messages ----

void onData(PM_HWND own, PM_HWND partner, PM_DDESEG seg) {
  PM_DDEINFO in;
  if (!pm_ddeRead(seg, &in)) {
    pm_ddeFree(seg);
    return;
  }
  std::string item = in.item;
  DdeConv *c = byWindows(own, partner);
  bool answer = c && c->pending == kRequest;
  if (answer) c->pending = kNone;
  bool taken = false;
  uint16_t fmt = cl().format;
  if (c && in.data && (in.format == DDEFMT_TEXT || in.format == fmt)) {
    std::string text;
    if (in.format == DDEFMT_TEXT)
      text.assign(reinterpret_cast<const char *>(in.data),
                  strnlen(reinterpret_cast<const char *>(in.data), in.dataSize));
    std::string mem(reinterpret_cast<const char *>(in.data), std::min(in.cbData, in.dataSize));
    if (answer) {
      if (item == c->reqItem) {
        if (c->reqIsStruct) {
          taken = deliverStruct(*c, c->reqBuf.empty() ? c->reqStruct : c->reqStruct + ";" + c->reqBuf,
                                mem.data(), c->reqNs);
        } else {
          deliverText(c->reqTarget, text);
          taken = true;
        }
        c->arrived = true;
      }
    } else if (AdviseRec *a = adviseOf(*c, item); a && a->format == in.format) {
      // Copies: delivery runs the interpreter, which may change the table.
      AdviseRec rec = *a;
      std::string app = c->app, topic = c->topic;
      DdeConv copy = *c;
      copy.advises.clear();
      if (in.format == DDEFMT_TEXT)
        for (const std::string &t : split(rec.targets)) deliverText(t, text);
      else
        for (const std::string &t : split(rec.structs)) deliverStruct(copy, t, mem.data(), nullptr);
      for (const std::string &s : split(rec.subs))
        evt_ddeAdvise(s.c_str(), app.c_str(), topic.c_str(), item.c_str(),
                      in.format == DDEFMT_TEXT ? rec.targets.c_str() : rec.structs.c_str(),
                      in.format == DDEFMT_TEXT ? text.c_str() : nullptr);
      taken = true;
    }
  }
  uint16_t status = in.status;
  pm_ddeFree(seg);
  if (status & DDE_FACKREQ) {
    PM_DDESEG a = pm_ddeAlloc(item.c_str(), taken ? DDE_FACK : DDE_NOTPROCESSED, DDEFMT_TEXT, nullptr, 0);
    if (a && !pm_ddePost(partner, own, WM_DDE_ACK, a)) pm_ddeFree(a);
  }
}

void onAck(PM_HWND own, PM_HWND partner, PM_DDESEG seg) {
  PM_DDEINFO in{};
  bool have = seg && pm_ddeRead(seg, &in);
  std::string item = have ? in.item : "";
  if (DdeConv *c = byWindows(own, partner)) {
    int kind = c->pending;
    c->pending = kNone;
    if (have) {
      bool positive = (in.status & DDE_FACK) != 0;
      if ((kind == kAdvise && !positive) || (kind == kUnadvise && positive))
        std::erase_if(c->advises, [&](const AdviseRec &a) { return a.item == item; });
    }
  }
  pm_ddeFree(seg);
}

void onInitiateAck(PM_HWND own, PM_HWND partner, PM_DDESEG seg) {
  PM_DDEINFO in;
  if (own == cl().initiating && pm_ddeRead(seg, &in)) {
    auto c = std::make_unique<DdeConv>();
    c->own = own;
    c->partner = partner;
    c->app = std::string(in.item).substr(0, kDdeMaxName);
    if (in.data)
      c->topic = std::string(reinterpret_cast<const char *>(in.data),
                             strnlen(reinterpret_cast<const char *>(in.data), in.dataSize))
                     .substr(0, kDdeMaxName);
    cl().convs.push_back(std::move(c));
  }
  pm_ddeFree(seg);
}

void ddeOnTerminate(PM_HWND own, PM_HWND partner) {
  DdeConv *c = byWindows(own, partner);
  if (!c) return;
  if (!c->terminating) pm_ddePost(partner, own, WM_DDE_TERMINATE, 0);
  removeConv(c);
}

// ---- Operations ----

int sendAdvise(DdeConv &c, const char *item, uint16_t format) {
  if (!waitIdle(c.channel)) return 2;
  return send(c, WM_DDE_ADVISE, kAdvise, item, DDE_FACKREQ, format, nullptr, 0);
}

// Adds to (or starts) the advise link of an item: 0, 4, or the send's
// error.
int advise(DdeConv &c, const char *item, uint16_t format, const std::string &target, bool structure,
           const char *subroutine) {
  AdviseRec *a = adviseOf(c, item);
  if (!a) {
    std::string channel = c.channel;
    if (int rc = sendAdvise(c, item, format); rc != 0) return rc;
    DdeConv *again = byChannel(channel.c_str());
    if (!again) return 2;
    again->advises.push_back(AdviseRec{item, format, {}, {}, {}});
    a = &again->advises.back();
  } else if (a->format != format) {
    return 4;
  }
  if (!target.empty()) appendChain(structure ? a->structs : a->targets, target);
  if (given(subroutine)) appendChain(a->subs, subroutine);
  return 0;
}

int request(DdeConv &c, const char *item, uint16_t format) {
  std::string channel = c.channel;
  if (!waitIdle(channel)) return 2;
  DdeConv *r = byChannel(channel.c_str());
  r->arrived = false;
  r->reqItem = item;
  if (int rc = send(*r, WM_DDE_REQUEST, kRequest, item, 0, format, nullptr, 0); rc != 0) return rc;
  for (;;) {
    DdeConv *w = byChannel(channel.c_str());
    if (!w) return -2;
    expire(*w);
    if (w->pending != kRequest) break;
    if (!dispatchOne()) kn::sleep_for(std::chrono::milliseconds(1), clk());
  }
  DdeConv *w = byChannel(channel.c_str());
  bool arrived = w->arrived;
  w->reqItem.clear();
  w->reqTarget.clear();
  w->reqStruct.clear();
  w->reqBuf.clear();
  w->reqIsStruct = false;
  return arrived ? 0 : -2;
}

}  // namespace

void ddc_setClock(veq::kernel::clock *c) { cl().clock = c; }

extern "C" {

PM_MR VEQ_DDC_WNDPROC(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  PM_HWND partner = static_cast<PM_HWND>(mp1);
  PM_DDESEG seg = static_cast<PM_DDESEG>(mp2);
  switch (msg) {
    case WM_DDE_INITIATEACK:
      onInitiateAck(hwnd, partner, seg);
      return 0;
    case WM_DDE_ACK:
      onAck(hwnd, partner, seg);
      return 0;
    case WM_TIMER:
      onAck(hwnd, partner, 0);
      pm_stopTimer(pm_queryThreadHab(), hwnd, static_cast<uint32_t>(mp1));
      return 0;
    case WM_DDE_DATA:
      onData(hwnd, partner, seg);
      return 0;
    case WM_DDE_TERMINATE:
      ddeOnTerminate(hwnd, partner);
      return 0;
    case WM_DDE_REQUEST:
    case WM_DDE_ADVISE:
    case WM_DDE_UNADVISE:
    case WM_DDE_POKE:
    case WM_DDE_EXECUTE:
      pm_ddeFree(seg);  // not a server
      return 0;
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

int ddc_initiate(const char *application, const char *topic, char *channel) {
  if (!given(application) || !given(topic) || channel == nullptr) return 4;
  if (!ddeStart()) return -4;
  for (auto &c : cl().convs) {
    if (!c->terminating && strcasecmp(c->app.c_str(), application) == 0 &&
        strcasecmp(c->topic.c_str(), topic) == 0) {
      terminate(*c);
      dispatchFor(kTimeoutMs);
      break;
    }
  }
  PM_HWND w = pm_createWindow(PM_HWND_OBJECT, cl().cls.c_str(), "", 0, 0, 0, 0, 0, 0, PM_HWND_BOTTOM, 0,
                              nullptr, nullptr);
  if (!w) return -4;
  cl().initiating = w;
  pm_ddeInitiate(w, application, topic);
  cl().initiating = 0;
  std::vector<DdeConv *> mine;
  for (auto &c : cl().convs)
    if (c->own == w) mine.push_back(c.get());
  if (mine.empty()) {
    pm_destroyWindow(w);
    return -2;
  }
  // Several servers answered: the first answer is kept, the others of this
  // window only are ended.
  for (size_t i = 1; i < mine.size(); ++i) terminate(*mine[i]);
  char name[50];
  std::snprintf(name, sizeof name, "%s%lx", "DDE_", static_cast<unsigned long>(w));
  mine[0]->channel = name;
  std::strcpy(channel, name);
  return 0;
}

int ddc_request(const char *channel, const char *item, const char *target) {
  if (!given(item) || !given(target) || std::strlen(item) > kDdeMaxItem) return 4;
  if (!fits(target)) return 4;
  DdeConv *c = byChannel(channel);
  if (!c) return given(channel) ? 2 : 4;
  std::string ch = c->channel;
  if (!waitIdle(ch)) return 2;
  c = byChannel(ch.c_str());
  c->reqTarget = target;
  c->reqIsStruct = false;
  return request(*c, item, DDEFMT_TEXT);
}

int ddc_request_struct(const char *channel, const char *item, DDC_LOOKUP lookup, const char *structName,
                       const char *bufName, TLV_ADM *local, TLV_ADM *deflt, TLV_ADM *dial) {
  if (!given(item) || !given(structName) || lookup == nullptr || std::strlen(item) > kDdeMaxItem) return 4;
  DdeConv *c = byChannel(channel);
  if (!c) return given(channel) ? 2 : 4;
  std::string ch = c->channel;
  if (!waitIdle(ch)) return 2;
  c = byChannel(ch.c_str());
  c->reqIsStruct = true;
  c->reqStruct = structName;
  c->reqBuf = given(bufName) ? bufName : "";
  c->reqNs[0] = local;
  c->reqNs[1] = deflt;
  c->reqNs[2] = dial;
  c->lookup = lookup;
  return request(*c, item, cl().format);
}

int ddc_poke(const char *channel, const char *item, const char *text) {
  if (!given(item) || text == nullptr || std::strlen(item) > kDdeMaxItem) return 4;
  DdeConv *c = byChannel(channel);
  if (!c) return given(channel) ? 2 : 4;
  std::string ch = c->channel;
  if (!waitIdle(ch)) return 2;
  std::string data = std::string(text) + "\r\n";
  return send(*byChannel(ch.c_str()), WM_DDE_POKE, kPoke, item, DDE_FACKREQ, DDEFMT_TEXT, data.c_str(),
              data.size() + 1);
}

int ddc_poke_struct(const char *channel, const char *item, const void *memory, size_t size) {
  if (!given(item) || memory == nullptr || size == 0 || std::strlen(item) > kDdeMaxItem) return 4;
  DdeConv *c = byChannel(channel);
  if (!c) return given(channel) ? 2 : 4;
  std::string ch = c->channel;
  if (!waitIdle(ch)) return 2;
  return send(*byChannel(ch.c_str()), WM_DDE_POKE, kPoke, item, DDE_FACKREQ, cl().format, memory, size);
}

int ddc_execute(const char *channel, const char *command) {
  if (!given(command)) return 4;
  DdeConv *c = byChannel(channel);
  if (!c) return given(channel) ? 2 : 4;
  std::string ch = c->channel;
  if (!waitIdle(ch)) return 2;
  return send(*byChannel(ch.c_str()), WM_DDE_EXECUTE, kExecute, "", DDE_FACKREQ, DDEFMT_TEXT, command,
              std::strlen(command) + 1);
}

int ddc_advise(const char *channel, const char *item, const char *target, const char *subroutine) {
  if (!given(item) || std::strlen(item) > kMaxAdviseItem - 1) return 4;
  if ((target && !given(target)) || (subroutine && !given(subroutine)) || (!target && !subroutine)) return 4;
  if (target && !fits(target)) return 4;
  DdeConv *c = byChannel(channel);
  if (!c) return given(channel) ? 2 : 4;
  return advise(*c, item, DDEFMT_TEXT, target ? target : "", false, subroutine);
}

int ddc_advise_struct(const char *channel, const char *item, DDC_LOOKUP lookup, const char *structName,
                      const char *bufName, const char *subroutine) {
  if (!given(item) || !given(structName) || lookup == nullptr || std::strlen(item) > kMaxAdviseItem - 1)
    return 4;
  if (subroutine && !given(subroutine)) return 4;
  DdeConv *c = byChannel(channel);
  if (!c) return given(channel) ? 2 : 4;
  std::string target = structName;
  if (given(bufName)) target += std::string(";") + bufName;
  c->lookup = lookup;
  return advise(*c, item, cl().format, target, true, subroutine);
}

int ddc_unadvise(const char *channel, const char *item) {
  if (!given(item)) return 4;
  DdeConv *c = byChannel(channel);
  if (!c) return given(channel) ? 2 : 4;
  AdviseRec *a = adviseOf(*c, item);
  if (!a) return 4;
  uint16_t format = a->format;
  std::string ch = c->channel;
  if (!waitIdle(ch)) return 2;
  return send(*byChannel(ch.c_str()), WM_DDE_UNADVISE, kUnadvise, item, DDE_FACKREQ, format, nullptr, 0);
}

int ddc_trm(const char *channel) {
  DdeConv *c = byChannel(channel);
  if (!c) return given(channel) ? 2 : 4;
  return terminate(*c);
}

void ddc_exit(void) {
  Client &s = cl();
  bool sent = false;
  for (auto &c : s.convs)
    if (!c->terminating && terminate(*c) == 0) sent = true;
  // The partners' terminates remove the conversations; the wait ends
  // early once none is left.
  if (sent) {
    kn::deadline dl(std::chrono::milliseconds(kTimeoutMs), clk());
    while (!s.convs.empty() && !dl.passed())
      if (!dispatchOne()) kn::sleep_for(std::chrono::milliseconds(1), clk());
  }
  std::vector<PM_HWND> own;
  for (auto &c : s.convs) own.push_back(c->own);
  s.convs.clear();
  for (PM_HWND w : own) pm_destroyWindow(w);
  if (s.format) pm_deleteAtom(s.format);
  s.started = false;
  s.format = 0;
}

}  // extern "C"
