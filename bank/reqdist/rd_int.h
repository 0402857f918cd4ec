// The distributor's shared state and the helpers of its modules.
//
// Layout of the segment (one rd_state, zero-filled when made): the next
// handle and the next general-message number, a table of applications, a
// table of requests and a ring of the last general messages. A slot whose
// handle is 0 is free. The segment is mapped at a different address in each
// process: it holds no pointers, only handles.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "veq/reqdist.h"

namespace reqdist {

inline constexpr int max_apps = 64;
inline constexpr int max_reqs = 256;
inline constexpr int max_mgps = 32;

struct triple {
  uint32_t hwnd, msg, par;
};

struct app_slot {
  uint32_t handle;
  int32_t pid;
  uint64_t start;      // the process's start time: a reused pid is not it
  uint32_t mgp_seen;   // number of the last general message it was given
  int32_t flag;
  triple note[3];      // request pending, request changed, general message
  char name[rd_text_size];
};

enum req_state : int32_t { pending = 1, taken = 2, attended = 3 };

struct req_slot {
  uint32_t handle;
  uint32_t client;
  uint32_t server;  // 0 while no application of server_name has it
  int32_t state;
  char server_name[rd_text_size];
  char name[rd_text_size];
  char data[rd_text_size];
  char answer[rd_text_size];
};

struct mgp_slot {
  uint32_t number;  // 0: empty
  char text[rd_text_size];
};

struct rd_state {
  uint32_t next_handle;
  uint32_t next_mgp;
  app_slot apps[max_apps];
  req_slot reqs[max_reqs];
  mgp_slot mgps[max_mgps];
};

// A post to make once the state is unlocked.
struct post {
  uint32_t hwnd, msg, par, handle;
};

// Runs fn on the locked state (with the applications of ended processes
// swept first when `sweep`); then makes the posts fn asked for. RD_LOCK
// when the state cannot be reached, else fn's result.
int32_t with_state(bool sweep, const std::function<int32_t(rd_state &, std::vector<post> &)> &fn);

uint32_t new_handle(rd_state &s);
app_slot *find_app(rd_state &s, uint32_t handle);
req_slot *find_req(rd_state &s, uint32_t handle);
// The live application registered under the name (compared as given).
app_slot *app_named(rd_state &s, const char *name);
// Ends a registration: its requests as client go; requests sent to it that
// are not answered wait for the next application of its name.
void drop_app(rd_state &s, app_slot &a);
// Copies a text into a field of rd_text_size bytes, cut to 255 characters.
void put_text(char *field, const char *text);
void add_post(std::vector<post> &posts, const triple &t, uint32_t handle);

}  // namespace reqdist
