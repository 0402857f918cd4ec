// The dialogue-model interpreter: the process-wide interpreter record, the
// per-dialogue interpreter state, step frames, the step-type table and the
// operations the section manager reaches through dmi_ftab (veq/dmi.h).
//
// A model object stays in the object pool's buffer while it runs; the
// interpreter never copies it. Steps are read straight out of the object's
// TLV items (dmi_mitem walks them with every length checked against the
// end of its constructor, so a damaged object stops with 27 instead of
// reading outside it). The current step's attributes are copied into the
// dialogue's named buffer "step".
//
// Modes: ' ' no model running, 'A' attached (previous mode only), 'C'
// command dialogue, 'E' executing steps, 'U' update, 'V' view.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/lst.h"
#include "veq/tlv.h"

struct COM_POOLRQ;
struct COM_FBPOOL;


extern "C" {

struct SSM_SD;
struct SSM_PD;

// Result codes of the interpreter.
enum : int {
  DMI_RC_NOSECT = 22,
  DMI_RC_NOMODEL = 26,
  DMI_RC_BADOBJ = 27,
  DMI_RC_NOVIEW = 29,
  DMI_RC_CANCEL = 41,
  DMI_RC_NODIR = 47,
  DMI_RC_NOMEM = 51,
  DMI_RC_BADSUB = 90,
  DMI_RC_NOTALLOWED = 97,
  DMI_RC_BASIC = 98,
  DMI_RC_EMPTY = 99,
};

// Stages of a step (index of dmi_etab).
enum : int {
  DMI_ST_NEXT = 0, DMI_ST_CPAT = 1, DMI_ST_GUARD = 2, DMI_ST_DEBUG = 3, DMI_ST_PREP = 4,
  DMI_ST_SOFTK = 5, DMI_ST_STEP = 6, DMI_ST_POST = 7, DMI_ST_EOS = 8, DMI_STAGES = 9,
};

// Phases of a frame: the handler slot the step stage calls.
enum : uint8_t { DMI_PH_NEXT = 0, DMI_PH_EXIT = 1, DMI_PH_EXEC = 2, DMI_PH_CONT = 3, DMI_PH_RET = 4 };

// Step types with behaviour of their own here.
enum : int { DMI_T_START = 0, DMI_T_END = 1, DMI_T_SELECT = 2, DMI_T_ITER = 3, DMI_T_BITMAP = 4, DMI_T_SEQ = 5,
             DMI_T_DBOX = 24,
             DMI_T_SUBMODEL = 6, DMI_T_EXTERN = 10, DMI_T_CONTROL = 25, DMI_TYPES = 26 };

// A step frame: one active step.
struct DMI_FRAME {
  COM_LINK link;          // first: in the state's frame list, innermost first
  uint16_t type;
  uint16_t depth;         // base depth + the step item's depth
  uint16_t base;          // base depth when the frame was made
  uint8_t *item;          // the step item in the model object
  uint8_t *child;         // child cursor, or null
  void *skbar;            // soft-key bar the step owns
  uint8_t phase;          // DMI_PH_...
  uint8_t status;         // 0 normal, 2 ended by a key, 3 end at once, 4 work in progress
  uint8_t childrenDone;
  uint8_t keep;           // the type's keeps-end-of-step-action flag
  char eos[32];           // saved end-of-step action ("" none)
  int32_t stamp;          // counter value at creation
  TLV_ADM *saved;         // copy of the attribute buffer, or null
  uint8_t menu;           // selection frames: menu flag
  uint8_t kept;           // selection and list frames: a kept menu form
  int16_t menuForm;
  // Sub-model frames: the parent model range.
  uint8_t *mStart;
  uint32_t mLen;
  // Dialogue start frames.
  int16_t sdForm;         // form_no at entry
  uint8_t sdKind;         // document flag of the enclosing dialogue, or 2 continuing
  uint8_t sdKeep;         // enclosing keep-form flag
  TLV_ADM *sdParam;       // enclosing parameter buffer
  uint8_t sdFile, sdOp;   // enclosing file action and inter-section mode
  TLV_ADM *sdBuf;         // buffer redefined by "db"
  int16_t sdOpenForm;     // form number at open
  uint8_t sdBufBit;       // 1 when sdBuf had buffer-type bit 2 already
  // Dialog-box step frames: the box record, the search name "se", the
  // window-list entry of the box window.
  void *dbAdm;
  char dbSe[34];
  void *dbLs;
  // Bitmap step frames: the window in use.
  uint32_t bmWindow;
  // Control step frames: the plug-in control object the step made.
  void *ctlObj;
  // Iteration frames: the menu or list frame kept from pass to pass, or null.
  DMI_FRAME *itKept;
  // Selection and list frames: the menu's or list's section, whether it is
  // shown, whether a cancel beneath asks first, the default child, the
  // checksum of the list text last sent.
  int16_t menuSeq;
  uint8_t menuShown;
  uint8_t confirmCancel;
  uint8_t *defChild;
  uint32_t listSum;
  // Sub-model frames: the parent's model object when the sub-model is
  // another one (null: the same object), its size, names and views.
  uint8_t *smObj;
  uint32_t smObjSize;
  const char *smName;
  uint32_t smRestStart, smRestLen;
  uint8_t smNoBasDebug;
  uint8_t smPushed;         // the sub-model's object-stack frame is pushed
  int16_t smPrevType;
  char smObjName[33];
  char smObjDir[256];
};

// The interpreter record: one per process.
struct DMI_REC {
  std::string status;               // "dm05"
  std::string dm01, dm04, dm02, dm03;
  uint8_t statusAttr;
  void *skq;                        // soft-key queue of the running dialogue
  uint8_t option;                   // 4 with option letter G
  uint8_t debugToggle;              // model debugger toggle
  uint8_t defYes;                   // "dm06" is "ye"
  uint8_t basKind;                  // kind of the step procedure running
  uint8_t postFirst;                // option letter S or p
  uint8_t notNo;                    // "dm09" is not "no"
  COM_POOLRQ *pool;                 // model pool request (kind 'I')
  TLV_ADM *prt, *doc, *tmp;         // "veqprt", "veqdoc", "veqtmp"
  uint16_t once;                    // status indicators published
  COM_FBPOOL *frames;               // step-frame block pool
  HOI_DD *running;                  // dialogue whose Basic code runs (gosub lookups)
  uint32_t exitCode;                // exit code of the last step procedure
  uint8_t firstAttach;              // the first attach of the process was done
  COM_POOLRQ *dbPool;               // box pool request (kind 'X'), made on first use
  DMI_FRAME *dbFrame;               // frame of the running dialog-box step
  TLV_ADM *dbBuf;                   // data buffer of the running box
  uint8_t dbProt;                   // the last box object read was protected
  std::string lastUserText;         // user text of the last Basic run
  uint8_t debWaiting = 0;           // the model debugger waits for a command
  uint8_t *filing = nullptr;        // block of the document filing handler (veq/srh.h), null before use
  uint8_t viewWaiting = 0;          // view mode waits for the operator's key
};

// The interpreter state of a dialogue.
struct DMI_STATE {
  HOI_DD *owner;                    // the dialogue
  uint8_t *obj;                     // model object as the pool gave it, or null
  uint32_t objSize;                 // its bytes that lie in the buffer
  uint32_t mStart, mLen;            // selected model: offset and length in obj
  const char *mName;                // the model head's name (in obj)
  std::string objName, objDir;
  uint32_t restStart, restLen;      // steps of the first model of kind 15
  uint16_t type, depth, ptype, pdepth;
  uint8_t *cursor;                  // current step item
  TLV_ADM *attr;                    // "step"
  int32_t curRow, curCol;
  char mode, pmode;
  int cmd;
  int stage, stop;
  void *curSect;
  void *skbar;
  COM_LINK frames;
  DMI_FRAME *called;
  uint8_t keepCursor;
  void *updSect;
  uint8_t *preload;
  uint32_t preloadSize;
  uint16_t base;
  uint8_t executing, viewAllowed, callFlag, pageWalk, keepForm;
  TLV_ADM *param;                   // "ex", "ir", "tm", "pw", "fn", "oi", "ob"
  TLV_ADM *header;                  // "fr"
  uint16_t pendSeq;
  int16_t pendForm2;
  int32_t savedRow, savedCol;
  int16_t pendForm, savedForm;
  int16_t rememberedForm;
  std::string debugText;
  uint8_t skOn;
  int16_t lastRc;
  int32_t extRc;
  uint16_t exitNo;
  uint8_t keyType, keyVal;
  int eedArg;
  uint16_t movedSeq;
  int16_t retained, retainedFlag;
  uint8_t noBasDebug;
  uint8_t published, startFrame;
  uint8_t document, fileAction, opMode;
  int16_t formNo;
  uint8_t redisplay;
  DMI_FRAME *iter = nullptr;        // innermost active iteration frame, or null
  void *debWins = nullptr;          // the model debugger's windows (veq/dmi_tdeb.h)
  uint8_t newSect = 0;              // the last step attached a section of its own
  int16_t retForm = -1;             // form a list step returns to, -1 none
  std::map<int, int> rulerMap;      // stored ruler numbers of a document being restored -> its new rulers
  uint8_t rulerChoice = 0;          // the ruler dialogue's choice, 47 to 50
  uint8_t *rulObj = nullptr;        // ruler model a start step read, null: the rest view
  uint32_t rulStart = 0, rulLen = 0;
  uint16_t ownSeq = 0;              // data-section step: its own section
  int32_t ownRow = 0, ownCol = 0;   // its cursor and field while another section is edited
  std::string ownField;
  TLV_ADM *layout = nullptr;        // page layout data the layout dialogue edits, null before
};

// The record, null before dmi_init and after dmi_kill.
extern DMI_REC *dmi_global;

// Operations of dmi_ftab.
int dmi_init(HOI_DD *dd);
int dmi_kill(HOI_DD *dd);
int dmi_open(HOI_DD *dd);
int dmi_close(HOI_DD *dd);
int dmi_attach(HOI_DD *dd);
int dmi_dproc(HOI_DD *dd);
int dmi_receiv(HOI_DD *dd);
int dmi_send(HOI_DD *dd);
// A section that goes: the state's references to it take the replacement.
int dmi_delete_sect(HOI_DD *dd, SSM_SD *sd, SSM_SD *prev);
// Section-manager hooks.
int dmi_sfod(void *arg);
int dmi_stnd(void *arg);
int dmi_csta(void *arg);

// Mode machine.
int dmi_switch(HOI_DD *dd, int kind, int letter);
int dmi_comd(HOI_DD *dd);
int dmi_edr(int mode, HOI_DD *dd, uint32_t seq);

// Model loading and attributes.
int dmi_aread(int preload, HOI_DD *dd, KOZ_PB *pb, const char *name, const char *dir, void *reserved);
int dmi_eimod(HOI_DD *dd, const char *name, int withRest);
// Finds the model of a kind (and name) in the object obj of size bytes:
// its offset and length, its name; 27 when there is none.
int dmi_emds(const uint8_t *obj, uint32_t size, int kind, const char *name, uint32_t *start, uint32_t *len,
             const char **nameOut);
const char *dmi_egpar(TLV_ADM *buf, const char *attr, int index);
const char *dmi_egref(TLV_ADM *buf, const char *attr, TLV_ADM **bufOut, int index);
int dmi_ecmp(TLV_ADM *buf, const char *attr, const char *text, int index);

// Stages and frames.
int dmi_exec(HOI_DD *dd);
typedef int (*DMI_STAGE)(HOI_DD *dd);
extern const DMI_STAGE dmi_etab[DMI_STAGES];
int dmi_next(HOI_DD *dd);
int dmi_cpat(HOI_DD *dd);
int dmi_guard(HOI_DD *dd);
int dmi_debug(HOI_DD *dd);
int dmi_prep(HOI_DD *dd);
int dmi_softk(HOI_DD *dd);
int dmi_step(HOI_DD *dd);
int dmi_post(HOI_DD *dd);
int dmi_eos(HOI_DD *dd);
void dmi_step_setState(DMI_FRAME *frame, int phase, int reason);
DMI_FRAME *dmi_ecget(DMI_STATE *st, int keep);
DMI_FRAME *dmi_ecsrch(DMI_STATE *st, int mode, int type, uint16_t *base, const char *name);
void dmi_cscl(HOI_DD *dd, DMI_FRAME *frame);
void dmi_ecdrop(HOI_DD *dd, DMI_FRAME *frame);
void dmi_eed(HOI_DD *dd, int arg);
int dmi_etmp(HOI_DD *dd);
void dmi_strt(HOI_DD *dd, uint8_t *item);
int dmi_epat(HOI_DD *dd);
int dmi_ikey(HOI_DD *dd, int key);
int dmi_exec_handleExitForMissingObject(HOI_DD *dd);

// Step types.
typedef int (*DMI_HANDLER)(HOI_DD *dd, DMI_FRAME *frame);
struct DMI_STYPE {
  const DMI_HANDLER *row;  // next, exit, execute, continue, return
  uint8_t keep;
};
// The entry of a type (0 to 25), null above.
const DMI_STYPE *dmi_stab(int type);
// Replaces the handler row of a type for tests (null: its own again): 0,
// or 99 for a type outside the table.
int dmi_setstab(int type, const DMI_HANDLER *row);
// The one-character letter of a type ('@' above 25).
char dmi_stype(int type);
// Calls the handler of the frame's type for a phase.
int dmi_call(HOI_DD *dd, DMI_FRAME *frame, int phase);
// The leaf row's return: unlinks and releases the frame, stage post.
int dmi_rdl(HOI_DD *dd, DMI_FRAME *frame);
int dmi_e00_sd(HOI_DD *dd, DMI_FRAME *frame);
int dmi_r00_sd(HOI_DD *dd, DMI_FRAME *frame);
int dmi_e01_ed(HOI_DD *dd, DMI_FRAME *frame);
int dmi_r25_cr(HOI_DD *dd, DMI_FRAME *frame);
// Selection step: execute and continue, next, exit (also of the list
// step), return (and the list step's twin).
int dmi_e02_se(HOI_DD *dd, DMI_FRAME *frame);
int dmi_n02_se(HOI_DD *dd, DMI_FRAME *frame);
int dmi_x02_se(HOI_DD *dd, DMI_FRAME *frame);
int dmi_r02_se(HOI_DD *dd, DMI_FRAME *frame);
int dmi_r22_li(HOI_DD *dd, DMI_FRAME *frame);
// The child of the step item `step` whose name is `name` ("": the unnamed
// one), null when none.
uint8_t *dmi_echild(HOI_DD *dd, uint8_t *step, const char *name);
// Step search from the step cursor at the current depth D. Kind 1: the
// child (depth D + 1) named `name` (no name matches none): 0 and the child
// in *out; none: the last child seen becomes current, the item the walk
// stopped at is handed out, 1 when there is one, else -1. Kind 2: the first
// item behind the children becomes current and is handed out, 0; none: -1.
// Any other kind: -1.
int dmi_esrch(HOI_DD *dd, int kind, const char *name, uint8_t **out);
// Sub-model step: execute and continue; return.
int dmi_e06_sm(HOI_DD *dd, DMI_FRAME *frame);
int dmi_r06_sm(HOI_DD *dd, DMI_FRAME *frame);
// The parent model of a sub-model frame again: its object, range, views and
// base depth.
void dmi_smParent(HOI_DD *dd, DMI_FRAME *frame);
// External-program step: start, signal or wait (execute).
int dmi_e10_ex(HOI_DD *dd, DMI_FRAME *frame);
// Iteration step: execute and continue, next, return.
int dmi_e03_it(HOI_DD *dd, DMI_FRAME *frame);
int dmi_n03_it(HOI_DD *dd, DMI_FRAME *frame);
int dmi_r03_it(HOI_DD *dd, DMI_FRAME *frame);
// A copy of the step's attribute buffer (its used size plus 4), null
// without memory.
TLV_ADM *dmi_attrCopy(DMI_STATE *st);
// Makes the innermost active iteration frame (or none) the current one.
void dmi_cicl(HOI_DD *dd);
// Releases the kept frame of an iteration frame (its form closed) and its
// saved attributes, and makes the next enclosing iteration current.
void dmi_cicl2(HOI_DD *dd, DMI_FRAME *iter);
// The kept frame of the current iteration for the step item at the current
// depth, taken over when take is set; kept frames deeper than the current
// depth (and others at it) are released. Null when none is taken.
DMI_FRAME *dmi_csget(int take, HOI_DD *dd, uint8_t *item);
// Hands a permanent menu or list frame to the current iteration, hidden:
// 0, or 51 without memory for its attributes.
int dmi_cskeep(HOI_DD *dd, DMI_FRAME *frame);
// Checksum of a list text: the sum of each byte times its position (from
// 1), in 32-bit arithmetic.
uint32_t dmi_lsum(const char *text);
// List step: execute and continue.
int dmi_e22_li(HOI_DD *dd, DMI_FRAME *frame);

// Document function step (type 18): execute; its operations: save,
// delete, open (retrieve) and the printing dialogues (by "su" for a hard
// copy). Each returns the step's or the filing handler's result.
int dmi_e18_fu(HOI_DD *dd, DMI_FRAME *frame);
int dmi_fsr(HOI_DD *dd);
int dmi_fde(HOI_DD *dd);
int dmi_frt(HOI_DD *dd, DMI_FRAME *frame);
int dmi_fdp(HOI_DD *dd);
int dmi_fef(HOI_DD *dd);
int dmi_fhc(HOI_DD *dd);
// The document filing handler's block of the interpreter, made and started
// on first use: 0 or the handler's failure.
int dmi_filing(HOI_DD *dd);
// The filing reference n from the step's "dc<n>", "dd<n>", "df<n>" and
// "dn<n>" (-1: reference 1 without a document name) into the block: 0, 95
// a part missing, or the handler's set-up failure.
int dmi_udref(HOI_DD *dd, int n);
// Packs the current form as the document item 0xB458 into the filing
// level before a store (no current form: nothing, 0): 0, or 51 when a group
// cannot be written. dmi_ppg packs one page (rulers "de", "do", sections).
int dmi_pdoc(HOI_DD *dd);
int dmi_ppg(SSM_PD *pd, TLV_ADM *doc);
// Builds a form of the dialogue from the retrieved document in the filing
// level: the sections' result; 27 no document, 51, 95 no description, or
// the form's open failure. Older documents ("dod") through dmi_ud1_3: 0,
// 27, 51, 90 a record of another type, or a failure.
int dmi_udoc(HOI_DD *dd);
int dmi_ud1_3(HOI_DD *dd);
// Attaches the section records behind "do" of doc (mode 4: inserted after
// the current section; send: their contents sent; preserve: their own
// protection, else fully protected): 0, 20 a data section came back as a
// text section, 95 no "do", or a failure.
int dmi_usects(HOI_DD *dd, TLV_ADM *doc, int mode, int send, int preserve);
// Inserts a retrieved document (its item 0xB458 opened as doc) into the
// dialogue: the buffer items it lacks, the form buffer, the sections as
// dmi_usects: 0, 20, 27 no description, 51 or a failure.
int dmi_idoc(HOI_DD *dd, TLV_ADM *doc, int mode, int send, int preserve);
// Rulers. dmi_nrul copies the ruler settings ("pt", "cs", "fo", "ls",
// "gr", "tp", "ma") into the ruler's field-input buffer. dmi_uruls attaches
// the rulers of the document's first group "de" (dmi_urul: of the group
// given), remembering the stored numbers for the sections (option 'o': a
// ruler of the page with the same name is taken instead): 0, 51, or an
// attach's or send's failure. dmi_rmenu sends the menu of the page's named
// rulers: the send's result. dmi_ruler applies ruler n by the ruler
// dialogue's choice (47 the sections with ruler n, 48 the current section
// and those after it that share its ruler, 49 the current one, 50 the
// previous section's ruler): the last update's result, 0 when none.
void dmi_nrul(SSM_SD *ruler, TLV_ADM *settings);
// Finds the ruler a section step needs. name (DMI_RULNAME bytes) is the
// one asked for, "" for the first definition's; it comes back as the name
// used ("!DEF" when there is no definition at all). 1: a definition to make
// the ruler from, its "d" group opened in *def (closed by the caller) and
// its caption in *caption; 2: nothing to do (the page's ruler of that name
// attached again, or a form that is not displayed); 3: no form or no
// definition.
enum : int { DMI_RULNAME = 33 };
int dmi_grul(HOI_DD *dd, char *name, TLV_ADM **def, std::string *caption);
// The ruler of a section step ("rs", else the first definition), attached
// before the step's section: 0, or the attach's or send's failure.
int dmi_erul(HOI_DD *dd, void *data);
// The start step's rulers: every definition of the kind-15 model "rs" of
// "rn" (directory "rf"; none: the model's own object) defined in order: 0,
// 4 when "rn" cannot be read as a dialogue model, or a ruler's failure.
int dmi_erulm(HOI_DD *dd);
int dmi_urul(HOI_DD *dd, TLV_ADM *de);
int dmi_uruls(HOI_DD *dd, TLV_ADM *doc);
int dmi_rmenu(HOI_DD *dd, KOZ_PB *pb);
int dmi_ruler(HOI_DD *dd, int n);
// Data-section step (type 7): execute and continue; return (pops the
// step's two object-stack frames).
int dmi_e07_ds(HOI_DD *dd, DMI_FRAME *frame);
int dmi_r07_ds(HOI_DD *dd, DMI_FRAME *frame);
// Text and plain-row section steps (types 8 and 9): execute and continue.
int dmi_e08_ts(HOI_DD *dd, DMI_FRAME *frame);
int dmi_e09_ps(HOI_DD *dd, DMI_FRAME *frame);
// Text sections. dmi_ssplit splits the attached text section at the
// block's cursor (row 1, column 1: nothing), the second part current when
// the first was: 0 or a section operation's failure. dmi_sjoin joins it
// with the section numbered prev (its text behind prev's): the send's
// result. dmi_itxt inserts the text units of a stored text at the cursor,
// going on in new sections while the section is full, the cursor left as
// it was: the last send's result, 51, 95 without "do". dmi_itd inserts the
// document the filing handler retrieved (one plain text section: its text;
// else its sections behind a split): the insertion's result, 51, 95.
// dmi_istxts inserts the stored texts "dc1".."dn9" of a text step: the
// last insertion's result.
int dmi_ssplit(HOI_DD *dd);
int dmi_sjoin(HOI_DD *dd, int prev);
int dmi_itxt(HOI_DD *dd, TLV_ADM *doc);
int dmi_itd(HOI_DD *dd);
int dmi_istxts(HOI_DD *dd);
// Document input step (type 17): execute and continue.
int dmi_e17_in(HOI_DD *dd, DMI_FRAME *frame);

// Section attachment.
// Title ("ti", else the step's comment) and geometry ("wh", "ww", "wy",
// "wx") of a form window into the block: 0.
int dmi_ewin(HOI_DD *dd);
// A new page for "nl" "pa" or "rp": the section manager's result, or 0.
int dmi_enp(HOI_DD *dd);
// Attaches a section of kind 0 data, 0x100 plain rows, 0x200 list, 0x300
// text, 0x400 ruler: 0 or the attach's failure.
int dmi_eatt(HOI_DD *dd, int kind, void *data);
// -1 input expected, 1 display only, 0 no input (the section marked).
int dmi_eiexp(TLV_ADM *step, SSM_SD *sd);
// Runs the step's pre-section code: rc.
int dmi_esx(HOI_DD *dd, DMI_FRAME *frame);
// A section of the current page (the given dialogue's, else the current
// one's), null when none.
SSM_SD *dmi_sdcur(HOI_DD *dd);
// The next step item behind the cursor whose depth is at most the current
// depth plus one: a child of the frame when it lies deeper than the frame
// (null when the frame has no further child).
uint8_t *dmi_nextChild(HOI_DD *dd, DMI_FRAME *frame);

// VEQ-Basic in steps.
int dmi_ebas(HOI_DD *dd, uint8_t *item, int kind);
int dmi_bgos(const char *name, const uint8_t **code, int32_t *length);

// Least forms of services built later: the command dialogues of mode 'C',
// the update and view modes.
int dmi_update(HOI_DD *dd);
int dmi_view(HOI_DD *dd);

}  // extern "C"

// Helpers shared by the interpreter's modules.
namespace dmi {

// A comma-separated field list as a data section editor takes it: each
// name ended by a NUL, a second NUL at the end; a list longer than a block
// item holds is cut behind its last whole name.
std::string fieldNames(const char *list);
// A key that leaves a step's section upwards: the block's cursor row one
// above, view mode, the step stopped for the operator.
void leaveUp(HOI_DD *dd);
// The result of a section step's input ended by a key (rc 3): an edit key
// (type 8) that leaves goes up out of the section (leaveUp, 0), another
// stays 3; a function key (type 12) runs its function (dmi_ikey's result,
// 1: the step returns); any other key stays 3.
int endKey(HOI_DD *dd, int keyType, int keyVal, bool leaves);
// Replays the keys kept in "!keybuf" of "curr" into the key buffer.
void replayKeys();
// Takes the row and column a mouse click key queued into the state's
// cursor (curRow, curCol).
void takeClick(DMI_STATE *st);

// One TLV item of a model object, checked against its limit.
struct Item {
  uint8_t *at = nullptr;     // first header byte
  uint16_t type = 0;
  uint32_t len = 0;          // the item's length (header included)
  uint32_t span = 0;         // len rounded up to even: where the next item starts
  const char *name = nullptr;  // named items
  uint8_t *value = nullptr;  // value or constructor content
  uint8_t *end = nullptr;    // behind the value
  bool constr() const { return (type & TLV_T_CONSTR) != 0; }
  int nid() const { return type & 0xFF; }
  // The value as a text: null when no NUL ends it inside the item.
  const char *text() const {
    if (std::memchr(value, 0, static_cast<size_t>(end - value)) == nullptr) return nullptr;
    return reinterpret_cast<const char *>(value);
  }
};

// Reads the item at p below limit: false when it runs past limit or is
// shorter than its header and name.
bool item(uint8_t *p, const uint8_t *limit, Item *out);
// Finds the named item (any type) directly inside [from, to): false when
// none, or when an item on the way is damaged.
bool find(uint8_t *from, const uint8_t *to, const char *name, Item *out);
// The state of a dialogue, null when it runs no model.
inline DMI_STATE *state(HOI_DD *dd) { return dd != nullptr ? static_cast<DMI_STATE *>(dd->dmi) : nullptr; }
// The newest frame, null when none.
DMI_FRAME *newest(DMI_STATE *st);
// Writes a named text or number ("+n") item into "curr".
void currText(const char *name, const char *text);
void currNumber(const char *name, long value);
// "curr" of the root record.
TLV_ADM *curr();
// The root record's current "dial" buffer (the dialogue's own when none).
TLV_ADM *dial(HOI_DD *dd);
// The directory as "!dir" shows it: cut before ".koz" ending the text
// from its first '.', else whole.
std::string dirShown(const std::string &dir);
// The selected model's range in the object.
uint8_t *modelStart(DMI_STATE *st);
uint8_t *modelEnd(DMI_STATE *st);
// The root record's object base path ("" when none).
const char *objBase();
// The name of a step item ("" when unnamed).
const char *stepName(const uint8_t *item);
// Writes the step system items "!stepid" and "!stepcmt" of the cursor.
void publishStep(DMI_STATE *st);
// Returns the model object to the pool and forgets it.
void releaseModel(HOI_DD *dd, DMI_STATE *st);
// The parameter block of a dialogue, its fields.
inline KOZ_PB *pb(HOI_DD *dd) { return dd->pb; }
void setRc(HOI_DD *dd, int rc);
// Closes form number form through the host (0x8003); the block's main_fun,
// sub_fun and form_no are the caller's again afterwards. The host's result.
int closeForm(HOI_DD *dd, int16_t form);
int rc(HOI_DD *dd);
// A model request is queued (the current dialogue's queue or the parallel
// controller's).
bool requestQueued();
// The start of a step that works in its execute handler: rc and ext_rc
// cleared, the stop code 1, the frame in phase continue with status 4.
// The phase the frame had.
int beginWork(HOI_DD *dd, DMI_FRAME *frame);
// Leaves a step for a queued model request: status 2, exit_no 0xFCDB,
// ext_rc 2, the root's queued switch on; rc 4, returned.
int leaveForRequest(HOI_DD *dd, DMI_FRAME *frame);

}  // namespace dmi
