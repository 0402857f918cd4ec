// The DDE server: topic declarations, the server window and its DDE
// messages, and the end of the server.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dds_int.h"
#include "veq/bind_tbid.h"
#include "veq/kernel/clock.h"
#include "veq/pm_ctl.h"
#include "veq/pm_dde.h"
#include "veq/tlv_levl.h"

namespace {

constexpr size_t kMaxName = 40;  // application and topic names
constexpr size_t kMaxItem = 50;
constexpr int kExitWaitMs = 3000;
constexpr uint16_t kDeclMsg = 0xD408, kDeclApp = 0xDC06, kDeclTopic = 0xDC07;
constexpr const char *kStructName = "VEQ_DATASTRUCT";

struct Topic {
  std::string name;  // application '_' buffer
  std::string scope;
};

struct Conv {
  PM_HWND server, client;
  std::string name;  // client's application '_' client's topic
  bool terminating;
};

struct Advise {
  PM_HWND server, client;
  bool ackReq, noData;
  std::string item, conv;
  uint16_t format;
};

struct Server {
  PM_HWND frame = 0, window = 0;
  uint16_t format = 0;
  std::vector<Topic> topics;
  std::vector<Conv> convs;
  std::vector<Advise> advises;
  bool execBusy = false;
  veq::kernel::clock *clock = nullptr;
};

Server &srv() {
  static Server s;
  return s;
}

bool iequals(const std::string &a, const char *b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string before(const std::string &s, char c) { return s.substr(0, s.find(c)); }
std::string behind(const std::string &s, char c) {
  size_t p = s.find(c);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

bool onSystem(const Conv &c) { return iequals(behind(c.name, '_'), "System"); }

Conv *findConv(PM_HWND server, PM_HWND client) {
  for (Conv &c : srv().convs)
    if (c.server == server && c.client == client) return &c;
  return nullptr;
}

const Topic *findTopic(const std::string &name) {
  for (const Topic &t : srv().topics)
    if (t.name == name) return &t;
  return nullptr;
}

TLV_ADM *topicBuffer(const std::string &name) { return tlv_gbid(name.c_str(), 0, 0); }

bool start() {
  Server &s = srv();
  if (s.window) return true;
  PM_HAB hab = pm_queryThreadHab();
  if (!hab) return false;
  char cls[64];
  std::snprintf(cls, sizeof cls, "%s%lu", "DDSWndClass", static_cast<unsigned long>(hab));
  if (!pm_registerClass(hab, cls, VEQ_DDS_WNDPROC, 0, 0)) return false;
  uint32_t flags = 0;
  PM_HWND client = 0;
  PM_HWND frame = pm_createStdWindow(PM_HWND_DESKTOP, 0, &flags, cls, "", 0, 0, &client);
  if (!frame || !client) {
    if (frame) pm_destroyWindow(frame);
    return false;
  }
  PM_ATOM atom = pm_addAtom(kStructName);
  if (!atom || atom > 0xFFFF) {
    pm_destroyWindow(frame);
    return false;
  }
  s.frame = frame;
  s.window = client;
  s.format = static_cast<uint16_t>(atom);
  return true;
}

// ---- Messages out ----

bool post(PM_HWND to, PM_HWND from, uint32_t msg, PM_DDESEG seg) {
  if (pm_ddePost(to, from, msg, seg)) return true;
  pm_ddeFree(seg);
  return false;
}

// A new acknowledgement without data.
bool ack(PM_HWND server, PM_HWND client, const std::string &item, uint16_t status, uint16_t format) {
  PM_DDESEG seg = pm_ddeAlloc(item.c_str(), status, format, nullptr, 0);
  return seg && post(client, server, WM_DDE_ACK, seg);
}

// The received segment back as the acknowledgement.
void ackBack(PM_HWND server, PM_HWND client, PM_DDESEG seg, uint16_t status) {
  pm_ddeSetStatus(seg, status);
  post(client, server, WM_DDE_ACK, seg);
}

bool sendData(PM_HWND server, PM_HWND client, const std::string &item, const void *data, size_t len,
              uint16_t format, bool noData, bool ackReq, bool response) {
  uint16_t status = (response ? DDE_FRESPONSE : 0) | (ackReq ? DDE_FACKREQ : 0) | (noData ? DDE_FNODATA : 0);
  std::string payload;
  bool with = false;
  if (!noData && format == DDEFMT_TEXT) {
    payload.assign(static_cast<const char *>(data), len);
    payload += "\r\n";
    payload += '\0';
    with = true;
  } else if (!noData && format == srv().format) {
    payload.assign(static_cast<const char *>(data), len);
    with = true;
  }
  PM_DDESEG seg = pm_ddeAlloc(item.c_str(), status, format, with ? payload.data() : nullptr,
                              static_cast<uint32_t>(payload.size()));
  return seg && post(client, server, WM_DDE_DATA, seg);
}

// ---- Items ----

// The value of a named item of the buffer when its data type is one of the
// two given; false otherwise.
bool readItem(TLV_ADM *b, const std::string &item, int typeA, int typeB, std::string &out) {
  if (!b) return false;
  TLV_ITEMREF *r = tlv_sitem(b, TLV_BYTES, item.c_str());
  if (!r) return false;
  int t = tlv_typeData(r->item);
  if (t != typeA && t != typeB) return false;
  const uint8_t *end = reinterpret_cast<const uint8_t *>(r->item) + tlv_length(r->item);
  out.assign(reinterpret_cast<const char *>(r->value), static_cast<size_t>(end - r->value));
  return true;
}

std::string textOf(const std::string &value) { return value.substr(0, value.find('\0')); }

std::string systemItem(const Conv &c, const std::string &item) {
  if (iequals(item, "SysItems")) return "SysItems\tTopics\tFormats";
  if (iequals(item, "Formats")) return std::string("CF_TEXT\t\"") + kStructName + "\"";
  std::string out;
  std::string app = before(c.name, '_');
  bool first = true;
  for (const Topic &t : srv().topics) {
    if (before(t.name, '_') != app) continue;
    if (!first) out += '\t';
    out += behind(t.name, '_');
    first = false;
  }
  return out;
}

// Writes a poked item and serves the advise links on it.
bool update(const Conv &c, const std::string &item, const std::string &value, uint16_t format) {
  TLV_ADM *b = topicBuffer(c.name);
  if (!b) return false;
  bool text = format == DDEFMT_TEXT;
  if (!tlv_witem(b, text ? TLV_TEXT : TLV_BYTES, item.c_str(),
                 static_cast<int32_t>(value.size() + (text ? 1 : 0)), value.c_str()))
    return false;
  std::vector<Advise> links = srv().advises;  // sending may change the table
  for (const Advise &a : links) {
    if (a.conv != c.name || a.item != item || a.format != format) continue;
    if (!sendData(a.server, a.client, item, value.data(), value.size(), format, a.noData, a.ackReq, false))
      return false;
  }
  return true;
}

// ---- Message handlers ----

// Reads a message's segment; one that cannot be read is freed: false.
bool readSeg(PM_DDESEG seg, PM_DDEINFO *in) {
  if (pm_ddeRead(seg, in)) return true;
  pm_ddeFree(seg);
  return false;
}

void onInitiate(PM_HWND hwnd, PM_HWND client, PM_DDESEG seg) {
  PM_DDEINFO in;
  if (!pm_ddeRead(seg, &in) || !in.data) return;
  std::string app = in.item;
  std::string topic(reinterpret_cast<const char *>(in.data),
                    strnlen(reinterpret_cast<const char *>(in.data), in.dataSize));
  if (app.size() > kMaxName || topic.size() > kMaxName) return;
  std::string name = app + '_' + topic;
  bool sys = iequals(topic, "System");
  bool match = false;
  for (const Topic &t : srv().topics) {
    if ((sys && before(t.name, '_') == app) || t.name == name) {
      match = true;
      break;
    }
  }
  if (!match) return;
  pm_ddeRespond(client, hwnd, app.c_str(), topic.c_str());
  for (const Conv &c : srv().convs)
    if (c.server == hwnd && c.client == client && c.name == name) return;
  srv().convs.push_back(Conv{hwnd, client, name, false});
}

void onRequest(PM_HWND hwnd, PM_HWND client, PM_DDESEG seg) {
  PM_DDEINFO in;
  if (!readSeg(seg, &in)) return;
  std::string item = in.item;
  uint16_t format = in.format, status = in.status;
  Conv *c = findConv(hwnd, client);
  bool have = false;
  std::string data;
  DDS_RETRIEVE rec{};
  bool built = false;
  if (c && item.size() <= kMaxItem) {
    if (format == DDEFMT_TEXT) {
      if (onSystem(*c)) {
        if (iequals(item, "SysItems") || iequals(item, "Formats") || iequals(item, "Topics")) {
          data = systemItem(*c, item);
          have = true;
        }
      } else if (readItem(topicBuffer(c->name), item, 6, 7, data)) {
        data = textOf(data);
        have = true;
      }
    } else if (format == srv().format && srv().format != 0) {
      if (readItem(topicBuffer(c->name), item, 4, 4, data)) {
        have = true;
      } else if (const Topic *t = findTopic(c->name); t && t->scope == "local" && dds::procs().structNew) {
        rec.status = 1;
        dds::procs().structNew(&rec, item.c_str());
        built = true;
        if (rec.status == 0 && rec.data) {
          data.assign(static_cast<const char *>(rec.data), rec.size);
          have = true;
        }
      }
    }
  }
  if (have) {
    sendData(hwnd, client, item, data.data(), data.size(), format, false, false, true);
    pm_ddeFree(seg);
  } else {
    ackBack(hwnd, client, seg, static_cast<uint16_t>(status & ~DDE_FACK));
  }
  if (built && rec.call && dds::procs().structDel) dds::procs().structDel(&rec);
}

void onAdvise(PM_HWND hwnd, PM_HWND client, PM_DDESEG seg) {
  PM_DDEINFO in;
  if (!readSeg(seg, &in)) return;
  std::string item = in.item;
  uint16_t status = DDE_NOTPROCESSED;
  Conv *c = findConv(hwnd, client);
  if (c && !onSystem(*c) && item.size() <= kMaxItem &&
      (in.format == DDEFMT_TEXT || (in.format == srv().format && srv().format != 0))) {
    bool dup = false;
    for (const Advise &a : srv().advises)
      if (a.server == hwnd && a.client == client && a.conv == c->name && a.item == item) dup = true;
    if (!dup) {
      srv().advises.push_back(Advise{hwnd, client, (in.status & DDE_FACKREQ) != 0, (in.status & DDE_FNODATA) != 0,
                                     item, c->name, in.format});
      status = DDE_FACK;
    }
  }
  pm_ddeFree(seg);
  ack(hwnd, client, item, status, DDEFMT_TEXT);
}

void onUnadvise(PM_HWND hwnd, PM_HWND client, PM_DDESEG seg) {
  PM_DDEINFO in;
  if (!readSeg(seg, &in)) return;
  uint16_t status = static_cast<uint16_t>(in.status & ~DDE_FACK);
  if (Conv *c = findConv(hwnd, client)) {
    auto &v = srv().advises;
    auto it = std::find_if(v.begin(), v.end(), [&](const Advise &a) {
      return a.server == hwnd && a.client == client && a.conv == c->name && a.item == in.item;
    });
    if (it != v.end() && it->format == in.format) {
      v.erase(it);
      status = DDE_FACK;
    }
  }
  ackBack(hwnd, client, seg, status);
}

void onPoke(PM_HWND hwnd, PM_HWND client, PM_DDESEG seg) {
  PM_DDEINFO in;
  if (!readSeg(seg, &in)) return;
  std::string item = in.item;
  bool ok = false;
  Conv *c = findConv(hwnd, client);
  if (c && !onSystem(*c) && item.size() <= kMaxItem && in.data) {
    const char *d = reinterpret_cast<const char *>(in.data);
    if (in.format == DDEFMT_TEXT) {
      std::string text(d, strnlen(d, in.dataSize));
      ok = update(*c, item, text.substr(0, text.find('\r')), DDEFMT_TEXT);
    } else if (in.format == srv().format && srv().format != 0 && in.cbData <= in.dataSize) {
      Conv copy = *c;  // the update may change the table
      ok = update(copy, item, std::string(d, in.cbData), in.format);
    }
  }
  PM_DDEINFO now;
  uint16_t status = pm_ddeRead(seg, &now) ? now.status : 0;
  ackBack(hwnd, client, seg, ok ? uint16_t{DDE_FACK} : static_cast<uint16_t>(status & ~DDE_FACK));
}

void onExecute(PM_HWND hwnd, PM_HWND client, PM_DDESEG seg) {
  PM_DDEINFO in;
  if (!readSeg(seg, &in)) return;
  Conv *c = findConv(hwnd, client);
  bool accept = false;
  std::string name, command;
  if (c && !onSystem(*c) && !srv().execBusy && in.data) {
    const Topic *t = findTopic(c->name);
    accept = t && t->scope == "local";
    name = c->name;
    command.assign(reinterpret_cast<const char *>(in.data),
                   strnlen(reinterpret_cast<const char *>(in.data), in.dataSize));
  }
  bool posted = ack(hwnd, client, "", accept ? DDE_FACK : DDE_NOTPROCESSED, DDEFMT_TEXT);
  if (accept) {
    srv().execBusy = true;
    if (DDS_EXECPROC exec = dds::procs().exec)
      exec(before(name, '_').c_str(), behind(name, '_').c_str(), command.c_str());
    srv().execBusy = false;
  }
  if (posted) pm_ddeFree(seg);
}

void onTerminate(PM_HWND hwnd, PM_HWND client) {
  auto &convs = srv().convs;
  auto it = std::find_if(convs.begin(), convs.end(),
                         [&](const Conv &c) { return c.server == hwnd && c.client == client; });
  if (it != convs.end() && !it->terminating) pm_ddePost(client, hwnd, WM_DDE_TERMINATE, 0);
  std::erase_if(srv().advises, [&](const Advise &a) { return a.server == hwnd && a.client == client; });
  if (it != convs.end()) convs.erase(it);
}

// ---- Declarations ----

struct Decl {
  std::string app, dn, sc;
  std::vector<std::pair<std::string, TLV_ITEM *>> topics;
};

int declare(const Decl &d) {
  bool undeclare = d.dn == "undeclare";
  for (const auto &[buf, item] : d.topics) {
    std::string name = d.app + '_' + buf;
    if (undeclare) {
      if (TLV_ADM *b = topicBuffer(name)) tlv_close(b);
      std::erase_if(srv().topics, [&](const Topic &t) { return t.name == name; });
      continue;
    }
    TLV_ADM *b = topicBuffer(name);
    bool fresh = b == nullptr;
    if (fresh) b = tlv_openUsr(name.c_str(), 0, TLV_DEFSIZE);
    if (!b) return '_';
    // A topic without items has nothing to copy (and no level to open).
    const uint8_t *value = tlv_dataValue(item);
    if (reinterpret_cast<const uint8_t *>(item) + tlv_length(item) > value) {
      TLV_ADM *src = tlv_iopen(nullptr, item, nullptr, 0, nullptr);
      if (!src) return '_';
      if (fresh || d.sc == "local")
        tlv_cprepl(src, b);
      else
        tlv_cpnewd(src, b);
      tlv_close(src);
    }
    if (!findTopic(name)) {
      try {
        srv().topics.push_back(Topic{name, d.sc});
      } catch (const std::bad_alloc &) {
        return '3';
      }
    }
  }
  return 0;
}

int readDecl(TLV_ADM *message, Decl &d) {
  TLV_ADM *outer = message ? tlv_lor(message, kDeclMsg, nullptr, nullptr) : nullptr;
  if (!outer) return '_';
  int rc = '_';
  TLV_ITEMREF *first = tlv_sstart(outer);
  TLV_ADM *app = nullptr;
  if (first && tlv_typeFid(first->item)) {
    d.app = tlv_dataFid(first->item);
    app = tlv_lor(outer, kDeclApp, d.app.c_str(), nullptr);
  }
  if (app) {
    bool dn = false, sc = false;
    for (TLV_ITEMREF *r = tlv_sstart(app); r; r = tlv_snext(app)) {
      if (!tlv_typeFid(r->item)) continue;
      std::string name = tlv_dataFid(r->item);
      if (tlv_typeGet(r->item) == kDeclTopic) {
        d.topics.emplace_back(name, r->item);
        continue;
      }
      int t = tlv_typeData(r->item);
      if (t != 6 && t != 7) continue;
      const uint8_t *end = reinterpret_cast<const uint8_t *>(r->item) + tlv_length(r->item);
      std::string v(reinterpret_cast<const char *>(r->value), static_cast<size_t>(end - r->value));
      v = textOf(v);
      if (name == "dn" && !dn) d.dn = v, dn = true;
      if (name == "sc" && !sc) d.sc = v, sc = true;
    }
    rc = dn && sc ? 0 : 'Z';
    if (rc == 0) rc = declare(d);
    tlv_close(app);
  }
  tlv_close(outer);
  return rc;
}

}  // namespace

void dds_setClock(veq::kernel::clock *c) { srv().clock = c; }

extern "C" {

int dds_topic(TLV_ADM *message) {
  if (!start()) return '_';
  Decl d;
  return readDecl(message, d);
}

PM_HWND dds_window(void) { return srv().window; }
uint16_t dds_structFormat(void) { return srv().format; }

PM_MR VEQ_DDS_WNDPROC(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  PM_HWND partner = static_cast<PM_HWND>(mp1);
  PM_DDESEG seg = static_cast<PM_DDESEG>(mp2);
  switch (msg) {
    case WM_DDE_INITIATE:
      onInitiate(hwnd, partner, seg);
      return 0;
    case WM_DDE_REQUEST:
      onRequest(hwnd, partner, seg);
      return 0;
    case WM_DDE_ADVISE:
      onAdvise(hwnd, partner, seg);
      return 0;
    case WM_DDE_UNADVISE:
      onUnadvise(hwnd, partner, seg);
      return 0;
    case WM_DDE_POKE:
      onPoke(hwnd, partner, seg);
      return 0;
    case WM_DDE_EXECUTE:
      onExecute(hwnd, partner, seg);
      return 0;
    case WM_DDE_TERMINATE:
      onTerminate(hwnd, partner);
      return 0;
    case WM_DDE_ACK:
    case WM_TIMER:
      pm_stopTimer(pm_queryThreadHab(), hwnd, static_cast<uint32_t>(mp1));
      if (msg == WM_DDE_ACK) pm_ddeFree(seg);
      return 0;
    case WM_DDE_DATA:
    case WM_DDE_INITIATEACK:
      pm_ddeFree(seg);  // not a client: nothing to take
      return 0;
  }
  pm_defWindowProc(hwnd, msg, mp1, mp2);
  return 0;
}

void dds_exit(void) {
  Server &s = srv();
  if (!s.window) return;
  for (Conv &c : s.convs) {
    pm_ddePost(c.client, c.server, WM_DDE_TERMINATE, 0);
    c.terminating = true;
  }
  PM_HAB hab = pm_queryThreadHab();
  veq::kernel::clock &clk = s.clock ? *s.clock : veq::kernel::system_clock();
  veq::kernel::deadline dl(std::chrono::milliseconds(kExitWaitMs), clk);
  PM_QMSG m;
  while (hab && !s.convs.empty() && !dl.passed()) {
    if (pm_peekMsg(hab, &m, s.window, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE)) {
      pm_dispatchMsg(hab, &m);
      continue;
    }
    veq::kernel::sleep_for(std::chrono::milliseconds(1), clk);
  }
  s.convs.clear();
  s.advises.clear();
  for (const Topic &t : s.topics)
    if (TLV_ADM *b = topicBuffer(t.name)) tlv_close(b);
  s.topics.clear();
  if (s.format) pm_deleteAtom(s.format);
  pm_destroyWindow(s.frame);
  s.frame = s.window = 0;
  s.format = 0;
  s.execBusy = false;
}

}  // extern "C"
