// Loader objects: the repository objects one analysis yields, with their
// attributes and relations, and the rules that turn references found in an
// object into relation targets.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "veq/udl.h"

namespace veq::udl {

namespace {
namespace udl_obj_local {

const char *const kTypes[UDL_TYPES] = {
    "data_sect", "dyn_field", "field_def", "model_set", "dialog_model", "print_layout", "rulers",
    "subroutine_set", "subroutine", "menu_set", "menu_line", "dialog_box", "key_table", "buffer_file",
    "buffer", "variable", "ups", "icon", "bitmap", "eform", "executable", "text_file", "veqdoc",
    "update_case", "category", "key_list", "pushbutton", "radiobutton", "checkbox", "edit_field",
    "listbox", "veq_listbox", "combobox", "groupbox", "static", "static_icon", "static_bitmap",
    "dll_routine", "structure", "slider", "spinbutton", "valueset", "application", "component",
    "template", "user", "control", "graph", "tab"};

const char *const kAttrs[UDL_ATTRS] = {
    "auto_eoi", "auto_sdb", "bas_fld_post", "bas_fld_pre", "bcr_fids", "class", "comment", "complist",
    "component", "cre_date", "creation", "decimal_enter", "def_type", "def_value", "description",
    "dup_type", "dup_value", "ev_dial_str", "guid_mess", "help_type", "help_value", "hidden", "location",
    "lr_adjust", "menu_ref", "min_in_len", "must_enter", "name", "origin", "pic_deco", "picture",
    "post_basic_exec", "print_column", "print_row", "pro_deco", "prompt", "protection", "scope",
    "sec_oh", "short_name", "status", "stor_ref", "type", "user", "version"};

std::vector<std::unique_ptr<UdlObject>> &store() {
  static std::vector<std::unique_ptr<UdlObject>> s;
  return s;
}
std::vector<UdlObject *> &order() {
  static std::vector<UdlObject *> o;
  return o;
}

void addPair(UdlObject *o, int type, std::string target) {
  while (!target.empty() && target.back() == ' ') target.pop_back();
  for (const auto &r : o->rels)
    if (r.first == type && r.second == target) return;
  o->rels.emplace_back(type, std::move(target));
}

int dots(const std::string &s) { return int(std::count(s.begin(), s.end(), '.')); }

}  // namespace udl_obj_local
}  // namespace

const char *udl_type_name(int type) { return type >= 0 && type < UDL_TYPES ? udl_obj_local::kTypes[type] : nullptr; }
const char *udl_attr_name(int attr) { return attr >= 0 && attr < UDL_ATTRS ? udl_obj_local::kAttrs[attr] : nullptr; }
int udl_type_number(const std::string &name) {
  for (int i = 0; i < UDL_TYPES; ++i)
    if (name == udl_obj_local::kTypes[i]) return i;
  return -1;
}

UdlObject *udl_new(int type, const std::string &name) {
  for (UdlObject *o : udl_obj_local::order())
    if (o->type == type && o->name == name) return o;
  auto o = std::make_unique<UdlObject>();
  o->type = type;
  o->name = name;
  udl_obj_local::order().push_back(o.get());
  udl_obj_local::store().push_back(std::move(o));
  return udl_obj_local::order().back();
}

int udl_delete() {
  udl_obj_local::order().clear();
  udl_obj_local::store().clear();
  return 0;
}

const std::vector<UdlObject *> &udl_objects() { return udl_obj_local::order(); }

int udl_add_attribute(UdlObject *o, int attr, const std::string &value) {
  if (!o) return 0;
  for (auto it = o->attrs.begin(); it != o->attrs.end(); ++it)
    if (it->first == attr) {
      if (it->second == value) return 0;
      o->attrs.erase(it);
      break;
    }
  o->attrs.emplace_back(attr, value);
  return 0;
}

const std::string *udl_read_attribute(const UdlObject *o, int attr) {
  if (!o) return nullptr;
  for (const auto &a : o->attrs)
    if (a.first == attr) return &a.second;
  return nullptr;
}

int udl_add_relation(UdlObject *o, int type, const std::string &target) {
  if (!o || target.empty()) return 0;
  if (target.find('&') != std::string::npos || target[0] == '"') {
    udl_obj_local::addPair(o, type, "!unresolved");
    return 0;
  }
  if (target[0] == '%') {
    const std::string var = target.substr(1);
    if (type != UDL_VARIABLE) udl_obj_local::addPair(o, type, "!indirect." + var);
    udl_obj_local::addPair(o, UDL_VARIABLE, var);
    return 0;
  }
  udl_obj_local::addPair(o, type, target);
  return 0;
}

int udl_copy(const UdlObject *from, UdlObject *to) {
  if (!from || !to) return 0;
  for (const auto &a : from->attrs) udl_add_attribute(to, a.first, a.second);
  for (const auto &r : from->rels) udl_add_relation(to, r.first, r.second);
  return 0;
}

int udl_get_type(const UdlObject *o) { return o->type; }
const std::string &udl_get_name(const UdlObject *o) { return o->name; }

int udl_isDigitStr(const std::string &text) {
  for (unsigned char c : text)
    if (!std::isdigit(c)) return 0;
  return 1;
}

std::string udl_lower(std::string text) {
  for (char &c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string udl_tolower(std::string text) {
  int slashes = 0;
  for (char &c : text) {
    if (c == '/' && ++slashes == 2) break;
    c = char(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

int udl_add_action(UdlObject *o, const std::string &action, const std::string &file) {
  if (!o || action.empty()) return 0;
  const char letter = action[0];
  std::string t = action.substr(1);
  switch (letter) {
    case 'm': case 'M': case 'p': case 'P': {
      t = t.substr(0, t.find(','));
      if (t.empty()) return 0;
      const std::string target = (t[0] == '%' || t.find('.') != std::string::npos) ? t : file + "." + t;
      return udl_add_relation(o, UDL_DIALOG_MODEL, target);
    }
    case 'g': {
      if (t.empty()) return 0;
      std::string target;
      if (t[0] == '%' || udl_obj_local::dots(t) >= 2) target = t;
      else if (udl_obj_local::dots(t) == 1) target = file + "." + t;
      else target = file + "." + udl_state().currentObject + "." + t;  // as the object hook names it
      return udl_add_relation(o, UDL_SUBROUTINE, target);
    }
    case 'u': case 'U': {
      if (t.empty()) return 0;
      std::string target;
      if (t[0] == '%' || udl_obj_local::dots(t) >= 2) target = t;
      else if (udl_obj_local::dots(t) == 1) target = udl_isDigitStr(t.substr(t.find('.') + 1)) ? file + "." + t : t + ".1";
      else target = file + "." + t + ".1";
      return udl_add_relation(o, UDL_MENU_LINE, target);
    }
    case 't':
      if (!t.empty() && t[0] == '%') return udl_add_relation(o, UDL_VARIABLE, t.substr(1));
      return 0;
    default:
      return 0;
  }
}

int udl_par_list(UdlObject *o, int type, const std::string &list, const std::string &file) {
  int t = type;
  std::size_t at = 0;
  bool first = true;
  while (at <= list.size()) {
    std::size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    std::string e = list.substr(at, comma - at);
    e = e.substr(0, e.find('>'));
    at = comma + 1;
    if (e.empty()) {
      if (comma == list.size()) break;
      continue;
    }
    if (t == 0 || t == 4 || t == 8 || t == 10) {
      e = udl_lower(e);
      const int d = udl_obj_local::dots(e);
      if (d >= 2) {
      } else if (d == 1) {
        if (t == 8) e = file + "." + e;
        else if (t == 10) e = udl_isDigitStr(e.substr(e.find('.') + 1)) ? file + "." + e : e + ".1";
      } else if (t == 0 || t == 4) {
        e = file + "." + e;
      } else if (t == 10 && !udl_isDigitStr(e)) {
        e = file + "." + e + ".1";
      } else {
        e = file + "." + udl_state().currentObject + "." + e;
      }
      e = udl_lower(e);
    }
    udl_add_relation(o, t, e);
    if (first && t == UDL_DIALOG_MODEL) t = UDL_BUFFER;
    first = false;
    if (comma == list.size()) break;
  }
  return 0;
}

}  // namespace veq::udl
