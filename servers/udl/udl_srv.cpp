// The server's front: the client table, the dispatch of the four server
// functions, the naming of an entry's objects and the status a caller
// reads back with "GET_INFO"; and the default repository caller over the
// client call library.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "udl_tlvr.h"
#include "veq/asc_conv.h"
#include "veq/udl.h"
#include "veq/ups.h"
#include "veq/upx.h"

namespace veq::udl {

namespace {

constexpr std::size_t kClients = 20;

// The client call library: parameters p2 onward, then the call; the
// reply's "retd" and "stat" fields as name/value pairs.
void readList(const char *buffer, std::vector<std::pair<std::string, std::string>> &out) {
  char **list = nullptr;
  if (upx_glst(buffer, &list) != 0 || !list) return;
  for (char **p = list; *p; ++p) {
    const char *eq = std::strchr(*p, '=');
    if (!eq) continue;
    out.emplace_back(std::string(static_cast<const char *>(*p), eq), std::string(eq + 1));
  }
  std::free(list);
}

int upxCaller(const std::string &server, const std::string &function, const std::vector<UdlParam> &params,
              UdlReply &reply) {
  // Plain parameters after the function go with the call itself; a field
  // list is put first under its index.
  std::vector<const char *> plain;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const UdlParam &p = params[i];
    if (!p.fields) continue;
    for (const auto &kv : p.items)
      if (upx_pfld(int(i) + 2, kv.first.c_str(), kv.second.c_str()) != 0) return -4;
  }
  // Plain texts must be p2, p3, ... in order before the field list.
  const char *t[8] = {};
  std::size_t n = 0;
  for (const auto &p : params) {
    if (p.fields || n >= 7) break;
    t[n++] = p.text.c_str();
  }
  const int rc = upx_call(server.c_str(), function.c_str(), t[0], t[1], t[2], t[3], t[4], t[5], t[6], nullptr);
  readList("retd", reply.retd);
  readList("stat", reply.stat);
  return rc;
}

UdlCaller &caller() {
  static UdlCaller c = nullptr;
  return c;
}
UdlReplySink &sink() {
  static UdlReplySink s = nullptr;
  return s;
}
UdlEarly &early() {
  static UdlEarly e = nullptr;
  return e;
}

void replyEarly() {
  if (early()) early()();
  else veq_return(0);
}

std::string lowerAll(std::string s) { return udl_lower(std::move(s)); }

// A parameter, or null past the vector.
const char *arg(int argc, char **argv, int i) { return i < argc && argv[i] ? argv[i] : nullptr; }


}  // namespace

const std::string *UdlReply::field(const std::string &n) const {
  for (const auto &kv : retd)
    if (kv.first == n) return &kv.second;
  return nullptr;
}

void udl_set_caller(UdlCaller c) { caller() = c; }
void udl_set_sink(UdlReplySink s) { sink() = s; }
void udl_set_early(UdlEarly e) { early() = e; }

int udl_call(const std::string &function, const std::vector<UdlParam> &params, UdlReply &reply) {
  reply = UdlReply{};
  const std::string &server = udl_state().server;
  const int rc = caller() ? caller()(server, function, params, reply) : upxCaller(server, function, params, reply);
  // UDL_TRACE names a file that gets one line per repository request.
  if (const char *trace = std::getenv("UDL_TRACE"); trace && *trace) {
    if (FILE *f = std::fopen(trace, "a")) {
      std::fprintf(f, "%s", function.c_str());
      for (const auto &p : params) {
        if (!p.fields) std::fprintf(f, " %s", p.text.c_str());
        else
          for (const auto &kv : p.items) std::fprintf(f, " %s=%s", kv.first.c_str(), kv.second.c_str());
      }
      std::fprintf(f, " -> %d\n", rc);
      std::fclose(f);
    }
  }
  return rc;
}

void udl_reply_item(const std::string &item, const std::string &value) {
  if (sink()) sink()(item, value);
  else veq_pack(0, UPS_T_TEXT, value.c_str(), item.c_str(), nullptr);
}

UdlState &udl_state() {
  static UdlState s;
  if (s.clients.empty()) s.clients.assign(kClients, 0);
  return s;
}

void udl_reset() {
  udl_delete();
  udl_state() = UdlState{};
  udl_state();
}

int udl_error(long cls, long code, const UdlReply *repository) {
  if (code == 0) return 0;
  UdlState &s = udl_state();
  s.stat = cls;
  s.syserr = code;
  // A repository failure names the repository's failing component.
  if (cls == 1 && repository)
    for (const auto &kv : repository->stat)
      if (kv.first == "component") {
        if (s.sync) udl_reply_item("component", kv.second);
        else s.component = kv.second;
      }
  if (s.sync) {
    udl_reply_item("ups_stat", std::to_string(cls));
    udl_reply_item("ups_syserr", std::to_string(code));
  }
  s.status = 100;
  return 100;
}

void udl_names(const std::string &pathIn, const std::string &spec) {
  UdlState &s = udl_state();
  std::string path = pathIn;
  const std::size_t dot = path.find('.');
  if (dot != std::string::npos && path.compare(dot, 4, ".koz") == 0) path.resize(dot);
  const std::size_t slash = path.find_last_of("\\/");
  s.file = slash == std::string::npos ? path : path.substr(slash + 1);
  s.fileBase = s.file;
  s.comp.clear();
  s.object.clear();
  s.subPath.clear();
  const std::size_t colon = spec.find(':');
  if (colon == std::string::npos) {
    s.object = spec;
    s.subPath = path;
  } else {
    s.comp = lowerAll(spec.substr(0, colon));
    const std::size_t lastDot = spec.rfind('.');
    if (lastDot != std::string::npos) s.object = spec.substr(lastDot + 1);
    else if (colon + 1 < spec.size() && spec[colon + 1] == ':' && colon + 2 < spec.size())
      s.object = spec.substr(colon + 2);
    // The component directory: the last whole directory of the path equal
    // to the component name (a text search would find "app" inside
    // "veqappl"); the path below it, with '\' between parts, is empty when
    // the component directory ends the path.
    std::string low = lowerAll(path);
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (true) {
      const std::size_t e = low.find_first_of("\\/", at);
      parts.push_back(low.substr(at, e == std::string::npos ? std::string::npos : e - at));
      if (e == std::string::npos) break;
      at = e + 1;
    }
    std::size_t compAt = parts.size();
    for (std::size_t i = parts.size(); i-- > 0;)
      if (!s.comp.empty() && parts[i] == s.comp) {
        compAt = i;
        break;
      }
    if (compAt == parts.size()) {
      std::string w = low;
      std::replace(w.begin(), w.end(), '/', '\\');
      s.subPath = w;
    } else {
      for (std::size_t i = compAt + 1; i < parts.size(); ++i) s.subPath += (i > compAt + 1 ? "\\" : "") + parts[i];
    }
  }
  s.currentObject = s.object;
}

int udl_open(int argc, char **argv) {
  UdlState &s = udl_state();
  s.status = 0;
  s.stat = s.syserr = 0;
  s.component.clear();
  if (argc < 4) return udl_error(3, 101);
  s.sync = std::strcmp(argv[2] ? argv[2] : "", "A_SYNC") != 0;
  if (!s.server.empty()) return udl_error(3, 109);
  if (!s.sync) replyEarly();
  if (!argv[3] || !*argv[3]) return udl_error(3, 101);
  s.server = argv[3];
  UdlReply reply;
  const int rc = udl_call("dict_connect", {}, reply);
  if (rc) {
    s.server.clear();
    return udl_error(1, rc, &reply);
  }
  return 0;
}

int udl_close(int argc, char **argv) {
  UdlState &s = udl_state();
  s.status = 0;
  s.stat = s.syserr = 0;
  s.component.clear();
  s.sync = !(argc > 2 && argv[2] && std::strcmp(argv[2], "A_SYNC") == 0);
  if (!s.server.empty()) {
    if (!udl_state().server.empty() && !caller()) upx_close(s.server.c_str());
    s.server.clear();
  }
  return 0;
}

int udl_rstat(int, char **) {
  UdlState &s = udl_state();
  udl_reply_item("ups_stat", std::to_string(s.stat));
  udl_reply_item("ups_syserr", std::to_string(s.syserr));
  udl_reply_item("component", s.component);
  return s.status;
}

namespace {

std::string location(const char *ext) {
  const UdlState &s = udl_state();
  return lowerAll(s.subPath + "\\" + s.object + "." + ext);
}

void mainAttrs(UdlObject *o, const char *ext) {
  const UdlState &s = udl_state();
  udl_add_attribute(o, UDL_A_LOCATION, location(ext));
  udl_add_attribute(o, UDL_A_NAME, lowerAll(s.file + "." + s.object));
  udl_add_attribute(o, UDL_A_COMPONENT, s.comp);
}

struct Kind {
  const char *arg;
  char letter;
  int type;
};
const Kind kKinds[] = {{"DS", 'S', UDL_DATA_SECT}, {"DX", 'X', UDL_DIALOG_BOX},   {"DM", 'I', UDL_DIALOG_MODEL},
                       {"BS", 'V', UDL_SUBROUTINE}, {"SK", 'K', 10},             {"CT", 'C', UDL_KEY_TABLE},
                       {"FD", 'F', UDL_BUFFER_FILE}, {"UK", 'U', UDL_KEY_LIST}};

bool iequal(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return !*a && !*b;
}

}  // namespace

int udl_enter(int argc, char **argv, const uint8_t *tlv, uint32_t tlvLen) {
  UdlState &s = udl_state();
  s.status = 0;
  s.stat = s.syserr = 0;
  s.component.clear();
  if (s.server.empty()) return udl_error(3, 102);
  s.sync = !(argc > 2 && argv[2] && std::strcmp(argv[2], "A_SYNC") == 0);
  const char *path = arg(argc, argv, 3), *spec = arg(argc, argv, 4), *kind = arg(argc, argv, 5);
  if (!path || !spec || !kind) return udl_error(3, 101);
  udl_names(path, spec);
  const std::string entry = s.comp + "::" + s.file + "." + s.object;
  std::string dir = path;
  {
    const std::size_t dot = dir.find('.');
    if (dot != std::string::npos && dir.compare(dot, 4, ".koz") == 0) dir.resize(dot);
  }
  s.letter = 0;
  for (const Kind &k : kKinds)
    if (std::strcmp(kind, k.arg) == 0) {
      s.letter = k.letter;
      s.kindType = k.type;
    }
  if (iequal(kind, "fielddef")) s.letter = 'Q', s.kindType = UDL_FIELD_DEF;
  if (iequal(kind, "template")) s.letter = 'F', s.kindType = UDL_TEMPLATE;
  if (std::strcmp(kind, "LM") == 0) return 0;
  if (std::strcmp(kind, "FD") == 0 || std::strcmp(kind, "UK") == 0) {
    UdlObject *o = udl_new(s.kindType, entry);
    mainAttrs(o, kind[0] == 'F' ? "fd" : "uk");
    const int rc = udl_load();
    udl_delete();
    return rc;
  }
  if (!s.sync) replyEarly();
  int rc = 0;
  if (s.letter == 'Q') {
    if (!tlv) return udl_error(3, 111);
    std::vector<TlvItem> items;
    udl_tlv_parse(tlv, tlvLen, items);
    if (items.size() == 1 && items[0].constructor() && !items[0].named()) {
      std::vector<TlvItem> inner = std::move(items[0].kids);
      items = std::move(inner);
    }
    rc = udl_analyze_fielddef(items);
    udl_delete();
    return rc ? (s.status = rc) : s.status;
  }
  // Read the object (an unknown kind is read too; nothing is entered).
  const char letter = s.letter ? s.letter : 'X';
  // The object directory is the path itself; the objects lie in it as
  // "<name>.<type>".
  const std::string objName = s.object;
  ASC_CONV cv;
  uint8_t *obj = nullptr;
  uint32_t len = 0;
  const int rr = asc_rdobj(letter, objName.c_str(), dir.c_str(), &obj, &len, &cv);
  if (rr) return udl_error(2, rr);
  std::unique_ptr<uint8_t, decltype(&std::free)> hold(obj, &std::free);
  if (!s.letter) return 0;
  std::vector<TlvItem> items;
  switch (s.letter) {
    case 'S': {
      // The converter gives a data section as its TLV form (one 0xD464
      // constructor).
      udl_tlv_object(obj, len, items);
      if (items.size() == 1 && items[0].constructor() && !items[0].named()) {
        std::vector<TlvItem> inner = std::move(items[0].kids);
        items = std::move(inner);
      }
      UdlObject *o = udl_new(UDL_DATA_SECT, entry);
      mainAttrs(o, "ds");
      rc = udl_analyze_ds(o, items);
      if (rc) {
        udl_delete();
        return udl_error(2, rc);
      }
      udl_load();
      udl_delete();
      break;
    }
    case 'F':
      udl_tlv_object(obj, len, items);
      rc = udl_analyze_template(items);
      udl_delete();
      if (rc) return udl_error(2, rc);
      break;
    case 'X':
      if (len < 6 || obj[0] != 0xD4 || ((obj[4] << 8 | obj[5]) != 1025 && (obj[1] | 0) != 1)) {
        // checked precisely by the analysis
      }
      rc = udl_analyze_dx(obj, len, s.file, s.object);
      udl_delete();
      if (rc) return udl_error(2, rc);
      break;
    case 'I':
      udl_tlv_object(obj, len, items);
      rc = udl_analyze_dm(items, s.file, s.object);
      break;
    case 'V':
      udl_tlv_object(obj, len, items);
      rc = udl_analyze_bs(items, s.file, s.object);
      break;
    case 'K':
      udl_tlv_object(obj, len, items);
      rc = udl_analyze_sk(items, s.file, s.object);
      break;
    case 'C':
      udl_tlv_object(obj, len, items);
      rc = udl_analyze_ct(items, s.file, s.object);
      break;
    default:
      break;
  }
  udl_delete();
  if (rc == 0) return s.status;
  s.status = rc;
  return rc;
}

void udl_client_gone(int32_t pid) {
  for (auto &c : udl_state().clients)
    if (c == pid) c = 0;
}

int udl_func(int32_t pid, int argc, char **argv, const uint8_t *tlv, uint32_t tlvLen) {
  UdlState &s = udl_state();
  auto known = std::find(s.clients.begin(), s.clients.end(), pid);
  if (known == s.clients.end()) {
    auto free = std::find(s.clients.begin(), s.clients.end(), 0);
    if (free == s.clients.end()) return 2;
    *free = pid;
  }
  if (argc < 2 || !argv[1]) return 1;
  std::string name = argv[1];
  const std::size_t colon = name.rfind(':');
  if (colon != std::string::npos) name.resize(colon);
  if (name == "OPEN") return udl_open(argc, argv);
  if (name == "VEQ_ENTER") return udl_enter(argc, argv, tlv, tlvLen);
  if (name == "CLOSE") return udl_close(argc, argv);
  if (name == "GET_INFO") return udl_rstat(argc, argv);
  return 1;
}

}  // namespace veq::udl
