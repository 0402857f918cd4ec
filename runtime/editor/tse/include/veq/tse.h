// Text section editor: document model (gap buffer of one-byte codes, line
// table, run lists over the text and their element pools) and the stored
// text format that carries a text out of the editor and back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SSM_SD;
struct TLV_ADM;

namespace veq::tse {

// Text codes.
constexpr uint8_t TSE_FILL = 1, TSE_CENTRE = 4, TSE_DECPT = 5, TSE_SOFT_LE = 10,
                  TSE_REF_START = 11, TSE_REF_END = 12, TSE_TAB = 16, TSE_HARD_LE = 17,
                  TSE_CLOSE = 21, TSE_CLOSE2 = 22, TSE_INDC = 26, TSE_DECTAB = 28,
                  TSE_HBLANK = 29, TSE_PARA_END = 31;

// Limits of the shared storage.
constexpr int32_t TSE_BUF_FIRST = 4096, TSE_BUF_STEP = 4096, TSE_BUF_MAX = 61440,
                  TSE_RESERVE = 256;
constexpr int32_t TSE_LIN_FIRST = 40, TSE_LIN_STEP = 40, TSE_LIN_MAX = 2560;

struct Line_Entry {
  int32_t col = 0;
  int32_t flags = 0;
  int16_t kind = 0;
  int32_t row = 0;
  int32_t start = -1;
  int32_t shift = 0;
};

// One element of a run list; the kind fields of every list live side by
// side (a list uses only its own).
struct Element {
  Element *prev = nullptr, *next = nullptr;
  int32_t start = -1, start_line = -1, start_col = 0;
  int32_t end = -1, end_line = -1, end_col = 0;
  // attribute runs
  uint32_t att = 0;
  // indent runs
  int16_t level = 0;
  uint8_t ind_kind = 0, para_end = 0;
  // reference runs
  Element *dcl = nullptr;
  uint32_t ref_flags = 0;
  // ruler runs
  int32_t ruler = 0, rl_kind = 48;
  // page runs and layout pairs
  int32_t page_no = 0, page_kind = 0;
  Element *layouts = nullptr;
  int32_t layout1 = -1, layout2 = -1;
  // declarations
  std::string name;
  int32_t refs = 0;
};

struct El_Pool {
  Element *first = nullptr;  // free list, linked through next
  int32_t low, avail = 0, chunk;
};

enum Tse_Pool { FR_ATT, FR_C, FR_DCL, FR_IND, FR_PB, FR_PR, FR_REF, FR_RL, TSE_NPOOLS };

// A run list: circular, with its sentinel (start = end = -1) and a cursor.
struct Run_List {
  Element sent;
  Element *cur;
  Run_List() { sent.prev = sent.next = &sent; cur = &sent; }
  Run_List(const Run_List &) = delete;
  Run_List &operator=(const Run_List &) = delete;
};

// Rulers and page layouts.
struct Column {
  char col_code[2] = {'1', '0'};
  int32_t col_value = 0;
  int16_t col_char = '0';
  int16_t left_col = 0;
  int32_t ntabs = 8;
  int16_t col_width = 77;
  int32_t tabs[30] = {4, 14, 24, 34, 44, 54, 64, 74};
  char margin_kind = '1';
};

struct Ruler {
  bool used[10] = {true};
  Column columns[10];
  char rul_code[2] = {'1', '0'};
  int32_t rul_link = 0;
  char spacing = '2';
  char rul_name[15] = "Default";
  int32_t ncols = 1;
  int32_t rul_value = 100;
  char rul_flags[2] = {'0', '1'};
};

struct Page_Layout {
  int16_t v1 = 5;
  int32_t height = 14030, width = 9920, v4 = 0, v5 = 1200, v6 = 4, v7 = 70;
  int32_t use_count = 3;
  int32_t v9 = 1200;
  int16_t v10 = 5;
};

// The ruler section's current ruler, or none (set by the ruler section
// editor when it comes; tests hand one in).
extern const Ruler *(*rle_rlinfo)();

// A remembered position moved along with the text (block marks, the cursor
// saved by word wrap and others): two marks, -1 not set.
struct Offs {
  int32_t pos[2] = {-1, -1};
};
constexpr int TSE_NOFFS = 7;

struct Edit_Env {
  uint8_t *buf = nullptr;
  int32_t buf_size = 0, buf_limit = 0;
  int32_t text_len = 0, gap_start = 0, gap_end = 0;
  int32_t overflow = 0, section_full = 0;
  int32_t dirty_before = 0, dirty_after = 0, redisplay = 0, lines_changed = 0;
  int32_t modified = 0;
  uint32_t type_att = 0;
  int16_t cur_line = 0, cur_col = 0, top_line = 0, clean_first = 0, clean_last = 0;
  int16_t edit_line = -1;
  int32_t edit_col = 1;
  uint8_t inp_mode = 4;
  uint8_t mode_flags = 0;
  int16_t rows = 0, rows0 = 0, width = 200;
  int32_t header_rows = 0;
  int16_t nlines = 2;
  Line_Entry *lines = nullptr;
  int16_t lin_size = 0, lin_limit = 0;
  Run_List att, ind, ref;
  Run_List rl, pb;  // ruler and page runs
  Run_List pr;      // page-layout pairs in use (no positions)
  Offs offs[TSE_NOFFS];
  int16_t cur_scol = 0;      // cursor column in the section
  int32_t scroll_hint = -1;
  int32_t ww_request = 1;    // rewrap request (carried out by word wrap)
  int16_t ww_line = 0;
  int32_t ww_state = 0;      // 1 while fillers were taken out behind the last space
  int32_t ww_mark = 0;       // section_full at the previous rewrap
  int32_t pasted = 0;
  uint8_t block_shown = 0;
  // Hyphenation: the line whose first word is proposed (-1 none) and the
  // columns of the word's parts (upper first, last, lower first, last).
  int16_t hyph_line = -1;
  int32_t hyph_range[4] = {-1, -1, -1, -1};
  // The cell overdrawn at the cursor: its code (0 none), attribute, place.
  uint8_t glyph_ch = 0;
  uint32_t glyph_att = 0;
  int16_t glyph_row = 0, glyph_col = 0;
  // Per window row, the line drawn there and its first position ({-1, -1}
  // blank); one entry per row of the section.
  std::vector<std::pair<int32_t, int32_t>> screen_lines;
};

struct Doc_Descr {
  SSM_SD *section = nullptr;
  TLV_ADM *recv_arg = nullptr;
  uint8_t insert = 0xFF;  // 1 insert, 0 replace, 0xFF not yet known
  uint8_t bold = 0, att_shown = 0, subscr = 0, superscr = 0, underl = 0;
  uint8_t slash = '/';
  uint8_t line_char = '0';
  uint8_t dec_sep0 = '.';
  int32_t hyph_min[4] = {2, 3, 2, 6};
  int32_t cmd_code = 0, cmd_mode = 0;
  int32_t key_type = 0, key_val = 0;
  // Key parser: the command class, the state after the command, the press
  // counts of the end and home keys, line drawing on, the saved states.
  int32_t cmd_class = 0, next_mode = 0;
  int32_t rep_count1 = 0, rep_count2 = 0;
  uint8_t line_mode = 0;
  int32_t mode_depth = 0;
  int32_t mode_stack[16] = {};
  int32_t undel_shown = -2;  // the undelete item as last written: 0 off, 1 on
  int32_t blk1_line = -1, blk1_pos = -1, blk2_line = -1, blk2_pos = -1;
  uint8_t blk_flag = 1;  // direction of the last move in a block definition
  uint8_t dec_sep = '.';
  uint8_t ascii_mode = 0;
  uint8_t heol_stored = 1;
  uint8_t reveal = 1;
  uint32_t att_toggles = 0;  // 0x04 bold, 0x20 underline, 0x40 superscript, 0x80 subscript
  Run_List dcl;  // declarations of text variables (no position order)
  int32_t layout_count = 0;
  Page_Layout layout;
  int32_t ruler_count = 0;
  Ruler rulers[2];
};

// The section being worked on.
extern Doc_Descr *D;
extern Edit_Env *E;

// Restores D and E on every path out of a scope that switched them.
class Tse_Switch {
 public:
  Tse_Switch(Doc_Descr *d, Edit_Env *e) : d_(D), e_(E) { D = d; E = e; }
  ~Tse_Switch() { D = d_; E = e_; }
  Tse_Switch(const Tse_Switch &) = delete;
  Tse_Switch &operator=(const Tse_Switch &) = delete;

 private:
  Doc_Descr *d_;
  Edit_Env *e_;
};

// Allocation seam: when set and it answers true, the allocation fails.
extern bool (*tse_alloc_fails)();

// Messages shown by the model ("ts116", "ts117", "ts103"); tests read them.
extern std::vector<std::string> tse_messages;

// Shared storage and pools.
int32_t tse_bufsize();
// The shared buffer and line table: made (or made larger, contents not
// kept) when missing or smaller; handed to a detached section that could
// not get copies of its own, and taken back from it.
uint8_t *tse_shared_buf();
Line_Entry *tse_shared_lines();
bool tse_shared_make(int32_t bufsize, int16_t linsize);
void tse_shared_yield(std::unique_ptr<uint8_t[]> &buf, std::unique_ptr<Line_Entry[]> &lines);
void tse_shared_adopt(std::unique_ptr<uint8_t[]> &buf, int32_t bufsize, std::unique_ptr<Line_Entry[]> &lines,
                      int16_t linsize);
int16_t tse_linsize();
int i_free();
void tse_release();  // frees the pools, the buffer and the line table
int el_init(El_Pool &pool);
Element *el_malloc(Tse_Pool pool);
void el_free(Tse_Pool pool, Element *first, Element *last);
void el_link(Element *behind, Element *first, Element *last);
void free_list(El_Pool &pool);
El_Pool &tse_pool(Tse_Pool pool);
Element *get_element(Run_List &list, int32_t pos);

// Environment and empty text.
Edit_Env *i_e_environment(int32_t bufsize, int16_t linsize, int16_t rows);
void i_text(Edit_Env *env);
int i_lists();
void tse_free_env(Edit_Env *env);  // returns the elements of its lists
void tse_free_doc(Doc_Descr *doc);  // returns its declarations

// Gap buffer and space.
uint8_t tse_code(int32_t pos);  // code at a position
Edit_Env *setgap(int16_t line, int32_t col);
Edit_Env *setgap_pos(int32_t pos);
int remem_edbuf();
int remem_lintab();
int enough_space();

// Line table.
void ins_line(int16_t a, int32_t start, int32_t next);
void del_line(int16_t a, int16_t n);
void ret_line(int32_t pos, int16_t *line, int16_t *col);
void chg_lt(int16_t first, int32_t pos, int32_t delta);
// Grows the current section to its lines as far as it may, else marks it
// full (section_full, status indicator 3).
void tse_grow_section();

// Inserts codes with their attribute bits at a position; line ends among
// them start lines. Checks room as it writes (growing the buffer); answers
// the number of codes inserted (fewer than asked when the buffer cannot grow).
int32_t tse_insert(int32_t pos, const uint8_t *codes, const uint32_t *atts, int32_t n);
// Gives positions pos ... pos+n-1 attribute bits / an indent level,
// splitting and merging runs; false without an element.
bool tse_set_att(int32_t pos, int32_t n, uint32_t bits);
// Gives positions pos ... pos+n-1 an indent run of their own (kind 0 none,
// 1 indented from an indent mark on, 2 the stretch in front of the mark);
// it continues an open run of the same kind and level in front of it.
bool tse_set_indent(int32_t pos, int32_t n, uint8_t kind, int16_t level, uint8_t para_end);
// Rulers and pages of the current text.
int init_ruler();
int init_page_ruler();
void chg_pgrl(Element *page_run, Element *pair);
// A page run (page kind 4, or 3 for the sentinel's kind) and a page-layout
// pair (layout indexes, -1 none), not linked.
Element *pb_malloc(int32_t start, int32_t end, int32_t page_no, int32_t page_kind, Element *pair);
Element *pr_malloc(int32_t layout1, int32_t layout2);

// Attribute runs.
uint32_t getatt(int32_t pos);
void insatt(int32_t pos, int32_t n, uint32_t v);
void rplatt(int32_t first, int32_t n, uint32_t v);
void join_atts(Element *q, int n);
void chg_atts(uint8_t mode, int32_t first, int32_t last, uint32_t bits);
void adj_attr(int32_t first, int32_t last);
void doatt(int32_t cmd_code);
bool is_control(uint8_t c);
// Removes count codes from a line and column on, with their runs; nothing
// when that would reach the last two codes of the text. The line entries
// of line ends among them are left to the caller.
void _delchar(int32_t count, int16_t line, int16_t col);
// Removes the codes first ... last (line ends included), with their runs.
void del_text(int32_t first, int32_t last);

// A text of its own, current (D and E) while the object lives; for tools
// and checks that work on one text outside a dialogue.
class Tse_Text {
 public:
  Tse_Text();
  ~Tse_Text();
  Tse_Text(const Tse_Text &) = delete;
  Tse_Text &operator=(const Tse_Text &) = delete;
  bool ok() const { return env_ != nullptr; }

 private:
  Doc_Descr doc_;
  Edit_Env *env_ = nullptr;
  Doc_Descr *d_;
  Edit_Env *e_;
};

// Checks the model of the current section; answers "" or what is wrong.
std::string tse_check();

// Stored text.
constexpr uint32_t TSE_ATT_MASK = 0xFF00F5;
int w_at_diff(uint32_t old_bits, uint32_t new_bits, std::string &out);
int32_t writ_line(int flags, int32_t first, int32_t last, std::string &out);
int32_t writ_ascii_line(int16_t blanks, int32_t first, int32_t last, std::string &out);
// Writes positions first ... last as one stored text string (the value of
// the "tu" or 0xC715 item). fixed_rows > 0: a fixed section of that many
// rows (a hard line end at or behind its last row is dropped).
std::string tse_write_text(int32_t first, int32_t last, int fixed_rows = 0);
// Inserts stored text at a position: 0 all read, 1 the rest did not fit and
// is in rest, 3 the insertion was removed again.
int tse_read_text(int32_t pos, const std::string &data, std::string *rest = nullptr);

// Text display: one drawn cell of a line.
struct Tse_Cell {
  uint8_t glyph = ' ';
  uint8_t set = 1;   // 1 normal, 18 symbols, 19 line drawing
  uint32_t att = 0;  // displayed attribute bits (low byte & 0xF4)
};
// The 82-byte substitute glyph table.
extern const uint8_t glyph_tab[82];
// The glyph and glyph set of a code with its attribute bits.
Tse_Cell tse_glyph(uint8_t code, uint32_t att);
// The cells of the codes first .. end - 1 and of the line end at end, as
// the display draws them into a row of width columns: a "-" in place of a
// soft line end at a hyphenation break, blanks to the width, and the change
// bar "|" at the width of a changed line. Answers the codes drawn.
int32_t tse_disp_cells(int32_t first, int32_t end, int32_t width, std::vector<Tse_Cell> &cells);
// UTF-8 of a cell, for pictures of the display outside the window handler.
std::string tse_cell_utf8(const Tse_Cell &c);

// ---- Small services -------------------------------------------------------
// Shows the customizing text of key on the message line, records the key in
// tse_messages and waits at the cursor for the operator's acknowledgement
// (8/5, 8/15, 8/7, 8/8, 8/9, 3/0, 3/24); the help key 8/8 shows the help
// section named help, any other key removes the message. Answers the key's
// value. Without a help key given, "TSEH01".
int d_err(const char *help, const char *key);
int d_err(const char *key);
// The guidance keys shown while an operation runs or a block is defined.
const char *tse_cm_copy();
const char *tse_cm_move();
const char *tse_cm_delete();
const char *tse_cm_undelete();
const char *tse_cm_hyph();
const char *tse_hy_look();
const char *tse_df_hyph();
const char *tse_df_attr();
const char *tse_df_copy();
const char *tse_df_move();
const char *tse_df_delete();
// Shows the soft keys of a command state: nothing of the editor's own.
void dispsoft(int state);
bool is_white(uint8_t c);
bool is_line_end(uint8_t c);
// Status line indicators from the typing toggles, by bits: 1 bold,
// 2 superscript / subscript, 4 underline, 8 insert mode; other bits nothing.
void statline(int bits);
// The typing attribute from the code before the cursor (or at it at a line
// start): type_att.
void upd_curatt();
void tog_inp_mode(uint8_t how, uint8_t bits);
void tog_insrpl();
void tog_reveal();
int i_screen();
int i_toggles();
Doc_Descr *init_doc_descr();
int32_t get_nr(const char *text, int len);
void put_long(char *dest, int32_t value, int width);
bool is_vowel(uint8_t c);

// ---- More of the model ----------------------------------------------------
void ret_pos(int32_t pos, int16_t *line, int16_t *col, int16_t *scol);
// The left margin and width of a line's ruler column.
int16_t tse_lmargin(int16_t line);
int16_t tse_colwidth(int16_t line);
// The ruler column of a line.
const Column &tse_column(int16_t line);
Line_Entry *prev_LE(int16_t line, uint8_t code, uint8_t other);
int16_t skip_pb(int dir, int16_t line);
// The position of a line and column.
inline int32_t tse_pos(int16_t line, int32_t col) { return E->lines[line].start + col; }

// ---- Indent runs ------------------------------------------------------------
Element *ind_malloc(int32_t start, int32_t end, uint8_t kind, uint8_t para_end, int16_t level);
// The indent list of an empty text: one run 0 .. 1 of kind 0.
int initindent(Run_List &list);
// Merges a run with its successors by their kinds, count times (-1: until
// a step does not merge).
void join_indents(Run_List &list, Element *run, int count);

// ---- Position updates -----------------------------------------------------
void chg_offs(int mask, int32_t pos, int32_t n);
void del_offs(int mask, int32_t first, int32_t last);
int adj_txt_block(int32_t *first, int32_t *last, int kind);
bool ldr_before(int32_t pos);

// ---- Text variables -------------------------------------------------------
Element *find_dcl(const std::string &name);
Element *ins_dcl(const std::string &name);
// Gives the positions pos ... pos+n-1 a reference run of its own (flags,
// declaration); a continuation of an open piece in front extends it.
bool tse_set_ref(int32_t pos, int32_t n, Element *dcl, uint32_t flags);
// Inserts an unexpanded reference to the declaration in front of pos (as
// the stored text reads one); answers the run that holds pos afterwards,
// the new reference, or none.
Element *ins_ref(Element *dcl, int32_t pos);
bool join_tv_possible(const Element *r, uint32_t f, uint32_t g);
// The names of the declarations, newest first.
std::vector<std::string> tse_dcl_names();

// ---- Screen update --------------------------------------------------------
// The glyph drawing of a row goes through these hooks: the section display
// services in a dialogue, a cell grid of its own in tools and tests.
struct Tse_Screen {
  virtual ~Tse_Screen() = default;
  virtual void put(int row, int col, const std::vector<Tse_Cell> &cells) = 0;
  virtual void blank(int r0, int c0, int r1, int c1) = 0;
  // Moves rows r0 .. r1 by count rows (dir 0 up, 1 down) within them; the
  // rows uncovered are blank. false: not done (the rows are drawn again).
  virtual bool scroll(int dir, int count, int r0, int c0, int r1, int c1) = 0;
  virtual void cursor(int row, int col) { (void)row; (void)col; }
  // Gives (kind 1) or takes (kind 2) the reverse display of cells c0 .. c1
  // of a row.
  virtual void reverse(int kind, int row, int c0, int c1) { (void)kind; (void)row; (void)c0; (void)c1; }
};
extern Tse_Screen *tse_screen;
void disp_screen(uint32_t flags);
int32_t disp_line(int16_t row, int16_t col, int16_t width, int32_t first, int32_t end);
void disp_cursor(uint32_t flags);
void disp_adjust(int16_t n);

// ---- Key parser and command states ----------------------------------------
// A key type's translation: (class, command code) per key value.
struct Key_Row {
  int32_t cls, code;
};
struct Key_Table {
  const Key_Row *rows = nullptr;
  int32_t count = 0;
};
// Slots per key type; only types 3, 8, 9 and 10 have a table.
extern const Key_Table typetab[32];
// A handler reads the command from D and the cursor from E.
using Tse_Handler = void (*)();
// A state table row: the class or code it takes, its handler (none: only
// the state switch), the next state (-9 stay, -1 back to the saved state, 0
// the base state, else that state) and the input modes it applies in.
struct State_Row {
  int32_t key;
  Tse_Handler handler;
  int32_t next;
  uint8_t modes;
};
// A command state's record.
struct St_Cmd {
  const char *guide_key;
  const char *help_key;
  uint8_t reserved, read_mode, follow_att, use_common;
};
// The tables of the states 0, 12, 15 and 16 (null for another), ended by a
// row with key 0; the rows every state with use_common falls back on.
State_Row *tse_stab(int32_t state);
St_Cmd *tse_stcmd(int32_t state);
extern State_Row st_common[];
// Character classes: 256 rows (code, code, class); class 2002 marks a
// printable data character.
using Keytab_Row = int32_t[3];
const Keytab_Row *tse_keytab();
// The key loop: 0, or 41 when the input was cancelled.
int edit();
// Key seam: when set, the key loop reads its keys from it instead of the
// window handler (a character, or 0 with the key event in type and value).
extern int (*tse_key_source)(uint8_t *type, uint8_t *value);
// Reads one key into D: 0 go on, 1 the input ends after it, -1 its type has
// no table.
int gettkey();
void go_state(int32_t s);
void powerkey();
int doclrcmd(int32_t state);
void nullfunc();
void tse_hlp();
// The menu items of the editing loop in the soft-key buffer: 0 all of them
// (an editing loop begins), 1 entering the block definition, 2 leaving it,
// 3 the undelete item when its state changed.
void tse_menu(int how);
// Rewrap request carried out (from ww_line on, as far as the request asks).
void ww();
// Rewraps one line against its ruler column: 0 broken (the next line goes
// on with the paragraph), 1 it ends with a hard line end, a closing code 21
// or the soft line end it had, 2 it ends its paragraph, 3 it ends with the
// closing code 22, 4 the text ends in it.
int ww_1line(int16_t line);

// Object scanners: the position moves by a word, sentence or paragraph
// (text-bound cursor: to the end of the object); 1 moved, 0 stopped at the
// end of the text or at position 0.
int fword(int32_t *pos);
int bword(int32_t *pos);
int fsent(int32_t *pos);
int bsent(int32_t *pos);
int fpara(int32_t *pos);
int bpara(int32_t *pos);

// The properties of a line read from its codes, as the line flags name
// them: 0x0001 centred, 0x0002 decimal tab, 0x0020 indent mark, 0x0040
// begins with fillers, 0x0080 line drawing, 0x1000 tab, 0x0100 / 0x0400
// closing.
int32_t tse_line_flags(int16_t l);
// Typing primitives: count copies of a code inserted at a line and column
// (room made first; false with the alarm and indicator 3 when the text
// would reach into the largest buffer's reserve), or written over the codes
// there.
bool _inschar(uint8_t code, int32_t count, int16_t line, int16_t col, uint32_t att);
void _rplchar(uint8_t code, int32_t count, int16_t line, int16_t col, uint32_t att);
void inschar();
void rplchar();

// Handlers of the key loop.
void data_char();
void bspace();
void delchar();
void frmt_key();
void movement();
void mov_object();

// ---- Search -----------------------------------------------------------------
// The first code of the first match of the pattern (length codes, 0: up to
// its zero) from start on, forwards (dir non-zero) or backwards; -1 none.
// *skipped: the codes passed over inside the match.
int32_t srch_buf(int32_t start, int32_t dir, int32_t ignore_case, const uint8_t *pattern, int32_t length,
                 int32_t *skipped);

// ---- Blocks, clipboard and undelete ---------------------------------------
// Offs records: 0 the end mark of an insertion or deletion, 2 the
// hyphenation range, 4 the undelete position.
constexpr int TSE_OFFS_END = 0, TSE_OFFS_HYPH = 2, TSE_OFFS_UNDEL = 4;
void def_copy();
void def_move();
void def_delete();
void def_attr();
void def_hyph();
void start_def();
void blk_define();
int end_def();
void end_def_key();  // end_def as a key handler
void etr_copy();
void etr_move();
void etr_delete();
void etr_attr();
void etr_hyph();
void init_hyph();
int def_range(int32_t *first, int32_t *last);
void do_reversed(int mode, int16_t l1, int32_t o1, int16_t l2, int32_t o2);
void copy(int32_t first, int32_t last);
void move(int32_t first, int32_t last);
void delete_block(int32_t first, int32_t last);
void paste();
void undelete();
int paste_text(int32_t pos);
int put_aside(int32_t first, int32_t last);

// ---- Indents and line drawing -----------------------------------------------
void indent();
void exdent();
Element *ind_spec(int32_t start, int32_t pos, Element *run, uint8_t para_end);
void ldr_single();
void ldr_double();
void ldr_off();
void drawline();
int chk_adj(int16_t line, int16_t offset, int32_t dir);
int32_t chk_wind(int32_t pos, int32_t bit);
void ldr_plain(int16_t line);
// The shape table: code, connection bits, double flag.
struct Ldr_Shape {
  uint8_t code;
  int32_t bits, dbl;
};
extern const Ldr_Shape ldr_shapes[43];

// ---- Text variables: references and their expanded values ---------------
// The first run from the one holding pos on that names a variable.
Element *find_ref(int32_t pos);
void del_ref(Element *run);
// Expands a run with a value and its status (2 a value, 0 empty, 1 no such
// variable): 1, 0 for no variable run.
int exp_ref(Element *run, int status, const char *value);
// Turns an expanded value back into its reference: 1, 0 for a reference.
int unexp_ref(Element *run);
// A value with line ends and the stored text's escape codes as blanks.
std::string tse_var_value(const char *value);
// Expands or unexpands the variables from a position on (only the one
// there with only_one): how many.
int tse_expand(int32_t from, bool only_one);
int tse_unexpand(int32_t from, bool only_one);

// ---- Hyphenation --------------------------------------------------------------
// Letters in front of the proposed split of a word (lower case letters).
int hyph_split(const uint8_t *word, int32_t len);
void set_hyph();
void do_hyph();
void move_hyph();
void put_hyph();
void end_hyph();
int16_t find_hy_pt(int32_t scan_end, int32_t *pos, int16_t *line);
void show_hyph(int draw, int16_t line, int16_t col);

}  // namespace veq::tse

// ---- Operations of row 3 of the section-editor table -----------------------
struct KOZ_PB;
struct SSM_EOPS;
extern "C" {
extern const SSM_EOPS tse_ftab;
int tse_init(void);
int tse_kill(void);
int tse_open(void);
int tse_close(void);
int tse_newsec(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, const char *path);
int tse_deatt(SSM_SD *sd, TLV_ADM *dial);
int tse_oldsec(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd);
int tse_displ(SSM_SD *sd, int first, int count);
int tse_receiv(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial);
int tse_send(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial);
int tse_delete(SSM_SD *sd);
int tse_pded(SSM_SD *sd, TLV_ADM *buf);
int tse_uded(SSM_SD *sd, TLV_ADM *buf);
int tse_ptunit(SSM_SD *sd, TLV_ADM *buf, uint16_t type, const char *name, int kind);
// Hands the accepted key list (mode 4 normal input, else read-only) to the
// section manager.
int tse_xfkt(SSM_SD *sd, int mode);
// Writes positions first ... last as one stored text item into a TLV
// buffer: unnamed 0xC715, or the named "tu" (replacing one): 0, or 51.
int tse_write(SSM_SD *sd, int32_t first, int32_t last, int unnamed, TLV_ADM *buf);
// Inserts the stored text of the item at pos: 0, 1 (the rest goes back to
// pb as an unnamed item 0xC715) or 3 (the insertion was removed).
int tse_read(int32_t pos, int unnamed, TLV_ADM *buf, KOZ_PB *pb);
}
