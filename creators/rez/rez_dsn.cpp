// Data Section Creator: the field-name dialogue, the rename command and
// the field-name list. Names change in the cross-reference table first and
// are written into the object's var table (with the references of the
// fields' default and duplicate values following them) when the dialogue
// ends, after a rename and during a dictionary insertion.
#include <cstring>

#include "veq/rez.h"
#include "veq/wcu.h"

namespace rez {

namespace {

uint32_t dsnFieldCount() {
  const State &s = st();
  return s.sss.size() >= dsc::kHeadLen ? dsc::rd16(s.sss.data(), dsc::H_FIELDS) : 0;
}
uint32_t dsnEntryOf(uint32_t k) { return dsc::kHeadLen + dsc::kEntryLen * (k - 1); }

bool dsnIsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192; }
bool dsnIsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The cross-reference entry holding field number n, or null.
dsc::XrfEntry *entryWithNumber(int n) {
  for (dsc::XrfEntry &x : st().xrf.entries) {
    if (x.newNo == n) return &x;
  }
  return nullptr;
}

// The first cell of field n: its row and column, false when none.
bool firstCell(int n, int &row, int &col) {
  const dsc::Ses &ses = st().ses;
  for (int r = 0; r < ses.rows; ++r) {
    for (int c = 0; c < ses.cols; ++c) {
      if (ses.at(r, c).field == n) {
        row = r;
        col = c;
        return true;
      }
    }
  }
  return false;
}

void redrawCell(int row, int col) {
  dsc::Line &l = st().ses.lines[size_t(row)];
  l.redrawFrom = int16_t(col);
  l.redrawCount = 1;
  dsw_09_disp_edit_struct(row, row, 1);
}

}  // namespace

void dsr_06_set_field_decorations(int n) {
  int row = 0, col = 0;
  if (n < 1 || !firstCell(n, row, col)) return;
  dsc::Cell &cell = st().ses.at(row, col);
  const uint32_t stored = cell.deco;
  cell.deco = (stored & dsc::D_RI) | dsc::D_TO | dsc::D_UL;
  redrawCell(row, col);
  cell.deco = stored;
}

void dsr_07_reset_field_decorations(int n) {
  int row = 0, col = 0;
  if (n >= 1 && firstCell(n, row, col)) redrawCell(row, col);
}

int dsn_n3_validate_id(int n) {
  State &s = st();
  const std::string &name = s.curFieldName;
  dsc::XrfEntry *own = entryWithNumber(n);
  if (own != nullptr && own->name == name) return 0;
  const char *key = nullptr;
  const auto at = [&name](size_t i) { return i < name.size() ? static_cast<unsigned char>(name[i]) : 0; };
  if (name.size() > 30) {
    key = "ERR18FID2LONG";
  } else if (!dsnIsLetter(at(0))) {
    key = "ERR12ALPH";
  } else {
    for (size_t i = 1; i < name.size() && key == nullptr; ++i) {
      const unsigned char c = at(i);
      if (dsnIsLetter(c) || dsnIsDigit(c) || c == '_') continue;
      if (c == '[') {
        size_t j = i + 1;
        while (dsnIsDigit(at(j))) ++j;
        if (at(j) == ']' && j + 1 == name.size()) break;  // an index, possibly empty
      }
      key = "ERR13LETDIG";
    }
  }
  if (key == nullptr && rez_is_keyword(name)) key = "ERR15KEYWORD";
  if (key == nullptr) {
    for (const dsc::XrfEntry &x : s.xrf.entries) {
      if (x.newNo != 0 && x.newNo != n && x.name == name) key = "ERR14DOUBLE";
    }
  }
  if (key != nullptr) {
    dsr_02_message(key);
    return 1;
  }
  // Every entry is referenced as kind 0: no question about references.
  const uint8_t kind =
      n >= 1 && uint32_t(n) <= dsnFieldCount() ? uint8_t(dsc::rd32(s.sss.data(), dsnEntryOf(uint32_t(n)) + dsc::F_FLAGS) & 3) : 0;
  if (own != nullptr) own->newNo = 0;
  for (dsc::XrfEntry &x : s.xrf.entries) {
    if (x.newNo == 0 && x.name == name) {
      x.savedNo = x.newNo;
      x.newNo = uint8_t(n);
      x.savedKind = x.kind;
      x.kind = kind;
      return 0;
    }
  }
  dsc::XrfEntry x;
  x.name = name;
  x.savedNo = 0;
  x.newNo = uint8_t(n);
  x.savedKind = 255;
  x.kind = kind;
  s.xrf.entries.push_back(std::move(x));
  return 0;
}

void dsn_03_make_obj() {
  State &s = st();
  const uint32_t n = dsnFieldCount();
  if (n == 0) return;
  const dsc::Xrf &old = s.xrf;
  dsc::Xrf nx;
  nx.firstName = n + 1;
  nx.entries.resize(n);
  for (const dsc::XrfEntry &x : old.entries) {
    if (x.newNo >= 1 && x.newNo <= n) nx.entries[x.newNo - 1u] = x;
  }
  for (uint32_t k = 0; k < n; ++k) {
    nx.entries[k].pre = k < old.entries.size() ? old.entries[k].pre : std::vector<uint8_t>{};
    nx.entries[k].post = k < old.entries.size() ? old.entries[k].post : std::vector<uint8_t>{};
    if (nx.entries[k].name.empty()) {  // a field whose entry was lost keeps its stored name
      nx.entries[k].name = reinterpret_cast<const char *>(s.sss.data()) + dsc::rd16(s.sss.data(), dsnEntryOf(k + 1) + dsc::F_NAME);
      nx.entries[k].newNo = uint8_t(k + 1);
    }
  }
  // The operand of a value program after the renaming.
  auto renew = [&](dsc::ValueProgram &vp) {
    if (vp.token == dsc::T_FIELD && vp.field >= 1 && vp.field <= old.entries.size()) {
      const dsc::XrfEntry &was = old.entries[vp.field - 1u];
      if (was.newNo != 0) vp.field = was.newNo;
      else vp = dsc::ValueProgram{dsc::T_NAME, was.name, 0};
    } else if (vp.token == dsc::T_NAME) {
      for (size_t i = n; i < old.entries.size(); ++i) {
        if (old.entries[i].name == vp.text && old.entries[i].newNo != 0) {
          vp = dsc::ValueProgram{dsc::T_FIELD, "", old.entries[i].newNo};
          break;
        }
      }
    }
  };
  const uint8_t *o = s.sss.data();
  const uint32_t total = dsc::rd16(o, dsc::H_LENGTH);
  uint32_t tail = total;
  for (uint32_t off : {dsc::H_STREAM, dsc::H_PICTURES, dsc::H_SECTOPTS, dsc::H_CODEAREA}) {
    if (const uint32_t v = dsc::rd16(o, off); v != 0 && v < tail) tail = v;
  }
  dsc::Object a(o, o + dsc::kHeadLen + dsc::kEntryLen * n);
  for (uint32_t k = 1; k <= n; ++k) {
    const uint32_t e = dsnEntryOf(k);
    const std::string &name = nx.entries[k - 1].name;
    dsc::wr16(a.data(), e + dsc::F_NAME, uint32_t(a.size()));
    a.insert(a.end(), name.begin(), name.end());
    a.push_back(0);
    if (a.size() & 1) a.push_back(0);
    const uint32_t list = dsc::rd16(o, e + dsc::F_OPTS);
    if (list == 0) continue;
    const size_t at = a.size();
    a.resize(at + 2);
    const uint32_t listEnd = list + dsc::rd16(o, list);
    for (uint32_t p = list + 2; p + 4 <= listEnd;) {
      const uint32_t len = dsc::rd16(o, p);
      if (len < 4 || p + len > listEnd) break;
      dsc::ValueProgram vp;
      if ((o[p + 2] == 3 || o[p + 2] == 6) && dsc::dsc_read_value(o, p, vp)) {
        renew(vp);
        const std::vector<uint8_t> item = dsc::dsc_value_item(o[p + 2], vp);
        a.insert(a.end(), item.begin(), item.end());
      } else {
        a.insert(a.end(), o + p, o + p + len);
      }
      if (a.size() & 1) a.push_back(0);
      p += len + (len & 1);
    }
    dsc::wr16(a.data(), uint32_t(at), uint32_t(a.size() - at));
    dsc::wr16(a.data(), e + dsc::F_OPTS, uint32_t(at));
  }
  if (!rez_put_rebuilt(a, o, tail, total)) return;
  for (dsc::XrfEntry &x : nx.entries) {
    x.savedNo = x.newNo;
    x.savedKind = x.kind;
  }
  s.xrf = std::move(nx);
  dsc::dsr_22_adjust_cross_ref(s.sss.data(), s.xrf);
}

void dsn_d2_modify_name() {
  State &s = st();
  const std::string kept = s.curFieldName;
  s.curFieldName = rez_db_text("newfid");
  if (s.curFieldName == kept) return;
  if (dsn_n3_validate_id(s.curField) != 0) {
    s.curFieldName = kept;
    return;
  }
  s.section.changed = true;
  dsn_03_make_obj();
}

int dsn_d1_send_fids(const char *buf) {
  State &s = st();
  std::string list;  // grows as needed: 127 names of 30 characters fit
  const uint32_t n = dsnFieldCount();
  for (uint32_t k = 1; k <= n && k <= s.xrf.entries.size(); ++k) list += "<li>" + s.xrf.at(k).name;
  AWI_ITEM items[] = {{"sectfids", 1, list.data(), 0}, {nullptr, 0, nullptr, 0}};
  int r = 0;
  return awi(&r, 22, buf, items);
}

void dsn_n1_mark_and_send(int n) {
  State &s = st();
  dsr_06_set_field_decorations(n);
  const dsc::XrfEntry *x = entryWithNumber(n);
  s.curFieldName = x != nullptr ? x->name : "";
  const bool alpha = n >= 1 && uint32_t(n) <= dsnFieldCount() &&
                     (dsc::rd32(s.sss.data(), dsnEntryOf(uint32_t(n)) + dsc::F_FLAGS) & 3) != 0;
  std::string kind = rez_db_text(alpha ? "ALPHANUM" : "NUMERIC");
  std::string fid = s.curFieldName;
  AWI_ITEM items[] = {{"ftyp", 1, kind.data(), 0}, {"fid", 1, fid.data(), 0}, {nullptr, 0, nullptr, 0}};
  int r = 0;
  awi(&r, 7, items);
}

int dsn_00_main() {
  State &s = st();
  KOZ_PB *pb = awi_pb();
  rez_file_menu(false);
  const int n = int(dsnFieldCount());
  if (n == 0) {
    dsr_02_message("ERR11NOFIELD");
    return 2;
  }
  int r = 0;
  const std::string title = rez_db_text("NAMTITLE");
  awi(&r, 2, 2, 0, 0, -2, -2, title.c_str());
  awi(&r, 3, "DSCNAM", 1, static_cast<const char *>(nullptr));
  if (s.curField < 1 || s.curField > n) s.curField = 1;
  if (int rc = wcu_p_nb("curr", "!b1dclk", "0", 2, &pb)) dsr_01_close_down(rc);
  bool modified = false;
  for (int rounds = 0; rounds < 100000; ++rounds) {
    dsn_n1_mark_and_send(s.curField);
    if (awi(&r, 5, 1, static_cast<const char *const *>(nullptr)) != 0) break;
    const int kt = r & 0xFFFF, kv = r >> 16;
    if (kt == 3 && kv == 24) {
      dsr_07_reset_field_decorations(s.curField);
      break;
    }
    if (kt == 8 && kv == 15) dsr_01_close_down(0);
    if (kt == 8 && kv == 9) {
      awi(&r, 19, 1);
      continue;
    }
    char fid[64] = {};
    AWI_ITEM items[] = {{"fid", 1, fid, sizeof fid}, {nullptr, 0, nullptr, 0}};
    awi(&r, 6, items);
    if (!modified) {
      modified = true;
      s.section.changed = true;
      if (int rc = wcu_p_nb("veqabout", "object_modified", "yes", 2, &pb)) dsr_01_close_down(rc);
    }
    s.curFieldName = fid;
    if (dsn_n3_validate_id(s.curField) != 0) continue;
    dsr_07_reset_field_decorations(s.curField);
    if (kt == 8 && kv == 5) break;
    if (kt == 30 && kv == 32 && s.curField < n) ++s.curField;
    if (kt == 30 && kv == 33 && s.curField > 1) --s.curField;
  }
  if (int rc = wcu_p_nb("curr", "!b1dclk", "1", 2, &pb)) dsr_01_close_down(rc);
  dsn_03_make_obj();
  // Deleting its only section takes the form's window with it.
  awi(&r, 4, "DSCNAM");
  return 2;
}

}  // namespace rez
