// Data Section Creator: the section options dialogue on the form DSCSEC:
// size, decimal separator and flags, default decorations, menu and help
// references of the section, with the checks of its fields.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "veq/rez.h"
#include "veq/wcu.h"

namespace rez {

namespace {

uint32_t bit(const uint8_t *o, uint32_t off, uint32_t b) { return (dsc::rd32(o, off) & b) != 0 ? 1 : 0; }

// The text of a section option item (its data up to the item's end).
std::string dssItemText(const uint8_t *o, uint32_t item, bool secondBehindComma) {
  const uint32_t len = dsc::rd16(o, item);
  if (len <= 4) return {};
  const char *p = reinterpret_cast<const char *>(o + item + 4);
  std::string first(p, strnlen(p, len - 4));
  if (secondBehindComma && first.size() + 1 < len - 4) {
    const char *q = p + first.size() + 1;
    const std::string second(q, strnlen(q, len - 4 - first.size() - 1));
    if (!second.empty()) first += "," + second;
  }
  return first;
}

// The used rows and columns of the grid: the last row and the column
// behind the last cell that hold something.
void used(int &rows, int &cols) {
  const dsc::Ses &ses = st().ses;
  rows = cols = 0;
  for (int r = 0; r < ses.rows; ++r) {
    for (int c = 0; c < ses.cols; ++c) {
      if (!ses.at(r, c).empty()) {
        rows = r + 1;
        if (c + 1 > cols) cols = c + 1;
      }
    }
  }
}

bool dssNumber(const char *text, long &v) {
  if (text == nullptr) return false;
  while (*text == ' ') ++text;
  char *end = nullptr;
  v = std::strtol(text, &end, 10);
  if (end == text) return false;
  while (*end == ' ') ++end;
  return *end == '\0';
}

struct Values {
  int32_t pl, ae, dp, ea, ml, mc, ddsri, ddsul, ddsto, ddsbl, dddri, dddul, dddto, dddbl, sechm;
  char sechm_text[4], sechtext[80], secskref[84];
};

}  // namespace

void dss_05_unpack() {
  State &s = st();
  const uint8_t *o = s.sss.data();
  dsc::Sattr &a = s.sattr;
  a.pl = o[dsc::H_PL];
  a.ae = o[dsc::H_FLAGS] & 1;
  a.dp = (o[dsc::H_FLAGS] >> 1) & 1;
  a.ea = (o[dsc::H_FLAGS] >> 3) & 1;
  a.ml = o[dsc::H_ROWS];
  a.mc = o[dsc::H_COLS];
  a.ddsri = int(bit(o, dsc::H_DISPLAY, 1u << 14));
  a.ddsul = int(bit(o, dsc::H_DISPLAY, 1u << 13));
  a.ddsto = int(bit(o, dsc::H_DISPLAY, 1u << 12));
  a.ddsbl = int(bit(o, dsc::H_DISPLAY, 1u << 15));
  a.dddri = int(bit(o, dsc::H_DISPLAY, 1u << 30));
  a.dddul = int(bit(o, dsc::H_DISPLAY, 1u << 29));
  a.dddto = int(bit(o, dsc::H_DISPLAY, 1u << 28));
  a.dddbl = int(bit(o, dsc::H_DISPLAY, 1u << 31));
  a.sechm = 0;
  a.sechtext.clear();
  a.secskref.clear();
  if (const uint32_t help = dsc::dsr_23_find_sect_opts(o, 15)) {
    a.sechm = o[help + 3];
    a.sechtext = dssItemText(o, help, true).substr(0, 78);
  }
  if (const uint32_t menu = dsc::dsr_23_find_sect_opts(o, 9)) a.secskref = dssItemText(o, menu, false).substr(0, 80);
}

void dss_04_build() {
  State &s = st();
  const uint8_t *o = s.sss.data();
  const int oldRows = o[dsc::H_ROWS], oldCols = o[dsc::H_COLS];
  const uint32_t oldDisplay = dsc::rd32(o, dsc::H_DISPLAY);
  dsc::Object work = s.sss;
  work.resize(std::max<size_t>(work.size(), dsc::rd16(o, dsc::H_LENGTH) + s.sattr.sechtext.size() +
                                                s.sattr.secskref.size() + 256));
  if (dsc::dsr_08_make_sect_head(work, s.sattr)) {
    dsr_02_message("ERR32MAXOBJ");
    return;
  }
  s.sss = std::move(work);
  if (s.sss[dsc::H_VERSION] >> 3 > s.section.version) s.section.version = s.sss[dsc::H_VERSION] >> 3;
  const uint8_t *n = s.sss.data();
  if (n[dsc::H_ROWS] != oldRows || n[dsc::H_COLS] != oldCols) {
    // The grid anew at the new size; the fields' code stays in the table.
    dsc::Ses ses;
    if (!dsc::dsr_13_make_sect_edit_struct(s.sss, ses)) {
      s.ses = std::move(ses);
      s.rows = s.ses.rows;
      s.cols = s.ses.cols;
      s.section.firstTime = true;
    }
    s.section.refresh = true;
  } else if (dsc::rd32(n, dsc::H_DISPLAY) != oldDisplay) {
    s.section.refresh = true;
  }
}

const char *dss_x1_max_line_test(const char *text, KOZ_PB *, void *) {
  long v = 0;
  if (!dssNumber(text, v) || v < 1 || v > 200) return rez_exit_fill("ERR08RANGE", {1L, 200L});
  int rows = 0, cols = 0;
  used(rows, cols);
  if (v < rows) return rez_exit_fill("ERR09EFFLIN", {long(rows)});
  return nullptr;
}

const char *dss_x2_max_col_test(const char *text, KOZ_PB *pb, void *) {
  long v = 0;
  if (!dssNumber(text, v) || v < 1 || v > 255) return rez_exit_fill("ERR08RANGE", {1L, 255L});
  int rows = 0, cols = 0;
  used(rows, cols);
  if (v < cols) return rez_exit_fill("ERR10EFFCOL", {long(cols)});
  long ml = 0;
  if (!dssNumber(rez_exit_answer(pb, "ml").c_str(), ml)) ml = st().sattr.ml;
  if (ml >= 1 && dsc::dsc_editstr_size(int(ml), int(v)) >= 65536) return rez_exit_fill("ERR34EDITSTR", {});
  return nullptr;
}

const char *dss_x3_help_test(const char *text, KOZ_PB *, void *) { return rez_exit_help(text, "sechtext", false); }

void rez_lookup(const char *referenceField) {
  State &s = st();
  char field[HOI_CF_ID_SIZE] = {};
  if (KOZ_PB *rec = awi_rec_pb()) koz_gets(rec, HOI_CF_ID, HOI_CF_ID_SIZE, field);
  if (std::strcmp(field, referenceField) != 0) {
    dsf_07_menu(nullptr, 0);
    return;
  }
  char text[84] = {};
  AWI_ITEM items[] = {{referenceField, 1, text, sizeof text}, {nullptr, 0, nullptr, 0}};
  int r = 0;
  awi(&r, 6, items);
  std::string file = text[0] != '\0' ? std::string(text) : s.section.fileName;
  if (file.size() > 4 && file.compare(file.size() - 4, 4, ".koz") == 0) file.resize(file.size() - 4);
  dsf_07_menu(file.c_str(), 0);
}

AWI_EXIT *rez_exits() {
  static AWI_EXIT table[AWI_EXITS] = {
      nullptr,          nullptr,          dss_x1_max_line_test,  dss_x2_max_col_test,  dss_x3_help_test,
      dsa_x1_def_val,   dsa_x2_dupl_val,  dsa_x3_help_test,      dsa_x4_print_pos_line, dsa_x5_print_pos_col,
      dsa_x6_min_len,   dsa_x7_dec_enter, dsa_x8_input_device,   dsa_x9_fid_list};
  return table;
}

int dss_00_main() {
  State &s = st();
  KOZ_PB *pb = awi_pb();
  {
    // Only the object menu applies meanwhile.
    std::vector<const char *> names, values, prefixes;
    for (int i = 0; i < 9; ++i) {
      names.push_back(i == 0 ? "edit1" : i == 1 ? "edit2" : i == 2 ? "edit3" : i == 3 ? "edit4" : i == 4 ? "edit5"
                      : i == 5 ? "edit6" : i == 6 ? "edit7" : i == 7 ? "edit8" : "edit9");
      values.push_back(s.editTexts[i].c_str());
      prefixes.push_back("_");
    }
    const char *fileKeys[7] = {"Open", "New", "Save", "Saveas", "Lookup", "Object", "Reposutil"};
    for (int i = 0; i < 7; ++i) {
      names.push_back(fileKeys[i]);
      values.push_back(s.fileTexts[i].c_str());
      prefixes.push_back(i == 5 ? "" : "_");
    }
    names.push_back(nullptr);
    values.push_back(nullptr);
    prefixes.push_back(nullptr);
    if (int rc = wcu_upd_buf_field(values.data(), names.data(), "skey", &pb, prefixes.data())) dsr_01_close_down(rc);
    const char *showNames[] = {"show_x", nullptr};
    const char *showValues[] = {"_~Show position", nullptr};
    if (int rc = wcu_upd_buf_field(showValues, showNames, "@", &pb)) dsr_01_close_down(rc);
  }
  dss_05_unpack();
  int r = 0;
  const std::string title = rez_db_text("SECTITLE");
  awi(&r, 2, 2, 0, 0, -2, -2, title.c_str());
  awi(&r, 3, "DSCSEC", 1, static_cast<const char *>(nullptr));

  Values v{};
  auto toForm = [&] {
    const dsc::Sattr &a = s.sattr;
    v = Values{a.pl, a.ae, a.dp, a.ea, a.ml, a.mc, a.ddsri, a.ddsul, a.ddsto, a.ddsbl,
               a.dddri, a.dddul, a.dddto, a.dddbl, a.sechm, {}, {}, {}};
    std::snprintf(v.sechtext, sizeof v.sechtext, "%s", a.sechtext.c_str());
    std::snprintf(v.secskref, sizeof v.secskref, "%s", a.secskref.c_str());
    v.sechm_text[0] = char(a.sechm);
  };
  auto items = [&v](AWI_ITEM *out) {
    const std::pair<const char *, int32_t *> nums[] = {
        {"pl", &v.pl},       {"ae", &v.ae},       {"dp", &v.dp},       {"ea", &v.ea},       {"ml", &v.ml},
        {"mc", &v.mc},       {"ddsri", &v.ddsri}, {"ddsul", &v.ddsul}, {"ddsto", &v.ddsto}, {"ddsbl", &v.ddsbl},
        {"dddri", &v.dddri}, {"dddul", &v.dddul}, {"dddto", &v.dddto}, {"dddbl", &v.dddbl}, {"sechm", &v.sechm}};
    int i = 0;
    for (const auto &[name, p] : nums) out[i++] = {name, 2, p, 4};
    out[i++] = {"sechtext", 1, v.sechtext, sizeof v.sechtext};
    out[i++] = {"secskref", 1, v.secskref, sizeof v.secskref};
    out[i] = {nullptr, 0, nullptr, 0};
  };
  AWI_ITEM list[18];
  toForm();
  items(list);
  awi(&r, 7, list);
  if (int rc = wcu_p_nb("curr", "!b1dclk", "0", 2, &pb)) dsr_01_close_down(rc);
  int mode = 1;
  for (int rounds = 0; rounds < 100000; ++rounds) {
    int kt = 0, kv = 0;
    if (!rez_form_key(mode, kt, kv)) break;
    if (kt == 3 && kv == 24) break;
    if (kt == 8 && kv == 9) {
      awi(&r, 19, 1);
      awi(&r, 7, list);
      continue;
    }
    if (kt == 29 && kv == 39) {
      rez_lookup("secskref");
      mode = 2;
      continue;
    }
    if (kt == 8 && kv == 29) {
      mode = 2;
      continue;
    }
    if (kt == 8 && (kv == 5 || kv == 3)) {
      awi(&r, 6, list);
      if (!s.section.changed) rez_mark_changed();
      dsc::Sattr &a = s.sattr;
      a.pl = v.pl;
      a.ae = v.ae != 0;
      a.dp = v.dp != 0;
      a.ea = v.ea != 0;
      a.ml = v.ml;
      a.mc = v.mc;
      a.ddsri = v.ddsri != 0;
      a.ddsul = v.ddsul != 0;
      a.ddsto = v.ddsto != 0;
      a.ddsbl = v.ddsbl != 0;
      a.dddri = v.dddri != 0;
      a.dddul = v.dddul != 0;
      a.dddto = v.dddto != 0;
      a.dddbl = v.dddbl != 0;
      a.sechm = v.sechm;
      a.sechtext = v.sechtext;
      a.secskref = v.secskref;
      dss_04_build();
      break;
    }
  }
  if (int rc = wcu_p_nb("curr", "!b1dclk", "1", 2, &pb)) dsr_01_close_down(rc);
  // Deleting its only section takes the form's window with it.
  awi(&r, 4, "DSCSEC");
  return 2;
}

}  // namespace rez
