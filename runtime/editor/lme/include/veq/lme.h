// List sections (type 2): a list to choose from, shown in the list box of
// the section's list window. Entries carry a label ("al"), a main text
// ("mn"), a guidance text ("gu"), an indent level 1 to 4 ("il"), which item
// is handed back ("re": 1 "al", 2 "mn", 4 "st") and a further value ("st").
// The list comes from a list object (kind 'M', item 0xB463 holding the named
// constructor "m" of entries 0xD400), or is sent in as list text (0xC726)
// or as entry items (the constructor 0xD410). Heading and footing lines
// (0xD468, 0xD466, input lines 0xD474 and 0xD462) are drawn into the
// section's rows.
//
// An entry's second type byte holds its state: bits 0-2 the level less one,
// LME_NOTEXT it has neither "al" nor "mn", LME_MARK the marker (the current
// entry), LME_SEL selected.
#pragma once

#include <cstdint>

#include "veq/hoi_pb.h"
#include "veq/ssm_rec.h"
#include "veq/tlv.h"

struct SKH_BAR;

extern "C" {

enum : uint8_t { LME_NOTEXT = 0x10, LME_MARK = 0x20, LME_SEL = 0x40 };

// Section-record flags.
enum : uint16_t {
  LME_FIXROWS = 0x01, LME_GUIDW = 0x02, LME_REFILL = 0x08, LME_FREE = 0x20, LME_GUIDCHK = 0x40,
};

// Layout record words.
enum : int {
  LME_LAY_LW = 0,    // 0-7: label width, label column of level k (2k, 2k + 1)
  LME_LAY_MW = 8,    // 8-15: main-text width, main-text column of level k
  LME_LAY_ROOM = 16, // 16-19: room from the label column to the widest main text's end
  LME_LAY_GW = 20, LME_LAY_W = 21, LME_LAY_M = 22, LME_LAY_T = 23, LME_LAY_N = 24,
  LME_LAY_SIZE = 25,
};

struct LME_LIST;  // the entries and heading items of a section

// A section's record (its editor_data).
struct LME_SR {
  LME_LIST *list;
  char *obj_dir;
  char *title;
  uint16_t title_w;
  char *free_text;        // typed text, inp_width + 1 bytes
  uint16_t flags;
  uint16_t head_rows, foot_rows, inp_row, inp_col, inp_width, inp_kind;
  uint16_t win_rows, win_cols;
  int16_t layout[LME_LAY_SIZE];
  char start_tag[20];
  uint8_t lb_state;       // 0 not open, 2 first fill, 1 open
  uint8_t freech;
  uint8_t multi;
  SKH_BAR *keys;
  int32_t better;
};

// The editor's state: one record for the runtime, made by lme_init.
struct LME_CUR {
  SSM_SD *sect;
  KOZ_PB *pb;
  TLV_ADM *data;
  int cur;                // position of the current entry, -1 none
  char *keys_name;        // "lm4", null when empty or beginning with a blank
  int32_t help_ends;      // "lm8"
  int32_t no_auto;        // "lm9"
  char fill_char;         // "lm10" of one character, else a blank
  uint8_t guid_shown;
  int last_char;          // the type-ahead's last character taken, -1 none
};
extern LME_CUR *lme_cur;

// Row 2 of the section-editor table.
extern const SSM_EOPS lme_ftab;

int lme_init(void);
int lme_kill(void);
int lme_open(void);
int lme_close(void);
// A new section, its list read from the list object of the section's name
// (directory: item 0xC704 of db, else objDir): 0, 47 no directory, 27 no
// list object, 51, or the object file handler's result (20 and 30 with its
// extended code in ext_rc). sub_fun 0x80000000: empty, filled by send.
int lme_newsec(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, const char *objDir);
int lme_deatt(SSM_SD *sd, TLV_ADM *dial);
int lme_oldsec(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd);
// Draws heading and footing rows first .. first + count - 1 and fills the
// list window when it is due: 0, 20 a list without entries, 27, 51.
int lme_displ(SSM_SD *sd, int first, int count);
// sub_fun 0x1 appends, 0x4 replaces (list text 0xC726 with 0x08000000, else
// the entries of the constructor 0xD410), 0x10000000 / 0x20000000 sorts by
// label / main text, 0x40000000 numbers: 0, 90 no such bit, 95 no source or
// a text the list parser refuses, 51.
int lme_send(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial);
int lme_receiv(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial);
int lme_delete(SSM_SD *sd);
// The layout of lme_cur's section into lay (25 words): 0, 27 without one.
int lme_cmpsiz(int16_t *lay);
// Sizes the list window: 0 or 51.
int lme_dnwind(int16_t *lay);
int lme_wline(int row, const char *text, int length);
int lme_sort(uint32_t subFun);
int lme_anum(void);

// Input (on lme_cur).
int lme_rinit(void);
int lme_reinp(void);
int lme_remem(void);
void lme_reend(void);
void lme_select(int kind);
void lme_slall(void);
void lme_marker(void);
void lme_nchar(int ch);
void lme_bsp(void);
// The entry found for the typed text (mode 1: exact), -1 none.
int lme_sfirst(int mode, const char *text);
void lme_guid(void);

// Looking into a section's list (tests, tools).
int lme_count(SSM_SD *sd);
// Entry i's state byte, -1 for no such entry.
int lme_state(SSM_SD *sd, int i);
// Entry i's text item name (none: empty) into out (size bytes): its length,
// -1 when the entry or the item does not exist.
int lme_text(SSM_SD *sd, int i, const char *name, char *out, int size);

}  // extern "C"
