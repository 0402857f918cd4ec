// Object pool: reference counts, least-recently-used trimming within the
// byte budget, stale objects read again, and the command table.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fih_fixture.h"
#include "veq/com_pool.h"

namespace {

using fihtest::Bytes;
namespace fs = std::filesystem;

constexpr int kKind = 'I';  // dialogue models, files "<name>.DM"

// What the hooks saw.
struct Seen {
  int reads = 0;          // read notices after success
  int accesses = 0;       // access notices after success
  std::vector<int> locks; // lock notices (+1 / -1)
  std::string lastName;
};
Seen *seen = nullptr;

void onAccess(int done, int, const char *, const char *name, int, int) {
  if (!done) return;
  ++seen->accesses;
  seen->lastName = name;
}
void onRead(int done, int read, const char *, const char *, int kind, int size) {
  if (!done) return;
  EXPECT_EQ(read, 1);
  EXPECT_EQ(kind, kKind);
  EXPECT_GT(size, 0);
  ++seen->reads;
}
void onLock(int delta, const char *, const char *, int kind) {
  EXPECT_EQ(kind, kKind);
  seen->locks.push_back(delta);
}

class ObjectPool : public fihtest::Objects {
 protected:
  void SetUp() override {
    fihtest::Objects::SetUp();
    seen = &hooks;
    comproc(ctx, 2, reinterpret_cast<COM_HOOK>(onAccess));
    comproc(ctx, 3, reinterpret_cast<COM_HOOK>(onRead));
    comproc(ctx, 4, reinterpret_cast<COM_HOOK>(onLock));
  }
  void TearDown() override {
    if (cb) {
      if (cb->pool) compool(ctx, 1, cb);
      compool(ctx, 12, cb);
    }
    seen = nullptr;
    fihtest::Objects::TearDown();
  }
  // Registers a control block and makes its pool.
  void make(int32_t max, uint16_t bufsize = 256) {
    ASSERT_EQ(compool(ctx, 11, &cb), 0);
    cb->kind = kKind;
    cb->max = max;
    cb->bufsize = bufsize;
    ASSERT_EQ(compool(ctx, 0, cb), 0);
  }
  // An object file of about size bytes in app\objs; its exact size.
  uint16_t object(const std::string &name, size_t size, const std::string &title = "t") {
    Bytes obj = fihtest::dialogueModel(title, size);
    fihtest::writeFile(root / "app" / "objs" / (name + ".DM"), obj);
    return static_cast<uint16_t>(obj.size());
  }
  int run(int command, const std::string &name, const char *dir = "objs") {
    names = name;
    dirs = dir;
    cb->name = names.data();
    cb->dir = dirs.data();
    return compool(ctx, command, cb);
  }
  COM_PENTRY *entry(const std::string &name) {
    return com_psrch(&cb->pool->entries, "objs", name.c_str());
  }
  int32_t sizes() {
    int32_t sum = 0;
    for (COM_LINK *l = cb->pool->entries.next; l != &cb->pool->entries; l = l->next)
      sum += reinterpret_cast<COM_PENTRY *>(l)->size;
    return sum;
  }
  std::vector<std::string> order() {  // most recently used first
    std::vector<std::string> v;
    for (COM_LINK *l = cb->pool->entries.next; l != &cb->pool->entries; l = l->next)
      v.emplace_back(reinterpret_cast<COM_PENTRY *>(l)->name);
    return v;
  }

  COM_POOLRQ *cb = nullptr;
  Seen hooks;
  std::string names, dirs;
};

TEST_F(ObjectPool, ReferenceCountsAndASingleRead) {
  make(100000);
  uint16_t size = object("A", 300);
  ASSERT_EQ(run(3, "A"), 0);
  uint8_t *first = cb->buf;
  ASSERT_EQ(run(3, "A"), 0);
  EXPECT_EQ(cb->buf, first);
  EXPECT_EQ(hooks.reads, 1);  // the file was read once
  EXPECT_EQ(hooks.accesses, 2);
  EXPECT_EQ(hooks.lastName, "A");
  COM_PENTRY *e = entry("A");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->refs, 2);
  EXPECT_EQ(e->size, size);
  EXPECT_EQ(cb->pool->total, size);
  EXPECT_EQ(std::memcmp(cb->buf, fihtest::dialogueModel("t", 300).data(), size), 0);

  EXPECT_EQ(run(6, "A"), 0);
  cb->buf = first;
  EXPECT_EQ(compool(ctx, 7, cb), 0);
  EXPECT_EQ(e->refs, 0);
  EXPECT_EQ(run(6, "A"), 0);  // a third release does not go negative
  EXPECT_EQ(e->refs, 0);
  EXPECT_EQ(entry("A"), e);  // unreferenced, but kept within the budget
  EXPECT_EQ(hooks.locks, (std::vector<int>{1, 1, -1, -1, -1}));

  // Reference by name and by buffer; a get without reference leaves the count.
  EXPECT_EQ(run(5, "A"), 0);
  EXPECT_EQ(compool(ctx, 14, cb), 0);
  EXPECT_EQ(run(2, "A"), 0);
  EXPECT_EQ(e->refs, 2);
  EXPECT_EQ(hooks.reads, 1);
}

TEST_F(ObjectPool, EvictsLeastRecentlyUsedWithinItsBudget) {
  uint16_t a = object("A", 300), b = object("B", 300), c = object("C", 300);
  make(a + b + c - 1);  // room for two of them
  ASSERT_EQ(run(2, "A"), 0);
  ASSERT_EQ(run(2, "B"), 0);
  // Referencing A and releasing it again makes it the most recently used.
  ASSERT_EQ(run(5, "A"), 0);
  ASSERT_EQ(run(6, "A"), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"A", "B"}));
  ASSERT_EQ(run(2, "C"), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"C", "A"}));
  EXPECT_EQ(cb->pool->total, a + c);
  EXPECT_EQ(sizes(), cb->pool->total);

  // A new entry makes room by dropping the least recently used
  // unreferenced one; referenced entries are never trimmed, even when the
  // pool stays over its budget.
  ASSERT_EQ(run(5, "C"), 0);
  ASSERT_EQ(run(3, "B"), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"B", "C"}));
  object("D", 300);
  ASSERT_EQ(run(2, "D"), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"D", "B", "C"}));
  EXPECT_GT(cb->pool->total, cb->pool->max);
  EXPECT_EQ(sizes(), cb->pool->total);
  // A release trims again: B, now unreferenced and older than D, goes.
  ASSERT_EQ(run(6, "B"), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"D", "C"}));
  EXPECT_LE(cb->pool->total, cb->pool->max);
  EXPECT_EQ(sizes(), cb->pool->total);
}

TEST_F(ObjectPool, BudgetZeroKeepsANewEntryUntilTheNextTrim) {
  make(0);
  object("A", 100);
  object("B", 100);
  ASSERT_EQ(run(2, "A"), 0);
  EXPECT_NE(entry("A"), nullptr);  // survives its own get
  ASSERT_EQ(run(3, "B"), 0);       // the next trim takes A, never B
  EXPECT_EQ(entry("A"), nullptr);
  EXPECT_NE(entry("B"), nullptr);
  ASSERT_EQ(run(6, "B"), 0);
  EXPECT_EQ(entry("B"), nullptr);
  EXPECT_EQ(cb->pool->total, 0);
}

TEST_F(ObjectPool, StaleObjectIsReadAgainOnceReleased) {
  make(100000);
  object("A", 200, "old");
  object("U", 200);
  ASSERT_EQ(run(3, "A"), 0);
  uint8_t *held = cb->buf;
  ASSERT_EQ(run(2, "U"), 0);
  object("A", 400, "new");  // the file changes behind the pool

  ASSERT_EQ(compool(ctx, 9, cb), 0);
  EXPECT_EQ(entry("U"), nullptr);  // unreferenced: removed at once
  COM_PENTRY *e = entry("A");
  ASSERT_NE(e, nullptr);  // referenced: kept with its old buffer
  EXPECT_EQ(e->stale, 1);
  ASSERT_EQ(run(2, "A"), 0);
  EXPECT_EQ(cb->buf, held);
  EXPECT_EQ(hooks.reads, 2);

  ASSERT_EQ(run(6, "A"), 0);  // released while stale: removed
  EXPECT_EQ(entry("A"), nullptr);
  EXPECT_EQ(cb->pool->total, 0);
  ASSERT_EQ(run(2, "A"), 0);
  EXPECT_EQ(hooks.reads, 3);
  Bytes fresh = fihtest::dialogueModel("new", 400);
  EXPECT_EQ(Bytes(cb->buf, cb->buf + fresh.size()), fresh);
  EXPECT_EQ(cb->pool->total, static_cast<int32_t>(fresh.size()));
}

TEST_F(ObjectPool, ReadErrorsLeaveNoEntry) {
  make(100000);
  EXPECT_EQ(run(3, "MISSING"), 20);
  ASSERT_NE(cb->status, nullptr);
  EXPECT_EQ(cb->status[0], 20);
  EXPECT_EQ(cb->status[1], 0);  // not found
  EXPECT_EQ(cb->pool->entries.next, &cb->pool->entries);
  EXPECT_EQ(cb->pool->total, 0);
  EXPECT_TRUE(hooks.locks.empty());

  // A corrupt protected envelope is refused by the object-file handler.
  Bytes env = fihtest::dialogueModel("x", 100);
  env[0] = 0xBC;
  env[1] = 0x55;
  fihtest::writeFile(root / "app" / "objs" / "BAD.DM", env);
  EXPECT_NE(run(2, "BAD"), 0);
  EXPECT_EQ(entry("BAD"), nullptr);
}

TEST_F(ObjectPool, NamesMatchByTheirFirst32CharactersAndPlainDirectory) {
  make(100000);
  std::string longName(32, 'N');
  object(longName, 100);
  ASSERT_EQ(run(3, longName + "EXTRA"), 0);
  uint8_t *buf = cb->buf;
  ASSERT_EQ(run(3, longName + " comment", "objs.koz"), 0);
  EXPECT_EQ(cb->buf, buf);
  EXPECT_EQ(entry(longName)->refs, 2);

  // Check and name by buffer.
  EXPECT_EQ(run(8, longName), 0);
  EXPECT_EQ(run(8, "OTHER"), -1);
  cb->buf = buf;
  ASSERT_EQ(compool(ctx, 10, cb), 0);
  EXPECT_STREQ(cb->name, longName.c_str());
  EXPECT_STREQ(cb->dir, "objs");
  cb->buf = nullptr;
  ASSERT_EQ(compool(ctx, 10, cb), 0);
  EXPECT_EQ(cb->name, nullptr);
  EXPECT_EQ(cb->dir, nullptr);
}

TEST_F(ObjectPool, CommandTable) {
  make(100000);
  object("A", 100);
  object("P", 100);
  ASSERT_EQ(put(kKind, "P", "objs", fihtest::dialogueModel("t", 100), true), 0);

  EXPECT_EQ(run(15, "A"), 99);
  for (int command : {4, 5, 6}) EXPECT_EQ(run(command, "A"), -1) << command;
  cb->buf = nullptr;
  for (int command : {7, 8, 13, 14}) EXPECT_EQ(compool(ctx, command, cb), -1) << command;

  // Removing is refused while referenced.
  ASSERT_EQ(run(3, "A"), 0);
  EXPECT_EQ(cb->prot, 0);
  EXPECT_EQ(run(4, "A"), -1);
  ASSERT_EQ(run(6, "A"), 0);
  EXPECT_EQ(run(4, "A"), 0);
  EXPECT_EQ(entry("A"), nullptr);

  // A protected object is served plain and flagged.
  ASSERT_EQ(run(2, "P"), 0);
  EXPECT_EQ(cb->prot, 1);
  EXPECT_EQ(cb->status[1], FIH_ST_PROTECTED);

  // Resizing a buffer keeps the entry and its size.
  uint16_t before = entry("P")->size;
  cb->bufsize = 5000;
  ASSERT_EQ(compool(ctx, 13, cb), 0);
  EXPECT_EQ(entry("P")->buf, cb->buf);
  EXPECT_EQ(entry("P")->size, before);
  int16_t bytes = 0;
  fihBufSize(ctx, &cb->buf, &bytes);
  EXPECT_GE(bytes, 5000);

  // Registered blocks sit in the context's list; destroying a pool frees
  // referenced entries too.
  COM_POOLRQ *other = nullptr;
  ASSERT_EQ(compool(ctx, 11, &other), 0);
  int listed = 0;
  for (COM_LINK *l = compbr(ctx)->next; l != compbr(ctx); l = l->next) listed++;
  EXPECT_EQ(listed, 2);
  EXPECT_EQ(compool(ctx, 12, other), 0);
  ASSERT_EQ(run(3, "P"), 0);
  EXPECT_EQ(compool(ctx, 1, cb), 0);
  EXPECT_EQ(cb->pool, nullptr);
}

}  // namespace
