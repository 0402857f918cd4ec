// The runtime's built-in system dialogues: their frame (opening a system
// dialogue with one form, closing it), questions and messages on the
// message line with the question soft keys "VEQ_SK", the exit question,
// the cancel decision and free-text mode; the receive loop of a system
// dialogue's form with its exit handlers; the pieces of the filing, print
// and document-model dialogues that stand alone. Texts come from the
// customizing object by key (hoi_custom); a key whose text is missing
// answers as the question would when nothing is to be asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veq/hoi_pb.h"
#include "veq/tlv.h"

struct SLH_MODE;

extern "C" {

struct HOI_DD;

// ---- Frame, questions, exit and cancel (eui_ask.cpp) -----------------------

// Opens a system dialogue with the form section dialogName (no name: a list
// dialogue, eui_mdlg): its block and the saved insert indicator through the
// out arguments; 0, or the first error (everything undone).
int eui_dlg(const char *title, const char *dialogName, KOZ_PB **pb, SLH_MODE **mode);
int eui_mdlg(const char *title, KOZ_PB **pb, SLH_MODE **mode);
// Closes it: switches the model of dd to letter (0: no switch), frees the
// block, restores the insert indicator and dd's cursor: 0.
int eui_cld(HOI_DD *dd, KOZ_PB **pb, int letter, SLH_MODE *mode);
// Shows text (null: none) with the icon flags (0 information, 8 error, 16
// warning) and waits for the answer with the soft-key set and level (null
// set: the message line's own keys). Help shows the default help and asks
// again; the exit key asks the exit question: exit copies the key into
// caller (when another block) and gives 3. Else 0, the key in pb.
int eui_msg(const char *text, KOZ_PB *pb, KOZ_PB *caller, const char *set, int level, uint32_t icon);
// The exit question: 1 exit, 0 not.
int eui_exit(KOZ_PB *pb);
// Whether a cancel may go ahead (sections modified or added since the
// stamp): 1 yes, 0 no, -1 stay after added sections.
int eui_cancel(HOI_DD *dd, int32_t stamp);
// Free-text mode of dd: its result (also in rc).
int eui_free(HOI_DD *dd);
// Document and section attribute commands: nothing, 0.
int eui_dattr(HOI_DD *dd);
int eui_sattr(HOI_DD *dd);
// Whether a customizing text is missing ("" or hoi_custom's not-found
// text).
int eui_missing(const char *key, const char *text);

// The operator's answers to the exit and cancel questions for programs
// that decide them themselves: a function giving the next answer (null:
// the dialogue asks); the former function.
typedef int (*EUI_ANSWER)(void);
EUI_ANSWER eui_setexit(EUI_ANSWER fn);
EUI_ANSWER eui_setcancel(EUI_ANSWER fn);

// How many exit and cancel questions were asked since the process began.
int eui_exitCount(void);
int eui_cancelCount(void);
// The exit-check flag of the runtime: set at start, clear when VEQ_PWIN is
// set; with it clear the exit question is not asked. set 0/1 sets it, -1
// only asks. The former value.
int eui_xcheck(int set);

// ---- Receive loop and exit handlers (eui_recv.cpp) -------------------------

// The filing record: the five names (12 characters and a zero each), the
// filing handler's request level after the last command (its document and
// owner items), and the result kind (the handler's code) and status ("xc")
// of the last command.
struct EUI_SRH {
  char bname[13], cname[13], drname[13], fname[13], dname[13];
  TLV_ADM *result;
  int kind;
  int status;
};
EUI_SRH *eui_srhrec(void);
// The filing handler's block: the interpreter's when it runs, else the
// dialogues' own; null until the filing connection is opened.
uint8_t **eui_srhpb(void);
// The dialogue whose document the filing commands file (null: the current
// one): the filing subroutine runs as from it. The former one.
HOI_DD *eui_srhfor(HOI_DD *dd);
// Runs filing command type (4 cont, 6 query, 7 fmaint, 8 modown) with
// flags through the filing handler ("VEQDOC.filing") on the record's
// names: the handler's result (0 success, 90 no connection).
int eui_srhcall(int type, int flags);
// eui_srhcall on the names the handler's block already holds (a step's
// document references, a print's temporary names).
int eui_srhrun(int type, int flags);

// The filing request record a system dialogue hands to eui_receiv.
struct EUI_FREQ {
  TLV_ADM *list;       // a list chosen in a list dialogue, or null
  uint16_t cmd_group;  // 4 or 7
  uint16_t cmd;        // group 4: 1 .. 3; group 7: level bit + 1 or 2
  int32_t list_mode;   // 2 after ',', 3 after '-'
  uint16_t list_open;  // 1 while list holds a chosen list
};

// An exit handler: a message text or null.
typedef const char *(*EUI_XFN)(KOZ_PB *pb, const char *field, EUI_FREQ *rq);
constexpr int eui_xtsize = 13;
extern const EUI_XFN eui_xtab[eui_xtsize];
const char *eui_x03(KOZ_PB *pb, const char *field, EUI_FREQ *rq);
const char *eui_x04(KOZ_PB *pb, const char *field, EUI_FREQ *rq);
const char *eui_x05(KOZ_PB *pb, const char *field, EUI_FREQ *rq);
const char *eui_x06(KOZ_PB *pb, const char *field, EUI_FREQ *rq);
const char *eui_x07(KOZ_PB *pb, const char *field, EUI_FREQ *rq);
const char *eui_x08(KOZ_PB *pb, const char *field, EUI_FREQ *rq);
const char *eui_x09(KOZ_PB *pb, const char *field, EUI_FREQ *rq);
const char *eui_x10(KOZ_PB *pb, const char *field, EUI_FREQ *rq);
const char *eui_x11(KOZ_PB *pb, const char *field, EUI_FREQ *rq);
const char *eui_x12(KOZ_PB *pb, const char *field, EUI_FREQ *rq);
const char *eui_x13(KOZ_PB *pb, const char *field, EUI_FREQ *rq);
// The list key: a message text or null.
const char *eui_xlist(KOZ_PB *pb, EUI_FREQ *rq);
// Shows the access rights of the filing result in the form: a text or null.
const char *eui_gmodo(KOZ_PB *pb);
// The receive loop on the dialogue of pb: its return code.
int eui_receiv(KOZ_PB *pb, int mode, EUI_FREQ *rq);

// ---- Filing dialogue pieces (eui_fil.cpp) ---------------------------------

// The filing request record of a filing dialogue.
struct EUI_FSTATE {
  TLV_ADM *result;
  uint16_t op, flags;
  const char *title;  // customizing key
  const char *form;   // form name, or null
  uint16_t first;     // 1 "dname", 2 "fname", 3 "drname", 0 none
  uint8_t owned;
};
// Fills st for the filing command cmd: 1 a dialogue is needed, 0 not (cmd
// 65 with a document name); an unknown command leaves st empty and gives 1.
int eui_fstate(int cmd, int haveName, EUI_FSTATE *st);
// Opens the filing connection ("init", "open") once: 0 or the first code.
int eui_isrh(void);
// Writes the five names as text items into buf (all not 1: only those
// already there); reads them back into the record: 0.
int eui_defa(EUI_SRH *rec, TLV_ADM *buf, int all);
int eui_dfsrh(TLV_ADM *buf, EUI_SRH *rec);
// Sends the request to the form of pb: "op" into the dialogue buffer, the
// names of cur and empty access fields to the form; 0 or 51.
int eui_fsend(TLV_ADM *cur, KOZ_PB *pb, const EUI_FSTATE *st);
// Runs a filing request ("fmaint" deleting a document runs as "cont" with
// "rem"): null, or the text of its refusal.
const char *eui_srh(int op, int flags);
// The access mode of the form's access words as "mode" (octal) into the
// filing record's result buffer: null, or the text of "eu3".
const char *eui_smodo(KOZ_PB *pb);
// The filing dialogue for the model's pending command of dd (eui_filingc:
// for the command given): its result, also in the block's rc.
int eui_filing(HOI_DD *dd);
int eui_filingc(HOI_DD *dd, int cmd);
// Inserts a stored document at the cursor: the dialogue "FILDOC" titled
// "eu46" names it, it is retrieved and inserted (dmi_itd; its 20 shows
// "eu84"). The result, also in rc; an end by another key inserts nothing
// and gives that end's code (3/24: 0).
int eui_insdoc(HOI_DD *dd);

// ---- Browse lists (eui_query.cpp) -----------------------------------------

// Shows the names of the last filing answer ("KOZ_B06", one a line, at most
// 200) as a list dialogue titled title on pb's dialogue at the block's
// cursor row and column: null, "eu5" when nothing is listed, "eu3" when the
// list cannot be opened.
const char *eui_list(KOZ_PB *pb, const char *title);
// Browses the docbase level by level: the docbase's cabinets, then for a
// choice the drawers, folders and documents, each list right of the open
// ones; 3/24 closes the deepest list and goes back a level (from the first:
// 0); a document chosen ends with 0, its names in the filing record; the
// exit key asks the exit question (exit: 3, the key copied to caller). An
// empty level shows its message and the walk stays. Another end: its code.
int eui_query(KOZ_PB *pb, KOZ_PB *caller);
// The access word's bits: 4 read ("eu75"), 2 write ("eu76"), 6 both
// ("eu77"), else 0.
int eui_mode(const char *text);
// The access mode of the three words: owner, group, others.
int eui_modebits(const char *owner, const char *group, const char *other);
// The message key of a failed filing request (kind, object bits of flags),
// null for none.
const char *eui_srhkey(int kind, int code, int flags);

// ---- Document editing commands (eui_doc.cpp) ------------------------------

// Inserts a page break (a separator bar) before the current section: at
// row 1 of a section, or in a growing text section; elsewhere "eu59".
int eui_ipbrk(HOI_DD *dd);
// Deletes the page break that is the current section ("eu60" when it is
// none).
int eui_dpbrk(HOI_DD *dd);
// Deletes the current data, plain-row or text section after the question
// "eu81"; other sections "eu82".
int eui_dsec(HOI_DD *dd);

// ---- Layout and document model (eui_dmod.cpp) ------------------------------

// The layout dialogue "LAYOUT" (titled "eu65") on the model's layout data:
// a normal end takes the form's list whole as the new data. 0 (also after
// 3/24), 51 without a list, or the code of another end; also in rc.
int eui_layout(HOI_DD *dd);
// The document model choice "DMOD" (titled "eu23"): the model file "fn"
// and object "ob" are read, the model's comment shown and "eu26" asked; 5
// loads it ("!file", "!dir" without a ".koz" ending, "!obj" in "curr"; the
// model starts in mode 'A', 'E' the mode to return to), 7 keeps the input
// and asks again, 9 asks again. "eu28" when the model cannot be read or
// attached. 0, 51 or the code of another end; also in rc.
int eui_dmod(HOI_DD *dd);

// ---- Print steps (eui_prt.cpp) ---------------------------------------------

// The print steps of dd's step (its parameters "dnbr", "fh", "pr", "vp",
// "hp", "nc", "ap", "tf", "fi", "fn"): hard copy (sub-function 35), print
// into memory (33: the text into "fi", default "hcprt" of the dialogue
// buffer) and into a file (34: "fn" or a new private file). The dialogue
// numbered "dnbr" prints when it exists, else dd; nothing without a
// document (0). The print result, 51 without a request buffer.
int eui_fhc(HOI_DD *dd);
int eui_fpmem(HOI_DD *dd);
int eui_fprfil(HOI_DD *dd);
int eui_fprint(HOI_DD *dd, TLV_ADM *step, int kind);
// The section manager's print as the print sequence calls it (null:
// ssm_print); the former function.
typedef int (*EUI_PRINTFN)(HOI_DD *dd);
EUI_PRINTFN eui_setprint(EUI_PRINTFN fn);

// ---- Document print and electronic form (eui_dprt.cpp) ---------------------

// The document function step's document print: the filing connection is
// opened (or its names copied into "curr", eui_fconnect) and "bname" of
// "curr" emptied. A step naming a filed document ("dc1"; "dn1" the document,
// without it the folder) has its references set (dmi_udref) and checked to
// exist (query 0x810, the folder 0x410); any other prints the document of
// the dialogue "dnbr" names (else dd's), filed first with "cont" and
// "force" under "_D" and a new name (eui_tmpdoc) that go into the step's
// "dc1" to "dn1". Then "VEQPRT.docprt" runs over a document-print frame
// with the interpreter's print buffer "veqprt" as its dialogue, section and
// step buffer; its "rc" is the result and its "xc" dd's ext_rc, which a
// non-zero status of the filing handler replaces. Filing errors come back
// unchanged; a subroutine that could not run gives com_gosub's code.
int eui_fdp(HOI_DD *dd);
// The electronic form: "VEQPRT.eform" over an electronic-form frame, run
// the same way: its "rc" (0 when missing) or com_gosub's code, its "xc" (0
// when missing) as ext_rc.
int eui_fef(HOI_DD *dd);

// ---- Ruler and text-variable commands (eui_rul.cpp) -------------------------

// The text-variable dialogue "TVDEF" (change: titled "eu45", else "eu44"):
// a normal end gives the variable's name in outName (33 bytes) and stores
// its picture "pic" in the list named after it in the runtime buffer
// "form". 0, 51 without the form's list, or the code of another end (3/24:
// 0); also in caller's rc.
int eui_tvdef(HOI_DD *dd, KOZ_PB *caller, int letter, char *outName, int change);
// The ruler commands of dd's pending command (eui_rulerc: the command
// given): '/' edits the current ruler in place (shown for the edit when the
// rulers are hidden; 8/99 opens "RULATT" and the edit goes on; a protected
// ruler shows "eu67"); '9' shows its attributes in "RULATT" and changes
// nothing; '0' and '1' choose one of the page's rulers from a list ("eu66",
// "eu68"; 3/24 abandons, an exit gives 3); '2' asks "eu87" before the
// previous section's ruler is taken over. A ruler edited, chosen or taken
// over is applied by dmi_ruler with the command as the choice. Other
// commands and a page without a ruler: 0. The step's soft keys are cleared
// first. In view mode the section at the view position is attached first
// (0 when there is none) and again at the end, for '0' on a text section
// at the row below the view position.
int eui_ruler(HOI_DD *dd);
int eui_rulerc(HOI_DD *dd, int cmd);
// The text-variable commands of dd's pending command (eui_tvc: the command
// given; '$' reads it as a key): '%' 80, '&' 64, ')' 48 and '*' 32 to the
// text section; '\'' defines a variable ("TVDEF", then its name as item
// 0xC719 and 0x4000 to the section; its refusal 90 shows "eu61"); '('
// changes one. A zero result is followed by 512. The result (95: 0), also
// in rc.
int eui_tv(HOI_DD *dd);
int eui_tvc(HOI_DD *dd, int cmd);
// How many times "RULATT" was opened since the process began.
int eui_rulatt(void);

}  // extern "C"

// "curr" of the dialogue whose document is filed (eui_srhfor's, else the
// runtime's).
TLV_ADM *eui_fcurr(void);
// Opens the filing connection once (eui_isrh); when it is open the
// handler's names go into "curr" where it has empty items for them: 0, or
// eui_isrh's code.
int eui_fconnect(void);

// The operation text of the request ("fmaint+create+folder", "query+none").
std::string eui_optext(int op, int flags);
// Deletes the documents chosen in a list (rq's list, item 0xD410) one
// after the other: the selection goes into pb's data buffer and each
// chosen name becomes the document name in turn. "" when all went, else
// the first refusal's text ("eu3": no selection).
std::string eui_dsel(KOZ_PB *pb, EUI_FREQ *rq);
// The names of the last filing answer ("KOZ_B06" of "veqdoc"), "" for none.
std::string eui_answer(void);
// The lines of a filing answer "KOZ_B06" as a list shows them (every line
// but the last, at most 200): false when there is nothing to list.
bool eui_lines(const std::string &answer, std::vector<std::string> *lines);

// ---- Print steps (eui_prt.cpp) --------------------------------------------

// The document name of an unfiled document's print: process id, 'e' and a
// counter raised by one for each (32 bits).
std::string eui_tmpdoc(void);
// A new private print file ("fprfile" in the private run directory), made
// empty; "" when it cannot be made.
std::string eui_prfile(void);
