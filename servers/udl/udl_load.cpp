// The repository update: each loader object is compared with what the
// repository holds and only the difference is sent ("obje_get",
// "browse_begin"/"browse", "obje_put", and for dropped parts "obje_xref"
// and "obje_remove").
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "veq/udl.h"

namespace veq::udl {

namespace {

constexpr int kNotFound = 229;
constexpr int kPortion = 300;

using Pair = std::pair<std::string, std::string>;  // type name, object name

struct Failed {
  int rc;
};

// Reports a failed request (the last reply is reply): error class 1, the
// repository's component, and the "retd" and "stat" fields into the reply.
int report(int rc, const UdlReply &reply) {
  UdlState &s = udl_state();
  // The error class stays 1 (a repository request failed) and the code is
  // the repository's result; "GET_INFO" reports both.
  udl_error(1, rc);
  s.status = 100;
  for (const auto *list : {&reply.retd, &reply.stat})
    for (const auto &kv : *list) {
      if (s.sync) udl_reply_item(kv.first, kv.second);
      s.component = kv.second;
    }
  return 100;
}

bool partType(const std::string &t) {
  static const std::set<std::string> kParts = {
      "data_sect", "dyn_field", "model_set", "dialog_model", "print_layout", "rulers", "subroutine_set",
      "subroutine", "menu_set", "menu_line", "dialog_box", "key_table", "dll_routine", "structure",
      "template", "control"};
  return kParts.count(t) != 0;
}

bool partOf(int parent, const std::string &t) {
  switch (parent) {
    case UDL_SUBROUTINE_SET: return t == "subroutine";
    case UDL_MODEL_SET: return t == "dialog_model" || t == "print_layout" || t == "rulers";
    case UDL_MENU_SET: return t == "menu_line";
    case UDL_DATA_SECT: return t == "dyn_field";
    case UDL_DIALOG_BOX: return t == "control";
    default: return false;
  }
}

// Entries of an "obj_list" text: "<li>", type name, blanks, object name.
void parseList(const std::string &text, std::vector<Pair> &out) {
  std::size_t at = 0;
  while ((at = text.find("<li>", at)) != std::string::npos) {
    at += 4;
    std::size_t end = text.find("<li>", at);
    std::string e = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const std::size_t sp = e.find(' ');
    if (sp == std::string::npos) continue;
    std::string type = e.substr(0, sp);
    std::size_t n = e.find_first_not_of(' ', sp);
    std::string name = n == std::string::npos ? "" : e.substr(n);
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    out.emplace_back(type, name);
  }
}

UdlParam text(const std::string &t) { return UdlParam{false, t, {}}; }

UdlParam listFields(const std::string &type, const std::string &name, const std::string &listId, int position) {
  UdlParam p;
  p.fields = true;
  p.items = {{"direction", "lower"}, {"format", "<li>%T %N"}, {"listId", listId}, {"max_count", "+9999"},
             {"obje_name", name}, {"type_name", type}, {"position", "+" + std::to_string(position)},
             {"portion", "300"}, {"attr_cnt", "+0"}, {"filter_type", ""}};
  return p;
}

// Lists what (type, name) refers to, all portions; 0, 229 (no object) or
// a failure (reported by the caller).
int listRefs(const std::string &type, const std::string &name, const std::string &listId, std::vector<Pair> &out,
             UdlReply &reply, bool firstOnly = false) {
  int rc = udl_call("browse_begin", {text("retd"), text("ref"), listFields(type, name, listId, 1)}, reply);
  if (rc) return rc;
  const std::string *max = reply.field("obj_max");
  const long total = max ? std::strtol(max->c_str(), nullptr, 10) : 0;
  if (const std::string *l = reply.field("obj_list")) parseList(*l, out);
  if (firstOnly) return 0;
  for (long pos = 1 + kPortion; pos <= total; pos += kPortion) {
    UdlParam f = listFields(type, name, listId, int(pos));
    rc = udl_call("browse", {text("retd"), f}, reply);
    if (rc == kNotFound) break;
    if (rc) return rc;
    if (const std::string *l = reply.field("obj_list")) parseList(*l, out);
  }
  return 0;
}

long xrefCount(const std::string &type, const std::string &name, UdlReply &reply, int &rc) {
  rc = udl_call("obje_xref", {text("retd"), text("2"), text(type), text(name), text("1"), text("0")}, reply);
  if (rc) return 0;
  const std::string *c = reply.field("xref_cnt");
  return c ? std::strtol(c->c_str(), nullptr, 10) : 0;
}

// Releases the dropped relation (t, n) of parent.
int release(const UdlObject *parent, const Pair &rel, UdlReply &reply) {
  std::vector<Pair> below;
  int rc = listRefs(rel.first, rel.second, "udlDList", below, reply);
  if (rc == kNotFound) below.clear();
  else if (rc) return rc;
  for (const Pair &b : below) {
    const long n = xrefCount(b.first, b.second, reply, rc);
    if (rc) return rc;
    if (n < 2 && (rc = udl_call("obje_remove", {text(b.first), text(b.second)}, reply))) return rc;
  }
  const long n = xrefCount(rel.first, rel.second, reply, rc);
  if (rc) return rc;
  if (n < 2) return udl_call("obje_remove", {text(rel.first), text(rel.second)}, reply);
  if (partOf(parent->type, rel.first)) {
    UdlParam f;
    f.fields = true;
    f.items = {{"attr_cnt", "1"}, {"rel_cnt", "0"}, {"type_name", rel.first}, {"obje_name", rel.second},
               {"attr_name[1]", "creation"}, {"creation", ""}};
    return udl_call("obje_put", {text("oar"), f}, reply);
  }
  return 0;
}

// Sends one object; 0 or the failed request's result (reply holds it).
int loadOne(UdlObject *o, UdlReply &reply) {
  const std::string type = udl_type_name(o->type);
  std::string mode = "o";
  udl_add_attribute(o, UDL_A_CREATION, "loaded");
  bool exists = false, loaded = false;
  int rc = udl_call("obje_get", {text("retd"), text(type), text(o->name)}, reply);
  if (rc != 0 && rc != kNotFound) return rc;
  if (rc == 0) {
    exists = true;
    const std::string *cnt = reply.field("attr_cnt");
    const long n = cnt ? std::strtol(cnt->c_str(), nullptr, 10) : 0;
    for (long i = 1; i <= n && i < 100000; ++i) {
      const std::string *an = reply.field("attr_name[" + std::to_string(i) + "]");
      if (!an) continue;
      const std::string *av = reply.field(*an);
      const std::string value = av ? *av : "";
      if (*an == "creation" && value == "loaded") loaded = true;
      for (auto it = o->attrs.begin(); it != o->attrs.end(); ++it)
        if (*an == udl_attr_name(it->first) && it->second == value) {
          o->attrs.erase(it);
          break;
        }
    }
  }
  std::vector<Pair> known;
  bool knownListed = false;
  if (exists && loaded) {
    if (o->type == UDL_FIELD_DEF) return 0;
    // What the stored object refers to: the first portion, and for the
    // types whose parts a load owns every portion, releasing what the
    // object no longer refers to.
    std::vector<Pair> first;
    rc = listRefs(type, o->name, "udlList", first, reply, true);
    if (rc != 0 && rc != kNotFound) return rc;
    if (rc == 0) {
      knownListed = true;
      const std::string *max = reply.field("obj_max");
      const long total = max ? std::strtol(max->c_str(), nullptr, 10) : 0;
      auto portions = [&](long from, std::vector<Pair> &out) {
        for (long pos = from; pos <= total; pos += kPortion) {
          int r = udl_call("browse", {text("retd"), listFields(type, o->name, "udlList", int(pos))}, reply);
          if (r == kNotFound) return 0;
          if (r) return r;
          if (const std::string *l = reply.field("obj_list")) parseList(*l, out);
        }
        return 0;
      };
      if (partType(type)) {
        std::vector<Pair> stored = first;
        if ((rc = portions(1 + kPortion, stored))) return rc;
        for (const Pair &p : stored) {
          const bool kept = std::any_of(o->rels.begin(), o->rels.end(), [&](const auto &r) {
            return p.first == udl_type_name(r.first) && p.second == r.second;
          });
          if (kept) continue;
          if ((rc = release(o, p, reply))) return rc;
          if (mode.find('r') == std::string::npos) mode += 'r';
        }
      }
      // Known relations need not be sent again (not when they are all
      // replaced).
      if (mode.find('r') == std::string::npos) {
        if (total <= kPortion) known = std::move(first);
        else if ((rc = portions(1, known))) return rc;
      }
    }
  }
  if (knownListed && mode.find('r') == std::string::npos)
    o->rels.erase(std::remove_if(o->rels.begin(), o->rels.end(),
                                 [&](const auto &r) {
                                   return std::find(known.begin(), known.end(),
                                                    Pair(udl_type_name(r.first), r.second)) != known.end();
                                 }),
                  o->rels.end());
  UdlParam f;
  f.fields = true;
  int na = 0;
  for (const auto &a : o->attrs) {
    if (o->type == UDL_DYN_FIELD && a.first != UDL_A_PICTURE && !(a.first == UDL_A_CREATION && !loaded)) continue;
    ++na;
    f.items.emplace_back("attr_name[" + std::to_string(na) + "]", udl_attr_name(a.first));
    f.items.emplace_back(udl_attr_name(a.first), a.second);
  }
  if (na) {
    mode += 'a';
    f.items.emplace_back("attr_cnt", std::to_string(na));
  }
  const std::size_t first = std::min<std::size_t>(o->rels.size(), kPortion);
  for (std::size_t i = 0; i < first; ++i) {
    const std::string k = "[" + std::to_string(i + 1) + "]";
    f.items.emplace_back("rel_type" + k, udl_type_name(o->rels[i].first));
    f.items.emplace_back("rel_obje" + k, o->rels[i].second);
    f.items.emplace_back("rel_comm" + k, "");
  }
  if (first || mode.find('r') != std::string::npos) {
    f.items.emplace_back("rel_cnt", std::to_string(first));
    if (mode.find('r') == std::string::npos) mode += 'R';
  }
  rc = 0;
  if (mode != "o") {
    f.items.emplace_back("type_name", type);
    f.items.emplace_back("obje_name", o->name);
    if ((rc = udl_call("obje_put", {text(mode), f}, reply))) return rc;
  }
  for (std::size_t from = first; from < o->rels.size(); from += kPortion) {
    UdlParam g;
    g.fields = true;
    g.items = {{"type_name", type}, {"obje_name", o->name}};
    const std::size_t to = std::min(o->rels.size(), from + kPortion);
    for (std::size_t i = from; i < to; ++i) {
      const std::string k = "[" + std::to_string(i - from + 1) + "]";
      g.items.emplace_back("rel_type" + k, udl_type_name(o->rels[i].first));
      g.items.emplace_back("rel_obje" + k, o->rels[i].second);
      g.items.emplace_back("rel_comm" + k, "");
    }
    g.items.emplace_back("rel_cnt", std::to_string(to - from));
    if ((rc = udl_call("obje_put", {text("oR"), g}, reply))) return rc;
  }
  return rc;
}

}  // namespace

int udl_load() {
  const auto &objs = udl_objects();
  int last = 0;
  for (auto it = objs.rbegin(); it != objs.rend(); ++it) {
    UdlReply reply;
    if (int rc = loadOne(*it, reply)) return report(rc, reply);
  }
  return last;
}

}  // namespace veq::udl
