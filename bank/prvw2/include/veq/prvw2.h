// The model of the process viewer PRVW2: a snapshot of the processes of
// the machine (from /proc), the tree of nodes arranged by generation, its
// drawing and hit test, the names of nodes and thread states, the ending
// of processes and trees, and the options kept in the user profile.
//
// A snapshot owns everything it shows: the process records, their threads
// and the nodes point into its own vectors, which keep their storage from
// one refresh to the next (a refresh of a machine whose process count does
// not grow allocates nothing). Two snapshots are kept by the program: one
// is shown, the other filled, and a refresh swaps them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veq/kernel/process.h"
#include "veq/pm.h"
#include "veq/pm_gpi.h"

namespace prvw2 {

// ---- Snapshot ----------------------------------------------------------------

// One thread of a process as /proc/<pid>/task/<tid>/stat shows it.
struct prv_thread {
  uint32_t tid = 0;
  int32_t priority = 0;  // the scheduler's priority (stat field 18)
  uint8_t state = 0;     // 5 running, 2 blocked, 0 unknown (prv_state_code)
};

// One process record: what the tree is built from.
struct prv_process {
  pid_t pid = 0;
  pid_t ppid = 0;
  uint64_t start_time = 0;  // clock ticks after boot: tells a reused pid apart
  std::string module;       // program file (or the command's first word); "" unknown
  uint32_t first_thread = 0, threads = 0;  // range in prv_snapshot::threads
};

// A node of the tree. Index 0 of prv_snapshot::nodes is the virtual root
// (process id 0); links are node indexes, -1 for none.
struct prv_node {
  pid_t pid = 0;
  pid_t ppid = 0;  // 0 for a top-level process (also for parent id 1)
  uint64_t start_time = 0;
  int32_t process = -1;  // index in prv_snapshot::procs
  int32_t children = 0;
  int32_t parent = -1, first_child = -1, prev = -1, next = -1;
  int32_t level = 0;
  PM_RECT box{};  // the label of the last drawing (left, top, right, bottom)
};

struct prv_snapshot {
  std::vector<prv_process> procs;
  std::vector<prv_thread> threads;
  std::vector<prv_node> nodes;               // [0] the virtual root
  std::vector<std::vector<int32_t>> levels;  // node indexes per depth
  int32_t level_count = 0;                   // rows of `levels` in use
  int32_t widest = 0;                        // most nodes on one level
  // Work space of the reading and the build, kept with the snapshot.
  std::vector<veq::kernel::process_info> listed;
  std::vector<int32_t> heads, links, stack;
  std::string text;

  const prv_node *node(int32_t i) const {
    return i >= 0 && static_cast<size_t>(i) < nodes.size() ? &nodes[static_cast<size_t>(i)] : nullptr;
  }
  const prv_process *process_of(const prv_node &n) const {
    return n.process >= 0 ? &procs[static_cast<size_t>(n.process)] : nullptr;
  }
};

// The fields of a /proc stat line that the viewer reads.
struct prv_stat {
  pid_t pid = 0;
  std::string comm;  // between the first '(' and the last ')'
  char state = 0;
  pid_t ppid = 0;
  int32_t priority = 0;
  uint64_t start_time = 0;
};

// Parses "pid (comm) state ppid ... priority(18) ... starttime(22)": the
// command name may hold blanks and ')' (the last ')' ends it). False for a
// line without the fields up to the start time or with a bad number.
bool prv_parse_stat(std::string_view line, prv_stat &out);

// Reads the processes of the machine into s.procs and s.threads (clearing
// both, keeping their storage) and builds the tree. Processes that end
// while being read are left out. 0, or an errno when /proc cannot be read.
int prv_take_snapshot(prv_snapshot &s);
// As read from `proc_root` (a directory laid out as /proc), for tests.
int prv_take_snapshot_from(prv_snapshot &s, const std::string &proc_root);

// Builds the tree of s.procs: nodes generation by generation, parent id 1
// counting as 0; then the levels, depth first. A process whose parent is
// not in the list is left out of the tree.
void prv_build_tree(prv_snapshot &s);

// ---- Names ----------------------------------------------------------------------

// The label of a node: the module's file name after the last '/' or '\',
// cut at its last dot; with no module name "(kernel)" under parent 0, else
// "-zombie-".
std::string prv_node_name(const prv_snapshot &s, const prv_node &n);
// The name of a file path as above ("" for "").
std::string prv_module_word(std::string_view path);
// Thread state names: 1 "Ready", 2 "Blocked", 5 "Running", else "Unknown".
const char *prv_state_name(uint32_t state);
// The state number of a /proc state letter: 'R' 5, 'S' and 'D' 2, else 0.
uint8_t prv_state_code(char letter);

// ---- Drawing -----------------------------------------------------------------

// What the drawing uses of the display settings.
struct prv_look {
  int32_t text_colour = 0x49FF00;  // RGB
  int32_t line_colour = 0x7F7F7F;
  int32_t char_width = 8;          // average character width
  int32_t char_height = 16;        // maximum baseline extent
  int32_t descender = 4;           // maximum descender
  bool centred = true;
  int32_t font_id = 0;             // logical font selected in the PS (0 default)
};

// Draws the tree into `area` of the PS (in RGB mode), noting each label's
// box in its node. Nothing for a tree without levels.
void prv_draw_tree(prv_snapshot &s, PM_HPS ps, const PM_RECT &area, const prv_look &look);
// Only the labels, without lines (what a tree costs beside its names).
void prv_draw_labels(prv_snapshot &s, PM_HPS ps, const PM_RECT &area, const prv_look &look);
// The node whose label box holds the point (edges included), or -1.
int32_t prv_node_at(const prv_snapshot &s, int32_t x, int32_t y);
// Inverts the node's label box (shows or hides the selection).
void prv_invert_node(const prv_snapshot &s, int32_t node, PM_HPS ps);

// ---- Ending processes --------------------------------------------------------

// The processes a tree ending ends, in order: first the node's children's
// row (for a row: the rows of the children of each of its nodes first,
// then the row's nodes in sibling order), then the node itself; so a
// grandchild ends before both children, the children before the parent.
std::vector<int32_t> prv_tree_order(const prv_snapshot &s, int32_t node);
// Ends one process with SIGTERM through a pidfd opened while the process
// is still the one the snapshot saw (same start time): 0 sent; ESRCH when
// it ended or its id now names another process; another errno when the
// signal was refused.
int prv_end_process(pid_t pid, uint64_t start_time);

// ---- Options in the user profile ---------------------------------------------

struct prv_options {
  uint8_t colours[9] = {0, 0, 0, 0x00, 0xFF, 0x49, 0x7F, 0x7F, 0x7F};  // b, g, r x background, text, lines
  uint32_t refresh_on = 1;
  uint32_t interval_ms = 10000;
  char face[32] = "System Proportional";
  uint16_t point_tenths = 1200;
  uint32_t centring = 1;
  bool operator==(const prv_options &) const = default;
};

// The window position record: the frame's position (flags, cy, cx, y, x,
// insert-behind, window, two reserved words) and its restore values.
struct prv_winpos {
  uint32_t fl = 0;
  int32_t cy = 0, cx = 0, y = 0, x = 0;
  uint32_t behind = 0, hwnd = 0, reserved1 = 0, reserved2 = 0;
  int16_t restore_x = 0, restore_y = 0, restore_cx = 0, restore_cy = 0;
  bool operator==(const prv_winpos &) const = default;
};

// Key sizes: "WINDOWPOS" 44, "CENTERING" 4, "COLORS" 9, "FONTINFO" 34,
// "REFRESH" 8 bytes, little-endian, stored as hexadecimal text.
inline constexpr size_t prv_winpos_size = 44;
std::string prv_encode_hex(const std::vector<uint8_t> &bytes);
// The bytes of a hex text of exactly `size` bytes; false (nothing written)
// for another length or a character that is not a hex digit.
bool prv_decode_hex(std::string_view text, size_t size, std::vector<uint8_t> &out);
std::vector<uint8_t> prv_pack_winpos(const prv_winpos &p);
prv_winpos prv_unpack_winpos(const std::vector<uint8_t> &b);  // b holds 44 bytes

// The profile: VEQ_USERINI, else $XDG_CONFIG_HOME/veq/user.ini, else
// $HOME/.config/veq/user.ini; section "prVW2".
std::string prv_profile_path();
// Reads the options; each key that is missing or malformed keeps its value
// in `o`. Returns the number of keys taken.
int prv_read_options(const std::string &file, prv_options &o);
// Writes the four option keys; 0 or the profile writer's code.
int prv_write_options(const std::string &file, const prv_options &o);
// "WINDOWPOS": true when read and well formed.
bool prv_read_winpos(const std::string &file, prv_winpos &p);
int prv_write_winpos(const std::string &file, const prv_winpos &p);
// One key's decoding (what the readers do with a value), for the fuzzer:
// applies a hex value to `o` when its length is right; true when taken.
bool prv_apply_option(const std::string &key, std::string_view value, prv_options &o);

}  // namespace prvw2
