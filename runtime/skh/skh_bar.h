// The soft-key bar record and the handler's bar list, shared by the
// handler's own sources (not exported).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "veq/skh.h"
#include "veq/skh_set.h"

struct SKH_BAR {
  int kind;
  std::string set;
  std::string directory;
  int formNo;  // form whose section built it from an action list, -1 none
  int level = 1;     // home level
  int curLevel = 1;  // level in use: another one after an "s" action
  void *window = nullptr;
  int dialNo = 0;
  SKH_BAR *first = nullptr;          // the first bar of its action list, for a sub-bar
  std::vector<SKH_BAR *> subs;       // the sub-bars of a first bar, in list order
  int number = 0;                    // bar number given by the send operation, 0 none
  bool empty = false;                // its set was given back; the bar stays listed
  std::vector<uint8_t> data;         // the set as loaded, converted; empty when none
  int groupNo = 0;                   // dialogue number of its parallel group, 0 none
  int mark = 0;                      // 0 own dialogue, 1 all dialogues, 2 its parallel group
  bool keep = false;                 // keeps its place as the action bar's last entry
  bool switchable = true;            // the switch key may leave it
  bool shown = false;                // its display is built
  bool dimmed = false;
  bool dimForDial = false;           // dimmed because another dialogue is active
  void *menuNode = nullptr;          // its entry in the action bar (or its popup)
  int prevKind = 0;                  // kind and window before the last change
  void *prevWindow = nullptr;
  // The keys of the level read last, kept until the set changes.
  uint32_t gen = 0;       // counts the changes of data
  uint32_t cacheGen = 0;  // data generation the cache was read from
  int cacheLevel = -1;
  int cacheRc = 0;
  std::vector<SKH_KEY> cacheKeys;
  std::string cacheLabel;
};

// Every bar, in queue order (the newest last).
std::vector<std::unique_ptr<SKH_BAR>> &skh_bars();
// The current bar (its keys are on display) and the answering bar.
SKH_BAR *&skh_curRef();
SKH_BAR *&skh_answRef();
// True for a bar of the list.
bool skh_known(SKH_BAR *bar);
// Takes a bar's display down by its previous kind (menu entries, push
// buttons, tool-bar labels) and marks it not shown.
void skh_qdown(SKH_BAR *bar);
// The action-bar text of a bar (skh_laab).
std::string skh_laabs(SKH_BAR *bar);
// The switched flag (the current bar is not on its home level): set 1 or
// 0, or -1 only to ask; the flag.
int skh_qswitched(int set);
// Option t for dimming (-1: as VEQ_OPT says, 0 off, 1 on).
void skh_setOptT(int on);
// 1 when key i of the tool bar's bar has an empty label (and for i >= 8).
int skh_emptyKey(int index);
// The shortcut search over the bars of a kind mask (and, when given, of a
// window or form): 1 when a key's label ends with the key name (its event
// is queued), 0 otherwise.
int skh_scutMask(const char *keyName, int kindMask, void *window, int formNo);
// The keys and label of a level of a bar's set (0: the level in use),
// read once per level and set: 0, -1 without a set, or skh_skeys' code.
int skh_qkeys(SKH_BAR *bar, int level, const std::vector<SKH_KEY> **keys, const std::string **label);
