// The Basic Subroutine Creator (libveqsrcp2.so): the in-memory model of one
// Basic subroutine set (a ring of lines with levels, the root first), the
// stored set object, its outline display on the creator file's sections and
// the line editor.
//
// Stored set object: one TLV item of type 0xB455 holding
//   0xD4FF  description: 0xCE00 items "fr", "vn", "tc", "da" (yymmdd)
//   0xDC00 + level, named with the line's name (the root: empty name, level
//           0; a subroutine: level 1), holding the line's items: "d"
//           (0xDC00 + code, its empty named items dropped), "c" the comment,
//           "r" the compiled code in the stored byte order (not the root's).
#pragma once

#include <cstdint>
#include <string>

#include "veq/koz.h"

extern "C" {

enum : int { ZAV_COLS = 11, ZAV_NAME = 32, ZAV_MAX_LEVEL = 10, ZAV_CODES = 24 };
enum : int { ZAV_CODE_BLOCK = 15, ZAV_CODE_SUB = 23 };

struct ZAV_LINE {
  ZAV_LINE *next, *prev;
  uint16_t category;
  uint16_t level;
  TLV_ADM *items;
  char name[ZAV_NAME];
  uint16_t row;
  char graph[ZAV_COLS];
  char changed[ZAV_COLS];
  uint32_t redisplay;
};

struct ZAV_MODEL {
  uint16_t kind;
  ZAV_LINE *current;
  ZAV_LINE root;
};

// Display symbol and category of each line code.
extern const unsigned char zav_symbol[ZAV_CODES];
extern const uint16_t zav_category[ZAV_CODES];

// State of the creator.
extern ZAV_MODEL *zav_model;
extern TLV_ADM *zav_odescr_bid;
extern KOZ_PB *m_wpb;
extern TLV_ADM *zav_ttl_bid;
extern TLV_ADM *zav_msg_bid;
extern ZAV_LINE *zav_buf_step;
extern int zav_modified;
extern int zav_sgraph;

// Model and object.
int zav_s01_init_modelling(uint16_t dialNo);
int zav_s02_end_modelling(void);
TLV_ADM *zav_s04_gen_obj(const char *version);
int zav_s05_unpack(TLV_ADM *object);
int zav_s06_valid_obj_format(const uint8_t *top, int *valid);
int zav_s07_syntax(int *correct);
int zav_s03_sublev_syntax(ZAV_LINE **current, const char **key);
int zav_s08_delete(void);
int zav_s09_display(void);
ZAV_MODEL *zav_m98_init_model(void);
void zav_m9c_def_model(int code);
ZAV_LINE *zav_m9a_init_step(void);
void zav_m93_clear_step(ZAV_LINE *line);
int zav_m99_def_step(int symbol, int level);

// Display.
int zav_m92_attach(uint32_t mode, ZAV_LINE *line);
int zav_m91_display_line(ZAV_LINE *line);
int zav_m90_tidy_up_graph(ZAV_LINE *line);
int zav_m95_display(void);
int zav_m94_delete(void);
int zav_m96_del_line(void);
int zav_m9b_set_disp_attr(const char *names, uint32_t attr, KOZ_PB **pb);

// Editor.
int zav_s00_main(const char *path, int *keyType, int *keyValue, int *modified);
int zav_m20_receive(void);
int zav_m21_new_line(int where);
int zav_m22_delete_line(void);
int zav_m23_get_curr(void);
int zav_m24_put_line(void);
int zav_m25_get_ins(void);
int zav_m26_drop_zav_object(void);
int zav_m28_new_zav_symbol(void);
int zav_m2a_enter_symbol(void);
int zav_m29_step_menu(const char *cursorField, uint16_t dialNo, int *modified);

// Start of the creator.
// The file dialogue before a filing command that names a set (store,
// retrieve, delete): 0 with the names in the dialogue buffer, 3 when
// cancelled, else a failure code (4: the creator must end).
int zav_f01_file_dialogue(int operation, uint16_t dialNo);

int wcu_amain(const char *file, const char *object, const char *typeText, const char *path);
int wcu_init(const char *file, const char *object, const char *typeText, const char *path, uint16_t *dialNo,
             TLV_ADM **msg, TLV_ADM **loaded);
void zav_info(void);

}  // extern "C"

// Helpers shared by the creator's files.
namespace zav {
// A line's text item ("c", "fr", ...) of a buffer, empty when missing.
std::string text(TLV_ADM *items, const char *name);
// The line's code (its "d" item), -1 for a line not defined.
int code(const ZAV_LINE *line);
// A runtime call on the block; its rc.
int call(KOZ_PB **pb, uint16_t mainFun, uint32_t subFun);
// The name list of one field: the name and the ending empty name.
std::string names(const char *name);
// The current dialogue number of the creator.
uint16_t dial(void);
// The date written into the description (tests set it; 0: today).
void set_date(int yy, int mm, int dd);
}  // namespace zav
