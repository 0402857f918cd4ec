// Client records: one per client key (the interpreter's common-library
// context), shared by all boxes of that client, with the twelve callbacks
// of the creation block and the client's message queue. The list is made
// with the first record and goes with the last.
#include <algorithm>

#include "dbr_int.h"

dbr_process &dbr_proc() {
  static dbr_process p;
  return p;
}

DbrGlob *dbr_glst_exist(void *clientKey) {
  for (auto &g : dbr_proc().globs)
    if (g->clientKey == clientKey) return g.get();
  return nullptr;
}

int dbr_glst_nGlobElems() { return static_cast<int>(dbr_proc().globs.size()); }

DbrGlob *dbr_glst_insertGlob(const DbrInitBlock &b) {
  if (DbrGlob *g = dbr_glst_exist(b.clientKey)) {
    ++g->boxes;
    return g;
  }
  auto g = std::make_unique<DbrGlob>();
  g->clientKey = b.clientKey;
  g->getCurrentDbrId = b.getCurrentDbrId;
  g->toolTipRemove = b.toolTipRemove;
  g->dlgMessage = b.dlgMessage;
  g->keyConvert = b.keyConvert;
  g->shortcut = b.shortcut;
  g->getData = b.getData;
  g->getIndirectData = b.getIndirectData;
  g->tabExit = b.tabExit;
  g->tabCreateBox = b.tabCreateBox;
  g->isSoftkey = b.isSoftkey;
  g->isProtkey = b.isProtkey;
  g->isToplevelEventDB = b.isToplevelEventDB;
  dbr_proc().globList = true;
  dbr_proc().globs.push_back(std::move(g));
  return dbr_proc().globs.back().get();
}

// One box less; 1 no list, 2 no record of the key.
int dbr_glst_removeGlob(void *clientKey) {
  dbr_process &p = dbr_proc();
  if (!p.globList) return 1;
  auto it = std::find_if(p.globs.begin(), p.globs.end(),
                         [&](const std::unique_ptr<DbrGlob> &g) { return g->clientKey == clientKey; });
  if (it == p.globs.end()) return 2;
  if (--(*it)->boxes <= 0) p.globs.erase(it);
  if (p.globs.empty()) p.globList = false;
  return 0;
}

dbr_queue *dbr_glst_getMessageQueue(void *clientKey) {
  DbrGlob *g = dbr_glst_exist(clientKey);
  return g ? &g->queue : nullptr;
}

DbrBox *dbr_callback_getCurrentDbrId(void *key) {
  DbrGlob *g = dbr_glst_exist(key);
  return g && g->getCurrentDbrId ? g->getCurrentDbrId() : nullptr;
}

void dbr_callback_toolTipRemove(void *key) {
  DbrGlob *g = dbr_glst_exist(key);
  if (g && g->toolTipRemove) g->toolTipRemove();
}

void dbr_callback_dlgMessage(void *key, int flag) {
  DbrGlob *g = dbr_glst_exist(key);
  if (g && g->dlgMessage) g->dlgMessage(flag);
}

// A key code from 32 to 47 (the function keys) goes as function key with
// the command key 0, any other as command key with the function key 0.
int dbr_callback_shortcut(void *key, int shift, int ctrl, int alt, int code) {
  DbrGlob *g = dbr_glst_exist(key);
  if (!g || !g->shortcut) return 0;
  bool function = code >= 32 && code <= 47;
  return g->shortcut(shift, ctrl, alt, function ? 0 : code, function ? code : 0);
}

const char *dbr_callback_getData(void *key, DbrBox *box, const char *ref) {
  DbrGlob *g = dbr_glst_exist(key);
  return g && g->getData ? g->getData(box, ref) : nullptr;
}

const char *dbr_callback_getIndirectData(void *key, DbrBox *box, const char *ref) {
  DbrGlob *g = dbr_glst_exist(key);
  return g && g->getIndirectData ? g->getIndirectData(box, ref) : nullptr;
}

void dbr_callback_tabExit(void *key, void *dmi) {
  DbrGlob *g = dbr_glst_exist(key);
  if (g && g->tabExit) g->tabExit(dmi);
}

int dbr_callback_tabCreateBox(void *key, void *dmi, PM_HWND tab, TLV_ADM *data, const char *name) {
  DbrGlob *g = dbr_glst_exist(key);
  return g && g->tabCreateBox ? g->tabCreateBox(dmi, tab, data, name) : 0;
}

int dbr_callback_isSoftkey(void *key) {
  DbrGlob *g = dbr_glst_exist(key);
  return g && g->isSoftkey ? g->isSoftkey() : 0;
}
