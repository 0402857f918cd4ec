// The focus and selection marks of model steps and graph fields: a mark
// that changes repaints the item on the window's client.
#pragma once

#include "veq/ged.h"

// Sets `mark` to `on`; when that changes it and a window is given, the
// item is invalidated there. An unchanged mark repaints nothing.
template <class Item>
void gedMark(Item &item, BCLBOOL &mark, bool on, oscWindow *window) {
  if ((mark != 0) == on) return;
  mark = on ? 1 : 0;
  if (window) item.Invalidate(window->Client());
}
