// The tree of a snapshot: nodes made generation by generation from the
// process records, then arranged by depth; and the names of nodes and
// thread states.
#include <algorithm>
#include <unordered_map>

#include "veq/prvw2.h"

namespace prvw2 {

void prv_build_tree(prv_snapshot &s) {
  s.nodes.clear();
  s.nodes.push_back(prv_node{});  // the virtual root, process id 0
  // The records of each parent id, in record order: heads[parent slot] is
  // the first record, links[record] the next one of the same parent. Parent
  // slots are found through a map of the parent ids seen.
  const size_t n = s.procs.size();
  s.heads.assign(n + 1, -1);
  s.links.assign(n, -1);
  std::unordered_map<pid_t, int32_t> slot;
  slot.reserve(n + 1);
  s.stack.assign(n + 1, -1);  // last record of each slot while linking
  for (size_t i = 0; i < n; ++i) {
    const pid_t parent = s.procs[i].ppid == 1 ? 0 : s.procs[i].ppid;
    auto [it, fresh] = slot.try_emplace(parent, static_cast<int32_t>(slot.size()));
    const auto k = static_cast<size_t>(it->second);
    if (s.heads[k] < 0)
      s.heads[k] = static_cast<int32_t>(i);
    else
      s.links[static_cast<size_t>(s.stack[k])] = static_cast<int32_t>(i);
    s.stack[k] = static_cast<int32_t>(i);
    (void)fresh;
  }
  // Generation by generation: the current parent walks the nodes in the
  // order they were made, from the root; its children are appended behind.
  for (size_t cur = 0; cur < s.nodes.size(); ++cur) {
    const pid_t parent_pid = s.nodes[cur].pid;
    if (cur > 0 && parent_pid == 0) break;  // a second process 0 ends the walk
    auto it = slot.find(parent_pid);
    if (it == slot.end()) continue;
    int32_t prev = -1;
    for (int32_t r = s.heads[static_cast<size_t>(it->second)]; r >= 0; r = s.links[static_cast<size_t>(r)]) {
      if (s.nodes.size() > n) break;  // each record at most once, whatever the list holds
      const prv_process &p = s.procs[static_cast<size_t>(r)];
      if (p.pid == 0 || (cur == 0 && p.pid == parent_pid)) continue;
      prv_node nd;
      nd.pid = p.pid;
      nd.ppid = p.ppid == 1 ? 0 : p.ppid;
      nd.start_time = p.start_time;
      nd.process = r;
      nd.parent = static_cast<int32_t>(cur);
      nd.prev = prev;
      const auto me = static_cast<int32_t>(s.nodes.size());
      s.nodes.push_back(nd);
      if (prev >= 0) s.nodes[static_cast<size_t>(prev)].next = me;
      prev = me;
      if (cur > 0) {
        prv_node &par = s.nodes[cur];
        if (par.first_child < 0) par.first_child = me;
        ++par.children;
      }
    }
  }
  // Levels: depth first from the first top-level node and its siblings,
  // each node's children before its next sibling.
  for (auto &row : s.levels) row.clear();
  s.level_count = 0;
  s.widest = 0;
  if (s.nodes.size() < 2) return;
  s.stack.clear();
  s.stack.push_back(1);
  s.nodes[1].level = 0;
  while (!s.stack.empty()) {
    const int32_t i = s.stack.back();
    s.stack.pop_back();
    prv_node &nd = s.nodes[static_cast<size_t>(i)];
    const auto depth = static_cast<size_t>(nd.level);
    if (s.levels.size() <= depth) s.levels.resize(depth + 1);
    s.levels[depth].push_back(i);
    s.widest = std::max(s.widest, static_cast<int32_t>(s.levels[depth].size()));
    s.level_count = std::max(s.level_count, nd.level + 1);
    // The sibling waits below the children.
    if (nd.next >= 0) {
      s.nodes[static_cast<size_t>(nd.next)].level = nd.level;
      s.stack.push_back(nd.next);
    }
    if (nd.first_child >= 0) {
      s.nodes[static_cast<size_t>(nd.first_child)].level = nd.level + 1;
      s.stack.push_back(nd.first_child);
    }
  }
}

std::string prv_module_word(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = file.rfind('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  return std::string(file);
}

std::string prv_node_name(const prv_snapshot &s, const prv_node &n) {
  const prv_process *p = s.process_of(n);
  std::string name = p != nullptr ? prv_module_word(p->module) : std::string();
  if (name.empty()) name = n.ppid == 0 ? "(kernel)" : "-zombie-";
  return name;
}

const char *prv_state_name(uint32_t state) {
  switch (state) {
    case 1: return "Ready";
    case 2: return "Blocked";
    case 5: return "Running";
    default: return "Unknown";
  }
}

namespace {

// Ends a row of siblings: first the children of every one of them (each
// row of children the same way), then the siblings themselves in order.
void end_row(const prv_snapshot &s, int32_t first, std::vector<int32_t> &out) {
  for (int32_t c = first; c >= 0; c = s.nodes[static_cast<size_t>(c)].next)
    if (s.nodes[static_cast<size_t>(c)].first_child >= 0) end_row(s, s.nodes[static_cast<size_t>(c)].first_child, out);
  for (int32_t c = first; c >= 0; c = s.nodes[static_cast<size_t>(c)].next) out.push_back(c);
}

}  // namespace

std::vector<int32_t> prv_tree_order(const prv_snapshot &s, int32_t node) {
  std::vector<int32_t> out;
  const prv_node *n = s.node(node);
  if (n == nullptr || node == 0) return out;
  if (n->first_child >= 0) end_row(s, n->first_child, out);
  out.push_back(node);
  return out;
}

}  // namespace prvw2
