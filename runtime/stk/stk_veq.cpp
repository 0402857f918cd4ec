// The runtime's object stack: a vector of named frames per stack.
#include "veq/stk_veq.h"

#include <new>
#include <string>
#include <vector>

struct STK_VEQ {
  struct Frame {
    int kind;
    std::string name;
  };
  std::vector<Frame> frames;
};

namespace {

STK_VEQ *g_current = nullptr;

// The stack that is current while no dialogue has set its own; made on first
// need and kept for the life of the process.
STK_VEQ *defaultStack() {
  static STK_VEQ *stack = new (std::nothrow) STK_VEQ;
  return stack;
}

STK_VEQ *orCurrent(STK_VEQ *stack) { return stack != nullptr ? stack : stk_veq_current(); }

int push(STK_VEQ *stack, int kind, std::string name) {
  stack = orCurrent(stack);
  if (stack == nullptr) return 0;
  try {
    stack->frames.push_back({kind, std::move(name)});
  } catch (const std::bad_alloc &) {
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

STK_VEQ *stk_veq_new(void) { return new (std::nothrow) STK_VEQ; }

void stk_veq_delete(STK_VEQ *stack) {
  if (stack == nullptr || stack == defaultStack()) return;
  if (stack == g_current) g_current = nullptr;
  delete stack;
}

STK_VEQ *stk_veq_current(void) { return g_current != nullptr ? g_current : defaultStack(); }
void stk_veq_setCurrent(STK_VEQ *stack) { g_current = stack; }

int stk_veq_pop(STK_VEQ *stack) {
  stack = orCurrent(stack);
  if (stack == nullptr || stack->frames.empty()) return 0;
  stack->frames.pop_back();
  return 1;
}

int stk_veq_popDebug(STK_VEQ *stack) { return stk_veq_pop(stack); }
int stk_veq_pushEventSubr(void) { return push(nullptr, STK_VEQ_EVENTSUBR, std::string()); }
int stk_veq_depth(STK_VEQ *stack) {
  stack = orCurrent(stack);
  return stack != nullptr ? static_cast<int>(stack->frames.size()) : 0;
}

int stk_veq_topKind(STK_VEQ *stack) {
  stack = orCurrent(stack);
  return stack != nullptr && !stack->frames.empty() ? stack->frames.back().kind : 0;
}

}  // extern "C"
