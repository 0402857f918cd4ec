// The order in which posted messages and typed keys come out of a thread's
// queue, checked against a plain model of the queue: a list in arrival
// order that is looked through from the front on every take, keyboard
// input going to the focus window (else the active one) as it is when the
// key is taken, and dropped when that window does not take input.
#include <cstdio>
#include <deque>
#include <optional>
#include <random>
#include <string>

#include "pm_fixture.h"

namespace {

struct model_msg {
  PM_HWND hwnd;
  uint32_t msg;
  PM_MP mp1, mp2;
  bool keyboard;
};

class PmQueueOrderTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    if (HasFatalFailure()) return;
    // Invisible windows: nothing to paint, so only what is posted comes out.
    t = top(0, 0, 100, 100, 0);
    a = pm_createWindow(t, "Rec", "", 0, 0, 0, 20, 20, 0, PM_HWND_TOP, 1, nullptr, nullptr);
    b = pm_createWindow(t, "Rec", "", 0, 30, 0, 20, 20, 0, PM_HWND_TOP, 2, nullptr, nullptr);
    ASSERT_EQ(pm_setActiveWindow(t), 1);
    ASSERT_EQ(pm_setFocus(a), 1);
    focus = a;
    PM_QMSG m;
    while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) {
    }
  }

  PM_HWND win(char c) const { return c == 'a' ? a : c == 'b' ? b : c == 't' ? t : 0; }
  char name(PM_HWND h) const { return h == a ? 'a' : h == b ? 'b' : h == t ? 't' : '0'; }

  // Where the model sends keyboard input now: 0 with drop set when nothing
  // takes it.
  PM_HWND key_target(bool *drop) const {
    PM_HWND to = focus ? focus : t;
    *drop = to == a && a_disabled;
    return to;
  }

  // One step of a script, done on the queue and on the model:
  //   a b t   post WM_USER to that window
  //   k       type a key
  //   A B T 0 move the focus there (0: none, keys go to the active window)
  //   d e     disable, enable window a
  //   r       take the next message      p  peek at it, leaving it queued
  //   c       take the next WM_CHAR      u  take the next WM_USER
  //   s       take the next message for a (a filter on a's windows)
  // Returns what the take gave ("" for a step that takes nothing; "-" for
  // nothing there), the same text from the queue and from the model.
  std::pair<std::string, std::string> step(char op) {
    switch (op) {
      case 'a':
      case 'b':
      case 't':
        ++serial;
        EXPECT_EQ(pm_postMsg(win(op), WM_USER, serial, 0), 1);
        model.push_back({win(op), WM_USER, serial, 0, false});
        return {};
      case 'k': {
        ++serial;
        const auto ch = static_cast<uint16_t>('a' + serial % 26);
        pm_headlessKey(KC_CHAR, 0, ch, 0);
        bool drop = false;
        PM_HWND to = key_target(&drop);
        if (!drop)
          model.push_back({to, WM_CHAR, KC_CHAR | PM_MP(1) << 16, ch, true});
        return {};
      }
      case 'A':
      case 'B':
      case 'T':
      case '0':
        focus = win(static_cast<char>(op | 0x20));
        pm_setFocus(focus);
        return {};
      case 'd':
      case 'e':
        a_disabled = op == 'd';
        pm_enableWindow(a, op == 'e');
        return {};
    }
    PM_HWND filter = op == 's' ? a : 0;
    uint32_t first = op == 'c' ? uint32_t{WM_CHAR} : op == 'u' ? uint32_t{WM_USER} : 0u;
    bool remove = op != 'p';
    PM_QMSG m{};
    std::string got = pm_peekMsg(hab, &m, filter, first, first, remove ? uint32_t{PM_REMOVE} : 0u) ? text(m) : "-";
    auto want = model_take(filter, first, remove);
    return {got, want ? text(*want) : "-"};
  }

  // The plain take: looks through the whole list for keyboard input first.
  std::optional<PM_QMSG> model_take(PM_HWND filter, uint32_t first, bool remove) {
    bool drop = false;
    PM_HWND to = key_target(&drop);
    for (auto it = model.begin(); it != model.end();) {
      if (it->keyboard) {
        if (drop) {
          it = remove ? model.erase(it) : it + 1;
          continue;
        }
        it->hwnd = to;
      }
      const bool in_range = !first || it->msg == first;
      const bool in_tree = !filter || it->hwnd == filter;
      if (!in_range || !in_tree) {
        ++it;
        continue;
      }
      PM_QMSG m{};
      m.hwnd = it->hwnd;
      m.msg = it->msg;
      m.mp1 = it->mp1;
      m.mp2 = it->mp2;
      if (remove) model.erase(it);
      return m;
    }
    return std::nullopt;
  }

  std::string text(const PM_QMSG &m) const {
    std::string s(1, name(m.hwnd));
    s += m.msg == WM_CHAR ? ":K" + std::to_string(m.mp2) : ":U" + std::to_string(m.mp1);
    return s;
  }

  // Runs a script; the takes of queue and model in one text each.
  std::pair<std::string, std::string> run(const std::string &script) {
    std::string got, want;
    for (char op : script) {
      auto [g, w] = step(op);
      if (g.empty() && w.empty()) continue;
      got += g + " ";
      want += w + " ";
    }
    return {got, want};
  }

  PM_HWND t = 0, a = 0, b = 0;
  PM_HWND focus = 0;
  bool a_disabled = false;
  PM_MP serial = 0;
  std::deque<model_msg> model;
};

TEST_F(PmQueueOrderTest, MixedKeysAndPostsComeOutAsThePlainQueueGivesThem) {
  struct script_case {
    const char *what;
    const char *script;
  };
  const script_case cases[] = {
      {"posts only", "abtabrrrrrr"},
      {"keys only, focus unchanged", "kkkrrrr"},
      {"keys between posts", "akbktkrrrrrrr"},
      {"focus moves after the keys came", "akkbBrrrrr"},
      {"focus moves between two takes", "kakrBrrrr"},
      {"focus window disabled: keys dropped, posts kept", "kakdrrrerr"},
      {"peek at a key, then move the focus", "kpBprr"},
      {"peek while keys are dropped keeps them", "kdpeprr"},
      {"keys only among other messages", "akbkccccrr"},
      {"posts only among keys", "kakbuuurrr"},
      {"filter on a window", "bkaksssBsrrr"},
      {"no focus: keys go to the active window", "k0krrrAkr"},
      {"many keys behind one post", "akkkkkkkkkkBrrrrrrrrrrrr"},
  };
  for (const script_case &c : cases) {
    SCOPED_TRACE(c.what);
    auto [got, want] = run(c.script);
    EXPECT_EQ(got, want) << c.script;
    auto [rest, rest_want] = run("rrrrrrrrrrrrrrrrrrrrrrrrrrrrrr");
    EXPECT_EQ(rest, rest_want);
    pm_enableWindow(a, 1);
    a_disabled = false;
    pm_setFocus(a);
    focus = a;
  }
}

TEST_F(PmQueueOrderTest, RandomScriptsComeOutAsThePlainQueueGivesThem) {
  const unsigned seed = std::random_device{}();
  std::printf("PmQueueOrderTest seed %u\n", seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // Posts and keys outnumber takes at first, so that queues grow, then
  // the takes catch up.
  const std::string grow = "abtkkkkabtABT0deprcusrr";
  const std::string shrink = "abkABTdeprrrrrrcccuuusss";
  for (int round = 0; round < 20; ++round) {
    std::string script;
    const std::string &ops = round % 2 ? shrink : grow;
    for (int i = 0; i < 200; ++i) script += ops[rng() % ops.size()];
    auto [got, want] = run(script);
    ASSERT_EQ(got, want) << "round " << round << " script " << script;
  }
  auto [rest, rest_want] = run(std::string(2000, 'r'));
  EXPECT_EQ(rest, rest_want);
}

}  // namespace
