// The VEQ-Basic interpreter's entry points: the call block a caller fills,
// the interpreter context behind bas_root, program frames and the statement
// loop, the handler-table row of the interpreter and its bridge into the
// binding library.
//
// Byte code (written by the compiler; offsets from a line's start):
//   0    line length L, header included (4 or more); the next line starts
//        at L rounded up to even
//   1    indent
//   2-3  line number, low byte first
//   4..  statements up to L: opcode (0 to 49), statement length S (whole
//        statement, 2 or more; the next statement starts S bytes further),
//        operands (postfix expressions, jump targets as two bytes, most
//        significant first, sub-operation and attribute bytes)
// Code comes from object files: a line shorter than 4 bytes or running past
// the code, a statement of length 0 or 1 or running past its line, and an
// operand that runs past its statement stop the program with state 4 and
// Basic error 2 (BAS_E_CODE), at the line and statement where they are met.
//
// A run: the caller fills a BasicParamBlock (code, buffers, hooks, program
// name, debug flags, key places) and calls bas_ip (or bas_ip_exception,
// bas_ip_subr); the interpreter runs the code and leaves its end state in
// the block. Runs nest: a hook, a subroutine or an exception routine may
// start a run while another is active; every run has a run record of its own
// (frames, state word, base frame) and shares the context.
//
// Texts the interpreter puts into a block (message text, stop data) are
// kept by the interpreter and stay valid until it has kept 32 more.
#pragma once

#include <cstdint>

#include "veq/bas.h"
#include "veq/lst.h"
#include "veq/tlv.h"

extern "C" {

struct COM_POOLRQ;
struct COM_FBPOOL;
struct COM_RTBRIDGE;

// Basic error codes of the statement loop (others come from the statements
// and the evaluator).
enum : int {
  BAS_E_CODE = 2,      // malformed byte code
  BAS_E_NOTFOUND = 4,  // object or routine not found
  BAS_E_NOTIMPL = 7,   // a statement that is not there
  BAS_E_MEMORY = 8,    // no memory
  BAS_E_EXCEPT = 12,   // a statement raised an exception
  BAS_E_NOINIT = 51,   // no interpreter context (bas_init not run)
};

// End states of a run (BasicParamBlock::state).
enum : int16_t {
  BAS_ST_END = 0,      // normal end
  BAS_ST_ERR = 1,      // err statement: message text, attribute, colour
  BAS_ST_WARN = 2,     // warn statement
  BAS_ST_ERROR = 4,    // Basic error: error code, line number, statement index
  BAS_ST_EXIT = 5,     // exit: exit code
  BAS_ST_STOPDATA = 6, // stop with stop data
  BAS_ST_KEY = 7,      // gostep, gostate: key type and value
  BAS_ST_RETURN = 9,   // return from a subroutine run nested
  BAS_ST_STOP = 10,    // stop without data, resume
  BAS_ST_RETRY = 11,   // resume retry
};

// Exit code of a normal end turned into an exit for a queued model request.
inline constexpr uint32_t BAS_EXIT_MODELQUEUE = 64731;

// The call block: filled by the caller, read and updated by the run.
struct BasicParamBlock {
  const uint8_t *codeStart;
  const uint8_t *codeEnd;
  TLV_ADM *dial;            // dialogue buffer
  TLV_ADM *sect;            // section buffer (default buffer)
  TLV_ADM *step;            // step buffer (local buffer)
  BAS_HOOK sectHook;        // BAS_STMT: statement 14 while this block runs
  BAS_HOOK fieldHook;       // BAS_OPER: expression operator 35
  BAS_HOOK varHook;         // BAS_OPER: expression operator 0
  BAS_HOOK sysFieldHook;    // BAS_SYSFIELD: sys(1) and sys(2)
  BAS_HOOK gosubHook;       // BAS_GOSUBLOOKUP: subroutines of the running model
  const char *progName;     // directory of the program's object, ".koz" kept
  int16_t debug;            // bit 0 debugger on; bit 1 line debugger stays closed
  int16_t state;            // BAS_ST_...
  uint32_t exitCode;
  uint32_t stopCode;
  uint8_t msgAttr;          // err/warn; bit 7: msgColor holds an explicit colour
  uint32_t msgColor;
  int32_t basicErr;         // 0 none; the loop runs while it is 0
  const char *msgText;
  int16_t errLine;          // line number and statement index (from 1) of state 4
  int16_t errStmt;
  void *userData;           // subroutines: the routine reference text
  int16_t dialNo;
  uint8_t *keyType;         // where gostep, gostate and key operations put a key
  uint8_t *keyValue;
  const char *stopData;
  uint8_t loopDepth;        // graph loops
  uint32_t subrFlag;        // 1 when entered through bas_ip_subr
  uint32_t graphFlag;       // 1: the code is a graph program
  int16_t resumeAction;     // set by resume in an exception routine
  const char *trace;        // field code: the text the line debugger shows with it, null none
};

// A statement handler: (interpreter state, statement, opcode). 0 done, 12 an
// exception was raised, anything else a Basic error that stops the program.
typedef int (*BAS_STMT)(BAS_STATE *state, const uint8_t *stmt, int opcode);
// The gosub-lookup hook of a block: the code and length of the running
// model's subroutine name; *code null when there is none.
typedef int (*BAS_GOSUBLOOKUP)(const char *name, const uint8_t **code, int32_t *length);

// A running program.
// A jump bas_sgoto took: from the code's start (from null) or from a line,
// the line number asked for led to the line at `at`.
struct BAS_JUMP {
  const uint8_t *from, *at;
  uint16_t line;
};
enum { BAS_JUMPS = 8 };

struct BAS_FRAME {
  COM_LINK link;                  // first member: in its run's frame list, top first
  BasicParamBlock *pb;
  const uint8_t *codeStart, *codeEnd;
  const uint8_t *line;            // current line
  const uint8_t *lineEnd;
  const uint8_t *stmt;            // current statement
  const uint8_t *stmtStart;       // the statement running
  int16_t stmtCount;              // statements run in the line, from 1
  uint8_t loaded;                 // 1 while line, lineEnd and stmt describe a line
  uint8_t left;                   // 1 once the frame was left (its memory goes later)
  void *userData;
  BAS_STATE state;
  char *dir, *obj;                // directory (".koz" kept) and object of the program
  uint8_t ownDir, ownObj;         // 1 when this frame owns the text
  int16_t debug;                  // 1 while the line debugger follows this frame
  int16_t graphSub;               // 1 for the frame of a graph subroutine run
  uint8_t *objBuf;                // object buffer given back on return
  char *ref;                      // owned copy of the routine reference (user data)
  uint8_t pushed;                 // object-stack frames this frame pushed
  // The line debugger's own (veq/bas_d00.h): its window, the program's
  // line count and line table, the frame's soft-key bar, and 1 while the
  // debugger waits for a command for this frame.
  struct VTH_LS *debWin;
  uint16_t debLines;
  void *debTable;
  void *debBar;
  int16_t waiting;
  // The jumps taken in this frame's code, by line number: the code of a
  // frame is not changed while the frame runs.
  struct BAS_JUMP jumps[BAS_JUMPS];
};

// One run of the statement loop.
struct BAS_RUN {
  COM_LINK frames;                // head; its next is the running frame
  BAS_FRAME *base;                // the frame the run started with
  int state;                      // BAS_CS_...
  int signalled;                  // "!signo" was published in this run
  BAS_RUN *prev;                  // the run this one is nested in
  COM_LINK left;                  // frames left, freed after their statement
  BAS_FRAME baseFrame;
  // The statement run last in place behind a quick if, when the statement
  // loop is to finish it (its result, a record marked new): the loop
  // finishes it in place of the if.
  const uint8_t *behind;
  int behindRc;  // that statement's result
};

// State word of a run.
enum : int {
  BAS_CS_RUN = 0,
  BAS_CS_PUSHED = 1,   // a gosub pushed a frame
  BAS_CS_STOP = 2,     // program ends: stop, resume, endstep, jump past the end
  BAS_CS_END = 3,      // program ends: err, warn, exit
  BAS_CS_KEY = 4,      // program ends: gostep, gostate
  BAS_CS_POPPED = 5,   // a frame was left
  BAS_CS_DEBUG = 6,    // the line debugger was asked for
};

inline constexpr int BAS_HOOKS = 14;
inline constexpr int BAS_KEPT = 32;

// The interpreter context: one per process, made by bas_init.
struct BAS_CONTEXT {
  BAS_RUN *run;                   // innermost active run, null outside
  int ipstDepth;                  // statement-loop runs active; -1 before the first
  int nCalls;                     // core runs active (bas_ip_nCalls)
  COM_POOLRQ *pool;               // request for reading Basic objects (kind 'V')
  TLV_ADM *work;                  // views for scanning Basic objects
  TLV_ADM *inner;
  COM_FBPOOL *sdp;                // SDP context of graph programs
  BAS_HOOK hook[BAS_HOOKS + 1];   // index = slot
  int debugAllowed;               // 1 initially
  int debugActive;                // the line debugger is open
  void *unparse;                  // the line debugger's unparse context (BUN_CTX)
  char *kept[BAS_KEPT];           // texts handed out in blocks, oldest replaced
  int keptNext;
};
extern BAS_CONTEXT *bas_root;

// ---------------------------------------------------------------------------
// Entry points (bas_ipe.cpp).

// Runs the block: message := "Invalid NUSK format", subroutine and graph
// flag 0. The state in the block.
int bas_ip(BasicParamBlock *pb);
// The same for an exception routine (graph flag as given).
int bas_ip_exception(BasicParamBlock *pb);
// The same for a Basic or graph subroutine (subroutine flag 1).
int bas_ip_subr(BasicParamBlock *pb);
// One allocation: a zeroed block followed by the one-line program
// "100 gosub ref" (line length = text length + 8, indent 0, line number 100,
// opcode 21, statement length = text length + 4, operator 60, the text and
// its NUL), the block's code set to it. Null without memory or for a
// reference of more than 247 characters (it does not fit one line).
BasicParamBlock *bas_ip_newSubr(const char *ref);
void bas_ip_deleteSubr(BasicParamBlock *pb);
// Stores program name, buffers, key places, debug flags and user data and
// clears the five hooks: pb.
BasicParamBlock *bas_ip_fillPb(BasicParamBlock *pb, const char *progName, TLV_ADM *dial, TLV_ADM *sect,
                               TLV_ADM *step, uint8_t *keyType, uint8_t *keyValue, int16_t debug,
                               void *userData);
// Copies the results of pb (state, exit and stop code, message attribute,
// colour and text, Basic error, error position, stop data, resume action)
// into caller.
void bas_ip_transferPb(const BasicParamBlock *pb, BasicParamBlock *caller);
// Core runs now active: 0 outside the interpreter.
int bas_ip_nCalls(void);
int bas_ip_enableDebug(void);   // debug allowed := 1; the previous value
int bas_ip_disableDebug(void);  // debug allowed := 0; the previous value
int bas_ip_isEnableDebug(void);
// The status-line indicator of the Basic debugger ("_basdeb"): 1 on, 0 off
// (also while no status line is there).
int bas_basdeb(void);

// ---------------------------------------------------------------------------
// Context and hooks (bas_proc.cpp).

// Handler-table row init: makes the context once (hooks empty, debugging
// allowed, evaluator, SDP context, work buffers, the pool request of kind
// 'V' whose maximum is "ba3" KB, at most 1,022,976 bytes, 0 when "ba3" is
// missing or no number): 0, or 51 (what was made stays; a later call tries
// again).
int bas_init(void);
// Handler-table row kill: frees the value stack, the frames' object
// buffers, the pool request, the work buffers and the context: 0.
int bas_kill(void);
// The structure-declaration lookup of the DDE layer: the address of a
// function DCI_STDECL *(const char *name) over the declared structures.
void *bas_ddeop_findDecl(void);
// Keeps a copy of text for a block (see the file comment): the copy, or
// text itself without memory or context.
const char *bas_keep(const char *text);

// ---------------------------------------------------------------------------
// Statement loop and frames (bas_ipst.cpp).

// The 50 statement handlers, indexed by opcode; entry 14 is the running
// block's sect hook while it runs.
extern BAS_STMT bas_st_tab[50];
// Runs the byte code of pb: the statement-loop runs still active.
int bas_ipst(BasicParamBlock *pb);
// The return statement; with state null the running frame is left without
// a value (the end of a called program). The evaluator's error or 0.
int bas_return(BAS_STATE *state, const uint8_t *stmt, int opcode);
// Leaves the running frame with text as the return value.
int bas_return_value(BAS_STATE *state, const char *text);
// The running frame of the innermost run; null outside.
BAS_FRAME *bas_frame(void);
// Ends the code of the running frame (the loop then leaves it).
void bas_endCode(BAS_FRAME *frame);
// Sets the innermost run's state word.
void bas_setRunState(int state);
// The line number of a line (low byte first).
inline uint16_t bas_lineNo(const uint8_t *line) { return static_cast<uint16_t>(line[2] | line[3] << 8); }
// The running block; null outside.
BasicParamBlock *bas_block(void);

// Statements without a handler of their own: "not implemented" (7) and the
// empty statement.
int bas_ni(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_empty(BAS_STATE *state, const uint8_t *stmt, int opcode);

// ---------------------------------------------------------------------------
// Bridge (bas_rtb.cpp): fills the interpreter's slots of the binding
// library's runtime bridge (com_gsub, com_gosub).
void bas_bridge(COM_RTBRIDGE *bridge);

}  // extern "C"
