// The system events: one function per event, each naming its subroutine
// reference, its event name and its items (evt_run.cpp runs them).
#include <string>
#include <vector>

#include "evt_int.h"
#include "veq/evt.h"
#include "veq/fih.h"
#include "veq/tlv.h"

namespace {

using evt::Item;
using evt::Ref;

std::string text(const char *value) { return value != nullptr ? value : ""; }

int fixed(const char *reference, const char *event, const std::vector<Item> &items = {},
          int *keyType = nullptr, int *keyValue = nullptr, bool debugAllowed = true) {
  return evt::run(reference, Ref::Resolve, event, items, keyType, keyValue, debugAllowed);
}

// The items of a dialogue switch: each only when given.
std::vector<Item> switchItems(const char *deactRef, int deactNo, const char *actRef, int actNo) {
  std::vector<Item> items;
  if (deactRef != nullptr && deactRef[0] != '\0') items.push_back({"deactdialref", deactRef, TLV_TEXT});
  if (static_cast<int16_t>(deactNo) != 0)
    items.push_back({"deactdialno", evt::number(static_cast<int16_t>(deactNo)), TLV_TEXT});
  if (actRef != nullptr && actRef[0] != '\0') items.push_back({"actdialref", actRef, TLV_TEXT});
  if (static_cast<int16_t>(actNo) != 0)
    items.push_back({"actdialno", evt::number(static_cast<int16_t>(actNo)), TLV_TEXT});
  return items;
}

bool g_killed = false;  // evt_kill ran once in this process

}  // namespace

extern "C" {

int evt_iconize(void) { return fixed("%curr.ICONSUB", "iconize"); }
int evt_deiconize(void) { return fixed("%curr.DEICONSUB", "deiconize"); }

int evt_signal(int signo) {
  return fixed("%curr.SIGSUB", "signal", {{"signo", evt::number(signo), TLV_NUMBER}});
}

int evt_ddeExec(const char *application, const char *topic, const char *command) {
  return fixed("%curr.DDESUB", "DDEexec",
               {{"application", text(application), TLV_TEXT},
                {"topic", text(topic), TLV_TEXT},
                {"command", text(command), TLV_TEXT}});
}

int evt_ddeAdvise(const char *reference, const char *application, const char *topic,
                  const char *serverItem, const char *item, const char *contents) {
  std::vector<Item> items{{"application", text(application), TLV_TEXT},
                          {"topic", text(topic), TLV_TEXT},
                          {"serveritem", text(serverItem), TLV_TEXT},
                          {"veqitem", text(item), TLV_TEXT}};
  if (contents != nullptr) items.push_back({"veqitemContents", contents, TLV_TEXT});
  return fixed(reference, "DDEadvise", items);
}

int evt_hotKey(const char *reference, int *keyType, int *keyValue) {
  return fixed(reference, "hotkey", {}, keyType, keyValue);
}

int evt_creator(const char *subroutine, int action) {
  std::vector<Item> items;
  if (action == 1) items.push_back({"action", "click", TLV_TEXT});
  if (action == 2) items.push_back({"action", "dbclick", TLV_TEXT});
  return evt::run(subroutine, Ref::Direct, "creator", items, nullptr, nullptr);
}

int evt_exit(int kind, int *keyType, int *keyValue) {
  return fixed("%curr.EXITSUB", "exit",
               {{"session", kind == 1 ? "system" : "application", TLV_TEXT}}, keyType, keyValue);
}

int evt_cancel(int *keyType, int *keyValue) {
  return fixed("%curr.CANCELSUB", "cancel", {}, keyType, keyValue);
}
int evt_continue(int *keyType, int *keyValue) {
  return fixed("%curr.CONTSUB", "continue", {}, keyType, keyValue);
}
int evt_help(int *keyType, int *keyValue) {
  return fixed("%curr.HELPSUB", "help", {}, keyType, keyValue);
}

int evt_kill(void) {
  if (g_killed) return 0;
  g_killed = true;
  return fixed("%curr.KILLSUB", "kill");
}

int evt_deactivate_dial(const char *deactRef, int deactNo, const char *actRef, int actNo) {
  return fixed("%curr.DEACTIVATEDIALSUB", "deactivate_dialog",
               switchItems(deactRef, deactNo, actRef, actNo));
}
int evt_activate_dial(const char *deactRef, int deactNo, const char *actRef, int actNo) {
  return fixed("%curr.ACTIVATEDIALSUB", "activate_dialog",
               switchItems(deactRef, deactNo, actRef, actNo));
}

int evt_deactivate_app(void) {
  return fixed("%curr.DEACTIVATEAPPSUB", "deactivate_app", {}, nullptr, nullptr, false);
}
int evt_activate_app(void) { return fixed("%curr.ACTIVATEAPPSUB", "activate_app"); }
int evt_close_dial(void) { return fixed("%curr.CLOSEDIALSUB", "close_dialog"); }
int evt_terminate(void) { return fixed("%curr.TERMINATESUB", "terminate"); }

int evt_rightMouseClick(int *keyType, int *keyValue) {
  return fixed("%curr.RIGHTMOUSESUB", "rightMouseClick", {}, keyType, keyValue);
}

int evt_missingObject(const char *directory, const char *object, int type, int reason) {
  std::string dir = text(directory);
  const size_t dot = dir.find('.');
  if (dot != std::string::npos) dir.resize(dot);
  char kind[4] = {};
  fih_cwtyp(type, kind);
  const char *why = reason == EVT_DIRNOTFOUND   ? "DirectoryNotFound"
                    : reason == EVT_OBJNOTFOUND ? "ObjectNotFound"
                                                : "UnknownError";
  return fixed("%curr.MISSINGOBJECT", "missingObject",
               {{"directory", dir, TLV_TEXT},
                {"object", text(object), TLV_TEXT},
                {"type", kind, TLV_TEXT},
                {"eventReason", why, TLV_TEXT}});
}

}  // extern "C"
