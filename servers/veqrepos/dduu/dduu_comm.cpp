// The server's parameter hook: the request's parameters p0..pN pushed onto
// the command stack by the command's parameter layout.
//
// A parameter is a text or a TLV image (header type 0xB456) of named texts.
// Readers that fail leave a communication error (error number 3, C1 and C2)
// and the layout goes on: the error state decides the reply. A missing item
// of a buffer leaves the read's own result (95) with C2 110.
#include <cstdio>
#include <cstring>

#include "dd.h"
#include "dduu.h"
#include "veq/ups.h"

namespace {

struct request {
  int count = 0;
  char **params = nullptr;
  bool named = false;  // the command name has been taken (one per request)
  std::string result_buffer;
  std::vector<std::string> form_attr;  // empty slots for missing entries
  bool has_form_attr = false;
};

request &rq() {
  static request r;
  return r;
}

bool isImage(const char *p) {
  const auto *b = reinterpret_cast<const unsigned char *>(p);
  return b && b[0] == 0xB4 && b[1] == 0x56;
}

// Parameter n, its kind (UPS_T_TEXT, UPS_T_TLV) in type; null when absent.
const char *par(int n, int &type) {
  type = 0;
  if (n < 0 || n >= rq().count) return nullptr;
  const char *p = rq().params[n];
  if (!p) return nullptr;
  type = isImage(p) ? UPS_T_TLV : UPS_T_TEXT;
  return p;
}

// An item of buffer parameter n without touching the error state.
const char *peek(int n, const char *item) {
  int type = 0;
  const char *p = par(n, type);
  if (type != UPS_T_TLV) return nullptr;
  char *v = nullptr;
  return veq_unpack(8, p, &v, item) == 0 ? v : nullptr;
}

std::string indexed(const char *base, int i) {
  char b[96];
  std::snprintf(b, sizeof b, "%s[%d]", base, i);
  return b;
}

bool failed() { return dd_ctx().e.err != 0; }

}  // namespace

void ddcomm_set_request(int count, char **params) {
  request &r = rq();
  r.count = count;
  r.params = params;
  r.named = false;
  r.result_buffer.clear();
  r.form_attr.clear();
  r.has_form_attr = false;
}

const std::string &ddcomm_result_buffer() { return rq().result_buffer; }

const std::vector<std::string> *ddcomm_form_attr() { return rq().has_form_attr ? &rq().form_attr : nullptr; }

void ddcomm_clear_form_attr() {
  rq().form_attr.clear();
  rq().has_form_attr = false;
}

void ddcomm_unitem(int n) {
  int type = 0;
  const char *p = par(n, type);
  if (!p) return;
  if (type != UPS_T_TEXT) {
    ddcommerror(117, 1010);
    return;
  }
  ddst_push(p);
}

int ddcomm_mvitem(int n, std::string &out) {
  int type = 0;
  const char *p = par(n, type);
  if (p && type != UPS_T_TEXT) {
    ddcommerror(117, 1011);
    return 1;
  }
  out = p ? p : "";
  return 0;
}

void ddcomm_buffer(int n) {
  rq().result_buffer.clear();
  int type = 0;
  const char *p = par(n, type);
  if (!p || type != UPS_T_TEXT || std::strlen(p) > 31) {
    ddcommerror(117, 1015);
    return;
  }
  rq().result_buffer = p;
}

void ddcomm_command() {
  int type = 0;
  const char *p = par(1, type);
  if (!p || type != UPS_T_TEXT) {
    dd_ctx().command.clear();
    ddcommerror(117, 1016);
    return;
  }
  dd_ctx().command = p;
}

int ddcomm_unbuffer(int n, int kind, const char *item, std::string *name) {
  int type = 0;
  const char *p = par(n, type);
  if (!p || type != UPS_T_TLV) {
    ddcommerror(117, 1008);
    return -1;
  }
  char *v = nullptr;
  const int rc = veq_unpack(8, p, &v, item);
  if (rc != 0) {
    if (kind == 3) {
      ddst_push("");
      return 0;
    }
    dd_ctx().e.err = static_cast<int16_t>(rc);
    dd_ctx().e.C2 = 110;
    return -1;
  }
  std::string text = v ? v : "";
  switch (kind) {
    case 0:
    case 3:
      if (!text.empty() && text.back() == '\n') text.pop_back();
      ddst_push(text);
      return 0;
    case 1:
      return ddups_atoi(text.c_str());
    case 2:
      if (text.size() >= 36) {
        ddcommerror(117, 1009);
        return -1;
      }
      if (name) *name = text;
      return 0;
    default:
      return 0;
  }
}

namespace {

// The count of a list: pushed; -1 (with the error set) when it is missing,
// negative or not a number.
int listCount(int n, const char *countItem, int sub) {
  const int count = ddcomm_unbuffer(n, 1, countItem, nullptr);
  if (count < 0) {
    ddcommerror(117, sub);
    return -1;
  }
  ddst_push_int(count);
  return failed() ? -1 : count;
}

}  // namespace

void ddcomm_unlist(int n, const char *countItem, const char *base) {
  const int count = listCount(n, countItem, 1012);
  for (int i = 1; i <= count && !failed(); ++i) ddcomm_unbuffer(n, 0, indexed(base, i).c_str(), nullptr);
}

void ddcomm_unlist_ind(int n, const char *countItem, const char *base) {
  const int count = listCount(n, countItem, 1013);
  for (int i = 1; i <= count && !failed(); ++i) {
    std::string name;
    if (ddcomm_unbuffer(n, 2, indexed(base, i).c_str(), &name) != 0) break;
    ddst_push(name);
    if (failed()) break;
    ddcomm_unbuffer(n, 0, name.c_str(), nullptr);
  }
}

void ddcomm_unlist3(int n, const char *countItem, const char *a, const char *b, const char *c) {
  const int count = listCount(n, countItem, 1014);
  for (int i = 1; i <= count && !failed(); ++i)
    for (const char *base : {a, b, c}) {
      if (failed()) break;
      ddcomm_unbuffer(n, 0, indexed(base, i).c_str(), nullptr);
    }
}

void ddcomm_unlist_attr(int n, const char *countItem, const char *base) {
  int type = 0;
  if (!par(n, type) || type != UPS_T_TLV) {
    ddcommerror(117, 1019);
    return;
  }
  const int count = listCount(n, countItem, 1020);
  if (count < 0) return;
  request &r = rq();
  r.form_attr.assign(static_cast<std::size_t>(count), std::string());
  r.has_form_attr = true;
  for (int i = 1; i <= count; ++i)
    if (const char *v = peek(n, indexed(base, i).c_str())) r.form_attr[static_cast<std::size_t>(i - 1)] = v;
}

namespace {

void items3(int n, std::initializer_list<const char *> names) {
  int type = 0;
  const bool buffer = par(n, type) && type == UPS_T_TLV;
  for (const char *name : names) {
    if (buffer) ddcomm_unbuffer(n, 3, name, nullptr);
    else ddst_push("");
  }
}

void typeList(int n) {
  if (peek(n, "type_cnt")) ddcomm_unlist(n, "type_cnt", "type_name");
}

void selection(int n) { ddcomm_unlist3(n, "sel_cnt", "attr_name", "operator", "operand"); }

// A buffer's form-attribute array after "attr_cnt"; without a form count,
// its attribute (or an empty one), so that the format keeps its place.
void formOrAttribute(int n) {
  if (peek(n, "attr_cnt")) ddcomm_unlist_attr(n, "attr_cnt", "form_attr");
  else ddcomm_unbuffer(n, 3, "attribute", nullptr);
}

// A text, or a buffer holding "attr_cnt" that gives the form-attribute
// array.
void textOrForm(int n) {
  int type = 0;
  if (par(n, type) && type == UPS_T_TLV) {
    formOrAttribute(n);
  } else {
    ddcomm_unitem(n);
  }
}

void formAttr(int n) {
  if (peek(n, "attr_cnt")) ddcomm_unlist_attr(n, "attr_cnt", "form_attr");
  else ddst_push("");
}

// "obje_put": the option letters, then what they announce.
void objectPut() {
  rq().result_buffer = "retd";
  std::string opt;
  if (ddcomm_mvitem(2, opt) != 0) return;
  if (opt.size() > 95) {
    ddcommerror(134, 1007);
    return;
  }
  ddob_put_letters f;
  if (const ddob_letter_fault e = ddob_read_letters(opt, f); e.error) return ddcommerror(e.error, 1002 + e.place);
  ddst_push(opt);
  if (f.o) {
    ddcomm_unbuffer(3, 0, "type_name", nullptr);
    if (!failed()) ddcomm_unbuffer(3, 0, "obje_name", nullptr);
  }
  if (f.a && !failed()) ddcomm_unlist_ind(3, "attr_cnt", "attr_name");
  if ((f.r || f.R) && !failed()) ddcomm_unlist3(3, "rel_cnt", "rel_type", "rel_obje", "rel_comm");
}

void browseBegin() {
  int type = 0;
  const char *kind = par(3, type);
  if (!kind || type != UPS_T_TEXT) return ddcommerror(117, 20010);
  const bool ref = std::strcmp(kind, "ref") == 0;
  if (!ref && std::strcmp(kind, "object") != 0) return ddcommerror(117, 20014);
  ddst_push(kind);
  if (par(4, type) && type != UPS_T_TLV) return ddcommerror(117, 20012);
  items3(4, {"max_count", "type_name"});
  if (ref) items3(4, {"obje_name", "direction", "filter_type"});
  items3(4, {"comp_list", "position", "portion", "listId"});
  formAttr(4);
  items3(4, {"format"});
  if (!ref && par(4, type)) selection(4);
  dd_ctx().e.err = 0;
}

void browse() {
  items3(3, {"position", "portion", "listId"});
  formAttr(3);
  items3(3, {"format"});
}

void pushTexts(int from, int to) {
  for (int n = from; n <= to; ++n) ddcomm_unitem(n);
}

}  // namespace

void ddcomm_layout(int code) {
  switch (code) {
    case 1:
      return;
    case 3: case 8: case 29: case 33: case 34: case 38:
      return pushTexts(2, 2);
    case 4: case 5: case 9: case 17: case 18: case 19: case 21: case 36:
      return pushTexts(2, 3);
    case 6: case 23:
      return pushTexts(2, 4);
    case 15:
      return pushTexts(2, 5);
    case 24:
      return pushTexts(3, 4);
    case 7:
      for (const char *item : {"attr_name", "datatype", "attr_option"})
        if (!failed()) ddcomm_unbuffer(2, 0, item, nullptr);
      return;
    case 10:
      return ddcomm_buffer(2);
    case 11: case 13: case 14:
      ddcomm_buffer(2);
      return pushTexts(3, 3);
    case 30:
      ddcomm_buffer(2);
      return pushTexts(3, 4);
    case 12: case 22: case 39:
      ddcomm_buffer(2);
      return pushTexts(3, 5);
    case 16:
    case 20:
      ddcomm_unbuffer(2, 0, "type_name", nullptr);
      if (!failed()) {
        if (code == 16) ddcomm_unlist(2, "tatt_cnt", "attr_name");
        else ddcomm_unlist(2, "trel_cnt", "trel_name");
      }
      return;
    case 25:
      return objectPut();
    case 26:
      ddcomm_clear_form_attr();
      ddcomm_buffer(2);
      pushTexts(3, 7);
      textOrForm(8);
      return pushTexts(9, 10);
    case 27:
      ddcomm_clear_form_attr();
      ddcomm_buffer(2);
      return browseBegin();
    case 28:
      ddcomm_clear_form_attr();
      ddcomm_buffer(2);
      return browse();
    case 31:
    case 32: {
      ddcomm_clear_form_attr();
      ddcomm_buffer(2);
      pushTexts(3, 4);
      int type = 0;
      if (!failed() && par(5, type) && type == UPS_T_TLV) {
        if (code == 31) {
          formOrAttribute(5);
          ddcomm_unbuffer(5, 3, "format", nullptr);
        }
        selection(5);
      }
      dd_ctx().e.err = 0;
      return;
    }
    case 35:
    case 40: {
      ddcomm_clear_form_attr();
      pushTexts(2, 2);
      int type = 0;
      if (par(3, type) && type == UPS_T_TLV) {
        if (code == 40) items3(3, {"attribute", "direction", "header", "object", "subject", "footer"});
        items3(3, {"file_comment"});
        typeList(3);
      }
      return;
    }
    case 37:
      ddcomm_clear_form_attr();
      ddcomm_buffer(2);
      pushTexts(3, 4);
      textOrForm(5);
      return pushTexts(6, 6);
    default:
      return;
  }
}

int ddcomm_get_param(int code) {
  request &r = rq();
  if (code == 2) {
    // One command per request: the second call ends the session loop and
    // re-arms the hook for the next request.
    if (r.named) {
      r.named = false;
      return 2;
    }
    r.named = true;
    ddcomm_command();
    return 0;
  }
  if (code == 0) return 0;
  ddcomm_layout(code);
  return 0;
}
