// Stacks (stk): a list whose current node is the top. A push follows the
// current node and a pop makes the predecessor current, so the order holds.
#include "com_pkg.h"

struct STK {
  LST *list;
};

extern "C" {

STK *stk_new(void) {
  COM_DLL *ctx = comLibCtx();
  auto *s = static_cast<STK *>(commem(ctx, sizeof(STK)));
  if (!s) return nullptr;
  s->list = lst_new();
  if (!s->list) {
    comfree(ctx, s);
    return nullptr;
  }
  return s;
}

void stk_delete(STK *stack) {
  if (!stack) return;
  lst_delete(stack->list);
  comfree(comLibCtx(), stack);
}

int stk_push(STK *stack, LST_VALUE value) { return stack ? lst_follow(stack->list, value) : 0; }

LST_VALUE stk_pop(STK *stack) { return stack ? lst_remove(stack->list) : 0; }

LST_VALUE stk_top(STK *stack) { return stack ? lst_offset(stack->list, 0) : 0; }

}  // extern "C"

int stk_depth(STK *stack) { return stack ? lst_size(stack->list) : 0; }
