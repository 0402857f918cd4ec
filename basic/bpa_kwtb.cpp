// Keyword tables of the four program kinds: step code, subroutines, field
// programs and guards. The tables hold the same entries in the same order;
// they differ in the statements a kind refuses and in the system names it
// allows (a refused system name has symbol type 20, which the scanner
// rejects). The guard table has no gostep and gostate, which a guard
// therefore scans as plain names.
#include <array>

#include "bpa_int.h"

namespace {

enum Kind { STEP, SUBR, FIELD, GUARD };

constexpr int kSlots = 138;  // 137 entries and the end entry

constexpr BPA_KW kw(const char *name, int type, BPA_STMFN stm = nullptr, BPA_FUNFN fun = nullptr) {
  BPA_KW e{};
  for (int i = 0; name[i] && i < 11; ++i) e.name[i] = name[i];
  e.type = int16_t(type);
  e.zero = 0;
  e.stm = stm;
  e.fun = fun;
  return e;
}

template <Kind K>
constexpr std::array<BPA_KW, kSlots> build() {
  std::array<BPA_KW, kSlots> t{};
  int i = 0;
  auto add = [&](const BPA_KW &e) { t[size_t(i++)] = e; };
  constexpr bool noAttr = K == STEP || K == GUARD;
  constexpr bool guard = K == GUARD;
  BPA_STMFN const no = bpa_p3j_illegal_stm;

  // Statement keywords.
  add(kw("let", 0, bpa_p30_let_to_obj));
  add(kw("goto", 0, bpa_p31_goto_to_obj));
  add(kw("go", 0, bpa_p32_go_to_to_obj));
  add(kw("if", 0, bpa_p33_if_to_obj));
  add(kw("then", BPA_S_THEN));
  add(kw("on", 0, bpa_p34_on_goto_to_obj));
  add(kw("gosub", 0, bpa_p3d_gosub_to_obj));
  add(kw("sect", 0, bpa_p36_sect_to_obj));
  add(kw("attr", 0, noAttr ? no : bpa_p37_attr_to_obj));
  add(kw("mode", 0, bpa_p3e_mode_to_obj));
  add(kw("stop", 0, bpa_p38_stop_to_obj));
  add(kw("exit", 0, guard ? no : bpa_p39_exit_to_obj));
  add(kw("return", 0, bpa_p3f_return_to_obj));
  add(kw("err", 0, guard ? no : bpa_p3a_err_to_obj));
  add(kw("warn", 0, guard ? no : bpa_p3b_warn_to_obj));
  add(kw("rem", 0, bpa_p3c_rem_to_obj));
  add(kw("call", 0, guard ? no : bpa_p35_call_to_obj));
  add(kw("buf_op", 0, bpa_p3g_bufop_to_obj));
  add(kw("key_op", 0, guard ? no : bpa_p3h_keyop_to_obj));
  add(kw("ups_op", 0, guard ? no : bpa_p3i_upsop_to_obj));
  add(kw("msg_op", 0, bpa_p3k_msgop_to_obj));
  add(kw("sts_op", 0, bpa_p3l_stsop_to_obj));
  if (!guard) {
    add(kw("gostep", 0, bpa_p3m_gostep_to_obj));
    add(kw("gostate", 0, bpa_p3n_gostate_to_obj));
  }
  add(kw("os_op", 0, bpa_p3o_osop_to_obj));
  add(kw("color", 0, noAttr ? no : bpa_p3p_colour_to_obj));
  add(kw("obj_op", 0, bpa_p3q_objop_to_obj));
  add(kw("file_op", 0, bpa_p3r_fileop_to_obj));
  add(kw("field_op", 0, bpa_p3s_fieldop_to_obj));
  add(kw("screencopy", 0, bpa_p3t_screencopy_to_obj));
  add(kw("dbox_op", 0, bpa_p3u_dboxop_to_obj));
  add(kw("dde_op", 0, bpa_p3v_ddeop_to_obj));
  add(kw("dial_op", 0, bpa_p3w_dialop_to_obj));
  add(kw("gtc_op", 0, bpa_p3y_gtcop_to_obj));
  add(kw("event_op", 0, bpa_p3z_eventop_to_obj));
  add(kw("clip_op", 0, bpa_p300_clipop_to_obj));
  add(kw("var_op", 0, bpa_p301_varop_to_obj));
  add(kw("raise", 0, bpa_p302_raise_to_obj));
  add(kw("resume", 0, bpa_p303_resume_to_obj));
  add(kw("endstep", 0, bpa_p304_endstep_to_obj));
  add(kw("tool_op", 0, bpa_p305_toolop_to_obj));

  // Operators and punctuation.
  for (const char *op : {"=", ">=", ">", "<=", "<", "<>"}) add(kw(op, BPA_S_COMPARE));
  for (const char *op : {"and", "or", "xor", "not"}) add(kw(op, BPA_S_LOGIC));
  add(kw("&", BPA_S_CONCAT));
  add(kw(":", BPA_S_PUNCT));
  for (const char *op : {"+", "-", "/", "*"}) add(kw(op, BPA_S_ARITH));
  add(kw(",", BPA_S_PUNCT));

  // Functions and the forms of names.
  add(kw("abs", BPA_S_NFUNC, nullptr, bpa_p40_abs_to_obj));
  add(kw("_:", BPA_S_AFUNC, nullptr, bpa_p41_substring_to_obj));
  add(kw("int", BPA_S_NFUNC, nullptr, bpa_p42_int_to_obj));
  add(kw("sgn", BPA_S_NFUNC, nullptr, bpa_p43_sgn_to_obj));
  add(kw("tim", BPA_S_NFUNC, nullptr, bpa_p45_tim_to_obj));
  add(kw("day", BPA_S_NFUNC, nullptr, bpa_p46_day_to_obj));
  add(kw("sys", BPA_S_NFUNC, nullptr, bpa_p47_sys_to_obj));
  add(kw("len", BPA_S_NFUNC, nullptr, bpa_p44_len_to_obj));
  add(kw("num", BPA_S_NFUNC, nullptr, bpa_p4b_num_to_obj));
  add(kw("str", BPA_S_AFUNC, nullptr, bpa_p4c_str_to_obj));
  add(kw("dat", BPA_S_NFUNC, nullptr, bpa_p48_dat_to_obj));
  add(kw("cdv", BPA_S_NFUNC, nullptr, bpa_p49_cdv_to_obj));
  add(kw("cdc", BPA_S_NFUNC, nullptr, bpa_p4d_cdc_to_obj));
  add(kw("pos", BPA_S_NFUNC, nullptr, bpa_p4a_pos_to_obj));
  add(kw("veqdir", BPA_S_NFUNC, nullptr, bpa_p4e_veqdir_to_obj));
  add(kw("veqfile", BPA_S_NFUNC, nullptr, bpa_p4f_veqfile_to_obj));
  for (const char *f : {"isalpha", "isupper", "islower", "isnum", "isalnum"})
    add(kw(f, BPA_S_NFUNC, nullptr, bpa_p4g_isfunc_to_obj));
  for (const char *f : {"toupper", "tolower", "toname"})
    add(kw(f, BPA_S_AFUNC, nullptr, bpa_p4h_tofunc_to_obj));
  add(kw("ustr", BPA_S_AFUNC, nullptr, bpa_p4c_str_to_obj));
  add(kw("buf_ref", BPA_S_BFUNC, nullptr, bpa_p4i_bufref_to_obj));
  add(kw("expand", BPA_S_AFUNC, nullptr, bpa_p4j_expand_to_obj));
  add(kw("hex", BPA_S_STRING, nullptr, bpa_p4k_hex_to_obj));
  add(kw("~:", BPA_S_IXFLD, nullptr, bpa_p4l_ixfld_to_obj));
  add(kw("struct", BPA_S_STRUCT, nullptr, bpa_p4m_struct_to_obj));
  add(kw("~.", BPA_S_MULDOT, nullptr, bpa_p4n_muldot_to_obj));
  add(kw("rpos", BPA_S_NFUNC, nullptr, bpa_p4o_rpos_to_obj));

  // System names.
  constexpr int curfld = (K == STEP || K == GUARD) ? BPA_S_DENIED : BPA_S_CURFLD;
  add(kw("!inp", curfld));
  add(kw("!fid", curfld));
  add(kw("!pre", curfld));
  add(kw("!emp", BPA_S_EMP));
  add(kw("!retc", BPA_S_NSYS));
  add(kw("!guard", (K == SUBR || K == GUARD) ? BPA_S_NSYS : BPA_S_DENIED));
  add(kw("!controlID", (K == SUBR || K == FIELD) ? BPA_S_ASYS : BPA_S_DENIED));

  // Brackets.
  for (const char *b : {"(", ")", "[", "]"}) add(kw(b, BPA_S_PUNCT));

  // Option words.
  for (const char *w : {"to", "ul", "bl", "ri", "pr", "bz", "sb", "sp", "gu", "au", "set", "res",
                        "tog", "def", "ups", "update", "clear", "fg", "bg", "default", "white",
                        "cyan", "magenta", "blue", "yellow", "green", "red", "black", "lgrey",
                        "lcyan", "lmagenta", "lblue", "brown", "lgreen", "lred", "dgrey"})
    add(kw(w, BPA_S_OPTION));
  return t;
}

constexpr auto kStep = build<STEP>();
constexpr auto kSubr = build<SUBR>();
constexpr auto kField = build<FIELD>();
constexpr auto kGuard = build<GUARD>();

// Each table has an index (BpaKwIndex); a name listed twice keeps its
// first entry, as the walk in table order finds it.
constexpr size_t nameLength(const BPA_KW &e) {
  size_t n = 0;
  while (n < sizeof e.name && e.name[n]) ++n;
  return n;
}

constexpr BpaKwIndex buildIndex(const std::array<BPA_KW, kSlots> &t) {
  BpaKwIndex ix{};
  for (int16_t &slot : ix.slot) slot = -1;
  for (int16_t &one : ix.single) one = -1;
  for (size_t i = 0; i < t.size() && t[i].name[0]; ++i) {
    const size_t n = nameLength(t[i]);
    const auto first = static_cast<unsigned char>(t[i].name[0]);
    ix.lengths[first] |= uint16_t(1u << n);
    if (n == 1 && ix.single[first] < 0) ix.single[first] = int16_t(i);
    size_t h = bpa_kw_hash(t[i].name, n);
    bool listed = false;
    for (; ix.slot[h] >= 0; h = (h + 1) & (BpaKwIndex::kSlots - 1))
      if (bpa_kw_same(t[size_t(ix.slot[h])], t[i].name, n)) listed = true;
    if (!listed) ix.slot[h] = int16_t(i);
  }
  return ix;
}

constexpr BpaKwIndex kStepIx = buildIndex(kStep);
constexpr BpaKwIndex kSubrIx = buildIndex(kSubr);
constexpr BpaKwIndex kFieldIx = buildIndex(kField);
constexpr BpaKwIndex kGuardIx = buildIndex(kGuard);

}  // namespace

const BpaKwIndex *bpa_kw_index(const BPA_KW *table) {
  if (table == kStep.data()) return &kStepIx;
  if (table == kSubr.data()) return &kSubrIx;
  if (table == kField.data()) return &kFieldIx;
  if (table == kGuard.data()) return &kGuardIx;
  return nullptr;
}

const BPA_KW *const bpa_step = kStep.data();
const BPA_KW *const bpa_subr = kSubr.data();
const BPA_KW *const bpa_field = kField.data();
const BPA_KW *const bpa_guard = kGuard.data();

const BPA_KW *bpa_kw_walk(const BPA_KW *table, const char *name, size_t n) {
  if (n > size_t(BPA_KW_MAX) || n == 0) return nullptr;
  for (const BPA_KW *e = table; e->name[0]; ++e)
    if (e->name[0] == name[0] && std::strncmp(e->name, name, n) == 0 && e->name[n] == 0) return e;
  return nullptr;
}

const BPA_KW *bpa_kw_find(const BPA_KW *table, const char *name, size_t n) {
  const BpaKwIndex *ix = bpa_kw_index(table);
  return ix ? bpa_kw_indexed(ix, table, name, n) : bpa_kw_walk(table, name, n);
}
