// Controls: making them in a parent window, scroll bars and list boxes.
// Every operation of a control without a window sends nothing and answers 0.
#include "veq/osc.h"

namespace {

PM_MP words(int low, int high) {
  return static_cast<uint16_t>(low) | static_cast<PM_MP>(static_cast<uint16_t>(high)) << 16;
}

PM_MP textMp(const char *s) { return reinterpret_cast<PM_MP>(s); }

}  // namespace

int oscControl::Make(const oscWindow &parent, const char *text, uint16_t id, BclCoordX x, BclCoordY y,
                     BclUnitX cx, BclUnitY cy) {
  if (client_) return 1;
  client_ = pm_createWindow(parent.Client(), ClassName(), text, style_, static_cast<int32_t>(x),
                            static_cast<int32_t>(y), static_cast<int32_t>(cx), static_cast<int32_t>(cy),
                            parent.Client(), PM_HWND_TOP, id, nullptr, nullptr);
  return client_ ? 1 : 0;
}

PM_MR oscControl::send(uint32_t msg, PM_MP mp1, PM_MP mp2) const {
  return client_ ? pm_sendMsg(client_, msg, mp1, mp2) : 0;
}

// ---- Scroll bars ----

long oscScrollBar::Range(int a, int b) const {
  if (!client_) return 0;
  PM_MR pos = send(SBM_QUERYPOS);
  send(SBM_SETSCROLLBAR, 0, words(b, a));
  return static_cast<long>(send(SBM_SETPOS, pos));
}

void oscScrollBar::Range(int *a, int *b) const {
  PM_MR r = send(SBM_QUERYRANGE);
  *a = static_cast<int16_t>((r >> 16) & 0xFFFF);
  *b = static_cast<int16_t>(r & 0xFFFF);
}

long oscScrollBar::ThumbPos(int position) const {
  return static_cast<long>(send(SBM_SETPOS, static_cast<PM_MP>(position)));
}

long oscScrollBar::ThumbPos() const { return static_cast<long>(send(SBM_QUERYPOS)); }

void oscScrollBar::ThumbPos(int *position) const { *position = static_cast<int>(send(SBM_QUERYPOS)); }

// ---- List boxes ----

namespace {

long reply(PM_MR r) { return static_cast<long>(static_cast<intptr_t>(r)); }

}  // namespace

long oscListbox::addItem(const char *t) const {
  return reply(send(LM_INSERTITEM, static_cast<PM_MP>(LIT_SORTASCENDING), textMp(t)));
}
long oscListbox::appendItem(const char *t) const {
  return reply(send(LM_INSERTITEM, static_cast<PM_MP>(LIT_END), textMp(t)));
}
long oscListbox::insertItem(int index, const char *t) const {
  return reply(send(LM_INSERTITEM, static_cast<PM_MP>(index), textMp(t)));
}
long oscListbox::deleteItem(int index) const { return reply(send(LM_DELETEITEM, static_cast<PM_MP>(index))); }
long oscListbox::findItem(const char *t) const {
  return reply(send(LM_SEARCHSTRING, words(LSS_PREFIX, LIT_FIRST), textMp(t)));
}
long oscListbox::findItem(int start, const char *t) const {
  return reply(send(LM_SEARCHSTRING, words(LSS_PREFIX, start), textMp(t)));
}
long oscListbox::findItemExact(const char *t) const {
  return reply(send(LM_SEARCHSTRING, words(LSS_SUBSTRING, LIT_FIRST), textMp(t)));
}
long oscListbox::findItemExact(int start, const char *t) const {
  return reply(send(LM_SEARCHSTRING, words(LSS_SUBSTRING, start), textMp(t)));
}
long oscListbox::numberOfItems() const { return reply(send(LM_QUERYITEMCOUNT)); }
long oscListbox::text(int index, int length, char *buffer) const {
  return reply(send(LM_QUERYITEMTEXT, words(index, length), reinterpret_cast<PM_MP>(buffer)));
}
long oscListbox::textLength(int index) const {
  return reply(send(LM_QUERYITEMTEXTLENGTH, static_cast<PM_MP>(index)));
}
long oscListbox::topIndex() const { return reply(send(LM_QUERYTOPINDEX)); }
long oscListbox::removeAll() const { return reply(send(LM_DELETEALL)); }
long oscListbox::selectItemString(const char *t) const {
  return reply(send(LM_SELECTITEM, static_cast<PM_MP>(findItem(t)), 1));
}
long oscListbox::selectItemString(int, const char *t) const { return selectItemString(t); }
long oscListbox::setTopIndex(int index) const { return reply(send(LM_SETTOPINDEX, static_cast<PM_MP>(index))); }

long oscListboxSingle::currentSelection() const {
  return reply(send(LM_QUERYSELECTION, static_cast<PM_MP>(LIT_FIRST)));
}
long oscListboxSingle::selectItem(int index) const {
  return reply(send(LM_SELECTITEM, static_cast<PM_MP>(index), 1));
}

long oscListboxMulti::selectItem(int index) const { return reply(send(LM_SELECTITEM, static_cast<PM_MP>(index), 1)); }
long oscListboxMulti::unselectItem(int index) const {
  return reply(send(LM_SELECTITEM, static_cast<PM_MP>(index), 0));
}
long oscListboxMulti::selectItems(int first, int last) const {
  for (int i = first; i <= last; ++i) selectItem(i);
  return 1;
}
long oscListboxMulti::unselectItems(int first, int last) const {
  for (int i = first; i <= last; ++i) unselectItem(i);
  return 1;
}

long oscListboxMulti::numberOfSelectedItems() const {
  if (!client_) return 0;
  long n = 0;
  for (long i = reply(send(LM_QUERYSELECTION, static_cast<PM_MP>(LIT_FIRST))); i != LIT_NONE;
       i = reply(send(LM_QUERYSELECTION, static_cast<PM_MP>(i))))
    ++n;
  return n;
}

long oscListboxMulti::selectedItems(int count, int *indexes) const {
  if (!client_) return 1;
  int n = 0;
  for (long i = reply(send(LM_QUERYSELECTION, static_cast<PM_MP>(LIT_FIRST))); i != LIT_NONE && n < count;
       i = reply(send(LM_QUERYSELECTION, static_cast<PM_MP>(i))))
    indexes[n++] = static_cast<int>(i);
  return 1;
}

long oscListboxOwnerVarSingle::setItemHeight(int, int height) const {
  return reply(send(LM_SETITEMHEIGHT, static_cast<PM_MP>(height)));
}
long oscListboxOwnerVarMulti::setItemHeight(int, int height) const {
  return reply(send(LM_SETITEMHEIGHT, static_cast<PM_MP>(height)));
}
