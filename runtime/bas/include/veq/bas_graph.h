// The graph-program interpreter: walks a graph program (an SDP record tree
// written by the Basic compiler, veq/sdp.h) node by node, and the graph
// exception nodes that register exception routines.
//
// A node is a record whose Nid is its type (-1 counts as 1024; the low 10
// bits select the handler, types 10 and above run nothing). Its level holds
// record 0 with the node's attribute records (100 byte code of a BASIC node,
// 101 condition code of a loop or condition, 102 routine reference of a
// subroutine call, 200 mask text and 201 routine reference of an exception
// node, 201 and 209 of a function declaration), then its child nodes (every
// record with another Nid).
//
// Node types: 0 and 1024 main, 1 loop, 2 condition, 3 switch, 4 BASIC,
// 5 subroutine call, 6 break, 7 function declaration, 8 structure
// declaration, 9 exception. A handler returns the new block state: 0 go
// on, 8 break, 4 structure error, 12 an exception was raised, or an end
// state of a run.
#pragma once

#include <cstdint>

#include "veq/bas_ip.h"
#include "veq/sdp.h"

extern "C" {

// Block states of node handlers beyond the end states of veq/bas_ip.h.
enum : int16_t {
  BAS_GR_BREAK = 8,
  BAS_GR_EXCEPT = 12,
};

// The graph flag of the block a BASIC node runs its code with: when the
// routine of an exception a statement of the node's own code raised
// resumes with retry, the code ends with state 11 and the whole node runs
// again.
inline constexpr uint32_t BAS_GRAPH_STEP = 2;

// Graph subroutine calls nested deeper than this stop with BAS_E_DEPTH.
inline constexpr int BAS_GRAPH_MAXLEVEL = 256;
// Basic error of a graph program that nests too deep.
inline constexpr int BAS_E_DEPTH = 13;

// The graph debugger of a graph run (veqdecp2; none without the window
// handler's session).
struct dec_nsk_Adm;
typedef dec_nsk_Adm DEC_NSK;  // the graph debugger (veq/dec_nsk.h)

// A node handler: (block, SDP handle on the node, continue flag out,
// graph-debugger handle in/out): the new block state.
typedef int (*BAS_GRNODE)(BasicParamBlock *pb, SDP_ADM *h, int16_t *cont, DEC_NSK **debugger);
inline constexpr int bas_grtsize = 10;
extern BAS_GRNODE bas_grtab[bas_grtsize];

// Runs the node at h's current record; returns the previous graph
// debugger.
DEC_NSK *bas_graph(BasicParamBlock *pb, SDP_ADM *h, int16_t *cont, DEC_NSK **debugger);
// The depth of active bas_graph calls.
int16_t bas_graph_level(void);
// Bounds the nodes and loop passes the graph interpreter runs from now on
// (-1: no bound, the default); past it a node ends its run with Basic
// error BAS_E_BUDGET. For tests and fuzzing.
void bas_graph_setBudget(long nodes);
inline constexpr int BAS_E_BUDGET = 99;
// Forwards a window event to the running graph debugger: 0.
int bas_graph_event(void *event);

int bas_gr00_main(BasicParamBlock *pb, SDP_ADM *h, int16_t *cont, DEC_NSK **debugger);
int bas_gr01_loop(BasicParamBlock *pb, SDP_ADM *h, int16_t *cont, DEC_NSK **debugger);
int bas_gr02_cond(BasicParamBlock *pb, SDP_ADM *h, int16_t *cont, DEC_NSK **debugger);
int bas_gr03_case(BasicParamBlock *pb, SDP_ADM *h, int16_t *cont, DEC_NSK **debugger);
int bas_gr04_step(BasicParamBlock *pb, SDP_ADM *h, int16_t *cont, DEC_NSK **debugger);
int bas_gr05_subr(BasicParamBlock *pb, SDP_ADM *h, int16_t *cont, DEC_NSK **debugger);
int bas_gr06_break(BasicParamBlock *pb, SDP_ADM *h, int16_t *cont, DEC_NSK **debugger);
int bas_gr07_fdecl(BasicParamBlock *pb, SDP_ADM *h, int16_t *cont, DEC_NSK **debugger);
int bas_gr08_sdecl(BasicParamBlock *pb, SDP_ADM *h, int16_t *cont, DEC_NSK **debugger);
// The exception node: run as a routine (graph flag 1) it runs its
// children; met by the walk it declares its routine: with record 201 into
// "curr" ("EXCEPTSUB", "EXCEPTMASK"), else registered on the exception
// stack for the graph level below the running one (its children do not
// run now).
int bas_gr09_except(BasicParamBlock *pb, SDP_ADM *h, int16_t *cont, DEC_NSK **debugger);
// Removes every exception routine registered for level: 0.
int bas_gr09_remove(int16_t level);

}  // extern "C"
