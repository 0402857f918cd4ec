// Declarations in a graph program. While a declaration node is edited its
// data is a TLV buffer of named texts, one per field of the dialogue; in the
// graph program it is a set of SDP items inside the node's Nid-0
// constructor, every one expanded, class 2, type 7; texts carry their NUL:
//
//   function (node 7)   200 func_scope  209 decl_type  201 func_ref
//                       203 func_dll    202 func_func  204 func_ret
//                       207 func_cconv  208 func_params
//   structure (node 8)  200 struct_scope  201 struct_ref  202 struct_buffer
//                       203 struct_params
//   exception (node 9)  200 exception_mask  201 exception_ref
//
// A dll's 204 is a constructor of 400 passing, 401 type, 402 size; 208 and
// 203 hold one constructor 300 per line of the text, with the line's items
// (bfh_gram.cpp); a member's 303 carries one zero byte behind its NUL. The
// unpackers rebuild the texts so that the grammars take them again.
#include "bfh_int.h"

namespace {

constexpr BfhField kScope{"func_scope", 200}, kType{"decl_type", 209}, kRef{"func_ref", 201},
    kDll{"func_dll", 203}, kFunc{"func_func", 202}, kRet{"func_ret", 204}, kConv{"func_cconv", 207},
    kParams{"func_params", 208};

const std::vector<BfhField> kStruct = {{"struct_scope", 200}, {"struct_ref", 201}, {"struct_buffer", 202},
                                       {"struct_params", 203}};
const std::vector<BfhField> kException = {{"exception_mask", 200}, {"exception_ref", 201}};

// --- packing -------------------------------------------------------------------

bool putText(SDP_ADM *h, int nid, const std::string &text, bool padByte = false) {
  std::string data = text;
  data.push_back(0);
  if (padByte) data.push_back(0);
  return sdp_append(h, 1, 0, 2, 7, nid, uint32_t(data.size()), data.data()) != nullptr;
}

// A constructor level that is always closed again.
struct WriteLevel {
  SDP_ADM *h;
  bool open;
  WriteLevel(SDP_ADM *h, int nid) : h(h), open(sdp_naplev(h, 1, 2, 7, nid) != nullptr) {}
  ~WriteLevel() {
    if (open) sdp_eaplev(h);
  }
};

bool putItems(SDP_ADM *h, const std::vector<BfhItem> &items, bool member) {
  for (const BfhItem &it : items)
    if (!putText(h, it.nid, it.text, member && it.nid == 303)) return false;
  return true;
}

// A parsed list: constructor nid with a constructor 300 per line; false
// when a line does not parse or a write fails.
template <class Parse>
bool putList(SDP_ADM *h, int nid, const std::string &text, bool member, Parse parse) {
  WriteLevel list(h, nid);
  if (!list.open) return false;
  for (std::string_view line : bfhLines(text)) {
    std::vector<BfhItem> items;
    if (parse(line, items)) return false;
    WriteLevel entry(h, 300);
    if (!entry.open || !putItems(h, items, member)) return false;
  }
  return true;
}

// --- unpacking -----------------------------------------------------------------

// A read level entered on the current item; left again on destruction.
struct ReadLevel {
  SDP_ADM *h;
  bool in;
  explicit ReadLevel(SDP_ADM *h) : h(h), in(sdp_nrdlev(h) != nullptr) {}
  ~ReadLevel() {
    if (in) sdp_erdlev(h);
  }
};

// The text of item nid of the current level, or false (always without a
// level: h null).
bool find(SDP_ADM *h, int nid, std::string &text) {
  const SDP_ITEM *it = h ? sdp_search(h, SDP_ANY, nid) : nullptr;
  if (!it || sdp_constr(it)) return false;
  text = bfhSdpText(it);
  return true;
}

std::string size(const std::string &s) { return s == "-" ? "[ ]" : "[" + s + "]"; }

// Rebuild the line of one constructor 300 (h inside it; null for one that
// holds nothing).
std::string dllParam(SDP_ADM *h) {
  std::string line, t;
  for (int nid = 301; nid <= 305; ++nid)
    if (find(h, nid, t)) line += (nid == 303 ? size(t) : t) + " ";
  if (!line.empty()) line.back() = '\n';
  return line;
}

std::string nuskParam(SDP_ADM *h) {
  std::string line, t;
  for (int nid : {302, 304, 307, 305})
    if (find(h, nid, t)) line += t + " ";
  return line + "\n";
}

std::string member(SDP_ADM *h) {
  std::string line, t, ref;
  const bool hasRef = find(h, 306, ref);
  for (int nid = 301; nid <= 307; ++nid) {
    if (nid == 306 || !find(h, nid, t)) continue;
    if (nid == 303) line += size(t) + " ";
    else if (nid == 305) line += "(" + t + (hasRef ? ", buf_ref(" + ref + "))" : ")") + " ";
    else line += t + " ";
  }
  return line + "\n";
}

// The text of list nid: each constructor 300 rebuilt by line(). Empty when
// the list is missing or holds nothing; *found tells which.
template <class Line>
std::string list(SDP_ADM *h, int nid, Line line, bool *found = nullptr) {
  std::string text;
  const SDP_ITEM *it = sdp_search(h, SDP_ANY, nid);
  if (found) *found = it && sdp_constr(it);
  if (!it || !sdp_constr(it)) return text;
  ReadLevel in(h);
  if (!in.in) return text;
  for (const SDP_ITEM *e = sdp_first(h); e; e = sdp_next(h, SDP_ANY)) {
    if (sdp_nid(e) != 300 || !sdp_constr(e)) continue;
    ReadLevel entry(h);
    text += line(entry.in ? h : nullptr);
  }
  return text;
}

// Opens the node's Nid-0 constructor when the node on which h stands has
// type nodeType; body(buffer) fills a new buffer. Null on any failure.
template <class Body>
TLV_ADM *unpack(SDP_ADM *h, int nodeType, Body body) {
  const SDP_ITEM *node = h ? sdp_current(h) : nullptr;
  if (!node || sdp_nid(node) != nodeType || !sdp_constr(node)) return nullptr;
  ReadLevel inNode(h);
  if (!inNode.in) return nullptr;
  const SDP_ITEM *zero = sdp_search(h, SDP_ANY, 0);
  if (!zero || !sdp_constr(zero)) return nullptr;
  ReadLevel inZero(h);
  if (!inZero.in) return nullptr;  // an empty constructor
  TLV_ADM *buf = bfhTlvNew();
  if (!buf) return nullptr;
  bool ok = false;
  try {
    ok = body(buf);
  } catch (...) {
  }
  if (!ok) bfhTlvFree(buf);
  return buf;
}

}  // namespace

std::vector<BfhField> bfhFuncFields(BfhKind kind) {
  switch (kind) {
    case BFH_DLL: return {kScope, kType, kRef, kDll, kFunc, kRet, kConv, kParams};
    case BFH_NUSK:
    case BFH_NUSKFIELD: return {kScope, kType, kRef, kFunc, kParams};
    case BFH_UPS: return {kScope, kType, kRef, kFunc, kRet, kParams};
    default: return {};
  }
}

int bfhPackFunc(SDP_ADM *h, TLV_ADM *decl) {
  if (!h || !decl) return BFH_E_MISSING;
  return bfhGuard([&] {
    std::string type;
    if (!bfhGet(decl, "decl_type", type)) return BFH_E_TEXT;
    const BfhKind kind = bfhKind(type);
    if (kind == BFH_NOKIND) return BFH_E_TEXT;
    for (const BfhField &f : bfhFuncFields(kind)) {
      std::string v;
      if (!bfhGet(decl, f.name, v)) continue;
      bool ok = true;
      if (f.nid == kRet.nid && kind == BFH_DLL) {
        std::vector<BfhItem> items;
        if (bfhDllReturn(v, items)) return BFH_E_TEXT;
        WriteLevel ret(h, kRet.nid);
        ok = ret.open && putItems(h, items, false);
      } else if (f.nid == kParams.nid) {
        ok = putList(h, kParams.nid, v, false, [&](std::string_view line, std::vector<BfhItem> &items) {
          return kind == BFH_DLL ? bfhDllParam(line, false, items) : bfhNuskParam(line, kind, items);
        });
      } else if (!v.empty()) {
        ok = putText(h, f.nid, v);
      }
      if (!ok) return BFH_E_TEXT;
    }
    return BFH_OK;
  });
}

int bfhPackStruct(SDP_ADM *h, TLV_ADM *decl) {
  if (!h || !decl) return BFH_E_MISSING;
  return bfhGuard([&] {
    for (const BfhField &f : kStruct) {
      std::string v;
      if (!bfhGet(decl, f.name, v)) continue;
      const bool ok = f.nid == 203 ? putList(h, 203, v, true, bfhMember) : v.empty() || putText(h, f.nid, v);
      if (!ok) return BFH_E_TEXT;
    }
    return BFH_OK;
  });
}

int bfhPackException(SDP_ADM *h, TLV_ADM *decl) {
  if (!h || !decl) return BFH_E_MISSING;
  return bfhGuard([&] {
    for (const BfhField &f : kException) {
      std::string v;
      if (bfhGet(decl, f.name, v) && !v.empty() && !putText(h, f.nid, v)) return BFH_E_TEXT;
    }
    return BFH_OK;
  });
}

TLV_ADM *bfhUnpackFunc(SDP_ADM *h) {
  return unpack(h, BFH_FUNCDECL, [&](TLV_ADM *buf) {
    std::string type = "dll";
    find(h, kType.nid, type);
    const BfhKind kind = bfhKind(type);
    if (kind == BFH_NOKIND || !bfhPutText(buf, kType.name, type)) return false;
    for (const BfhField &f : bfhFuncFields(kind)) {
      if (f.nid == kType.nid) continue;
      std::string text;
      if (f.nid == kRet.nid && kind == BFH_DLL) {
        const SDP_ITEM *it = sdp_search(h, SDP_ANY, kRet.nid);
        if (!it || !sdp_constr(it)) continue;
        ReadLevel in(h);
        std::string t;
        if (in.in)
          for (int nid = 400; nid <= 402; ++nid)
            if (find(h, nid, t)) text += (nid == 402 ? size(t) : t) + " ";
      } else if (f.nid == kParams.nid) {
        bool found = false;
        text = kind == BFH_DLL ? list(h, kParams.nid, dllParam, &found) : list(h, kParams.nid, nuskParam, &found);
        if (!found) continue;
      } else if (!find(h, f.nid, text)) {
        continue;
      }
      if (!bfhPutText(buf, f.name, text)) return false;
    }
    return true;
  });
}

TLV_ADM *bfhUnpackStruct(SDP_ADM *h) {
  return unpack(h, BFH_STRUCTDECL, [&](TLV_ADM *buf) {
    for (const BfhField &f : kStruct) {
      std::string text;
      if (f.nid == 203) {
        bool found = false;
        text = list(h, 203, member, &found);
        if (!found) continue;
        if (text.empty()) return false;  // an empty member list
      } else if (!find(h, f.nid, text)) {
        continue;
      }
      if (!bfhPutText(buf, f.name, text)) return false;
    }
    return true;
  });
}

TLV_ADM *bfhUnpackException(SDP_ADM *h) {
  return unpack(h, BFH_EXCEPTION, [&](TLV_ADM *buf) {
    for (const BfhField &f : kException) {
      std::string text;
      if (find(h, f.nid, text) && !bfhPutText(buf, f.name, text)) return false;
    }
    return true;
  });
}
