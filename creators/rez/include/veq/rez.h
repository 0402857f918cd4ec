// The Data Section Creator (libveqdscp2.so, "REZ"): a creator DLL in which
// developers draw data sections on a character grid inside the runtime and
// file them as objects of kind 83. Its process state, the close-down, the
// messages, the window layer (wha_, dsw_), the screen editor (dsm_) and the
// filing (dsf_). The entry points are the framework's (veq/koz.h).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "veq/awi.h"
#include "veq/dscobj.h"

extern "C" KOZ_EXPORT const char *rez_get_df_name(int n);

namespace rez {

// The close-down from any depth: thrown by dsr_01_close_down, caught in
// zdl_main; nothing crosses koz_dll_main.
struct CloseDown {
  int code;
};

struct Proc {
  bool files = false, awiInit = false, dialog = false, window = false;
  int filing = 2;  // 2 at start; 21 store, 22 retrieve, 23 replace, 24 delete, 13, 14, 5
};
struct Section {
  bool refresh = false, changed = false, firstTime = true;
  int version = 18;
  std::string objName;   // up to 32 characters
  std::string fileName;  // up to 14 characters
  int updateCounter = 0;
};

struct WhInfo {
  int keyType = 0, keyVal = 0, row = 0, col = 0, field = 0;
  uint32_t deco = 0;
  bool allKey = false, open = false;
};

struct State {
  Proc proc;
  Section section;
  std::string creFile = "rez";  // the creator's own object file
  dsc::Object sss;              // the section being edited (memory form)
  dsc::Ses ses;
  dsc::Xrf xrf;
  dsc::Prototypes proto;
  dsc::Sattr sattr;
  dsc::Fattr fattr;
  bool ddEnabled = false;
  int curField = 0;
  std::string curFieldName;
  int listId = 0, winId = 0, rows = 0, cols = 0;
  WhInfo wh;
  std::string editTexts[9], fileTexts[7];
  bool vctrlRun = false;
};
State &st();

// Close-down with a code (0 normal end, 1 memory or buffer, 2 dialogue, 3
// creator file or fatal filing, 4 creator file missing, 5/6 runtime
// interface, 7 left from the Basic editor, others handed on).
[[noreturn]] void dsr_01_close_down(int code);
void rez_99_awi_term(int op, KOZ_PB *pb);
// Shows a key ("ERR" an error, "WRN" a question; its text from the dialogue
// buffer) or a text; 1 yes, 0 no.
int dsr_02_message(const char *keyOrText);
// The same with the key's text used as a format (rez_format).
using FmtArg = std::variant<long, std::string>;
int dsr_02_message_fmt(const char *key, std::initializer_list<FmtArg> args);
// The dialogue-buffer text of a key (any key) used as a format, shown as a
// warning; 1 yes, 0 no.
int rez_warn_format(const char *key, std::initializer_list<FmtArg> args);
// Shows a text of a kind (1 question, 2 error) until it is answered.
int rez_show(int kind, std::string text);
// Fills a format: %d %i %u %x %ld %lu %s %c (flags '-', '0', a width) take
// the arguments in order when their kind fits; "%%" is '%'; any other '%'
// (or one without an argument of its kind) is printed as it stands.
std::string rez_format(const std::string &format, std::initializer_list<FmtArg> args);
// The text of a dialogue-buffer item (empty when missing).
std::string rez_db_text(const char *key);
// For the field exits of the creator's dialogues: a message key's text
// filled as a format (kept until the next one); a field of the answer the
// exit came with ("" when missing); the check of a help reference
// "SECTION[,FILE]" (blanks and ".koz" dropped, the cleaned text written back
// into item; the file behind the last comma when lastComma, else the
// first): null when it is valid, else the message.
const char *rez_exit_fill(const char *key, std::initializer_list<FmtArg> args);
std::string rez_exit_answer(KOZ_PB *pb, const char *name);
const char *rez_exit_help(const char *text, const char *item, bool lastComma);
// Ends an object rebuilt into a from object o up to its tail: appends o's
// bytes from tail to total, moves the header's area offsets by the growth,
// sets the length and makes the object the section's (with its 72 bytes of
// room); false with "ERR32MAXOBJ" shown when it grew past the largest
// object (the section stays as it was).
// One key of a dialogue's form, received with mode (which becomes 1): its
// type and value; false when the receive failed. The quit key ends the
// creator.
bool rez_form_key(int &mode, int &kt, int &kv);
// The file menu's entries for the screen editor (on) or for a dialogue
// (off); a failure closes the creator down with the runtime's code.
void rez_file_menu(bool editor);
bool rez_put_rebuilt(std::vector<uint8_t> &a, const uint8_t *o, uint32_t tail, uint32_t total);

// Field Basic code, while a section is edited in the cross-reference
// table as graph programs (pre and post chains), merged back for filing.
// The message key of a field name that is not valid; null when it is.
const char *dsr_03_check_fid_name(const std::string &name);
// The code of a field's item 2 (pre) or 1 (post) as a graph program: an
// item in graph form copied, byte-code lines with their remarks of the
// field code area printed and compiled anew (a failing line closes down
// with its code).
std::vector<uint8_t> rez_t2_basic_line_chain(const uint8_t *obj, int field, int item);
// The cross-reference table of the section with the fields' code chains.
void rez_t1_make_cross_ref();
// The section without items 1 and 2 and without a field code area.
void rez_t3_remove_basic();
// Both, and with grid the edit structure and the refresh switch.
void rez_03_build_tables(bool grid);
// A field's option mask and flags in line with its chains.
void dsb_e05_cross_ref(int field);
// A graph program's text as a field's code (kind 1 pre, else post): 0, or
// the compiler's code (the chain then empty).
int dsb_d4_basic(const std::string &text, int kind, int field);
// A field's pre and post code as graph text; 0 or 51.
int dsb_r01_export_basic(int field, std::string &pre, std::string &post, bool &hasPre, bool &hasPost);
// The Basic function of the main loop (6 post code, 16 pre code): 2.
int dsb_a00_main(int code);
// Whether a name is a word of VEQ-Basic (exact case).
bool rez_is_keyword(const std::string &name);

// Field names: the dialogue (2), the check of the current field name as
// field n's new name (0 valid and entered in the table, 1 after a
// message), the names written into the object with the references of
// items 3 and 6 following them, the rename command (dialogue item
// "newfid"), the list "<li>a<li>bb" as item "sectfids" of a named buffer,
// and the field marks in the editing window.
int dsn_00_main();
int dsn_n3_validate_id(int n);
void dsn_03_make_obj();
void dsn_d2_modify_name();
int dsn_d1_send_fids(const char *buf);
void dsn_n1_mark_and_send(int n);
void dsr_06_set_field_decorations(int n);
void dsr_07_reset_field_decorations(int n);

// Section options: the dialogue on the form DSCSEC (2), the object's
// section values into sattr and back, the checks of "ml", "mc" and
// "sechtext" (field exits 3, 4 and 5: null accepted, else the message).
int dss_00_main();
void dss_05_unpack();
void dss_04_build();
const char *dss_x1_max_line_test(const char *text, KOZ_PB *pb, void *table);
const char *dss_x2_max_col_test(const char *text, KOZ_PB *pb, void *table);
const char *dss_x3_help_test(const char *text, KOZ_PB *pb, void *table);
// Field attributes: the dialogue on DSCFA0 or DSCFA1 (2), field k's
// attributes into fattr (with its decimal kind) and packed back into its
// fix table entry and option list, the checks of exits 6 to 14 (null
// accepted, else the message; a warning sets the block's ext_rc to 8).
int dsa_00_main();
void dsa_04_unpack(int k);
void dsa_a0_make_sect_obj(int k);
int dsa_decimal_kind();
const char *dsa_x1_def_val(const char *text, KOZ_PB *pb, void *table);
const char *dsa_x2_dupl_val(const char *text, KOZ_PB *pb, void *table);
const char *dsa_x3_help_test(const char *text, KOZ_PB *pb, void *table);
const char *dsa_x4_print_pos_line(const char *text, KOZ_PB *pb, void *table);
const char *dsa_x5_print_pos_col(const char *text, KOZ_PB *pb, void *table);
const char *dsa_x6_min_len(const char *text, KOZ_PB *pb, void *table);
const char *dsa_x7_dec_enter(const char *text, KOZ_PB *pb, void *table);
const char *dsa_x8_input_device(const char *text, KOZ_PB *pb, void *table);
const char *dsa_x9_fid_list(const char *text, KOZ_PB *pb, void *table);
// Imports from a named buffer for the current field: attributes, and the
// options (prompt, its decoration, class and comment as the dialogue
// selects them, template); 1 without a dynamic field.
int dsa_d3_fattr(const char *buf);
int dsa_d6_opts(const char *buf);

// The field under the cursor after the make step: its picture from its
// first cell, that cell's row and column (from 1), decoration, the cursor
// (from 1), the type "static", "empty", "numeric" or "alphanum", its name.
struct Picture {
  std::string picture, type, name;
  int field = 0, row = 0, col = 0, curRow = 0, curCol = 0;
  uint32_t deco = 0;
};
Picture dsm_f4_get_picture();
// The cursor field's description and attributes (with its code as text)
// into a named buffer for the field operation; 0, else the runtime's code.
int dsa_d1_cut_fattr(const char *buf, int command);

// The look-up: the menu of the object names of a file (of kind letter, 0
// every kind) or, without a file, of the object files; a chosen name goes
// into the form's current input field. The menu's result (above 3 closes
// down; 3 without a key shows "ERR42EMLI").
int dsf_07_menu(const char *file, int letter);
// The look-up of a reference field: its own text, else the creator's file
// name, without ".koz".
void rez_lookup(const char *referenceField);

// Fields from the data dictionary (command 40): prompt and picture at the
// cursor, room made in the row, name, attributes, code and options taken
// over as the dialogue selects; 0 placed (or declined), -1 after a
// failure, every change undone.
int dsm_d0_dd();
int dsm_f1_make_room(int n);
int dsm_f2_add_field(const std::string &text, uint32_t deco, bool isField);
int dsm_f3_check_and_count(const std::string &text);
void dsm_d7_bas_add(const std::string &buf, int which);
uint32_t dsm_sdec_def();
uint32_t dsm_ddec_def();
// The creator's field-exit table (exit number - 1).
AWI_EXIT *rez_exits();

// Decoration words and their text ("ri,ul,fgred").
std::string dsm_d1_dec(uint32_t word);
uint32_t dsm_d2_dec(const std::string &text);

// Main loop; the result for the runtime.
int zdl_main();
void rez_i6_model_prep();
void rez_take_over_names();
void rez_build_tables();

// Window layer.
void wha_init();
void wha_kill();
int wha_opls(const char *title, int rows, int cols, uint32_t deco);
int wha_clls(int id);
int wha_csls(int id, int rows, int cols);
int wha_opwin(int list, int row, int col, int height, int width);
int wha_clwin(int id);
int wha_tiwin(int id, const char *title);
int wha_abwin(int id, int row, int col);
int wha_puatr(int id, uint32_t deco);
int wha_blatr(int id, int row, int col, int rows, int cols, uint32_t deco);
int wha_gedsp(int id, int row, int col, const void *data, int len, int mode);
int wha_blclr(int id, int r0, int c0, int r1, int c1);
int wha_bekb();
int wha_getkb(int id);
// Display streams: at most 1,024 characters a request.
struct Stream {
  std::vector<uint8_t> bytes;
  void pos(int row, int col);
  void attr(uint32_t deco);
  void str(const char *text, size_t n = 0);
};
int dsw_send_stream(int id, const Stream &s);
int dsw_01_get_keyboard(int id);
int dsw_02_set_key();
void dsw_03_echo(int id, int ch);
void dsw_04_status_line(int clear);
void dsw_05_show_position(int show);
void dsw_08_handle_soft_key();
void dsw_11_current();
void dsw_09_disp_edit_struct(int row, int line, int count);
inline uint32_t dsw_10_dec_to_attr(uint32_t deco) { return deco; }
void dsm_w1_send_name();
void rez_mark_changed();
void rez_status_reset();

// Screen editor.
int dsm_00_main();
int dsm_01_key(int command, int tab);
void dsm_reset();
// Initialisation of a newly loaded section: default decorations, display,
// undo records and put buffer, cursor at 0, 0.
void dsm_i0_init();
// The editor's state for the tests.
struct Css {
  uint8_t command = 0;
  int8_t field = 0;
  uint32_t deco = 0;
  uint16_t ld = 0;
  uint16_t differs = 0;
  int16_t row = 0, col = 0;
};
Css &dsm_css();
int dsm_dfc();
void dsm_set_dfc(int v);
int dsm_undo_state();
void dsm_03_decorations();
void dsm_13_write_linedrawing(int command, int tab);
int dsm_s5_make_linedraw_char(int command);
void dsm_10_echo();
void dsm_s3_set_interrelation_status(bool take);

// Filing.
int dsf_00_main(int code);
int dsf_02_write(const std::string &path, const std::string &name);
int dsf_04_retrieve(const std::string &path, const std::string &name, bool silent);
int dsf_05_delete(const std::string &path, const std::string &name);
void dsf_06_test(const std::string &file, const std::string &name);
int if_buf(const char *file, const char *obj, const char *type, const char *op, KOZ_PB **pb);
void dsf_08_dd_load();

}  // namespace rez
