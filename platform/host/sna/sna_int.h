// Inside the node stand-in: the node table, the link table and the hooks
// between the LUA sessions and the link table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veq::sna {

struct node_link {
  std::string name, host;
  int port = 0;
};

struct node_table {
  std::vector<node_link> links;
  std::vector<std::pair<std::string, std::string>> lus;   // LU, link
  std::vector<std::pair<std::string, std::string>> plus;  // alias, link
  std::vector<std::pair<std::string, std::string>> plu_names;  // alias, NET.LU
  std::vector<std::pair<std::string, int>> tps;  // local TP, the port its allocations come to
  int errors = 0;
};

// Reads a node table file; malformed lines are counted and skipped.
node_table read_node_table(const std::string &path);
// The link of an LU of the table named by VEQ_SNANODE; null when none.
const node_link *node_link_of_lu(const std::string &lu);

// The link of a partner LU by alias, or by its fully qualified name; null
// when none.
const node_link *node_link_of_plu(const std::string &name, bool qualified);
// The port of a local TP that receives allocations; 0 when none.
int node_tp_port(const std::string &tp);

// A TCP connection to a link's node (TCP_NODELAY); -1 on failure.
int node_connect(const node_link &l);
// The APPC conversation verbs of the APPC entry.
void appc_conversation_verb(void *record);

// Link table: a connection enters its link (returns a slot, -1 when the
// table is full) and leaves it when it closes.
int links_enter(const std::string &name);
void links_leave(int slot);
// True when a deactivation asked for the link of this slot.
bool links_drop_asked(int slot);

}  // namespace veq::sna
