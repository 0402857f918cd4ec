// veqrload, the repository load server: enters the objects of object files
// into the repository. The code lives in the static library vequdl, which
// the program, the tests and the fuzz targets link.
//
// While one object is analysed, the repository objects it yields are kept
// as loader objects (type, name, attributes, relations), in creation order.
// udl_load compares each with what the repository holds and sends the
// difference; udl_delete releases them.
//
// Every repository request goes through the caller (udl_set_caller): the
// default one sends it with the client call library (parameters p2 onward
// as plain texts or as one field list) and reads the reply's "retd" and
// "stat" fields; tests put a recording caller in its place.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct BPA_HOOKS;

namespace veq::udl {

struct TlvItem;

// Repository type numbers (their names: udl_type_name).
enum : int {
  UDL_DATA_SECT = 0, UDL_DYN_FIELD = 1, UDL_FIELD_DEF = 2, UDL_MODEL_SET = 3, UDL_DIALOG_MODEL = 4,
  UDL_PRINT_LAYOUT = 5, UDL_RULERS = 6, UDL_SUBROUTINE_SET = 7, UDL_SUBROUTINE = 8, UDL_MENU_SET = 9,
  UDL_MENU_LINE = 10, UDL_DIALOG_BOX = 11, UDL_KEY_TABLE = 12, UDL_BUFFER_FILE = 13, UDL_BUFFER = 14,
  UDL_VARIABLE = 15, UDL_UPS = 16, UDL_ICON = 17, UDL_BITMAP = 18, UDL_EFORM = 19, UDL_EXECUTABLE = 20,
  UDL_TEXT_FILE = 21, UDL_VEQDOC = 22, UDL_KEY_LIST = 25, UDL_DLL_ROUTINE = 37, UDL_STRUCTURE = 38,
  UDL_TEMPLATE = 44, UDL_CONTROL = 46, UDL_TYPES = 49
};
// Attribute numbers used by name in the code (their names: udl_attr_name).
enum : int {
  UDL_A_AUTO_EOI = 0, UDL_A_AUTO_SDB = 1, UDL_A_BAS_FLD_POST = 2, UDL_A_BAS_FLD_PRE = 3, UDL_A_BCR_FIDS = 4,
  UDL_A_CLASS = 5, UDL_A_COMMENT = 6, UDL_A_COMPONENT = 8, UDL_A_CREATION = 10, UDL_A_DECIMAL_ENTER = 11,
  UDL_A_DEF_TYPE = 12, UDL_A_DEF_VALUE = 13, UDL_A_DUP_TYPE = 15, UDL_A_DUP_VALUE = 16, UDL_A_EV_DIAL_STR = 17,
  UDL_A_GUID_MESS = 18, UDL_A_HELP_TYPE = 19, UDL_A_HELP_VALUE = 20, UDL_A_HIDDEN = 21, UDL_A_LOCATION = 22,
  UDL_A_LR_ADJUST = 23, UDL_A_MENU_REF = 24, UDL_A_MIN_IN_LEN = 25, UDL_A_MUST_ENTER = 26, UDL_A_NAME = 27,
  UDL_A_ORIGIN = 28, UDL_A_PIC_DECO = 29, UDL_A_PICTURE = 30, UDL_A_POST_BASIC_EXEC = 31, UDL_A_PRINT_COLUMN = 32,
  UDL_A_PRINT_ROW = 33, UDL_A_PRO_DECO = 34, UDL_A_PROMPT = 35, UDL_A_PROTECTION = 36, UDL_A_SCOPE = 37,
  UDL_A_SHORT_NAME = 39, UDL_A_TYPE = 42, UDL_ATTRS = 45
};

const char *udl_type_name(int type);  // null outside 0 to 48
const char *udl_attr_name(int attr);  // null outside 0 to 44
int udl_type_number(const std::string &name);  // -1 when unknown

struct UdlObject {
  int type = 0;
  std::string name;
  std::vector<std::pair<int, std::string>> attrs;  // at most one value per number
  std::vector<std::pair<int, std::string>> rels;   // each pair once
};

// --- Loader objects ----------------------------------------------------------
UdlObject *udl_new(int type, const std::string &name);
int udl_delete();
int udl_add_attribute(UdlObject *o, int attr, const std::string &value);
int udl_add_relation(UdlObject *o, int type, const std::string &target);
const std::string *udl_read_attribute(const UdlObject *o, int attr);
int udl_copy(const UdlObject *from, UdlObject *to);
int udl_add_action(UdlObject *o, const std::string &action, const std::string &file);
int udl_get_type(const UdlObject *o);
const std::string &udl_get_name(const UdlObject *o);
const std::vector<UdlObject *> &udl_objects();

// Parameter lists: elements split at ',' and cut at '>', named by type.
int udl_par_list(UdlObject *o, int type, const std::string &list, const std::string &file);
std::string udl_tolower(std::string text);  // up to the second '/'
int udl_isDigitStr(const std::string &text);
std::string udl_lower(std::string text);     // all of it

// --- The repository caller --------------------------------------------------
struct UdlParam {
  bool fields = false;
  std::string text;                                         // plain parameter
  std::vector<std::pair<std::string, std::string>> items;   // field list
};
struct UdlReply {
  std::vector<std::pair<std::string, std::string>> retd, stat;
  const std::string *field(const std::string &n) const;  // from "retd"
};
// server, function, p2 onward; the reply's fields; the request's result.
using UdlCaller = int (*)(const std::string &server, const std::string &function,
                          const std::vector<UdlParam> &params, UdlReply &reply);
void udl_set_caller(UdlCaller caller);  // null: the client call library
int udl_call(const std::string &function, const std::vector<UdlParam> &params, UdlReply &reply);

// Where the server's reply items go (name, value); null: veq_pack into the
// default result buffer.
using UdlReplySink = void (*)(const std::string &item, const std::string &value);
void udl_set_sink(UdlReplySink sink);
void udl_reply_item(const std::string &item, const std::string &value);

// --- The update ------------------------------------------------------------
int udl_load();

// --- Server state and functions --------------------------------------------
struct UdlState {
  std::string server;     // repository server name; empty: not connected
  bool sync = true;
  int status = 0;
  long stat = 0;          // error class (ups_stat)
  long syserr = 0;        // error code (ups_syserr)
  std::string component;
  std::vector<int32_t> clients;  // 20 slots
  char letter = 0;
  int kindType = 0;
  std::string comp, file, object;  // component, object file name, object name
  std::string fileBase, subPath;   // file name without directory; path below the component directory
  std::string currentObject;       // the object name the hooks use
};
UdlState &udl_state();
void udl_reset();  // fresh state (tests)
// Records a failure (class, code; code 0 changes nothing) and gives 100;
// for a repository failure (class 1) with its reply, the repository's
// "component".
int udl_error(long cls, long code, const UdlReply *repository = nullptr);

// Early reply of asynchronous requests; null: veq_return(0).
using UdlEarly = void (*)();
void udl_set_early(UdlEarly early);

// The names of one entry (steps 3 and 4 of "VEQ_ENTER"), into the state.
void udl_names(const std::string &path, const std::string &spec);

// Dispatch of one request (argv as the server runtime gives it) from the
// client pid. A TLV parameter of "fielddef" comes as tlv (null when the
// parameter is no TLV buffer).
int udl_func(int32_t pid, int argc, char **argv, const uint8_t *tlv = nullptr, uint32_t tlvLen = 0);
int udl_open(int argc, char **argv);
int udl_enter(int argc, char **argv, const uint8_t *tlv, uint32_t tlvLen);
int udl_close(int argc, char **argv);
int udl_rstat(int argc, char **argv);
void udl_client_gone(int32_t pid);

// --- Analyses ----------------------------------------------------------------
// The items are those of the object (frame removed).
int udl_analyze_dm(const std::vector<TlvItem> &items, const std::string &file, const std::string &object);
int udl_analyze_bs(const std::vector<TlvItem> &items, const std::string &file, const std::string &object);
int udl_analyze_proc(UdlObject *owner, char letter, const uint8_t *code, uint32_t size, const std::string &file,
                     int kind, int opt1, int opt2, int lines, std::string *text);
// The compiler's hook record of the code analysis, and the owner and
// object file name its hooks use (udl_analyze_proc sets both itself).
const BPA_HOOKS *udl_bpa_hooks();
void udl_hook_owner(UdlObject *owner, const std::string &file);
int udl_analyze_ds(UdlObject *ds, const std::vector<TlvItem> &items);
int udl_analyze_template(const std::vector<TlvItem> &items);
int udl_analyze_fielddef(const std::vector<TlvItem> &items);
int udl_opt(UdlObject *owner, const std::string &option, const uint8_t *value, uint32_t length, bool bytes);
int udl_analyze_ct(const std::vector<TlvItem> &items, const std::string &file, const std::string &object);
int udl_analyze_sk(const std::vector<TlvItem> &items, const std::string &file, const std::string &object);
int udl_sks_conv(const std::vector<TlvItem> &items, std::vector<uint8_t> &out);
int udl_analyze_dx(const uint8_t *sdp, uint32_t size, const std::string &file, const std::string &object);

}  // namespace veq::udl
