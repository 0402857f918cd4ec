// Text section editor: the fifteen operations of row 3 of the section-editor
// table. A text section's records hang on its section descriptor; only the
// section whose text lies in the shared buffer may change it, so every
// operation that changes a text first brings that text into the buffer
// (saving the one there) and points D and E at its records for the call.
#include <algorithm>
#include <climits>
#include <initializer_list>
#include <cstring>
#include <set>
#include <string>

#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dse.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_pb.h"
#include "veq/hoi_serv.h"
#include "veq/slh.h"
#include "veq/ssm_rec.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"
#include "veq/tse.h"
#include "veq/vth.h"

using namespace veq::tse;

namespace {

constexpr uint16_t kText = 0xC715, kNames = 0xC402;

// The editor's record on a section descriptor.
struct Tse_Sect {
  SSM_SD *sd = nullptr;
  Doc_Descr *doc = nullptr;
  Edit_Env *env = nullptr;
  std::vector<uint8_t> text_copy;       // saved text, all codes before the gap
  std::vector<Line_Entry> lines_copy;   // saved line table
  int32_t text_len = 0, lines_len = 0;
  int32_t valid = 0;                    // 1 while the text lies in the shared buffer
  // The shared buffer and table, kept when no copies could be made.
  std::unique_ptr<uint8_t[]> own_buf;
  std::unique_ptr<Line_Entry[]> own_lines;
  int32_t own_bufsize = 0;
  int16_t own_linsize = 0;
};

Tse_Sect *g_in_buf = nullptr;  // the section whose text lies in the shared buffer
std::set<Tse_Sect *> g_live;   // every section's record, freed at the latest by tse_kill
std::string g_cust[12];        // "ts250" ... "ts261"

Tse_Sect *sect_of(SSM_SD *sd) { return sd != nullptr ? static_cast<Tse_Sect *>(sd->editor_data) : nullptr; }

bool alloc_refused() { return tse_alloc_fails != nullptr && tse_alloc_fails(); }

// Saves the text and lines of s out of the shared storage. Without memory
// for copies the section keeps the shared buffer and table themselves.
void save(Tse_Sect *s) {
  if (s == nullptr || s->valid == 0) return;
  Tse_Switch sw(s->doc, s->env);
  setgap_pos(E->text_len - 2);
  E->redisplay = 0;
  const size_t need = static_cast<size_t>(E->text_len) + TSE_RESERVE + 1;
  int n = E->nlines + 1;
  bool ok = !alloc_refused();
  if (ok) {
    try {
      if (s->text_copy.size() < need) s->text_copy.assign(need, 0);
      s->lines_copy.assign(static_cast<size_t>(n + 10), Line_Entry());
    } catch (...) {
      ok = false;
    }
  }
  if (!ok) {
    tse_shared_yield(s->own_buf, s->own_lines);
    s->own_bufsize = E->buf_size;
    s->own_linsize = E->lin_size;
    s->valid = 0;
    g_in_buf = nullptr;
    return;
  }
  std::memcpy(s->text_copy.data(), E->buf, static_cast<size_t>(E->gap_start));
  s->text_copy[static_cast<size_t>(E->gap_start)] = E->buf[E->gap_end];
  s->text_copy[static_cast<size_t>(E->gap_start) + 1] = E->buf[E->gap_end + 1];
  for (int i = 0; i < n; ++i) s->lines_copy[static_cast<size_t>(i)] = E->lines[i];
  s->text_len = E->text_len;
  s->lines_len = n * 24;
  E->buf = s->text_copy.data();
  E->buf_size = static_cast<int32_t>(s->text_copy.size());
  E->buf_limit = E->buf_size - TSE_RESERVE;
  E->gap_start = E->text_len;
  E->gap_end = E->buf_size - 1;
  E->lines = s->lines_copy.data();
  E->lin_size = static_cast<int16_t>(s->lines_copy.size());
  E->lin_limit = static_cast<int16_t>(E->lin_size - 10);
  s->valid = 0;
  if (g_in_buf == s) g_in_buf = nullptr;
}

// Brings the text of s into the shared buffer: false without memory (the
// text stays where it is).
bool load(Tse_Sect *s) {
  if (s == nullptr) return false;
  if (g_in_buf == s && s->valid != 0) return true;
  if (g_in_buf != nullptr) save(g_in_buf);
  Edit_Env *env = s->env;
  if (s->own_buf) {
    if (tse_shared_buf() == nullptr) {
      // Its own buffer and table become the shared ones again.
      tse_shared_adopt(s->own_buf, s->own_bufsize, s->own_lines, s->own_linsize);
      s->valid = 1;
      g_in_buf = s;
      return true;
    }
    // Another section made new shared storage meanwhile: copy into it.
    if (!tse_shared_make(std::max(s->own_bufsize, tse_bufsize()), std::max(s->own_linsize, tse_linsize())))
      return false;
    const int32_t behind = env->text_len - env->gap_start;
    uint8_t *b = tse_shared_buf();
    std::memcpy(b, env->buf, static_cast<size_t>(env->gap_start));
    std::memcpy(b + tse_bufsize() - 1 - behind, env->buf + env->gap_end, static_cast<size_t>(behind));
    Line_Entry *t = tse_shared_lines();
    for (int i = 0; i < tse_linsize(); ++i) t[i] = i <= env->nlines ? env->lines[i] : Line_Entry();
    env->gap_end = tse_bufsize() - 1 - behind;
    s->own_buf.reset();
    s->own_lines.reset();
  } else {
    int32_t size = std::max(tse_bufsize(), TSE_BUF_FIRST);
    while (size < s->text_len + TSE_RESERVE + 1 && size < TSE_BUF_MAX) size += TSE_BUF_STEP;
    int16_t lsize = std::max<int16_t>(tse_linsize(), static_cast<int16_t>(TSE_LIN_FIRST));
    while (lsize < env->nlines + 11 && lsize < TSE_LIN_MAX) lsize = static_cast<int16_t>(lsize + TSE_LIN_STEP);
    if (!tse_shared_make(size, lsize)) return false;
    uint8_t *b = tse_shared_buf();
    std::memcpy(b, s->text_copy.data(), static_cast<size_t>(s->text_len - 2));
    b[tse_bufsize() - 3] = s->text_copy[static_cast<size_t>(s->text_len - 2)];
    b[tse_bufsize() - 2] = s->text_copy[static_cast<size_t>(s->text_len - 1)];
    Line_Entry *t = tse_shared_lines();
    const int n = s->lines_len / 24;
    for (int i = 0; i < tse_linsize(); ++i) t[i] = i < n ? s->lines_copy[static_cast<size_t>(i)] : Line_Entry();
    env->text_len = s->text_len;
    env->gap_start = s->text_len - 2;
    env->gap_end = tse_bufsize() - 3;
  }
  env->buf = tse_shared_buf();
  env->buf_size = tse_bufsize();
  env->buf_limit = env->buf_size - TSE_RESERVE;
  env->lines = tse_shared_lines();
  env->lin_size = tse_linsize();
  env->lin_limit = static_cast<int16_t>(env->lin_size - 10);
  s->valid = 1;
  g_in_buf = s;
  return true;
}

void free_sect(SSM_SD *sd, Tse_Sect *s) {
  if (s->env != nullptr) {
    Tse_Switch sw(s->doc, s->env);
    tse_free_env(s->env);
  }
  if (s->doc != nullptr) tse_free_doc(s->doc);
  g_live.erase(s);
  if (g_in_buf == s) g_in_buf = nullptr;
  if (D == s->doc) D = nullptr;
  if (E == s->env) E = nullptr;
  delete s->env;
  delete s->doc;
  delete s;
  if (sd != nullptr && sd->editor_data == s) sd->editor_data = nullptr;
}

// A screen of a section: the section display services of its list window.
class Ssm_Screen : public Tse_Screen {
 public:
  explicit Ssm_Screen(SSM_SD *sd) : sd_(sd), prev_(tse_screen) { tse_screen = this; }
  ~Ssm_Screen() override { tse_screen = prev_; }
  Ssm_Screen(const Ssm_Screen &) = delete;
  Ssm_Screen &operator=(const Ssm_Screen &) = delete;

  void put(int row, int col, const std::vector<Tse_Cell> &cells) override {
    VTH_LS *ls = lwin();
    // Cells beyond the section's columns are not drawn (a line longer than
    // the width waits for its rewrap).
    const size_t n = col < sd_->cols ? std::min<size_t>(cells.size(), static_cast<size_t>(sd_->cols - col)) : 0;
    size_t i = 0;
    while (i < n) {
      // One call per stretch of equal attribute and glyph set.
      size_t j = i;
      std::string run;
      while (j < n && cells[j].att == cells[i].att && cells[j].set == cells[i].set) {
        run += static_cast<char>(cells[j].glyph == 0 ? ' ' : cells[j].glyph);
        ++j;
      }
      const uint32_t prev = ls != nullptr ? ls->attr : 0;
      if (ls != nullptr) vth_puat(ls, 0, (cells[i].att << 24) | cells[i].set);
      ssm_geds(sd_, row, col + static_cast<int>(i), run.c_str(), static_cast<uint16_t>(run.size()));
      if (ls != nullptr) vth_puat(ls, 0, prev);
      i = j;
    }
  }
  void blank(int r0, int c0, int r1, int c1) override { ssm_rgcl(sd_, r0, c0, r1, c1); }
  // The rows move inside the block they span (the section keeps its
  // height, unlike ssm_blsc, which grows it for rows pushed down).
  bool scroll(int dir, int count, int r0, int c0, int r1, int c1) override {
    VTH_LS *ls = lwin();
    if (ls == nullptr) return true;
    const int l0 = ssm_vtr(0, nullptr, nullptr, sd_, r0), l1 = ssm_vtr(0, nullptr, nullptr, sd_, r1);
    if (l0 < 0 || l1 < 0) return false;
    vth_blsc(ls, dir, count, l0, c0 + sd_->col, l1, c1 + sd_->col);
    return true;
  }
  void cursor(int row, int col) override { ssm_abwi(sd_, row, col); }
  void reverse(int kind, int row, int c0, int c1) override { ssm_rgat(sd_, kind, row, c0, row, c1, 0x10000000); }

 private:
  VTH_LS *lwin() const {
    return sd_ != nullptr && sd_->pd != nullptr && sd_->pd->fd != nullptr ? sd_->pd->fd->lwin : nullptr;
  }
  SSM_SD *sd_;
  Tse_Screen *prev_;
};

// The menu items that follow the editor's state: named text items of the
// soft-key buffer "skey", their texts the customizing texts "ts250" to
// "ts261" (a text beginning with "_" shows the item disabled).
const char *const kSoftNames[] = {"_edit5", "_edit6", "_edit7", "_edit8", "_edit9", "_reveal_x",
                                  "ts256",  "ts257",  "ts258",  "ts259",  "ts260",  "ts261"};

TLV_ADM *skey() { return hoi_cddr() != nullptr ? hoi_cddr()->skey : nullptr; }

// Writes menu item i (an index of kSoftNames), disabled with "_" in front.
void put_item(TLV_ADM *sk, int i, bool disabled) {
  const std::string text = (disabled ? "_" : "") + g_cust[i];
  tlv_ditem(sk, TLV_TEXT, kSoftNames[i]);
  tlv_witem(sk, TLV_TEXT, kSoftNames[i], static_cast<int32_t>(text.size()) + 1, text.c_str());
}

void write_softkeys() { tse_menu(0); }

void remove_softkeys() {
  TLV_ADM *sk = skey();
  if (sk == nullptr) return;
  for (const char *name : kSoftNames) tlv_ditem(sk, TLV_TEXT, name);
  tlv_opt(sk);
}

// The keys the editor accepts, per key type, for normal input and for
// read-only editing.
struct Key_List {
  int type;
  std::vector<int> values;
};
std::vector<int> span(int a, int b) {
  std::vector<int> v;
  for (int k = a; k <= b; ++k) v.push_back(k);
  return v;
}
std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (const auto &p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

}  // namespace

// Hands the section's accepted key list to the section manager: one item
// per key type (0xC4 and the type, a big-endian length with the header,
// the key values, padded to an even length).
extern "C" int tse_xfkt(SSM_SD *sd, int mode) {
  const std::vector<Key_List> normal = {
      {8, {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 15, 17, 26}},
      {9, join({{1, 2, 3, 4, 6}, span(10, 20)})},
      {10, join({span(1, 7), span(11, 18), span(21, 25), span(27, 29), span(31, 43), span(81, 92)})}};
  const std::vector<Key_List> readonly = {{8, {1, 2, 4, 5, 7, 8, 9, 12, 13, 15}},
                                          {9, {10, 11}},
                                          {10, join({span(11, 18), {29, 35, 36}, span(81, 92)})}};
  TLV_ADM *list = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
  if (list == nullptr) return 0;
  for (const Key_List &k : mode == 4 ? normal : readonly) {
    std::string bytes;
    for (int v : k.values) bytes += static_cast<char>(v);
    if (bytes.size() % 2 != 0) bytes += '\0';
    tlv_wnid(list, static_cast<uint16_t>(0xC400 | k.type), static_cast<int32_t>(bytes.size()), bytes.data());
  }
  // The section manager hands a list on once per section type; normal and
  // read-only input of text sections differ, so the list is handed on anew.
  static int last_mode = -1;
  if (mode != last_mode) ssm_refkt();
  last_mode = mode;
  const int rc = ssm_xfkt(sd, list, tlv_admEffSize(list), 8);
  tlv_close(list);
  return rc;
}

namespace {

// Places the cursor from the parameter block's row and column.
void place_cursor(KOZ_PB *pb) {
  int16_t L = 0, C = 0;
  ret_line(E->text_len - 2, &L, &C);
  uint16_t row = hoi_pbu16(pb, HOI_CUR_ROW), col = hoi_pbu16(pb, HOI_CUR_COL);
  if (row == 0) row = 1;
  if (col == 0) col = 1;
  int16_t line = row == 0xFFFF ? L : static_cast<int16_t>(std::min<int32_t>(row - 1, L));
  E->cur_line = line;
  const int16_t m = tse_lmargin(line);
  const int32_t n = E->lines[line + 1].start - E->lines[line].start;
  int32_t scol = col == 0xFFFF ? n - 1 : col - 1;
  if (scol < m) scol += m;
  E->cur_scol = static_cast<int16_t>(scol);
  E->cur_col = static_cast<int16_t>(m + n <= scol ? n - 1 : scol - m);
  if (col == 0xFFFF) E->cur_scol = static_cast<int16_t>(m + E->cur_col);
}

// The closing answers of receive and send: length, width and cursor.
void answer(KOZ_PB *pb, SSM_SD *sd) {
  int16_t L = 0, C = 0;
  ret_line(E->text_len - 2, &L, &C);
  const uint16_t len = static_cast<uint16_t>(std::min<int32_t>(sd->max_rows, L + 1));
  hoi_pbput16(pb, HOI_SEC_LEN, len);
  hoi_pbput16(pb, HOI_SEC_WIDTH, sd->cols);
  hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(E->cur_line + 1));
  hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(E->cur_scol + 1));
}

void cut_rows(KOZ_PB *pb, SSM_SD *sd) {
  const uint16_t len = hoi_pbu16(pb, HOI_SEC_LEN);
  if (len < sd->rows) ssm_adse(sd, len, 0, sd->rows - 1, sd->cols - 1);
}

// Writes the range as an unnamed item 0xC715 (plain characters with ascii).
int write_range(SSM_SD *sd, int32_t first, int32_t last, bool ascii, TLV_ADM *db) {
  const uint8_t keep = D->ascii_mode;
  D->ascii_mode = ascii ? 1 : 0;
  const int rc = tse_write(sd, first, last, 1, db);
  D->ascii_mode = keep;
  return rc;
}

// Removes the text from first to the end (with ascii_mode set, so that no
// reference comes back) and asks for a rewrap from the line before.
void remove_to_end(int32_t first) {
  int32_t last = E->text_len - 3;
  if (adj_txt_block(&first, &last, 0) != 0) return;
  E->offs[0].pos[0] = last + 1;
  const uint8_t keep = D->ascii_mode;
  D->ascii_mode = 1;
  del_text(first, last);
  D->ascii_mode = keep;
  int16_t l = 0, c = 0;
  ret_line(first, &l, &c);
  E->ww_request = 1;
  E->ww_line = static_cast<int16_t>(l > 0 ? l - 1 : 0);
  if (E->cur_line >= E->nlines - 1) {
    E->cur_line = static_cast<int16_t>(E->nlines - 2);
    E->cur_col = 0;
  }
}

// The tab stop of a column that an indent level moves to: the first stop
// at or after it; the last when all lie before it; else the nearer of the
// stops before and after it (the earlier on a tie).
int32_t nearest_stop(const Column &c, int32_t level) {
  const int n = std::min<int32_t>(c.ntabs, 30);
  if (n <= 0) return level;
  int k = 0;
  while (k < n && c.tabs[k] < level) ++k;
  if (k == n) return c.tabs[n - 1];
  if (k == 0) return c.tabs[0];
  return level - c.tabs[k - 1] <= c.tabs[k] - level ? c.tabs[k - 1] : c.tabs[k];
}

}  // namespace

void veq::tse::tse_menu(int how) {
  TLV_ADM *sk = skey();
  if (sk == nullptr || D == nullptr || E == nullptr) return;
  const bool none = E->offs[4].pos[0] == -1;  // nothing to undelete
  switch (how) {
    case 0:
      for (int i = 0; i < 12; ++i) put_item(sk, i, (i == 4 && none) || i == 11);
      break;
    case 1:  // the block definition: only its own item stays usable
      for (int i = 2; i < 12; ++i) put_item(sk, i, i != 11);
      break;
    case 2:
      for (int i = 2; i < 12; ++i) put_item(sk, i, (i == 4 && none) || i == 11);
      break;
    default:
      if (D->undel_shown == (none ? 0 : 1)) return;
      put_item(sk, 4, none);
      break;
  }
  D->undel_shown = none ? 0 : 1;
  tlv_opt(sk);
}

extern "C" {

const SSM_EOPS tse_ftab = {tse_init,   tse_kill, tse_open,   tse_close, tse_newsec, tse_deatt,  tse_oldsec, tse_displ,
                           tse_receiv, tse_send, tse_delete, tse_pded,  tse_uded,   tse_ptunit, tse_uded};

int tse_init(void) {
  i_free();
  for (int i = 0; i < 12; ++i) {
    const std::string key = "ts" + std::to_string(250 + i);
    g_cust[i] = hoi_custom(key.c_str());
  }
  return 0;
}

int tse_kill(void) {
  // Sections still alive (their dialogue was not closed) go with the editor.
  while (!g_live.empty()) {
    Tse_Sect *s = *g_live.begin();
    free_sect(s->sd, s);
  }
  g_in_buf = nullptr;
  tse_release();
  return 0;
}

int tse_open(void) { return 0; }
int tse_close(void) { return 0; }

int tse_newsec(KOZ_PB *pb, TLV_ADM *, SSM_SD *sd, const char *) {
  if (sd == nullptr || alloc_refused()) return 51;
  // The text in the shared buffer is saved before the new one takes it.
  if (g_in_buf != nullptr) save(g_in_buf);
  auto *s = new (std::nothrow) Tse_Sect();
  if (s == nullptr) return 51;
  s->doc = new (std::nothrow) Doc_Descr();
  if (s->doc == nullptr) {
    delete s;
    return 51;
  }
  D = s->doc;
  D->section = sd;
  D->dec_sep = D->dec_sep0 = static_cast<uint8_t>(fet_decsep());
  E = s->env = i_e_environment(TSE_BUF_FIRST, TSE_LIN_FIRST, 40);
  if (E == nullptr || i_lists() != 0) {
    free_sect(nullptr, s);
    return 51;
  }
  init_doc_descr();
  init_page_ruler();
  init_ruler();
  const Column &c0 = D->rulers[0].columns[0];
  if (sd->cols == 0) sd->cols = static_cast<uint16_t>(c0.left_col + c0.col_width + 1);
  const uint16_t mlen = pb != nullptr ? hoi_pbu16(pb, HOI_SEC_MLEN) : 0;
  sd->max_rows = mlen >= 1 && mlen <= 9999 ? mlen : 9999;
  E->rows = static_cast<int16_t>(sd->rows);
  E->width = static_cast<int16_t>(sd->cols);
  i_screen();
  i_toggles();
  sd->editor_data = s;
  s->sd = sd;
  g_live.insert(s);
  s->valid = 1;
  g_in_buf = s;
  if (pb != nullptr) {
    hoi_pbput16(pb, HOI_SEC_LEN, 1);
    hoi_pbput16(pb, HOI_SEC_WIDTH, sd->cols);
    hoi_pbput16(pb, HOI_CUR_ROW, 1);
    hoi_pbput16(pb, HOI_CUR_COL, 1);
  }
  return 0;
}

int tse_deatt(SSM_SD *sd, TLV_ADM *) {
  Tse_Sect *s = sect_of(sd);
  if (s == nullptr) return 0;
  remove_softkeys();
  {
    Tse_Switch sw(s->doc, s->env);
    HOI_DD *dd = sd->pd != nullptr && sd->pd->fd != nullptr ? sd->pd->fd->dlg : nullptr;
    const bool keep_codes = dd != nullptr && dd->pb != nullptr && hoi_pbu16(dd->pb, HOI_MAIN_FUN) == 0x8003;
    if (D->reveal != 0 && (sd->sd_flags & SSM_SDF_KEEP) == 0 && !keep_codes) {
      tog_reveal();
      Ssm_Screen scr(sd);
      disp_screen(0x20);
    }
    int16_t L = 0, C = 0;
    ret_line(E->text_len - 2, &L, &C);
    const int32_t keep = std::min<int32_t>(sd->max_rows, L + 1);
    if (sd->rows > keep) ssm_adse(sd, keep, 0, sd->rows - 1, sd->cols - 1);
  }
  save(s);
  return 0;
}

int tse_oldsec(KOZ_PB *pb, TLV_ADM *, SSM_SD *sd) {
  Tse_Sect *s = sect_of(sd);
  if (s == nullptr) return 0;
  if (!load(s)) return 51;
  D = s->doc;
  E = s->env;
  D->section = sd;
  D->insert = 0xFF;
  if (pb != nullptr) answer(pb, sd);
  return 0;
}

int tse_displ(SSM_SD *sd, int first, int count) {
  Tse_Sect *s = sect_of(sd);
  if (s == nullptr) return 0;
  Tse_Switch sw(s->doc, s->env);
  if (first < 0) first = 0;
  count = std::min(count, E->nlines - 1 - first);
  if (count <= 0) return 0;
  const int16_t rows = E->rows, cur = E->cur_line;
  E->rows = static_cast<int16_t>(std::min<int>(sd->rows, first + count));
  E->cur_line = static_cast<int16_t>(first);
  for (int l = first; l < first + count; ++l) E->lines[l].flags &= ~0x800;
  // The section manager paints rows it moved itself: no block moves now.
  E->redisplay = 0;
  for (int l = 0; l < E->nlines; ++l) E->lines[l].shift = 0;
  {
    Ssm_Screen scr(sd);
    disp_screen(0x20);
  }
  E->rows = rows;
  E->cur_line = cur;
  return 0;
}

namespace {

// The value of an unnamed item of the data, or empty when there is none
// (C++ linkage: it returns a string).
extern "C++" {
std::string data_item(TLV_ADM *db, uint16_t type, bool *found) {
  *found = false;
  TLV_ITEMREF *r = db != nullptr ? tlv_sitem(db, type, nullptr) : nullptr;
  if (r == nullptr || tlv_typeGet(r->item) != type) return {};
  *found = true;
  const uint16_t total = tlv_length(r->item);
  return total > 4 ? std::string(reinterpret_cast<const char *>(r->value), total - 4u) : std::string();
}
}

// Searches the pattern of item 0xC716 from the cursor with the options of
// item 0xC418 (byte 1 ignore case, byte 2 direction); the cursor goes to
// the match. 95 without the item, with an empty pattern or without a match.
int search_request(TLV_ADM *db) {
  bool have = false, have_opts = false;

  std::string pattern = data_item(db, 0xC716, &have);
  pattern.resize(std::strlen(pattern.c_str()));
  const std::string opts = data_item(db, 0xC418, &have_opts);
  if (!have || pattern.empty()) return 95;
  const int32_t ignore = opts.size() > 1 ? static_cast<uint8_t>(opts[1]) : 0;
  const int32_t dir = opts.size() > 2 ? static_cast<uint8_t>(opts[2]) : 1;
  int32_t skipped = 0;
  const int32_t at = srch_buf(tse_pos(E->cur_line, E->cur_col), dir, ignore,
                              reinterpret_cast<const uint8_t *>(pattern.data()),
                              static_cast<int32_t>(pattern.size()), &skipped);
  if (at < 0) return 95;
  ret_pos(at, &E->cur_line, &E->cur_col, &E->cur_scol);
  return 0;
}

}  // namespace

int tse_receiv(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial) {
  Tse_Sect *s = sect_of(sd);
  if (s == nullptr || pb == nullptr) return 0;
  const uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  if (sub == 0 && (sd->sd_flags2 & SSM_SDF2_NOINPUT) != 0) {
    hoi_pbput16(pb, HOI_RC, 11);
    return 11;
  }
  if (!load(s)) return 51;
  D = s->doc;
  E = s->env;
  D->recv_arg = dial;
  D->section = sd;
  place_cursor(pb);
  if (sub == 0 && sd->state == SSM_NOTSHOWN) ssm_edispl(sd);
  // An rc of 20 to 26 moves the cursor once by a word, sentence or
  // paragraph first; 26 then goes to the start of the line.
  const int16_t rc_in = static_cast<int16_t>(hoi_pbu16(pb, HOI_RC));
  if (rc_in >= 20 && rc_in <= 26) {
    static const int32_t kMoves[7] = {1000, 1006, 1001, 1007, 1002, 1008, 1008};
    const int32_t keep = D->cmd_code;
    D->cmd_code = kMoves[rc_in - 20];
    mov_object();
    D->cmd_code = keep;
    if (rc_in == 26) {
      E->cur_col = 0;
      E->cur_scol = tse_lmargin(E->cur_line);
    }
  }
  int result = 0;
  if (sub == 0) {
    // The editing loop, in normal or read-only input.
    const bool prot = pb->bytes[HOI_INPUT_PROT] != 0;
    tse_xfkt(sd, prot ? 8 : 4);
    write_softkeys();
    ssm_eskh(sd, 12, nullptr, nullptr, "VEQ_PM");
    if (!prot) i_toggles();
    else tog_inp_mode(2, 8);
    int rc = 0;
    if (sd->state != SSM_NOTSHOWN) {
      Ssm_Screen scr(sd);
      rc = edit();
    } else {
      rc = edit();
    }
    if (prot) tog_inp_mode(2, 4);
    const int kt = D->key_type, kv = D->key_val;
    if (rc == 41) result = 41;
    else if (kt > 11 || (kt == 8 && (kv == 1 || kv == 9 || kv == 12 || kv == 15)) || (kt == 3 && kv == 24))
      result = 3;
    if (E->section_full != 0) {
      remove_to_end(E->lines[std::min<int>(E->rows, E->nlines - 1)].start - 1);
      ww();
    }
    pb->bytes[HOI_KEY_TYPE] = static_cast<uint8_t>(D->key_type);
    pb->bytes[HOI_KEY_VAL] = static_cast<uint8_t>(D->key_val & 0x7F);
  } else if ((sub & 1) != 0) {
    // Copy out: the whole text with 0x4000, else the paragraph (0x2000),
    // sentence (0x1000) or word (0x800) at the cursor: its start one unit
    // forwards and back again, its end one unit on with the text-bound
    // cursor (a paragraph's end with its paragraph end).
    if ((sub & (0x4000 | 0x2000 | 0x1000 | 0x800)) == 0) {
      result = 11;
    } else {
      int32_t first = 0, last = E->text_len - 3;
      if ((sub & 0x4000) == 0) {
        int (*fwd)(int32_t *) = (sub & 0x2000) != 0 ? fpara : (sub & 0x1000) != 0 ? fsent : fword;
        int (*back)(int32_t *) = (sub & 0x2000) != 0 ? bpara : (sub & 0x1000) != 0 ? bsent : bword;
        int32_t p = tse_pos(E->cur_line, E->cur_col);
        fwd(&p);
        back(&p);
        first = p;
        const uint8_t keep = E->block_shown;
        E->block_shown = 1;
        fwd(&p);
        E->block_shown = keep;
        const uint8_t c = tse_code(p);
        last = c == TSE_PARA_END || c == TSE_HARD_LE ? p : p - 1;
      }
      if (E->section_full != 0) {
        const uint16_t ml = hoi_pbu16(pb, HOI_SEC_MLEN);
        if (ml > 0 && ml < E->nlines) last = std::min(last, E->lines[ml - 1].start - 1);
      }
      const int adj = adj_txt_block(&first, &last, (sub & 0x4000) != 0 ? 0 : 7);
      if (adj == 2 || ((sub & 0x4000) == 0 && last < first)) result = 11;
      else if (write_range(sd, first, last, (sub & 0x8000) != 0, db) != 0) result = 51;
    }
  } else if ((sub & 4) != 0) {
    result = search_request(db);
  } else if ((sub & 16) != 0) {
    const int32_t from = tse_pos(E->cur_line, E->cur_col);
    int32_t first = from, last = E->text_len - 3;
    if (adj_txt_block(&first, &last, 0) == 0) {
      if (write_range(sd, first, last, false, db) != 0) {
        result = 51;
      } else {
        remove_to_end(first);
        ww();
        if (sd->state != SSM_NOTSHOWN) {
          Ssm_Screen scr(sd);
          E->edit_line = -2;
          disp_screen(0x20);
        }
      }
    }
  } else if ((sub & 2) != 0) {
    std::string names;
    for (const std::string &n : tse_dcl_names()) {
      names += n;
      names += '\0';
    }
    if (db != nullptr && tlv_wnid(db, kNames, static_cast<int32_t>(names.size()), names.data()) == nullptr)
      result = 51;
  }
  answer(pb, sd);
  cut_rows(pb, sd);
  hoi_pbput16(pb, HOI_RC, static_cast<uint16_t>(result));
  return result;
}

namespace {

// The rewrap after a change at a line: from the line before when there is
// one, else from the line itself.
void rewrap_from(int16_t l) {
  E->ww_request = l > 0 ? 8 : 4;
  E->ww_line = l > 0 ? static_cast<int16_t>(l - 1) : 0;
}

// The text variable requests of send: insert a reference (0x4000), delete
// references (0x2000), expand (0x40) and unexpand (0x20): 0, 90 refused,
// 95 nothing to do.
int variable_request(uint32_t sub, TLV_ADM *db) {
  bool have = false;
  std::string name = data_item(db, 0xC719, &have);
  name.resize(std::strlen(name.c_str()));
  const int32_t at = tse_pos(E->cur_line, E->cur_col);
  if ((sub & 0x4000) != 0) {
    if (!have || name.empty()) return 95;
    // The stored text carries names of at most 30 characters.
    if (name.size() > 30 || (tse_line_flags(E->cur_line) & 0x80) != 0) return 90;
    for (char c : name)
      if (static_cast<uint8_t>(c) < 32 || c == '\x7f') return 90;
    Element *d = find_dcl(name);
    if (d == nullptr) d = ins_dcl(name);
    if (d == nullptr) return 51;
    int32_t pos = at;
    const Element *r = get_element(E->ref, at);
    if (r != &E->ref.sent && r->dcl != nullptr && r->start < at) pos = r->start;
    if (ins_ref(d, pos) == nullptr) return 90;
    E->modified = 1;
    E->ww_request = E->cur_line > 0 ? 8 : 4;
    E->ww_line = E->cur_line > 0 ? static_cast<int16_t>(E->cur_line - 1) : E->cur_line;
    return 0;
  }
  if ((sub & 0x2000) != 0) {
    const bool named = have && !name.empty();
    // The first variable run from the cursor on, naming the variable when
    // a name is given.
    auto next_run = [&]() -> Element * {
      for (Element *r = find_ref(at); r != nullptr;) {
        if (!named || r->dcl->name == name) return r;
        r = r->next != &E->ref.sent ? find_ref(r->next->start) : nullptr;
      }
      return nullptr;
    };
    int n = 0;
    int16_t first_line = -1;
    // Every run is deleted at most twice (an expanded value leaves its
    // reference, which a search without a name meets next).
    for (Element *r = next_run(); r != nullptr && n <= 2 * E->text_len; r = next_run()) {
      int16_t l = 0, c = 0;
      ret_line(r->start, &l, &c);
      if (first_line < 0) first_line = l;
      del_ref(r);
      ++n;
      if (named || (sub & 0x10) != 0) break;
    }
    if (n == 0) return 95;
    E->modified = 1;
    if (E->ww_request == 0) rewrap_from(first_line);
    else E->ww_line = 0;
    return 0;
  }
  int n = 0;
  if ((sub & 0x40) != 0) {
    n = tse_expand(at, (sub & 0x10) != 0);
  } else {
    n = tse_unexpand(at, (sub & 0x10) != 0);
  }
  if (n == 0) return 95;
  E->modified = 1;
  E->ww_request = 1;
  E->ww_line = 0;
  if (tse_pos(E->cur_line, E->cur_col) > E->text_len - 2) ret_pos(E->text_len - 2, &E->cur_line, &E->cur_col, &E->cur_scol);
  return 0;
}

}  // namespace

int tse_send(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *) {
  Tse_Sect *s = sect_of(sd);
  if (s == nullptr || pb == nullptr) return 0;
  if (!load(s)) return 51;
  D = s->doc;
  E = s->env;
  D->section = sd;
  const uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  place_cursor(pb);
  const uint32_t toggles = D->att_toggles;
  if ((sub & 0x10000) != 0) D->att_toggles &= 0x1B;
  int result = 0;
  if ((sub & 0x80) != 0) {
    if ((tse_line_flags(E->cur_line) & 0x80) != 0) {
      result = 90;
    } else {
      const uint8_t keep = D->ascii_mode;
      if ((sub & 0x8000) != 0) D->ascii_mode = 1;
      const int32_t at = tse_pos(E->cur_line, E->cur_col);
      E->offs[0].pos[0] = at;
      const int32_t before = E->text_len;
      const int rc = tse_read(at, 1, db, pb);
      hoi_pbput32(pb, HOI_EXT_RC, static_cast<uint32_t>(rc));
      if (rc != 0) {
        result = 8;
        if (D->reveal != 0) hoi_pbput32(pb, HOI_EXT_RC, static_cast<uint32_t>(rc + 1));
      }
      D->ascii_mode = keep;
      E->modified = 1;
      // An insert that replaces: the codes behind the inserted ones, as many
      // as were inserted, are removed (never the closing codes).
      const int32_t k = E->text_len - before;
      if ((sub & 3) == 0 && k > 0) del_text(at + k, std::min(at + 2 * k - 1, E->text_len - 3));
      E->ww_request = 1;
    }
  } else if ((sub & 8) != 0) {
    const Ruler *cur = rle_rlinfo != nullptr ? rle_rlinfo() : nullptr;
    if (cur != nullptr) {
      const Column old = D->rulers[0].columns[0];
      D->rulers[0] = *cur;
      const Column &nw = D->rulers[0].columns[0];
      const bool geometry = nw.left_col != old.left_col || nw.col_width != old.col_width;
      bool tabs = nw.ntabs != old.ntabs;
      for (int i = 0; !tabs && i < nw.ntabs && i < 30; ++i) tabs = nw.tabs[i] != old.tabs[i];
      if (geometry || tabs) {
        E->modified = 1;
        // Indented paragraphs move to a tab stop of the new column.
        for (Element *r = E->ind.sent.next; r != &E->ind.sent; r = r->next)
          if (r->ind_kind == 1) r->level = static_cast<int16_t>(nearest_stop(nw, r->level));
        if (geometry) {
          for (int l = 0; l < E->nlines; ++l) E->lines[l].flags &= ~0x800;
          ssm_blcl(sd, 0, 0, sd->rows - 1, sd->cols - 1);
          const int16_t diff = static_cast<int16_t>((nw.col_width + nw.left_col) - (old.col_width + old.left_col));
          if (ssm_szw(sd, diff) >= 0) E->width = static_cast<int16_t>(E->width + diff);
        }
      }
      // The whole text is laid out anew against the ruler.
      E->ww_request = 1;
      E->ww_line = 0;
    }
  } else if ((sub & (0x4000 | 0x2000 | 0x40 | 0x20)) != 0) {
    result = variable_request(sub, db);
  }
  if ((sub & 0x800) != 0 && D->reveal == 0) tog_reveal();
  if ((sub & 0x400) != 0 && D->reveal != 0) tog_reveal();
  if ((sub & 0x200) != 0) E->modified = 1;
  if ((sub & 0x100) != 0) E->modified = 0;
  if ((sub & 0x10000) != 0) D->att_toggles = toggles;
  ww();
  answer(pb, sd);
  int16_t L = 0, C = 0;
  ret_line(E->text_len - 2, &L, &C);
  if (L >= sd->rows && sd->exp == 1) ssm_szh(sd, static_cast<int16_t>(L - sd->rows + 1), -1);
  if (sd->state != SSM_NOTSHOWN) {
    Ssm_Screen scr(sd);
    E->rows = static_cast<int16_t>(sd->rows);
    E->edit_line = -2;
    disp_screen(0x20);
  }
  cut_rows(pb, sd);
  if (E->section_full != 0) result = 9;
  hoi_pbput16(pb, HOI_RC, static_cast<uint16_t>(result));
  return result;
}

int tse_delete(SSM_SD *sd) {
  Tse_Sect *s = sect_of(sd);
  if (s == nullptr) return 0;
  free_sect(sd, s);
  return 0;
}

int tse_pded(SSM_SD *sd, TLV_ADM *buf) {
  Tse_Sect *s = sect_of(sd);
  if (s == nullptr || buf == nullptr) return 51;
  TLV_ADM *section = tlv_loa(buf, static_cast<uint16_t>(0xD401 + sd->type), nullptr, nullptr);
  if (section == nullptr) return 51;
  TLV_ADM *d = tlv_loa(section, TLV_NAMEDCONS, "d", nullptr);
  const bool ok = d != nullptr && com_psattr(sd, d) == 0;
  if (d != nullptr && tlv_lcl(d) < 0) {
    tlv_lcl(section);
    return 51;
  }
  if (!ok) {
    tlv_lcl(section);
    return 51;
  }
  int rc = 0;
  {
    Tse_Switch sw(s->doc, s->env);
    rc = tse_write(sd, 0, E->text_len - 3, 0, section);
  }
  if (tlv_lcl(section) < 0) return 51;
  return rc;
}

int tse_uded(SSM_SD *sd, TLV_ADM *buf) {
  Tse_Sect *s = sect_of(sd);
  if (s == nullptr || buf == nullptr) return 0;
  if (!load(s)) return 51;
  Tse_Switch sw(s->doc, s->env);
  // The current dialogue's parameter block takes what did not fit.
  KOZ_PB *pb = nullptr;
  if (HOI_DD *dd = sd->pd != nullptr && sd->pd->fd != nullptr ? sd->pd->fd->dlg : nullptr) pb = dd->pb;
  const int rc = tse_read(0, 0, buf, pb);
  E->redisplay = 0;
  E->ww_line = 0;
  E->ww_request = 1;
  ww();
  E->redisplay = 0;
  if (rc != 0 && pb != nullptr) {
    // The text did not fit: the caller learns it (1 the rest was handed
    // back, 3 the insertion was removed; one more with codes shown).
    hoi_pbput32(pb, HOI_EXT_RC, static_cast<uint32_t>(rc + (D->reveal != 0 ? 1 : 0)));
    return 8;
  }
  return rc == 0 ? 0 : 8;
}

int tse_ptunit(SSM_SD *sd, TLV_ADM *buf, uint16_t, const char *, int) {
  Tse_Sect *s = sect_of(sd);
  if (s == nullptr || buf == nullptr) return 0;
  Tse_Switch sw(s->doc, s->env);
  tse_write(sd, 0, E->text_len - 3, 1, buf);
  return 0;
}

int tse_write(SSM_SD *sd, int32_t first, int32_t last, int unnamed, TLV_ADM *buf) {
  if (buf == nullptr) return 51;
  const int fixed = sd != nullptr && sd->exp != 1 ? sd->rows : 0;
  const std::string text = tse_write_text(first, last, fixed);
  if (text.size() > TLV_MAXBUF) return 51;
  const TLV_ITEMREF *ref = nullptr;
  if (unnamed != 0) {
    ref = tlv_wnid(buf, kText, static_cast<int32_t>(text.size()), text.c_str());
  } else {
    tlv_ditem(buf, TLV_TEXT, "tu");
    ref = tlv_witem(buf, TLV_TEXT, "tu", static_cast<int32_t>(text.size()), text.c_str());
  }
  if (ref == nullptr) return 51;
  tlv_opt(buf);
  return 0;
}

int tse_read(int32_t pos, int unnamed, TLV_ADM *buf, KOZ_PB *pb) {
  if (buf == nullptr) return 0;
  const uint16_t type = unnamed != 0 ? kText : TLV_TEXT;
  const char *name = unnamed != 0 ? nullptr : "tu";
  const int32_t n = tlv_ritem(buf, type, name, INT32_MAX, nullptr);
  if (n <= 0) return 0;
  std::string data(static_cast<size_t>(n), '\0');
  if (tlv_ritem(buf, type, name, n, data.data()) < 0) return 0;
  std::string rest;
  const int rc = tse_read_text(pos, data, &rest);
  if (rc != 0) slh_switch(SLH_OFF, 3);
  if (rc == 1 && pb != nullptr && !rest.empty()) hoi_bfput(pb, rest.c_str(), kText, static_cast<int>(rest.size()) + 1);
  return rc;
}

}  // extern "C"
