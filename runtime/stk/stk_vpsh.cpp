// The named frames of the object stack: subroutines, models, step stages,
// dialog-box events and data-section field routines. Each composes its name
// in 256 bytes (so at most 255 characters) and pushes through
// stk_veq_pushFrame.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "veq/stk_veq.h"

namespace {

constexpr size_t kCompose = 256;

// Formats into a name buffer, cutting what does not fit.
void compose(char *out, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, kCompose, format, args);
  va_end(args);
}

const char *orEmpty(const char *text) { return text != nullptr ? text : ""; }
bool given(const char *text) { return text != nullptr && text[0] != '\0'; }

int pushNamed(STK_VEQ *stack, int kind, const char *name, int stepType = 0) {
  return stk_veq_pushFrame(stack, nullptr, nullptr, nullptr, nullptr, kind, 0, name, stepType);
}

int pushUnnamed(STK_VEQ *stack, int kind) { return pushNamed(stack, kind, nullptr); }

// Subroutine names: "dir.a.b", or "a.b" without directory.
int pushSubr(STK_VEQ *stack, int kind, const char *dir, const char *a, const char *b) {
  char d[kCompose], name[kCompose];
  if (given(dir))
    compose(name, "%s.%s.%s", stk_veq_dirName(dir, d), orEmpty(a), orEmpty(b));
  else
    compose(name, "%s.%s", orEmpty(a), orEmpty(b));
  return pushNamed(stack, kind, name);
}

// Names of a part of an object: "dir.object.part", or "dir.object" without
// part.
int pushPart(STK_VEQ *stack, int kind, const char *dir, const char *object, const char *part) {
  char d[kCompose], name[kCompose];
  stk_veq_dirName(dir, d);
  if (given(part))
    compose(name, "%s.%s.%s", d, orEmpty(object), part);
  else
    compose(name, "%s.%s", d, orEmpty(object));
  return pushNamed(stack, kind, name);
}

// "dir.object" always with both parts.
int pushDirObject(STK_VEQ *stack, int kind, const char *dir, const char *object) {
  return pushPart(stack, kind, dir, object, nullptr);
}

}  // namespace

extern "C" {

char *stk_veq_dirName(const char *dir, char *out) {
  dir = orEmpty(dir);
  size_t n = std::strcspn(dir, ".");
  if (n >= kCompose) n = kCompose - 1;
  std::memcpy(out, dir, n);
  out[n] = '\0';
  return out;
}

int stk_veq_pushStdSubr(STK_VEQ *stack, const char *dir, const char *object, const char *routine) {
  return pushSubr(stack, STK_VEQ_STDSUBR, dir, object, routine);
}
int stk_veq_pushSdpSubr(STK_VEQ *stack, const char *dir, const char *object, const char *routine) {
  return pushSubr(stack, STK_VEQ_SDPSUBR, dir, object, routine);
}
int stk_veq_pushNuskSubr(STK_VEQ *stack, const char *dir, const char *object, const char *routine) {
  return pushSubr(stack, STK_VEQ_NUSKSUBR, dir, object, routine);
}

int stk_veq_pushLocalSubr(STK_VEQ *stack, const char *name) {
  return pushNamed(stack, STK_VEQ_LOCALSUBR, orEmpty(name));
}

int stk_veq_pushMenuSubr(STK_VEQ *stack, const char *dir, const char *object, int n, int m) {
  char d[kCompose], name[kCompose];
  if (given(dir))
    compose(name, "%s.%s.%d.%d", stk_veq_dirName(dir, d), orEmpty(object), n, m);
  else
    compose(name, "%s.%d.%d", orEmpty(object), n, m);
  return pushNamed(stack, STK_VEQ_MENUSUBR, name);
}

int stk_veq_pushEventSubr(STK_VEQ *stack) { return pushUnnamed(stack, STK_VEQ_EVENTSUBR); }
int stk_veq_pushFilingSubr(STK_VEQ *stack) { return pushUnnamed(stack, STK_VEQ_FILINGSUBR); }
int stk_veq_pushBCRSubr(STK_VEQ *stack) { return pushUnnamed(stack, STK_VEQ_BCRSUBR); }
int stk_veq_pushPrintSubr(STK_VEQ *stack) { return pushUnnamed(stack, STK_VEQ_PRINTSUBR); }
int stk_veq_pushDDESubr(STK_VEQ *stack) { return pushUnnamed(stack, STK_VEQ_DDESUBR); }
int stk_veq_pushDocPrtSubr(STK_VEQ *stack) { return pushUnnamed(stack, STK_VEQ_DOCPRTSUBR); }
int stk_veq_pushEFormSubr(STK_VEQ *stack) { return pushUnnamed(stack, STK_VEQ_EFORMSUBR); }
int stk_veq_pushViewSubr(STK_VEQ *stack) { return pushUnnamed(stack, STK_VEQ_VIEWSUBR); }

int stk_veq_pushStartModel(STK_VEQ *stack, const char *dir, const char *model) {
  return pushDirObject(stack, STK_VEQ_STARTMODEL, dir, model);
}
int stk_veq_pushEventModel(STK_VEQ *stack, const char *dir, const char *model) {
  return pushDirObject(stack, STK_VEQ_EVENTMODEL, dir, model);
}
int stk_veq_pushSubModel(STK_VEQ *stack, const char *dir, const char *model, const char *step) {
  return pushPart(stack, STK_VEQ_SUBMODEL, dir, model, step);
}

int stk_veq_pushStep(STK_VEQ *stack, const char *step, int stepType, int kind) {
  char name[kCompose];
  compose(name, "%s", given(step) ? step : STK_VEQ_NOSTEP);
  return pushNamed(stack, kind, name, stepType);
}
int stk_veq_pushStepObj(STK_VEQ *stack, const char *step, int stepType) {
  return stk_veq_pushStep(stack, step, stepType, STK_VEQ_STEPOBJ);
}
int stk_veq_pushStepGuard(STK_VEQ *stack, const char *step) {
  return stk_veq_pushStep(stack, step, 0, STK_VEQ_STEPGUARD);
}
int stk_veq_pushStepPre(STK_VEQ *stack, const char *step) { return stk_veq_pushStep(stack, step, 0, STK_VEQ_STEPPRE); }
int stk_veq_pushStepPreSect(STK_VEQ *stack, const char *step) {
  return stk_veq_pushStep(stack, step, 0, STK_VEQ_STEPPRESECT);
}
int stk_veq_pushStepPost(STK_VEQ *stack, const char *step) {
  return stk_veq_pushStep(stack, step, 0, STK_VEQ_STEPPOST);
}

int stk_veq_pushDboxObj(STK_VEQ *stack, const char *dir, const char *object) {
  return pushDirObject(stack, STK_VEQ_DBOXOBJ, dir, object);
}
int stk_veq_pushDboxEvent(STK_VEQ *stack, const char *dir, const char *object, const char *control, int kind) {
  return pushPart(stack, kind, dir, object, control);
}

#define STK_DBOX(fn, kind)                                                            \
  int fn(STK_VEQ *stack, const char *dir, const char *object, const char *control) { \
    return stk_veq_pushDboxEvent(stack, dir, object, control, kind);                 \
  }
STK_DBOX(stk_veq_pushDboxPre, STK_VEQ_DBOXPRE)
STK_DBOX(stk_veq_pushDboxSelect, STK_VEQ_DBOXSELECT)
STK_DBOX(stk_veq_pushDboxGotFocus, STK_VEQ_DBOXGOTFOCUS)
STK_DBOX(stk_veq_pushDboxLostFocus, STK_VEQ_DBOXLOSTFOCUS)
STK_DBOX(stk_veq_pushDboxPost, STK_VEQ_DBOXPOST)
STK_DBOX(stk_veq_pushDboxSubr, STK_VEQ_DBOXSUBR)
STK_DBOX(stk_veq_pushDboxDoubleClick, STK_VEQ_DBOXDOUBLECLICK)
STK_DBOX(stk_veq_pushDboxMouseEnter, STK_VEQ_DBOXMOUSEENTER)
STK_DBOX(stk_veq_pushDboxMouseLeave, STK_VEQ_DBOXMOUSELEAVE)
STK_DBOX(stk_veq_pushDboxMouseRightClick, STK_VEQ_DBOXMOUSERIGHTCLICK)
STK_DBOX(stk_veq_pushDboxExpand, STK_VEQ_DBOXEXPAND)
STK_DBOX(stk_veq_pushDboxCollapse, STK_VEQ_DBOXCOLLAPSE)
STK_DBOX(stk_veq_pushDboxDragStart, STK_VEQ_DBOXDRAGSTART)
STK_DBOX(stk_veq_pushDboxDragDrop, STK_VEQ_DBOXDRAGDROP)
STK_DBOX(stk_veq_pushDboxActivation, STK_VEQ_DBOXACTIVATION)
STK_DBOX(stk_veq_pushDboxDeactivation, STK_VEQ_DBOXDEACTIVATION)
#undef STK_DBOX

int stk_veq_pushDataSectObj(STK_VEQ *stack, const char *dir, const char *object) {
  return pushDirObject(stack, STK_VEQ_DATASECTOBJ, dir, object);
}
int stk_veq_pushDataSect(STK_VEQ *stack, const char *dir, const char *object, const char *field, int kind) {
  return pushPart(stack, kind, dir, object, field);
}
int stk_veq_pushDataSectPreField(STK_VEQ *stack, const char *dir, const char *object, const char *field) {
  return stk_veq_pushDataSect(stack, dir, object, field, STK_VEQ_DATASECTPREFIELD);
}
int stk_veq_pushDataSectPostField(STK_VEQ *stack, const char *dir, const char *object, const char *field) {
  return stk_veq_pushDataSect(stack, dir, object, field, STK_VEQ_DATASECTPOSTFIELD);
}

}  // extern "C"
