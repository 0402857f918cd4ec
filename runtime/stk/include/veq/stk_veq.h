// The runtime's object stack: one per dialogue, a LIFO of frames that say
// what the runtime is executing (model, step stage, dialog-box event, data-
// section field routine, VEQ-Basic subroutine) and, in buffer-set frames,
// which buffers running VEQ-Basic code sees as its dialogue, section, local,
// default and parameter buffers.
//
// Frames come from a fixed-block pool of the module's common-library context
// (20 frames, growing by 10) and hang in a circular list whose head's next is
// the top. Only buffer-set frames (kind 0) carry buffer ids; every other
// kind carries a name for the debugger's stack view. A name of up to 63
// characters lives in the frame, a longer one in context memory; composed
// names ("dir.object.routine") are cut at 255 characters, and a directory
// counts only up to its first '.' (APPL.OBJ gives APPL).
//
// Every operation takes the stack first; a null stack means the process's
// current one (comGetVeqStack of the binding library), which the runtime
// host sets whenever it switches to a dialogue. Without a stack, pushes and
// pops answer 0, getters null and setters null. Pushes answer 1 on success,
// 0 when no frame (or no memory for a long name) could be had.
#pragma once

#include <cstdint>

#include "veq/tlv.h"

extern "C" {

struct STK_VEQ;        // an object stack
struct STK_VEQ_FRAME;  // one of its frames
struct COM_RTBRIDGE;

// Frame kinds.
enum : int {
  STK_VEQ_BUFFERSET = 0,
  STK_VEQ_STDSUBR = 1,
  STK_VEQ_SDPSUBR = 2,
  STK_VEQ_NUSKSUBR = 3,
  STK_VEQ_LOCALSUBR = 4,
  STK_VEQ_EVENTSUBR = 5,
  STK_VEQ_MENUSUBR = 6,
  STK_VEQ_FILINGSUBR = 7,
  STK_VEQ_BCRSUBR = 8,
  STK_VEQ_PRINTSUBR = 9,
  STK_VEQ_DDESUBR = 10,
  STK_VEQ_DOCPRTSUBR = 11,
  STK_VEQ_EFORMSUBR = 12,
  STK_VEQ_VIEWSUBR = 13,
  STK_VEQ_STARTMODEL = 14,
  STK_VEQ_SUBMODEL = 15,
  STK_VEQ_EVENTMODEL = 16,
  STK_VEQ_STEPOBJ = 17,
  STK_VEQ_STEPGUARD = 18,
  STK_VEQ_STEPPRE = 19,
  STK_VEQ_STEPPRESECT = 20,
  STK_VEQ_STEPPOST = 21,
  STK_VEQ_DBOXOBJ = 22,
  STK_VEQ_DBOXPRE = 23,
  STK_VEQ_DBOXSELECT = 24,
  STK_VEQ_DBOXGOTFOCUS = 25,
  STK_VEQ_DBOXLOSTFOCUS = 26,
  STK_VEQ_DBOXPOST = 27,
  STK_VEQ_DBOXSUBR = 28,
  STK_VEQ_DBOXDOUBLECLICK = 29,
  STK_VEQ_DBOXMOUSEENTER = 30,
  STK_VEQ_DBOXMOUSELEAVE = 31,
  STK_VEQ_DBOXMOUSERIGHTCLICK = 32,
  STK_VEQ_DBOXEXPAND = 33,
  STK_VEQ_DBOXCOLLAPSE = 34,
  STK_VEQ_DBOXDRAGSTART = 35,
  STK_VEQ_DBOXDRAGDROP = 36,
  STK_VEQ_DBOXACTIVATION = 37,
  STK_VEQ_DBOXDEACTIVATION = 38,
  STK_VEQ_DATASECTOBJ = 39,
  STK_VEQ_DATASECTPREFIELD = 40,
  STK_VEQ_DATASECTPOSTFIELD = 41,
};

// Bytes of a frame's own name area (63 characters and the terminator).
inline constexpr int STK_VEQ_NAMEAREA = 64;
// Name of a step frame pushed without a step name.
inline constexpr const char *STK_VEQ_NOSTEP = "===NO STEP NAME===";

// ---------------------------------------------------------------------------
// Stacks (stk_veq.cpp).

// A new empty stack; null when memory or its frame pool cannot be had.
STK_VEQ *stk_veq_new(void);
// Pops every frame (closing own parameter buffers) and frees the stack; when
// it is the current stack, there is no current stack afterwards. 0.
int stk_veq_delete(STK_VEQ *stack);

// The one worker behind every push. param not 0: the frame opens its own
// parameter buffer "##Param%04d" (numbered by the frames below it, 512
// bytes); a failed open leaves none, still marked as own. name may be null.
int stk_veq_pushFrame(STK_VEQ *stack, TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *local, TLV_ADM *deflt,
                      int kind, int param, const char *name, int stepType);
// Buffer sets: with an own parameter buffer, and without one. Every caller
// passes the section id as default id.
int stk_veq_pushBufferSet(STK_VEQ *stack, TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *local, TLV_ADM *deflt);
int stk_veq_pushBufferSetNoParam(STK_VEQ *stack, TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *local,
                                 TLV_ADM *deflt);

// Removes the top frame of any kind, closing its own parameter buffer and
// freeing a long name: 1, or 0 when the stack is empty or missing (an empty
// stack's count is set to 0). stk_veq_popDebug is the same operation.
int stk_veq_pop(STK_VEQ *stack);
int stk_veq_popDebug(STK_VEQ *stack);

// Walking: the top frame, the frame below frame (null at the bottom or for a
// null frame), the topmost buffer-set frame.
STK_VEQ_FRAME *stk_veq_top(STK_VEQ *stack);
STK_VEQ_FRAME *stk_veq_next(STK_VEQ *stack, STK_VEQ_FRAME *frame);
STK_VEQ_FRAME *stk_veq_topBuffer(STK_VEQ *stack);

// The stack's change stamp: a value no other stack nor earlier state of this
// one had, new with every push, pop and buffer-id setter; 0 for no stack.
// While it is the same, every walk and getter answers as before.
uint64_t stk_veq_stamp(STK_VEQ *stack);

// The buffers of the topmost buffer-set frame; null when there is none.
TLV_ADM *stk_veq_dialId(STK_VEQ *stack);
TLV_ADM *stk_veq_sectId(STK_VEQ *stack);
TLV_ADM *stk_veq_localId(STK_VEQ *stack);
TLV_ADM *stk_veq_currLocalId(STK_VEQ *stack);
TLV_ADM *stk_veq_defaultId(STK_VEQ *stack);
TLV_ADM *stk_veq_currDefaultId(STK_VEQ *stack);
TLV_ADM *stk_veq_paramId(STK_VEQ *stack);

// Setters on the topmost buffer-set frame: that frame, or null.
// stk_veq_setParamId closes the frame's parameter buffer first when the
// frame owns it, then keeps id as a buffer it does not own.
STK_VEQ_FRAME *stk_veq_setDialId(STK_VEQ *stack, TLV_ADM *id);
STK_VEQ_FRAME *stk_veq_setSectId(STK_VEQ *stack, TLV_ADM *id);
STK_VEQ_FRAME *stk_veq_setLocalId(STK_VEQ *stack, TLV_ADM *id);
STK_VEQ_FRAME *stk_veq_setCurrLocalId(STK_VEQ *stack, TLV_ADM *id);
STK_VEQ_FRAME *stk_veq_setDefaultId(STK_VEQ *stack, TLV_ADM *id);
STK_VEQ_FRAME *stk_veq_setCurrDefaultId(STK_VEQ *stack, TLV_ADM *id);
STK_VEQ_FRAME *stk_veq_setParamId(STK_VEQ *stack, TLV_ADM *id);
STK_VEQ_FRAME *stk_veq_setParamOn(STK_VEQ *stack);
STK_VEQ_FRAME *stk_veq_setParamOff(STK_VEQ *stack);

// Getters of one frame (a null frame gives 0 or null): its name, kind, step
// type, dialogue buffer, current default and current local buffer.
const char *stk_veq_text(STK_VEQ_FRAME *frame);
int stk_veq_type(STK_VEQ_FRAME *frame);
int stk_veq_stepType(STK_VEQ_FRAME *frame);
TLV_ADM *stk_veq_dialBufId(STK_VEQ_FRAME *frame);
TLV_ADM *stk_veq_cDefBufId(STK_VEQ_FRAME *frame);
TLV_ADM *stk_veq_cLocBufId(STK_VEQ_FRAME *frame);
// The parameter buffer of a buffer-set frame (stk_veq_paramId of the stack
// whose top buffer set it is).
TLV_ADM *stk_veq_paramBufId(STK_VEQ_FRAME *frame);

// Fills the object-stack slot of the binding library's runtime bridge, so
// that "##" references of com_gdata and com_gfid reach the parameter buffer
// of the current stack.
void stk_veq_bridge(COM_RTBRIDGE *bridge);

// ---------------------------------------------------------------------------
// Named frames (stk_vpsh.cpp). dir, object, routine and the other texts may
// be null (taken as empty); a missing or empty optional part drops its place
// in the name.

// The directory as names show it: the text before its first '.', at most
// 255 characters, into out (256 bytes); returns out.
char *stk_veq_dirName(const char *dir, char *out);

// "dir.object.routine", or "object.routine" without directory.
int stk_veq_pushStdSubr(STK_VEQ *stack, const char *dir, const char *object, const char *routine);
int stk_veq_pushSdpSubr(STK_VEQ *stack, const char *dir, const char *object, const char *routine);
int stk_veq_pushNuskSubr(STK_VEQ *stack, const char *dir, const char *object, const char *routine);
// The caller's text unchanged.
int stk_veq_pushLocalSubr(STK_VEQ *stack, const char *name);
// "dir.object.n.m", or "object.n.m" without directory.
int stk_veq_pushMenuSubr(STK_VEQ *stack, const char *dir, const char *object, int n, int m);
// Frames without a name.
int stk_veq_pushEventSubr(STK_VEQ *stack);
int stk_veq_pushFilingSubr(STK_VEQ *stack);
int stk_veq_pushBCRSubr(STK_VEQ *stack);
int stk_veq_pushPrintSubr(STK_VEQ *stack);
int stk_veq_pushDDESubr(STK_VEQ *stack);
int stk_veq_pushDocPrtSubr(STK_VEQ *stack);
int stk_veq_pushEFormSubr(STK_VEQ *stack);
int stk_veq_pushViewSubr(STK_VEQ *stack);
// "dir.model"; the sub-model "dir.model.step", or "dir.model" without step.
int stk_veq_pushStartModel(STK_VEQ *stack, const char *dir, const char *model);
int stk_veq_pushEventModel(STK_VEQ *stack, const char *dir, const char *model);
int stk_veq_pushSubModel(STK_VEQ *stack, const char *dir, const char *model, const char *step);
// Step stages named by the step (STK_VEQ_NOSTEP without one); only the step
// frame keeps the step type.
int stk_veq_pushStep(STK_VEQ *stack, const char *step, int stepType, int kind);
int stk_veq_pushStepObj(STK_VEQ *stack, const char *step, int stepType);
int stk_veq_pushStepGuard(STK_VEQ *stack, const char *step);
int stk_veq_pushStepPre(STK_VEQ *stack, const char *step);
int stk_veq_pushStepPreSect(STK_VEQ *stack, const char *step);
int stk_veq_pushStepPost(STK_VEQ *stack, const char *step);
// Dialog boxes: "dir.object"; the events "dir.object.control", or
// "dir.object" without control (the subroutine frame names its routine).
int stk_veq_pushDboxObj(STK_VEQ *stack, const char *dir, const char *object);
int stk_veq_pushDboxEvent(STK_VEQ *stack, const char *dir, const char *object, const char *control, int kind);
int stk_veq_pushDboxPre(STK_VEQ *stack, const char *dir, const char *object, const char *control);
int stk_veq_pushDboxSelect(STK_VEQ *stack, const char *dir, const char *object, const char *control);
int stk_veq_pushDboxGotFocus(STK_VEQ *stack, const char *dir, const char *object, const char *control);
int stk_veq_pushDboxLostFocus(STK_VEQ *stack, const char *dir, const char *object, const char *control);
int stk_veq_pushDboxPost(STK_VEQ *stack, const char *dir, const char *object, const char *control);
int stk_veq_pushDboxSubr(STK_VEQ *stack, const char *dir, const char *object, const char *routine);
int stk_veq_pushDboxDoubleClick(STK_VEQ *stack, const char *dir, const char *object, const char *control);
int stk_veq_pushDboxMouseEnter(STK_VEQ *stack, const char *dir, const char *object, const char *control);
int stk_veq_pushDboxMouseLeave(STK_VEQ *stack, const char *dir, const char *object, const char *control);
int stk_veq_pushDboxMouseRightClick(STK_VEQ *stack, const char *dir, const char *object, const char *control);
int stk_veq_pushDboxExpand(STK_VEQ *stack, const char *dir, const char *object, const char *control);
int stk_veq_pushDboxCollapse(STK_VEQ *stack, const char *dir, const char *object, const char *control);
int stk_veq_pushDboxDragStart(STK_VEQ *stack, const char *dir, const char *object, const char *control);
int stk_veq_pushDboxDragDrop(STK_VEQ *stack, const char *dir, const char *object, const char *control);
int stk_veq_pushDboxActivation(STK_VEQ *stack, const char *dir, const char *object, const char *control);
int stk_veq_pushDboxDeactivation(STK_VEQ *stack, const char *dir, const char *object, const char *control);
// Data sections: "dir.object"; field routines "dir.object.field", or
// "dir.object" without field.
int stk_veq_pushDataSectObj(STK_VEQ *stack, const char *dir, const char *object);
int stk_veq_pushDataSect(STK_VEQ *stack, const char *dir, const char *object, const char *field, int kind);
int stk_veq_pushDataSectPreField(STK_VEQ *stack, const char *dir, const char *object, const char *field);
int stk_veq_pushDataSectPostField(STK_VEQ *stack, const char *dir, const char *object, const char *field);

}  // extern "C"
