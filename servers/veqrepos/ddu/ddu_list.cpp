// Object lists, browse and cross-reference: "obje_list" lists the objects of
// a type that meet a selection; "obje_xref" lists the objects related to
// one object within a number of relation steps; "obje_browse_begin" and
// "browse_begin" collect the ids of a search into a list kept in the
// session (one unnamed list, or any number of named ones), whose pages
// "obje_browse" and "browse" make; and "dict_list" writes the report of a
// type's objects. Every hit becomes one line (ddu_layout).
//
// A list keeps the ids of the first maximum plus one hits; objects removed
// later are skipped when a page is made.
#include <algorithm>
#include <cstring>
#include <string>

#include "dd.h"
#include "dduu.h"

namespace {

bool failed() { return dd_ctx().e.err != 0; }

const char *next() { return ddst_get(); }

bool given(const char *t) { return t && *t; }

void fail(int error, int sub) { ddupsuerror(error, sub); }

void pack(const char *item, const std::string &value) { ddob_pack(item, value); }

// A text parameter or its default from the message file (missing, empty
// or "@").
std::string orDefault(const char *p, int message) {
  return given(p) && std::strcmp(p, "@") != 0 ? std::string(p) : std::string(ddos_message(message));
}

// A maximum or portion: missing `missing`, negative or not a number `bad`;
// 0 stands for 100.
bool amount(const char *p, int missing, int bad, int sub, int &out) {
  if (!given(p)) return fail(missing, sub), false;
  const int n = ddups_count(p);
  if (n < 0) return fail(bad, sub + 1), false;
  out = n == 0 ? 100 : n;
  return true;
}

// How the lines of a command are made.
struct line_form {
  const std::vector<std::string> *form = nullptr;  // form mode: the form attributes
  std::string attr;                                // else the attribute shown
  std::string format;
  char direction = ' ';
};

// The form attributes of the request being served (none in the shell and
// while "dict_load" replays a file).
const std::vector<std::string> *formAttributes() {
  return dd_is_server() && dd_ctx().input_kind == DD_INP_SERVER ? ddcomm_form_attr() : nullptr;
}

// The form count or the attribute name, then the format.
bool readLineForm(line_form &ls, int missingSub, int negativeSub, int attrMessage, bool countOptional = false) {
  ls.form = formAttributes();
  if (ls.form) {
    const char *cnt = next();
    if (!cnt && !countOptional) return fail(235, missingSub), false;
    if (cnt && ddups_count(cnt) < 0) return fail(127, negativeSub), false;
  } else {
    ls.attr = orDefault(next(), attrMessage);
  }
  ls.format = orDefault(next(), attrMessage + 1);
  return true;
}

// The values of an object for its line: of the named attribute, or of
// every form attribute. A read error gives empty values (U 5501).
void readValues(const ddty_rec &t, const ddob_rec &o, const line_form &ls, std::string &value,
                std::vector<std::optional<std::string>> *forms) {
  const ddob_attrs attrs = ddob_attrs_of(t);
  const auto index = [&attrs](const std::string &name) -> long {
    for (std::size_t i = 0; i < attrs.size(); ++i)
      if (attrs[i]->name == name) return static_cast<long>(i);
    return -1;
  };
  if (!forms && (ls.attr.empty() || index(ls.attr) < 0)) return;
  ddob_values values;
  ddsql027(o, attrs, values, nullptr, ' ');
  if (failed()) {
    // The line is made with empty values.
    dd_clear_error();
    values.assign(attrs.size(), std::string());
  }
  const auto valueOf = [&](long at) {
    std::string v = ddob_shown(*attrs[static_cast<std::size_t>(at)], values[static_cast<std::size_t>(at)]);
    if (attrs[static_cast<std::size_t>(at)]->cls == 4 && !v.empty() && v.back() == '\n') v.pop_back();
    return v;
  };
  if (!forms) {
    value = valueOf(index(ls.attr));
    return;
  }
  for (const std::string &name : *ls.form) {
    if (name.empty()) {
      forms->emplace_back();
      continue;
    }
    const long at = index(name);
    forms->emplace_back(at < 0 ? std::string(" ") : valueOf(at));
  }
}

// The line of an object. `formAlways`: in form mode the form values are
// read whenever there are form attributes (else only when the first slot
// names one).
std::string lineOf(const ddty_rec &t, const ddob_rec &o, const line_form &ls, long counter, bool formAlways) {
  std::string value;
  if (ls.form && !ls.form->empty() && (formAlways || !(*ls.form)[0].empty())) {
    std::vector<std::optional<std::string>> forms;
    readValues(t, o, ls, value, &forms);
    return ddob_generate_layout(ls.format, t.name, o.name, forms, counter);
  }
  if (!ls.form) readValues(t, o, ls, value, nullptr);
  return ddob_generate(ls.format, t.name, o.name, value, counter);
}

// One selection entry.
bool pushSel(const ddty_rec &t, const char *name, const char *op, const char *operand, ddob_sel &e) {
  e.value = operand;
  const ddat_rec *a = nullptr;
  if (std::strcmp(name, "|name") == 0) {
    e.attr_id = 0;
    e.cls = 0;
  } else {
    a = ddat_ref_attr(name);
    if (!a) return fail(204, 5801), false;
    if (std::none_of(t.tatt.begin(), t.tatt.end(), [a](const ddta_rec &x) { return x.attr == a; }))
      return fail(246, 5802), false;
    e.attr_id = a->id;
    e.cls = a->cls;
  }
  const int code = ddda_operator_lookup(e.cls, op);
  if (code < 0) return fail(142, 5803), false;
  e.op = static_cast<int16_t>(code);
  if (a) ddda_chk_search(a->cls, a->length, a->lines, a->format.c_str(), code, e.value);
  else ddda_chk_search(0, 128, 0, "", code, e.value);
  if (failed()) return ddupserror(5804), false;
  return true;
}

// The selection of a command: count (optional; bad 141) and triples.
// `lenient`: an invalid entry is dropped without error.
bool readSelection(const ddty_rec &t, int sub, std::vector<ddob_sel> &sel, bool lenient = false) {
  const char *cnt = next();
  if (!cnt) return true;
  const int n = ddups_count(cnt);
  if (n < 0) return fail(141, sub), false;
  for (int i = 0; i < n; ++i) {
    const char *name = next(), *op = next(), *operand = next();
    if (!given(name)) return fail(236, sub + 1), false;
    if (!given(op)) return fail(244, sub + 2), false;
    if (!operand) return fail(245, sub + 3), false;
    ddob_sel e;
    if (pushSel(t, name, op, operand, e)) {
      sel.push_back(std::move(e));
    } else if (lenient) {
      dd_clear_error();
    } else {
      return ddupserror(sub + 4), false;
    }
  }
  return true;
}

const ddty_rec *typeParam(int missingSub, int unknownSub) {
  const char *type = next();
  if (!given(type)) return fail(233, missingSub), nullptr;
  const ddty_rec *t = ddty_ref_type(type);
  if (!t) fail(222, unknownSub);
  return t;
}

// The ids the object cursor of a type finds with a selection.
bool search(const ddty_rec &t, const std::vector<ddob_sel> &sel, std::vector<int32_t> &ids, int sub) {
  int16_t state = 0;
  for (;;) {
    int32_t id = 0;
    ddsql026(state, id, t.id, sel.empty() ? nullptr : &sel);
    if (failed()) return ddupserror(sub), false;
    if (state == 2) return true;
    ids.push_back(id);
  }
}

// Pushes the lines of a page of ids from a position (counted from 1) and
// gives the number of lines and the longest one; ids of objects that are
// gone are skipped. Without lines (`makeLines` false) only the count grows.
// The browse lists make lines in form mode, also for a form count of 0 (the
// repository load server lists relations that way, "<li>%T %N").
void page(const std::vector<int32_t> &ids, int position, int portion, const line_form &ls, bool makeLines,
          bool formAlways, int &count, std::size_t &longest) {
  count = 0;
  longest = 0;
  ddupx_begwork();
  // The objects of the page are read in one go, ahead of the lines.
  const std::size_t from = static_cast<std::size_t>(std::max(position, 1) - 1);
  if (from < ids.size() && portion > 0)
    ddob_lookup_ahead(std::vector<int32_t>(ids.begin() + static_cast<std::ptrdiff_t>(from),
                                           ids.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                             ids.size(), from + static_cast<std::size_t>(portion)))));
  for (std::size_t i = from; i < ids.size() && count < portion; ++i) {
    const ddob_rec *o = ddob_lookup_ID(ids[i]);
    if (failed()) {
      dd_clear_error();
      continue;
    }
    if (!o) continue;
    const ddty_rec *t = ddty_id_lookup(o->type_id);
    if (!t) continue;
    ++count;
    if (!makeLines) continue;
    const std::string line = lineOf(*t, *o, ls, count, formAlways);
    longest = std::max(longest, line.size());
    ddst_push(line);
  }
  ddupx_commit();
}

// Keeps the first maximum plus one ids.
void keep(std::vector<int32_t> &ids, int maximum) {
  if (ids.size() > static_cast<std::size_t>(maximum) + 1) ids.resize(static_cast<std::size_t>(maximum) + 1);
}

// The filter type of a cross-reference: optional, "!" inverts it.
bool filterParam(const char *p, int sub, const ddty_rec *&filter, bool &invert) {
  filter = nullptr;
  invert = false;
  if (!given(p)) return true;
  std::string name = p;
  if (name[0] == '!') {
    invert = true;
    name.erase(0, 1);
  }
  if (name.empty()) return true;
  filter = ddty_ref_type(name);
  if (!filter) return fail(251, sub), false;
  return true;
}

bool passes(int32_t type_id, const ddty_rec *filter, bool invert) {
  if (!filter) return true;
  return invert ? type_id != filter->id : type_id == filter->id;
}

// A position parameter of "browse" and "browse_begin": missing, negative
// or not a number give 1.
int position(const char *p) {
  const int n = ddups_count(p);
  return n < 1 ? 1 : n;
}

std::string listName(const char *p) { return given(p) ? std::string(p).substr(0, 63) : "dummy"; }

// The page parameters of "browse_begin" and "browse": position (missing,
// negative or not a number: 1), portion (missing 100; negative 269), list
// name, the form count's place (empty outside form mode; negative 127) and
// the format (default message `formatMessage`).
struct page_params {
  int position = 1, portion = 100;
  std::string name;
  line_form ls;
};

bool pageParams(int portionSub, int countSub, int formatMessage, page_params &pp) {
  pp.position = position(next());
  const char *portionText = next();
  if (given(portionText)) {
    const int n = ddups_count(portionText);
    if (n < 0) return fail(269, portionSub), false;
    pp.portion = n == 0 ? 100 : n;
  }
  pp.name = listName(next());
  pp.ls.form = formAttributes();
  const char *cnt = next();
  if (pp.ls.form && given(cnt) && ddups_count(cnt) < 0) return fail(127, countSub), false;
  pp.ls.format = orDefault(next(), formatMessage);
  return true;
}

void pushTail(int shown, int counted, std::size_t longest, bool withCounted) {
  ddst_push("|max");
  ddst_push_int(shown);
  if (withCounted) ddst_push_int(counted);
  ddst_push_int(static_cast<int>(longest));
}

}  // namespace

void ddob_list() {
  int maximum = 0;
  if (!amount(next(), 248, 135, 5200, maximum)) return;
  const ddty_rec *t = typeParam(5202, 5203);
  if (!t) return;
  line_form ls;
  if (!readLineForm(ls, 5210, 5211, 31)) return;
  std::vector<ddob_sel> sel;
  if (!readSelection(*t, 5204, sel)) return;
  ddupx_begwork();
  std::vector<int32_t> ids;
  if (!search(*t, sel, ids, 5209)) return;
  std::size_t longest = 0;
  long counter = 0;
  ddupx_begwork();
  for (std::size_t i = 0; i < ids.size() && i < static_cast<std::size_t>(maximum); ++i) {
    const ddob_rec *o = ddob_lookup_ID(ids[i]);
    if (failed()) return;
    if (!o) continue;
    const std::string line = lineOf(*t, *o, ls, ++counter, false);
    longest = std::max(longest, line.size());
    ddst_push(line);
  }
  ddst_push("|max");
  ddst_push_int(static_cast<int>(ids.size()));
  pack("max_list", std::to_string(longest));
  if (!failed()) ddupx_commit();
}

void ddob_xref() {
  int maximum = 0;
  if (!amount(next(), 248, 135, 5600, maximum)) return;
  const char *type = next(), *name = next();
  if (!given(type)) return fail(233, 5602);
  if (!given(name)) return fail(234, 5603);
  const ddty_rec *t = ddty_ref_type(type);
  if (!t) return fail(222, 5604);
  ddupx_begwork();
  const ddob_rec *o = ddob_lookup_OBJE(t->id, name);
  if (failed()) return void(ddupserror(5605));
  if (o->id == 0) return fail(229, 5605);
  const char *up = next(), *down = next();
  if (!up) return fail(249, 5606);
  const int u = ddups_count(up);
  if (u < 0) return fail(144, 5607);
  if (!down) return fail(250, 5608);
  const int d = ddups_count(down);
  if (d < 0) return fail(145, 5609);
  if (u == 0 && d == 0) return fail(146, 5610);
  line_form ls;
  if (!readLineForm(ls, 5612, 5613, 35)) return;
  const ddty_rec *filter = nullptr;
  bool invert = false;
  if (!filterParam(next(), 5611, filter, invert)) return;
  std::vector<int32_t> ids;
  ddsql030(*o, static_cast<int16_t>(u), static_cast<int16_t>(d), ids);
  if (failed()) return;
  int counted = 0, shown = 0;
  std::size_t longest = 0;
  ddupx_begwork();
  for (int32_t id : ids) {
    const ddob_rec *r = ddob_lookup_ID(id);
    if (failed()) return;
    if (!r || !passes(r->type_id, filter, invert)) continue;
    ++counted;
    if (shown >= maximum) continue;
    const ddty_rec *rt = ddty_id_lookup(r->type_id);
    if (!rt) continue;
    ++shown;
    const std::string line = lineOf(*rt, *r, ls, shown, false);
    longest = std::max(longest, line.size());
    ddst_push(rt->name);
    ddst_push(r->name);
    ddst_push(line);
  }
  ddst_push("|max");
  ddst_push_int(shown);
  ddst_push_int(counted);
  pack("max_list", std::to_string(longest));
  if (!failed()) ddupx_commit();
}

void ddob_browse_begin() {
  int maximum = 0;
  if (!amount(next(), 248, 135, 5000, maximum)) return;
  const ddty_rec *t = typeParam(5002, 5003);
  if (!t) return;
  std::vector<ddob_sel> sel;
  if (!readSelection(*t, 5004, sel)) return;
  ddse_rec *s = dd_ctx().current;
  if (!s) return;
  ddupx_begwork();
  s->browse.clear();
  s->browsing = false;
  std::vector<int32_t> ids;
  if (!search(*t, sel, ids, 5009)) return;
  keep(ids, maximum);
  s->browse = std::move(ids);
  s->browsing = true;
  ddst_push_int(static_cast<int>(s->browse.size()));
  if (!failed()) ddupx_commit();
}

void ddob_browse() {
  const char *pos = next();
  if (!pos) return fail(260, 5050);
  const int p = ddups_count(pos);
  if (p < 0) return fail(156, 5051);
  int portion = 0;
  if (!amount(next(), 248, 135, 5052, portion)) return;
  line_form ls;
  if (!readLineForm(ls, 5054, 5055, 33)) return;
  ddse_rec *s = dd_ctx().current;
  if (!s || !s->browsing) return fail(111, 5056);
  int count = 0;
  std::size_t longest = 0;
  page(s->browse, p, portion, ls, true, false, count, longest);
  if (failed()) return;
  ddst_push("|max");
  ddst_push_int(count);
  pack("max_list", std::to_string(longest));
}

void ddob_browse_end() {
  ddse_rec *s = dd_ctx().current;
  if (!s || !s->browsing) return fail(111, 5060);
  s->browse.clear();
  s->browsing = false;
}

void ddob_xref_begin() {
  const char *kind = next();
  const bool ref = given(kind) && std::strcmp(kind, "ref") == 0;
  int maximum = 0;
  if (!amount(next(), 248, 135, 5600, maximum)) return;
  const ddty_rec *t = typeParam(5602, 5604);
  if (!t) return;
  ddupx_begwork();
  std::vector<const ddob_rec *> starts;
  int up = 0, down = 0;
  const ddty_rec *filter = nullptr;
  bool invert = false;
  if (ref) {
    const char *names = next();
    if (!given(names)) return fail(234, 5603);
    // Up to 32 start objects, the first ones in the order given.
    std::string all = names;
    for (std::size_t at = 0; at <= all.size() && starts.size() < 32;) {
      const std::size_t comma = std::min(all.find(',', at), all.size());
      const std::string one = all.substr(at, comma - at);
      at = comma + 1;
      if (one.empty()) continue;
      const ddob_rec *o = ddob_lookup_OBJE(t->id, one);
      if (failed()) return void(ddupserror(5605));
      if (o->id != 0) starts.push_back(o);
    }
    if (starts.empty()) return fail(229, 5605);
    const char *direction = next();
    if (!given(direction)) return fail(266, 5606);
    if (std::strcmp(direction, "lower") == 0) down = 1;
    else if (std::strcmp(direction, "higher") == 0) up = 1;
    else return fail(268, 5607);
    if (!filterParam(next(), 5611, filter, invert)) return;
  }
  const char *compList = next();
  const std::string components = compList ? compList : "";
  page_params pp;
  if (!pageParams(5609, 5613, 36, pp)) return;
  const int pos = pp.position, portion = pp.portion;
  const std::string &name = pp.name;
  const line_form &ls = pp.ls;
  std::vector<ddob_sel> sel;
  if (!ref) readSelection(*t, 5004, sel, true);
  dd_clear_error();
  ddse_rec *s = dd_ctx().current;
  if (!s) return;
  s->list_ids.erase(name);
  std::vector<int32_t> &ids = s->list_ids[name];
  const auto inComponents = [&components](const std::string &objName) {
    if (components.empty()) return true;
    const std::size_t colon = objName.find(':');
    if (colon == std::string::npos) return false;
    return components.find(objName.substr(0, colon)) != std::string::npos;
  };
  int counted = 0;
  if (ref) {
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
      std::vector<int32_t> related;
      ddsql030(**it, static_cast<int16_t>(up), static_cast<int16_t>(down), related);
      if (failed()) return;
      for (int32_t id : related) {
        const ddob_rec *o = ddob_lookup_ID(id);
        if (failed()) return;
        if (!o || !passes(o->type_id, filter, invert)) continue;
        if (!o->name.empty() && !components.empty() && !inComponents(o->name)) continue;
        ++counted;
        if (ids.size() <= static_cast<std::size_t>(maximum)) ids.push_back(id);
      }
    }
  } else {
    std::vector<int32_t> found;
    if (!search(*t, sel, found, 5009)) return;
    for (int32_t id : found) {
      const ddob_rec *o = ddob_lookup_ID(id);
      if (failed()) return;
      if (!o || o->name.empty() || !inComponents(o->name)) continue;
      if (ids.size() <= static_cast<std::size_t>(maximum)) ids.push_back(id);
    }
    counted = static_cast<int>(ids.size());
  }
  int count = 0;
  std::size_t longest = 0;
  page(ids, pos, portion, ls, ls.form != nullptr, true, count, longest);
  if (failed()) return;
  pushTail(count, counted, longest, true);
}

void ddob_xref_browse() {
  page_params pp;
  if (!pageParams(5053, 5055, 34, pp)) return;
  const int pos = pp.position, portion = pp.portion;
  const std::string &name = pp.name;
  const line_form &ls = pp.ls;
  ddse_rec *s = dd_ctx().current;
  if (!s) return fail(111, 5056);
  const auto it = s->list_ids.find(name);
  if (it == s->list_ids.end()) return fail(111, 5056);
  int count = 0;
  std::size_t longest = 0;
  page(it->second, pos, portion, ls, ls.form != nullptr, true, count, longest);
  if (failed()) return;
  pushTail(count, 0, longest, false);
}

void ddob_xref_end() {
  const std::string name = listName(next());
  if (ddse_rec *s = dd_ctx().current) s->list_ids.erase(name);
}

// --- "dict_list" ----------------------------------------------------------------------

void ddob_list_obj(int32_t type_id) {
  dd_context &c = dd_ctx();
  const ddty_rec *t = ddty_id_lookup(type_id);
  if (!t) return;
  const std::string *set = c.list_settings;
  const char direction = set[1].empty() ? ' ' : set[1][0];
  // The report's dates are those of the session's start, converted by
  // "dict_list" before the types are listed.
  const ddos_date start = ddos_parts();
  const auto out = [](const std::string &line) { ddos_output(line.c_str()); };
  out(ddob_generate(set[2], t->name, "", "", 0));
  std::vector<int32_t> ids;
  if (!search(*t, {}, ids, 5500)) return;
  line_form ls;
  ls.attr = set[0];
  const ddob_attrs attrs = ddob_attrs_of(*t);
  long counter = 0;
  for (int32_t id : ids) {
    if (c.cache_count > c.cache_limit) ddob_flush();
    ddupx_begwork();
    const ddob_rec *o = ddob_lookup_ID(id);
    if (failed()) return void(ddupserror(5500));
    if (!o) continue;
    ++counter;
    ddob_values values;
    ddob_rels rels;
    ddsql027(*o, attrs, values, &rels, direction);
    std::string value;
    if (failed()) {
      dd_clear_error();
    } else {
      for (std::size_t i = 0; i < attrs.size(); ++i)
        if (attrs[i]->name == ls.attr) value = ddob_shown(*attrs[i], values[i]);
    }
    ddos_parts() = start;
    out(ddob_generate(set[3], t->name, o->name, value, counter));
    if (direction == '+' || direction == '-')
      for (const ddob_rel &r : rels.list) out(ddob_generate(set[4], ddty_id_name(r.obj->type_id), r.obj->name, "", counter));
    ddupx_commit();
    if (failed()) return;
  }
  ddos_parts() = start;
  out(ddob_generate(set[5], t->name, "", "", counter));
}
