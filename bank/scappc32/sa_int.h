// Inside SCAPPC32: the objects of the handle table, the trace level and the
// text helpers shared by the library's modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "veq/kernel/clock.h"
#include "veq/kernel/sem.h"
#include "veq/scappc.h"
#include "veq/sna.h"

namespace scappc {

// Every object starts with its type and its own handle.
struct head {
  uint8_t type;
  uint32_t handle;
};

struct link_obj {
  head h;
  uint32_t object;
  link_obj *next;
};

struct list_obj {
  head h;
  link_obj *first;
  link_obj *cursor;
  int32_t count;
  std::recursive_mutex *m;  // held by a walk from LIST_getFirst to LIST_release
};

struct buffer_obj {
  head h;
  uint8_t *storage;
  uint8_t *data;  // storage + header
  int32_t cursor;
  int32_t size;  // header included
  int32_t length;
  int32_t header;
  int32_t kind;
};

struct error_obj {
  head h;
  uint16_t prim;
  uint32_t sec;
  char text[sa_error_text];
  char primtxt[sa_error_text];
};

struct tp_obj {
  head h;
  uint8_t id[8];
  char name[65];
  char lu_name[18];
  char lu_alias[9];
  char user[11];
  uint8_t kind;  // 0 client, 1 server
  uint8_t ended;
  uint32_t convs;  // LIST of its CONV objects
};

struct conv_obj {
  head h;
  uint32_t conv_id;
  uint8_t type, sync, mode, state;
  uint32_t tp;
  uint8_t tp_id[8];
  char ptp[65];
  char plu_alias[9];
  char plu_name[18];
  int32_t tp_ending;
  appc_verb *rvcb;                  // the outstanding RECEIVE_AND_POST
  veq::kernel::event_sem *rsem;     // posted by the node
  uint8_t *rbuf;                    // the receive's own room (65,535 bytes)
};

// One APPC verb: traced, issued; 0 or an ERROR with its codes.
uint32_t tp_verb(appc_verb &v, uint16_t op);
const char *verb_name(uint16_t op);
// A TP object for a TP id of the node (its properties asked for); 0 or an
// ERROR.
uint32_t tp_create(const uint8_t *id, uint8_t kind, uint32_t *out);

// The host session interface's result conversion of an ERROR (0: none):
// its secondary into *sec, its primary folded; the object is deleted.
uint16_t handle_rc(uint32_t error, uint32_t *sec);

// The clock of the receive waits (tests step it); null: the system's.
veq::kernel::clock &clk();

// The trace level cell (TRACE32's, or one of our own without it).
extern int *g_level;
#define SA_TRACE(threshold, ...) TRC_POINT(scappc::g_level, (threshold), "SCAPPC32", __VA_ARGS__)

// The object of a handle, checked (fatal when bad).
#define SA_OBJ(T, handle, type) static_cast<T *>(HANDLE_object((handle), (type), __FILE__, __LINE__))

// Objects whose description and clean-up another module gives (TP, CONV).
using describer = std::string (*)(void *object);
using cleaner = void (*)(void *object);
void set_type_hooks(int type, describer d, cleaner c);

// A description cut to a HANDLE_trc area (511 characters).
std::string describe(uint32_t handle);

// An error of a buffer operation: traced as a new ERROR object would be;
// nobody receives it, so it takes no handle.
void buffer_error(const std::string &text);

// CONVERT through the node's common services; the primary code, the
// secondary in *sec.
uint16_t convert(const void *src, void *dst, int32_t len, int dir, int char_set, uint32_t *sec);

// Parameter strings "KEY=value,KEY=value"; the value of `key` (such as
// "PLU=") up to the next ',' cut to width - 1 characters; a value with '@'
// takes, from the '@' on, the first line of the file named after it (empty
// when the file cannot be read). Empty when the key is missing.
void str_get_parameter(const char *string, const char *key, char *target, std::size_t width);
// The text padded with blanks to `width` and converted (kind 1 or 2 to
// EBCDIC, 0 none); kinds 3 and 4 are fatal.
void str_pad(const char *text, uint8_t *target, int32_t width, int kind);
// `width` bytes converted back (kind 3 or 4 from EBCDIC, 0 none), ended
// after the width and stripped of trailing blanks; target has width + 1.
void str_unpad(const uint8_t *source, char *target, int32_t width, int kind);
// A parameter string with the value of PASSWD= masked, for traces.
std::string masked(const char *string);

// The connection items of CONV_allocate, each cut to its field (widths with
// the NUL).
struct conv_items {
  char ltp[68], llu[20];                                       // local
  char ptp[68], plu[20], modename[12], user[12], passwd[12];   // partner
  char pip[80];
  uint8_t sync_level = 1;  // 0 none, 1 confirm
  uint8_t conv_type = 1;   // 0 basic, 1 mapped
  uint8_t security = 0;    // 0 none, 1 same, 2 program
  uint8_t mode = 3;        // 0 noflush ... 4 txnConfirm
};
// Reads the items of the local and partner strings; 0, or the handle of an
// ERROR (0x5F00, secondary 1 to 4) for a sync level, conversation type,
// security or mode it does not know.
uint32_t read_items(const char *local, const char *partner, conv_items &out);

}  // namespace scappc
