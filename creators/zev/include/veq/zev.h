// The dialogue-model creator ZEV (libveqdmcp2.so): a model set (object type
// "DM") held as a ring of chains, each chain a ring of lines (head, steps
// and comment lines), shown line by line on sections of the creator's own
// object file, edited by keys, menus and soft keys, checked and filed.
//
// Modules: zev (start, options, main loop, close-down), dmm (the graph, its
// display, the object format, the editor, the syntax check) and dma (step
// attributes and their defaults).
//
// Stored model set object: one TLV item 0xB45E holding
//   0xD4FF  header: 0xCE00 items "vn", "fr", "u", "tc", "da" (yymmdd)
//   0xDC00 + level, named with the step name (level 0 opens a chain),
//           holding the step's items: "d" (0xDC00 + type index, its empty
//           named items dropped), "c", "u", "g", "p", "s", "q" (compiled
//           Basic in the stored byte order), any other item, then one "cc"
//           per comment line below the step.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "veq/koz.h"

extern "C" {

inline constexpr int DMM_COLS = 11, DMM_NAME = 32, DMM_TYPES = 26, DMM_MAX_LEVEL = 10, DMM_COMMENT_LEVEL = 11;
// Line kinds.
enum : int16_t { DMM_UNDEF = 0, DMM_LEAF = 1, DMM_SUBLEV = 2, DMM_COMMENT = 3 };
// Chain kinds (the head's type index); a new chain's kind is not chosen yet.
enum : uint16_t { DMM_DIALOGUE = 0, DMM_LAYOUT = 12, DMM_RULERS = 15, DMM_NOKIND = 0xFFFF };

struct DMM_STEP {
  DMM_STEP *next, *prev;
  int16_t kind;
  uint16_t level;
  TLV_ADM *attr;
  char name[DMM_NAME];
  int16_t disp;
  char sym[DMM_COLS];
  char chg[DMM_COLS];
  int32_t lchg;
  int32_t undef;
};

struct DMM_CHAIN {
  DMM_CHAIN *next, *prev;
  uint16_t kind;
  DMM_STEP *current;
  DMM_STEP head;
};

// One row of the step type table.
struct DMM_TYPE {
  unsigned char letter;
  int16_t kind;
  int req;
  int fr;
  const char *title;    // title key of its attribute dialogue (null: none)
  const char *section;  // its attribute form (null: none)
  int offered;          // chain kind whose menus offer it, -1 none
};
extern const DMM_TYPE dmm_types[DMM_TYPES];

// The close-down: thrown from any depth, caught in zdl_main.
struct ZEV_CLOSE {
  int code;
};

// Creator-wide state.
extern const char *zev_relid;
extern char zev_path[82];
extern int zev_guidance;
extern int zev_fih_open;
extern int zev_awi_open;
extern KOZ_PB *zev_pb;
extern TLV_ADM *zev_msg;
extern TLV_ADM *zev_ttl;
extern char zev_file[15];
extern char zev_mode;
extern int zev_modified;
extern TLV_ADM *zev_loaded;
extern char zev_objname[33];

// Graph state.
extern DMM_CHAIN *dmm_first;
extern DMM_CHAIN *dmm_curr;
extern TLV_ADM *dmm_hdr;
extern int dmm_graphic;  // 1 line-drawing codes, 0 plain characters (VEQ_OPT "G")
extern DMM_STEP *dmm_clip[3];

// zev: start and close-down.
int zdl_main(void);
void zev_01_initiate(void);
[[noreturn]] void zev_02_close_down(int code);
[[noreturn]] void zev_03_koz_term(int op, KOZ_PB *pb);
void zev_info(void);

// dmm: graph and display.
void dmm_05_init(const char *path);
DMM_CHAIN *dmm_99_init_model(void);
DMM_STEP *dmm_9b_init_step(void);
void dmm_94_clear_step(DMM_STEP *step);
void dmm_97_del_line(void);
void dmm_95_del_graph(void);
void dmm_98_del_object(void);
void dmm_90_tidy_up_graph(DMM_STEP *step);
void dmm_91_display_line(DMM_STEP *step);
void dmm_92_attach(uint32_t mode, DMM_STEP *step);
void dmm_96_display_chain(void);
int dmm_9c_set_disp_attr(const char *fields, uint32_t attr, KOZ_PB **pb);
void dmm_2e_indicate_basic(int mode, DMM_STEP *step);
void dmm_show_softkeys(int group);
void dmm_drop_softkeys(int group);
void dmm_set_input_fields(const char *first, ...);

// dmm: object format.
TLV_ADM *dmm_40_gen_obj(const char *version);
void dmm_50_unpack(void);
int dmm_51_valid_obj_format(const uint8_t *top, int *valid);

// dmm: editor.
int dmm_00_main(const char *path);
void dmm_20_receive(void);
int dmm_receive_line(int request);
void dmm_take_step_name(void);
void dmm_take_comment(int keyType, int keyValue);
void dmm_move_cursor(int keyValue, int request);
void dmm_select_line(void);
// The line keys and edit entries: 0 model editing, 1 text editing, 2 model
// keys with every edit entry disabled (while a dialogue edits a source).
void dmm_set_line_edit_menus(int basic);

// dmm: syntax check.
int dmm_30_syntax(int *correct);
int dmm_31_sublev_syntax(DMM_STEP **line, const char **key);
int dmm_show_syntax_error(const char *key);

// dmm: line, step and model operations.
void dmm_21_new_line(int where);
void dmm_22_delete_line(void);
void dmm_23_get_curr(void);
void dmm_24_put_line(void);
void dmm_25_get_ins(void);
void dmm_26_mv_symbol(int direction);
void dmm_27_mv_tree(int direction);
int dmm_2b_step_menu(void);
void dmm_2c_new_symbol(void);
DMM_STEP *dmm_9a_def_step(int letter, int level);
void dmm_9d_set_uniq_no(DMM_STEP *step);
void dmm_9e_def_model(int kind);
void dmm_2a_new_graph(int where);
void dmm_29_drop_object(void);

// dma: step defaults, the step attribute dialogue and the dialogues behind
// its forms.
struct DMA_RESULT {
  uint8_t keyType;
  uint8_t keyValue;
  int16_t rc;
  int32_t extRc;
};
uint16_t dma_defa(KOZ_PB **pb);
uint16_t dma_getde(int type, KOZ_PB **pb);
DMA_RESULT dma_main(int mode, const char *path, TLV_ADM *attr, int32_t *undef);
// The default buffer of a type (null until dma_getde built it).
TLV_ADM *dma_default(int type);
// The form dialogue of a step (every type but 11) and the ruler dialogue
// of type 11, on the working copy wc of the step's "d" items.
DMA_RESULT dma_rciv(int mode, TLV_ADM *attr, TLV_ADM *wc, int type, uint16_t dialNo);
DMA_RESULT dma_rlrc(int mode, TLV_ADM *attr, TLV_ADM *wc, int type, uint16_t dialNo);
// The dialogues behind a form's buttons: a detail form, the processing
// source editor (rc 3 when cancelled) and the option forms (option 0
// standard texts, 1 arguments, 2 environment; rc 3 when cancelled or no
// form chosen).
DMA_RESULT dma_dsrc(TLV_ADM *wc, int type, int row);
DMA_RESULT dma_psrc(TLV_ADM *wc, int type, int row);
DMA_RESULT dma_opta(TLV_ADM *wc, int option, int edit, uint16_t dialNo);
// Upper-case copy (a-z and bytes from 224 lose bit 0x20) with its NUL;
// the position behind the source's NUL.
const char *dma_toup(const char *src, char *dst);

// One row of the attribute-source table (rows 0 to 32, the key value n of
// 29/n): the item and choice value it applies to, its detail form or
// source item, window placement, title key, warning index and handler.
enum : int { DMA_NONE = 0, DMA_FORM = 1, DMA_SOURCE = 2 };
struct DMA_ROW {
  const char *item, *value, *form, *source;
  int16_t width, len, col, row;
  const char *title;
  int warning;
  int handler;
  int lineWidth;  // plain-row width of a source row
};
inline constexpr int DMA_ROWS = 33;
extern const DMA_ROW dma_rows[DMA_ROWS];
// The message keys of the warnings, index 1 to 17 (0: none).
extern const char *const dma_warnings[18];

}  // extern "C"

// The texts of the step attribute dialogues, free of the runtime.
namespace dma {
// A line longer than 78 characters cut into pieces of 76, each followed by
// a backslash and a line end; a line ending in a backslash gets an empty
// piece behind it so that it reads back whole.
std::string fold(const std::string &line);
// Every backslash directly followed by a line end removed.
std::string unfold(const std::string &text);
// A list source (elements separated by ',') as one folded line per element.
std::string listText(const std::string &list);
// Text back to a list: lines unfolded, blanks and line ends end elements,
// empty ones skipped, joined with ','.
std::string textList(const std::string &text);
// Numbered sources ("p1", "p2", ...) as folded lines and back (empty lines
// skipped).
std::string linesText(const std::vector<std::string> &items);
std::vector<std::string> textLines(const std::string &text);
// An environment list split into its form fields: element n (1-based,
// counting skipped elements) as "E<n>" name and "e<n>" value, split at the
// element's last '='; elements without '=' or name give nothing, a list
// ending right after '=' gives the last element no value field. Elements
// behind the 100th give nothing.
std::vector<std::pair<std::string, std::string>> envFields(const std::string &list);
// Field values back to a list: for n 1 to 100 and every non-empty "E<n>",
// name '=' value, joined with ','.
std::string envJoin(const std::map<std::string, std::string> &fields);
// The display key of a choice value: the kinds of "rmfi" ("ro", "rf",
// "eb") as "rmfi", "dlsd" as "ds", in upper case.
std::string displayKey(const std::string &value);
}  // namespace dma

// Helpers shared by the creator's files.
namespace zev {
// A text item of a buffer, empty when missing.
std::string text(TLV_ADM *items, const char *name);
// The step type index of a line's "d" item, -1 without one.
int typeOf(const DMM_STEP *step);
// A runtime call on the creator's block: its rc; a failure (rc not in ok)
// closes down through zev_03_koz_term.
int call(uint16_t mainFun, uint32_t subFun, int ok1 = 0, int ok2 = 0);
// The chain's line ring and its ends.
inline DMM_STEP *head(DMM_CHAIN *c) { return &c->head; }
inline bool isHead(const DMM_STEP *s) { return s->level == 0; }
// The chain holding a line.
DMM_CHAIN *chainOf(const DMM_STEP *step);
// The clipboard slot of a chain kind (0, 1, 2), -1 for a kind not chosen.
int clipSlot(uint16_t kind);
// Marks the model modified (writes "object_modified" = "yes" the first time).
void markModified(void);
// The header's number item (0 when missing or not a number).
long hdrNumber(const char *name);
// Writes a header number item ("%d").
void hdrPut(const char *name, long value);
// The date written into the header (tests set it; -1: today).
void set_date(int yy, int mm, int dd);
// A dialogue number for messages.
uint16_t dial(void);
// Shows a message key of "DMCMSG"; the answer (1 yes), closing down when
// the message cannot be shown.
int message(const char *key);
// Replaces the Basic editor (tests); null: the real one.
using BED = int (*)(const char *title, int kind, int *formatNo, TLV_ADM *items, const char *itemName);
void set_bed(BED bed);
// Resets every process-wide state (tests and a new start).
void reset(void);
// Internal to the creator's files.
std::string today(void);
const std::string &modelSection(void);
const char *headSection(void);
void resetGraph(void);
void closeDefaults(void);
// Writes "id" and, when present, "c" of a line into its instance.
void writeNameAndComment(DMM_STEP *s);
// Hands "L1" as the field list and sends with 0x1012 (12: no such field).
void protectL1(void);
}  // namespace zev
