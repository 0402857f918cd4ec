// Declaration entries of the graph editor's dialogues: a node's declaration
// buffer copied into and out of the step buffer, and the checks of a
// function or structure declaration held in the step buffer. A check reports
// the first faulty item in the step buffer:
//   "errors" +0 or +1; "errorName" the item's description; "errorFid" the
//   item's name; "errorOption" the faulty word of a line ("2:nd argument");
//   "errorLine" the faulty line (from 1).
#include <cstdio>

#include "bfh_int.h"

namespace {

int getDecl(BFH_FORM *f, TLV_ADM *buf, TLV_ADM *BFH_FORM::*part) {
  if (!f) return BFH_E_MISSING;
  if (!(f->*part) || !buf || tlv_cprepl(f->*part, buf) != 0) return BFH_E_TEXT;
  return BFH_OK;
}

int putDecl(BFH_FORM *f, TLV_ADM *buf, TLV_ADM *BFH_FORM::*part) {
  if (!f || !buf) return BFH_E_MISSING;
  bfhTlvFree(f->*part);
  f->*part = bfhTlvNew();
  if (!(f->*part)) return BFH_E_MEM;
  if (tlv_cprepl(buf, f->*part) != 0) {
    bfhTlvFree(f->*part);
    return BFH_E_TEXT;
  }
  return BFH_OK;
}

// The report of one check.
class Report {
 public:
  explicit Report(TLV_ADM *buf) : buf_(buf) {}
  // The cleared report items; false when a write is refused.
  bool start() {
    return bfhPutNum(buf_, "errors", 0) && bfhPutText(buf_, "errorName", "") &&
           bfhPutText(buf_, "errorOption", "") && bfhPutNum(buf_, "errorLine", 0);
  }
  // The fault of an item: word (0 none) of line (0 none). 0, or 4.
  int fault(const char *description, const char *item, int word, int line) {
    bool ok = bfhPutNum(buf_, "errors", 1) && bfhPutText(buf_, "errorName", description) &&
              bfhPutText(buf_, "errorFid", item);
    if (ok && word) {
      const char *suffix = word == 1 ? "st" : word == 2 ? "nd" : word == 3 ? "rd" : "th";
      char option[32];
      std::snprintf(option, sizeof option, "%d:%s argument", word, suffix);
      ok = bfhPutText(buf_, "errorOption", option);
    }
    if (ok && line) ok = bfhPutNum(buf_, "errorLine", line);
    return ok ? BFH_OK : BFH_E_MEM;
  }
  int clean() { return bfhPutNum(buf_, "errors", 0) ? BFH_OK : BFH_E_MEM; }

 private:
  TLV_ADM *buf_;
};

// A plain item: not empty, no white space.
bool plain(const std::string &v) {
  if (v.empty()) return false;
  for (char c : v)
    if (std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

// A nusk subroutine reference: two dots, neither of them the last
// character, and no third.
bool nuskRef(const std::string &v) {
  const size_t a = v.find('.');
  if (a == std::string::npos || a + 1 == v.size()) return false;
  const size_t b = v.find('.', a + 1);
  if (b == std::string::npos || b + 1 == v.size()) return false;
  return v.find('.', b + 1) == std::string::npos;
}

const char *funcDescription(const std::string &item, BfhKind kind) {
  if (item == "func_ref") return "Declaration name";
  if (item == "func_dll") return "DLL name";
  if (item == "func_params") return "Parameters";
  if (item == "func_func") {
    switch (kind) {
      case BFH_DLL: return "Procedure name";
      case BFH_NUSK: return "Subroutine reference";
      case BFH_NUSKFIELD: return "Name of field with NUSK";
      default: return "UPS name";
    }
  }
  return kind == BFH_DLL ? "Return type" : "Return val. variable";
}

// Checks the lines of a list; 0, or the word at which line *lineNo is wrong.
template <class Parse>
int checkLines(const std::string &text, int *lineNo, Parse parse) {
  int n = 0;
  for (std::string_view line : bfhLines(text)) {
    ++n;
    std::vector<BfhItem> items;
    if (int w = parse(line, items)) {
      *lineNo = n;
      return w;
    }
  }
  return 0;
}

}  // namespace

extern "C" {

int getFuncDecl(BFH_FORM *f, TLV_ADM *buf, intptr_t, intptr_t) { return getDecl(f, buf, &BFH_FORM::funcDecl); }
int putFuncDecl(BFH_FORM *f, TLV_ADM *buf, intptr_t, intptr_t) { return putDecl(f, buf, &BFH_FORM::funcDecl); }
int getStructDecl(BFH_FORM *f, TLV_ADM *buf, intptr_t, intptr_t) {
  return getDecl(f, buf, &BFH_FORM::structDecl);
}
int putStructDecl(BFH_FORM *f, TLV_ADM *buf, intptr_t, intptr_t) {
  return putDecl(f, buf, &BFH_FORM::structDecl);
}
int getException(BFH_FORM *f, TLV_ADM *buf, intptr_t, intptr_t) { return getDecl(f, buf, &BFH_FORM::exception); }
int putException(BFH_FORM *f, TLV_ADM *buf, intptr_t, intptr_t) { return putDecl(f, buf, &BFH_FORM::exception); }

int syntaxFdecl(BFH_FORM *, TLV_ADM *buf, intptr_t, intptr_t) {
  if (!buf) return BFH_E_MISSING;
  return bfhGuard([&] {
    Report report(buf);
    if (!report.start()) return BFH_E_MEM;
    std::string type;
    if (!bfhGet(buf, "decl_type", type)) return BFH_E_TEXT;
    const BfhKind kind = bfhKind(type);
    if (kind == BFH_NOKIND) return BFH_E_TEXT;
    std::string conv;
    const bool pascal = kind == BFH_DLL && bfhGet(buf, "func_cconv", conv) && bfhIeq(conv, "pascal");

    for (const BfhField &f : bfhFuncFields(kind)) {
      const char *name = f.name;
      const std::string item = name;
      // The scope, the kind and the calling convention are not checked.
      if (item == "func_scope" || item == "decl_type" || item == "func_cconv") continue;
      std::string v;
      if (!bfhGet(buf, name, v)) continue;
      const char *what = funcDescription(item, kind);
      if (item == "func_params") {
        int line = 0;
        const int w = checkLines(v, &line, [&](std::string_view l, std::vector<BfhItem> &items) {
          return kind == BFH_DLL ? bfhDllParam(l, pascal, items) : bfhNuskParam(l, kind, items);
        });
        if (w) return report.fault(what, name, w, line);
      } else if (item == "func_ret") {
        if (kind == BFH_UPS) continue;  // a variable name, not checked
        std::vector<BfhItem> items;
        if (int w = bfhDllReturn(v, items)) return report.fault(what, name, w, 0);
      } else if (!plain(v) || (kind == BFH_NUSK && item == "func_func" && !nuskRef(v))) {
        return report.fault(what, name, 0, 0);
      }
    }
    return report.clean();
  });
}

int syntaxSdecl(BFH_FORM *, TLV_ADM *buf, intptr_t, intptr_t) {
  if (!buf) return BFH_E_MISSING;
  return bfhGuard([&] {
    Report report(buf);
    if (!report.start()) return BFH_E_MEM;
    std::string v;
    if (bfhGet(buf, "struct_ref", v) && !plain(v)) return report.fault("Declaration name", "struct_ref", 0, 0);
    if (bfhGet(buf, "struct_buffer", v) && !plain(v))
      return report.fault("Structure buffer", "struct_buffer", 0, 0);
    if (bfhGet(buf, "struct_params", v)) {
      bool typed = false;
      int line = 0;
      const int w = checkLines(v, &line, [&](std::string_view l, std::vector<BfhItem> &items) {
        const int r = bfhMember(l, items);
        for (const BfhItem &it : items) typed |= it.nid == 302;
        return r;
      });
      if (w) return report.fault("Members", "struct_params", w, line);
      // At least one member with a type (so one line that is not blank).
      if (!typed) return report.fault("Members", "struct_params", 0, 1);
    }
    return report.clean();
  });
}

}  // extern "C"

BFH_ALIAS(getFuncDecl)
BFH_ALIAS(putFuncDecl)
BFH_ALIAS(getStructDecl)
BFH_ALIAS(putStructDecl)
BFH_ALIAS(getException)
BFH_ALIAS(putException)
BFH_ALIAS(syntaxFdecl)
BFH_ALIAS(syntaxSdecl)
