// The runtime's object stack: frames that say which object (model, step,
// dialog box, subroutine) the runtime is working on, with their buffer sets.
//
// Least form until the interpreter that reads the frames is built: a frame
// holds its kind and name only (no buffer sets, no parameter buffer), frames
// live in a vector rather than a fixed-block pool, and only the frame kinds
// the runtime host pushes so far have push functions. While no dialogue has
// made its own stack current, the process's default stack is the current
// one, so that event subroutines always have a stack to run on.

#include "veq/tlv.h"

extern "C" {

struct STK_VEQ;

// Frame kinds.
enum : int {
  STK_VEQ_STARTMODEL = 1,
  STK_VEQ_EVENTMODEL = 2,
  STK_VEQ_EVENTSUBR = 5,
};

// A new, empty object stack; null without memory.
STK_VEQ *stk_veq_new(void);
// Pops every frame and frees the stack.
void stk_veq_delete(STK_VEQ *stack);
// The process's current object stack (set when a dialogue becomes current;
// null: the default stack again). Null only without memory.
STK_VEQ *stk_veq_current(void);
void stk_veq_setCurrent(STK_VEQ *stack);
// Pops the top frame of stack (null: the current one): 1, or 0 when empty.
int stk_veq_pop(STK_VEQ *stack);
int stk_veq_popDebug(STK_VEQ *stack);
// Pushes an event-subroutine frame on the current stack: 1 on success.
int stk_veq_pushEventSubr(void);
// The number of frames on stack (null: the current one).
int stk_veq_depth(STK_VEQ *stack);
// The kind of the top frame of stack (null: the current one), 0 when empty.
int stk_veq_topKind(STK_VEQ *stack);

}  // extern "C"
