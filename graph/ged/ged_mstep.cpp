// The steps a step definition makes (MakeStep of the step kinds) with their
// size and hit test, and the field definitions' static-text control.
#include <new>

#include "veq/ged.h"

gedStep *gedStepTypeNode::MakeStep(const char *name, const gedStepDef *def) const {
  return new gedStepNode(name, def);
}
gedStep *gedStepTypeHead::MakeStep(const char *name, const gedStepDef *def) const {
  return new gedStepHead(name, def);
}
gedStep *gedStepTypeLeaf::MakeStep(const char *name, const gedStepDef *def) const {
  return new gedStepLeaf(name, def);
}
gedStep *gedStepTypeHeader::MakeStep(const char *name, const gedStepDef *def) const {
  return new gedStepHeader(name, def);
}
gedStep *gedStepTypeFooter::MakeStep(const char *name, const gedStepDef *def) const {
  return new gedStepFooter(name, def);
}

void gedStep::Size(long *width, long *height) const {
  *width = *height = 0;
  if (def) def->Size(width, height);
}

long gedStep::Height() const { return def ? def->Height() : 0; }

long gedStep::Width() const { return def ? def->Width() : 0; }

BCLBOOL gedStep::Within(long px, long py) const {
  long w, h;
  Size(&w, &h);
  return x <= px && px <= x + w && y <= py && py <= y + h;
}

oscStatic *gedStepField::MakeControl() const { return new oscStatic; }

oscStatic *gedStepFieldMult::MakeControl() const { return new oscStatic; }
