// Data section editor (section type 0, row 0 of ssm_etab): the field model.
//
// A data section is a form of named fields compiled into a data section
// object (kind 83, memory form: every word and long little-endian, see
// veq/dscobj.h). The editor keeps one DSE_SR per attached section and one
// editor state (dse_cur). The values of the section in hand live as named
// items of the values buffer "sect": one per field (0xCF text, 0xCE
// numeric; the number byte carries the value state DSE_V_*), and the
// attribute table, the named bytes item '#', 1, "DFA".
//
// Attribute table (item data, little-endian, explicit offsets):
//   0 byte 1, 1 byte 0, 2 word offset of the mask copies (n * 24 + 4),
//   4 + 24 (i - 1): the DSE_FA entry of field i (DSE_FA_* offsets),
//   then the edit masks of the numeric fields, each display-width long.
// Items whose name is '#' followed by a byte below 32 are internal and are
// never taken for fields.
//
// Objects are outside input: every offset, option chain, name and mask is
// checked against the object's length before it is read (dse_ochk).
#pragma once

#include <cstdint>

#include "veq/ssm_rec.h"
#include "veq/tlv.h"

namespace veq::kernel {
class clock;
}

extern "C" {

// Offsets of a DSE_FA entry (24 bytes).
enum : uint32_t {
  DSE_FA_ORIGIN = 0, DSE_FA_ROW = 2, DSE_FA_COL = 4, DSE_FA_MASK = 6, DSE_FA_ATTR = 8,
  DSE_FA_VLEN = 12, DSE_FA_WIDTH = 14, DSE_FA_MINLEN = 16, DSE_FA_FLAGS = 18, DSE_FA_PROT = 19,
  DSE_FA_SIZE = 24,
};
// DSE_FA flags (byte 18).
enum : uint8_t {
  DSE_FAF_MAND = 0x01, DSE_FAF_COMMON = 0x02, DSE_FAF_LOCAL = 0x04, DSE_FAF_VISIBLE = 0x08,
  DSE_FAF_POSTALWAYS = 0x10, DSE_FAF_AUTOEOI = 0x20, DSE_FAF_DECENTRY = 0xC0,
};
// Value states (the number byte of a value item).
enum : uint8_t { DSE_V_EMPTY = 0x10, DSE_V_CHANGED = 0x20, DSE_V_PROT = 0x40, DSE_V_PREDEF = 0x80 };
// Origins.
enum : uint8_t {
  DSE_O_NOKB = 0, DSE_O_KB = 1, DSE_O_FUNC = 2, DSE_O_EVENT = 3, DSE_O_BCR2 = 4, DSE_O_BCR2KB = 5,
  DSE_O_BCR3 = 6, DSE_O_BCR3KB = 7,
};
// The attribute table's item type and name.
inline constexpr uint16_t DSE_FATYPE = 0xCC00;
inline constexpr char DSE_FANAME[] = "#\x01" "DFA";

// One attached data section (the section descriptor's editor_data).
struct DSE_SR {
  uint8_t decsep;      // '.' or ',': separator of the stored values
  uint8_t flags;       // DSE_SRF_*
  uint16_t cur_field;  // 0 none
  char *obj_file;      // object directory of the section's object
  uint8_t *saved;      // stored values (a copy of values), or none
  uint16_t saved_size, saved_len, fast_size;
  uint8_t *obj;        // the loaded object image (memory form), or none
  uint16_t obj_len;    // its length (header offset 6, checked)
  uint8_t *prev;       // the stored copy of the previous input pass (kept
  uint16_t prev_size, prev_len;  // while input is interrupted)
  uint16_t no_debug;
  uint16_t resume_word;
  uint16_t obj_stamp;  // header word at 6
  uint8_t obj_gen;     // header byte at 13
};
// INTR: input was interrupted (the section is in the middle of input);
// ENDKEY: input was ended by a key handed to the caller; PREVKEPT: the
// stored copy of the pass before this interruption went to prev.
enum : uint8_t {
  DSE_SRF_INHAND = 0x01, DSE_SRF_OWNFILE = 0x02, DSE_SRF_DOT = 0x04, DSE_SRF_INTR = 0x08, DSE_SRF_ENDKEY = 0x10,
  DSE_SRF_PREVKEPT = 0x20,
};

// Field navigation index: the entries of the section in hand in the order
// of input, with their screen positions (memory only).
struct DSE_IE {
  uint16_t row, col, width;
  uint8_t flags;  // DSE_IEF_*
  uint8_t field;  // field number, 0 in the closing entry
};
enum : uint8_t { DSE_IEF_INPUT = 1, DSE_IEF_PASSED = 2, DSE_IEF_DLFUNC = 4, DSE_IEF_DL = 8, DSE_IEF_BEHIND = 16 };
struct DSE_IX {
  int16_t last;      // last entry, -1 none
  int16_t cur, walk, saved;
  uint16_t min_row;  // 32,767 without input entries
  int16_t max_row, first_in, last_in;
  DSE_IE *e;         // entries 0 to last, then the closing entry
  uint32_t bytes;    // size of the block: max(n, 32) * 8 + 24 for the largest n built
};
// Position flags and status bits of the index operations.
enum : int { DSE_XCUR = 1, DSE_XWALK = 2 };
enum : int {
  DSE_XS_FIRST = 1, DSE_XS_LAST = 2, DSE_XS_FIRSTIN = 4, DSE_XS_LASTIN = 8, DSE_XS_MINROW = 16,
  DSE_XS_MAXROW = 32, DSE_XS_NOBACK = 64, DSE_XS_NOFWD = 128, DSE_XS_NONE = 256,
};

// The editor state (one per runtime; dse_cur points to it after init).
struct DSE_CUR {
  SSM_SD *sect;        // section being worked on, none when deleted
  uint16_t form_no;
  TLV_ADM *dial_buf;
  TLV_ADM *values;     // "sect": values and the attribute table of the section in hand
  uint8_t *fa_tab;     // data of the attribute table item in values
  int16_t ref_row, ref_col;
  uint16_t ds3;        // edit buffer length ("ds3": 300 when unset or below 1, at least 100)
  uint16_t edit_size;  // bytes of each edit buffer: ds3 + 1 for the terminator
  uint32_t pool_limit; // object pool limit in bytes ("ds4" KB, at most 204,800; 0 none)
  uint8_t sign_keys;   // "ds24": 1 lets the field read accept sign keys
  uint8_t fill_char;   // first character of "fe4": the echo of '*' fields
  uint8_t hilite;      // "ds21": 2 'r', 4 'u', 8 't', else 0
  uint8_t dot_char;    // first character of "ds22" (183 without it): unfilled positions
  KOZ_PB *pb;          // parameter block of the current receive or send
  TLV_ADM *pb_buf;     // its data buffer
  uint16_t cur_no;     // number of the current field, 0 none
  uint8_t in_defval;   // default values are being given
  uint8_t decsep_rule; // "ds23": 1 lets the object's separator count
  DSE_IX index;        // navigation index of the section in hand
  uint8_t index_kind;  // 1 from all fields, 2 from a list of names, 0 not built
  uint8_t open_mode;   // how the index was last opened: 0 none, 1 browse, 2 update
  struct SKH_BAR *sect_keys, *field_keys;  // soft-key sets installed for the section and the field
  uint8_t sect_keys_act, field_keys_act;   // 1 when the set came from an action list
  uint8_t in_help;     // 1 while a help section runs
};
extern DSE_CUR *dse_cur;

// Row 0 of the section-editor table.
extern const SSM_EOPS dse_ftab;

// Init: the editor state and the values buffer "sect" (2,048 bytes): 0, 51
// without memory. Kill: releases them: 0.
int dse_init(void);
int dse_kill(void);
// Opening and closing a dialogue switch the editor's soft keys off: 0.
int dse_open(void);
int dse_close(void);
// Attach: reads the section's object ('S' object named sd->name from the
// directory dir), checks it, makes the DSE_SR, empties the values buffer
// and builds the attribute table and an empty value item per field; the
// section takes the object's placement (255: the body) when it has none,
// and a fixed height. 0; 47 without a directory; 51 without memory; 27
// for an object that fails the checks; the object file's code when it
// cannot be read.
int dse_newsec(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, const char *dir);
// The attach of dse_newsec on an object image already read (copied).
int dse_attobj(SSM_SD *sd, const uint8_t *obj, uint32_t len, const char *dir);
// Releases the section's record and object: 0.
int dse_del(SSM_SD *sd);
// Detach: the common fields go to dial (unless the section keeps its
// values or writes nothing back), the values are saved into the section's
// stored copy; the section is no longer in hand. The result of the save.
int dse_deatt(SSM_SD *sd, TLV_ADM *dial);
// Re-attach: the object file is read again; a kind byte outside 136-199 or
// a length or generation byte other than at the first attach gives 27. The
// stored values become the values of the section in hand; a section with
// the keep flag then takes the copy of the pass before its interruption as
// its stored copy. 0, 27, 51 or the object file's code.
int dse_oldsec(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd);
// Page description: a level 0xD401 with the level "d" ("ot" "S", "ob" the
// section name, "fn" the object directory, the presentation attributes)
// and the item "b": the stored values with the attribute table. 0, 51.
int dse_pded(SSM_SD *sd, TLV_ADM *buf);
// Values back from a page description level: "b" replaces the values when
// its attribute table has the shape of the section's own (and every mask
// offset of it lies inside it); otherwise only its items other than the
// table are copied. Then the values are saved. 0, 51.
int dse_uded(SSM_SD *sd, TLV_ADM *level);
// Reads a card of the track through the card-reader library "RUDURE" on
// the window handler's worker and spreads its data: outside text mode
// ("BCRFORMAT" beginning with 't' or 'T') the part between 'B' and 'F' is
// "#bcrdata", its pieces between 'D's go to the names of the current
// field's origin text in order (fields, else text items), "#bcrlist" the
// names joined by ','. 0; 42 for a failing step of the library, whose name
// ("DosLoadModule", "DosQueryProcAddr", "BcrOpen", "BcrSelTrack",
// "BcrRead") goes into cf_id.
int dse_reBCR(int track, const char *text);
// The worker's part of dse_reBCR (operation VTH_TWIN_BCR): 0 or 42.
int dse_xrebcr(void *request, void *unused);
// Print unit: an item of the type and name; a text item gets the
// section's print lines (kind 4: the fields with print positions, else the
// form, veq/dse_print.h), a constructor stays empty. 0, 11, 20, 51.
int dse_ptunit(SSM_SD *sd, TLV_ADM *buf, uint16_t type, const char *name, int kind);

// Takes a zeroed DSE_SR: the record or none.
DSE_SR *dse_adata(void);
// Returns a record taken by dse_adata (its object and copies freed).
void dse_fdata(DSE_SR *sr);
// Installs an object image (copied) in the record after dse_ochk: 0, 27
// for a bad object, 51 without memory.
int dse_setobj(DSE_SR *sr, const uint8_t *obj, uint32_t len);
// Checks an object image of len bytes: 0 or 27 (header, offsets, field
// count above 255, option chains, options of length 0, names without NUL,
// masks past the mask area, fields outside the section).
int dse_ochk(const uint8_t *obj, uint32_t len);

// Builds the attribute table of the section in values (nothing with no
// fields): 0; 51 without room.
int dse_defatr(SSM_SD *sd);
// Writes the numbered item 0xC412 (one byte: the object's generation
// byte) into a page description buffer: 0, 51.
int dse_attbuf(TLV_ADM *page, SSM_SD *sd);
// Start of option n (1-32) of field descriptor fd (an object offset), or
// none; with bit 7 added to n only whether it is present (1 or none).
const uint8_t *dse_dfo_g(SSM_SD *sd, uint32_t fd, int n);
// The same for the section's options.
const uint8_t *dse_sho_g(SSM_SD *sd, int n);
// Origin code of the field (1 without option 5); out receives option 5's
// text for origins 3 to 7 (4 to 7 only when byte 5 is '%'), else none;
// codes of 8 and more leave out untouched.
int dse_dfm_g(SSM_SD *sd, uint32_t fd, const char **out);
// Field n: its descriptor offset, value item and attribute entry: 0, or -1
// when n is 0 or above the field count.
int dse_dfp_g(SSM_SD *sd, int n, uint32_t *fd, TLV_ITEM **value, uint8_t **fa);
// The display attribute field descriptor e is given by its object: its
// short attribute widened, with the long attribute of option 8 added.
uint32_t dse_fattr(SSM_SD *sd, uint32_t e);
// Number of the field of that name (exact), -1 when none; internal names
// ('#' and a byte below 32) are never fields.
int dse_dfi_g(SSM_SD *sd, const char *name);
// Whether a name is internal ('#' and a byte below 32).
int dse_internal(const char *name);
// 1 when the field's soft-key list (option 9 of kind '\'') names ">dl" or
// ">dm" (a list or menu field, framed with its drop-down button), else 0.
int dse_dflst(SSM_SD *sd, uint32_t fd);

// Values and buffers. Item names of the values buffer:
inline constexpr char DSE_SAVENAME[] = "#\x01" "SAVE";

// Stores text (len bytes) as the value of the field (descriptor fd) in buf
// under name: copied by the field's template rules, number byte nbyte with
// bit 4 set when the copy is empty and bit 5 (changed) always. The item
// reference, or none when it cannot be written.
TLV_ITEMREF *dse_icopy(SSM_SD *sd, uint32_t fd, uint8_t **fa, TLV_ADM *buf, uint8_t nbyte, int len,
                       const char *text, const char *name);
// Loads every field from src (items 0xCC00 of the field names, their state
// bits 4 and 5 cleared); src none: from the stored copy, or the defaults
// without one. 0 or 51.
int dse_dbuf(SSM_SD *sd, TLV_ADM *src);
// Every field gets its default: an empty value with number byte 0x90 (the
// default-value code comes with the VEQ-Basic hooks). 0.
int dse_defval(SSM_SD *sd);
// Empties every field (number byte 0x10 and the old bits 0-3). 0.
int dse_erase(SSM_SD *sd);
// Copies the common fields into dial and moves the other free text and
// number items (names not beginning with '#') there. 0, 51.
int dse_todb(SSM_SD *sd, TLV_ADM *dial);
// Saves the values buffer into the section's stored copy (section in hand
// only); the first save after input was interrupted first moves the
// stored copy to prev. 0 or 51.
int dse_tosb(SSM_SD *sd);
// Replaces buf's contents by the name list 0xC402 of the fields: 0, 11 for
// a section without fields, 51.
int dse_rfid(TLV_ADM *buf, SSM_SD *sd);
// Hands the chosen values to the caller (sub_fun 0x4000 all common fields,
// else those named; 0x2000 changed only; 0x8000 formatted) into the list
// 0xD401 of the parameter block's data buffer: the rc (0, 11, 95, 51).
int dse_rminp(void);
// Saves the current field's value as the saved value; mode 4 of
// dse_rerdat puts it back.
void dse_resdat(void);
int dse_rerdat(int mode);
// Formats a field's value for the screen or the hand-out list into target
// (room: the display width + 1): the formatted length with its zero, 0
// when nothing could be formatted.
int dse_efld(char *target, SSM_SD *sd, uint32_t fd, const TLV_ITEM *value, const uint8_t *fa);
int dse_edfld(char *target, SSM_SD *sd, uint32_t fd, const TLV_ITEM *value, const uint8_t *fa,
              const char *text, const char *mask, int objDot);
// The decimal separator of the customizing object.
char fet_decsep(void);
// The value of the dialogue variable name (an item of the current
// dialogue's "dial") as a new text the caller frees, formatted by the
// picture of the variable (item "pic" of the sub-buffer 0xDC00 of its name
// in the text variable data "form") when it has one. status: 2 a value; 0
// an empty value or an empty formatted text (no text); 1 no such variable,
// or no memory for the copy (no text).
char *fet_gttv(const char *name, int *status);
// The navigation index (dse_cur->index). dse_xopen builds it from all
// fields (list none) or from the name list 0xC402 of list: 0, 11 (no
// fields, no list item, no entry), 51.
int dse_xopen(TLV_ADM *list, SSM_SD *sd);
int dse_xclose(void);
// Sorts by column then row (order 1), else by row then column (stable).
DSE_IX *dse_xsort(int order, DSE_IX *ix);
void dse_xbval(DSE_IX *ix);
int dse_xstat(DSE_IX *ix, int pos, DSE_IE **out);
int dse_xcurr(int flags, DSE_IX *ix, DSE_IE **out);
int dse_xmove(int flags, DSE_IX *ix, DSE_IE **out);
int dse_xnix(int flags, DSE_IX *ix, DSE_IE **out);
int dse_xpix(int flags, DSE_IX *ix, DSE_IE **out);
int dse_xfix(int flags, DSE_IX *ix, DSE_IE **out);
int dse_xlix(int flags, DSE_IX *ix, DSE_IE **out);
int dse_xfstp(int flags, DSE_IX *ix, DSE_IE **out);
int dse_xaix(int flags, DSE_IX *ix);
int dse_xsrch(int flags, DSE_IX *ix, int field, DSE_IE **out);
int dse_xrc(int flags, DSE_IX *ix, int row, int col, DSE_IE **out);
int dse_xcmp(DSE_IX *ix);
void dse_xsave(int flags, DSE_IX *ix);
void dse_xrst(int flags, DSE_IX *ix);

// Display: paints rows of the section (screen image and field values): 0.
int dse_displ(SSM_SD *sd, int first, int count);
// Receive: the input cycle on the section in hand; the rc of the parameter
// block (0 finished, 3 ended by a key, 7 event field, 10, 11, 22, 41, 51).
// With sub_fun bit 0x01 the values are handed out without an input cycle.
int dse_receiv(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial);
// The request buffer after the input cycle: with sub_fun bit 0x01, or rc
// 0 without bit 0x0800, the values are handed out (dse_rminp); after rc 3
// the list 0xD401 is removed unless the key's type is 23 or more and its
// value 0 or 120 and more; rc 4, 7, 41 and 42 leave the buffer; any other
// rc empties it.
void dse_rpost(KOZ_PB *pb, TLV_ADM *db, int rc, uint32_t sub);
// Send, by sub_fun (bit 0x02000000 first resets "!modified"): exactly
// 0x1000 stores the values of the list 0xD401 (fields by the template
// rules, "!FID" the current field, other names as they are; 95 without a
// list); 0x4000 with the low byte 4 loads from the dialogue buffer, 3 from
// the stored copy ("!modified" "+0"), 8 gives the defaults, 1 erases,
// others 90; 0x1000 with bit 0x01 empties the fields of the name list
// 0xC402 (other names lose their items, 12 when there is none); 0x1000
// with bit 0x02 sets protection (0x10 on, 0x20 off) and the attribute of
// 0xC407 for the fields named (12 for a name that is no field). The rc.
int dse_send(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial);
// The input cycle and its parts.
void dse_reinp(void);
void dse_reloop(void);
int dse_reoper(void);
int dse_reack(int op);
int dse_kack(int kind, SSM_SD *sd, uint32_t fd, const uint8_t *fa, struct VTH_FIELD *frec, uint8_t *type,
             uint8_t *value);
int dse_rstp(void);
// The guidance text of the field (its option, normally 4) on the message
// line while the status-line switch _guid is on (off: one still shown is
// removed): 0, or 5 for a message reference, which comes with the message
// file of the message line.
int dse_msg(SSM_SD *sd, uint32_t fd, int option);
void dse_repb(void);
void dse_reterm(void);
int dse_refld(int continuation);
int dse_rekey(int first);
int dse_reend(void);
// Key actions of type-8 keys by value, and the field jump of field code.
enum { dse_rktsize = 28 };
void dse_renext(void);
int dse_rkstop(void);
void dse_r00com(void);
void dse_r0nop(void);
void dse_r01cup(void);
void dse_r02cdw(void);
void dse_r03tfd(void);
void dse_r04tbd(void);
void dse_r05ent(void);
void dse_r10atf(void);
void dse_r11atb(void);
void dse_r12acu(void);
void dse_r13acd(void);
void dse_r27abs(void);
// Soft keys of the section (what 1, from section option 9) and of the
// current field (2, field option 9), removed by 4 (section), 8 (field) and
// 12 (both): 0. An option of kind '1' names a set (name, number, object
// file), one beginning with '~' names it as [file.]name[.number], any
// other text is an action list of the soft-key handler.
int dse_skh(int what);
// The set an option text beginning with '~' names: its name, number (1
// when missing or 0) and object file (objFile when missing; ".koz" added
// to a name without an ending). 0, or 90 for a text that names no set.
int dse_sksplit(const char *text, const char *objFile, char *name, int nameRoom, int *number, char *file,
                int fileRoom);
// Help on the current field (option 15 of the field, else of the section;
// soft-key flag, key out): kind '1' shows a help section in a dialogue of
// its own (the editor may run inside it; dse_cur comes back unchanged),
// nothing while one is shown; kind '2' hands the request to the caller as
// item 0xC706 of the request's data buffer with key 8/8 (3); other kinds
// show the help lines. 0 when help ended without a key, 3 for the request,
// else the key result of the help shown.
int dse_rehelp(int skflag, uint8_t *ktype, uint8_t *kval);
// Writes "!helpfield" and "!helpsect" of "curr" for the debugger (the
// window handler's debugger hook 16): 0.
int dse_helpr(int event);
// Runs the code of option (1 post-field, 2 pre-field, 3 duplicate, 6
// default value) of the current field (where 2) or of the section (any
// other where) through the interpreter with the block bp: the option's
// start, or none when there is no such option (nothing runs). The block
// gets the code, the buffers ("dial", and the values buffer as section and
// local buffer), the object file and the dialogue number; key places the
// caller left in it stay, others point at the editor's own. The section
// statement, the gosub lookup and the system fields are hooked
// (veq/dse_bhook.h); the data field and variable hooks are not yet, so
// code reaches the fields as items of the values buffer.
const uint8_t *dse_basic(struct BasicParamBlock *bp, int where, int option, const char *trace);
// Called with the option after each run of code through dse_basic when set:
// tests act there as code with the field-code hooks would (deleting the
// section, for one).
extern void (*dse_codeprobe)(int option);
// Runs the current field's duplicate code (option 3): 0, -1 without.
int dse_redupl(void);
// The places of the key the field read works with (cur_ktype, cur_kval).
void dse_rekeys(uint8_t **ktype, uint8_t **kval);
// Waits ms milliseconds on the editor's clock (see dse_setClock).
void dse_sleep(int ms);

// The attribute table after a write to the values buffer (it may move).
uint8_t *dse_refa(void);

}  // extern "C"

// The clock of the editor's waits (none: the system clock); tests pass a
// manual clock so that a ten-second message wait runs at once.
void dse_setClock(veq::kernel::clock *c);
