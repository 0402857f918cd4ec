// TlvNamed buffers: registration, lookup by scope, dialogue number and alias,
// the resolver fallback, reference texts, locks and the registry's end.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tlv_fixture.h"
#include "veq/tlv_bid.h"

namespace {

using tlvtest::Ctx;

class TlvNamed : public Ctx {
 protected:
  TLV_ADM *openScoped(const char *name, int scope, int32_t number) {
    TLV_ADM *h = tlvopenUsr(ctx, name, scope, 64);
    EXPECT_NE(h, nullptr) << name;
    tlv_admSetBufNum(h, number);
    return h;
  }
};

// Which of several buffers a lookup returns. Buffers are opened in order, so
// a later one is the more recently registered.
TEST_F(TlvNamed, LookupByScopeNumberAndName) {
  struct Buf {
    const char *name;
    int scope;
    int32_t number;
  };
  struct Case {
    const char *what;
    std::vector<Buf> bufs;
    uint16_t other, dial;
    const char *query;
    int sep;
    int scope;     // -1: tlvgbid, else tlvgbidUsr with this scope
    int expected;  // index into bufs, -1 none
  } cases[] = {
      {"local before common", {{"b", 1, 0}, {"b", 3, 0}}, 0, 0, "b", 0, -1, 1},
      {"local before common, opened first", {{"b", 3, 0}, {"b", 1, 0}}, 0, 0, "b", 0, -1, 0},
      {"instance before plain", {{"b", 2, 0}, {"b", 0, 0}}, 0, 0, "b", 0, -1, 0},
      {"wanted scope only", {{"b", 1, 0}, {"b", 3, 0}}, 0, 0, "b", 0, 1, 0},
      {"wanted scope missing", {{"b", 1, 0}}, 0, 0, "b", 0, 2, -1},
      {"scope 0 wanted means any", {{"b", 0, 0}, {"b", 3, 0}}, 0, 0, "b", 0, 0, 1},
      {"equal scopes: most recent", {{"b", 1, 0}, {"b", 1, 0}}, 0, 0, "b", 0, -1, 1},
      {"number 7 matches key 7", {{"b", 3, 5}, {"b", 3, 7}}, 7, 0, "b", 0, -1, 1},
      {"number 5 matches key 5", {{"b", 3, 5}, {"b", 3, 7}}, 5, 0, "b", 0, -1, 0},
      {"no number matches key 6", {{"b", 3, 5}, {"b", 3, 7}}, 6, 0, "b", 0, -1, -1},
      {"number 0 matches every key", {{"b", 3, 0}}, 12, 0, "b", 0, -1, 0},
      {"unmatched scoped leaves plain", {{"b", 0, 0}, {"b", 3, 5}}, 6, 0, "b", 0, -1, 0},
      {"numbers compare as 16 bits", {{"b", 3, 0x10005}}, 5, 0, "b", 0, -1, 0},
      {"negative 16-bit never matches", {{"b", 3, 0xFFFF}}, 0xFFFF, 0, "b", 0, -1, -1},
      {"negative number never matches", {{"b", 3, -3}}, 0, 0, "b", 0, -1, -1},
      {"dial keys on the dialogue number", {{"dial", 3, 4}}, 9, 4, "dial", 0, -1, 0},
      {"dial ignores the other number", {{"dial", 3, 4}}, 4, 9, "dial", 0, -1, -1},
      {"qualified name", {{"curr", 0, 0}}, 0, 0, "curr.item", '.', -1, 0},
      {"separator missing from name", {{"curr", 0, 0}}, 0, 0, "curr", '.', -1, -1},
      {"same hash, other name", {{"ab", 0, 0}}, 0, 0, "ba", 0, -1, -1},
      {"prefix is not the name", {{"curr", 0, 0}}, 0, 0, "cur", 0, -1, -1},
      {"names are case-sensitive", {{"curr", 0, 0}}, 0, 0, "CURR", 0, -1, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TLV_ADM *> hs;
    for (const auto &b : c.bufs) hs.push_back(openScoped(b.name, b.scope, b.number));
    tlvadmSetOtherNum(ctx, c.other);
    tlvadmSetDialNum(ctx, c.dial);
    TLV_ADM *got = c.scope < 0 ? tlvgbid(ctx, c.query, c.sep, 0) : tlvgbidUsr(ctx, c.query, c.scope);
    EXPECT_EQ(got, c.expected < 0 ? nullptr : hs[c.expected]);
    for (TLV_ADM *h : hs) EXPECT_EQ(tlv_close(h), 0);
  }
}

TEST_F(TlvNamed, ScopedOpenTakesTheOtherNumber) {
  tlvadmSetOtherNum(ctx, 42);
  TLV_ADM *plain = tlvopenUsr(ctx, "p", 1, 0);
  TLV_ADM *local = tlvopenUsr(ctx, "l", 3, 0);
  EXPECT_EQ(tlv_admBufNum(plain), 0);
  EXPECT_EQ(tlv_admBufNum(local), 42);
  EXPECT_EQ(tlv_admScope(local), 3);
  EXPECT_EQ(tlvopenUsr(ctx, "x", 4, 0), nullptr);
  EXPECT_EQ(err(), TLV_EARG);
}

TEST_F(TlvNamed, OpenWithSeparator) {
  TLV_ADM *h = tlvopen(ctx, nullptr, 0, 0, "buf.rest", '.', "a comment");
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(tlv_admBufName(h), "buf");
  EXPECT_STREQ(tlv_admBufComment(h), "a comment");
  EXPECT_EQ(tlvgbid(ctx, "buf", 0, 0), h);
  EXPECT_EQ(tlvopen(ctx, nullptr, 0, 0, "nodot", '.', nullptr), nullptr);
  EXPECT_EQ(err(), TLV_EARG);
}

TEST_F(TlvNamed, NamesUpToNineteenCharactersAreInline) {
  const std::string n19(19, 'x'), n20(20, 'y');
  TLV_ADM *a = tlvopenUsr(ctx, n19.c_str(), 0, 0);
  TLV_ADM *b = tlvopenUsr(ctx, n20.c_str(), 0, 0);
  EXPECT_EQ(tlv_admBufName(a), a->nameStore);
  EXPECT_NE(tlv_admBufName(b), b->nameStore);
  EXPECT_EQ(tlvgbid(ctx, n19.c_str(), 0, 0), a);
  EXPECT_EQ(tlvgbid(ctx, n20.c_str(), 0, 0), b);
}

TEST_F(TlvNamed, Rename) {
  TLV_ADM *h = tlvopenUsr(ctx, "old", 0, 0);
  const std::string longName(30, 'n');
  EXPECT_EQ(tlv_admSetBufName(h, longName.c_str()), 0);
  EXPECT_EQ(tlvgbid(ctx, "old", 0, 0), nullptr);
  EXPECT_EQ(tlvgbid(ctx, longName.c_str(), 0, 0), h);
  // Its own name storage given as the new name.
  EXPECT_EQ(tlv_admSetBufName(h, tlv_admBufName(h)), 0);
  EXPECT_EQ(tlvgbid(ctx, longName.c_str(), 0, 0), h);
  EXPECT_EQ(tlv_admSetBufName(h, nullptr), 0);
  EXPECT_EQ(tlv_admBufName(h), nullptr);
  EXPECT_EQ(tlvgbid(ctx, longName.c_str(), 0, 0), nullptr);
  EXPECT_EQ(tlv_root(ctx)->unnamed.prev, &h->link);  // at the end of the unnamed list
  // A comment set from its own storage survives too.
  tlv_admSetBufComment(h, "text");
  EXPECT_EQ(tlv_admSetBufComment(h, tlv_admBufComment(h)), 0);
  EXPECT_STREQ(tlv_admBufComment(h), "text");
}

TEST_F(TlvNamed, LockCountRefusesClose) {
  TLV_ADM *h = tlvopenUsr(ctx, "locked", 0, 0);
  EXPECT_EQ(tlv_adm_lock(h), 1);
  EXPECT_EQ(tlv_close(h), -1);
  EXPECT_EQ(tlvgbid(ctx, "locked", 0, 0), h);
  EXPECT_EQ(tlv_adm_unlock(h), 0);
  EXPECT_EQ(tlv_adm_unlock(h), 0);  // never below 0
  EXPECT_EQ(tlv_close(h), 0);
  EXPECT_EQ(tlvgbid(ctx, "locked", 0, 0), nullptr);
}

TEST_F(TlvNamed, AliasesFollowAndReturnAsIs) {
  TLV_ADM *target = tlvopenUsr(ctx, "target", 0, 0);
  TLV_ADM *alias = tlvopenAlias(ctx, "al", target);
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(tlv_admIsAlias(alias), 1);
  EXPECT_EQ(tlv_admScope(alias), 3);
  EXPECT_EQ(tlvgbid(ctx, "al", 0, 0), target);
  EXPECT_EQ(tlvgbidUsr(ctx, "al", 3), target);
  EXPECT_EQ(tlv_gbidAlias(ctx, "al", 0, 0, 1), alias);
  EXPECT_EQ(tlv_gbidUsrAlias(ctx, "al", 3, 1), alias);
  EXPECT_EQ(tlv_admAlias(alias), target);
  EXPECT_EQ(tlv_admAlias(target), target);
  // An alias holds no items of its own.
  EXPECT_EQ(tlv_witem(alias, TLV_TEXT, "x", 0, "v"), nullptr);
  EXPECT_EQ(err(), TLV_EFULL);

  // Closing the target leaves the alias registered, standing for nothing.
  EXPECT_EQ(tlv_close(target), 0);
  EXPECT_EQ(tlvgbid(ctx, "al", 0, 0), nullptr);
  EXPECT_EQ(tlv_gbidAlias(ctx, "al", 0, 0, 1), alias);
  EXPECT_EQ(tlv_admAlias(alias), nullptr);
  EXPECT_EQ(tlv_close(alias), 0);
}

TEST_F(TlvNamed, AliasWithSelfFlagIsReturnedItself) {
  TLV_ADM *target = tlvopenUsr(ctx, "target", 0, 0);
  tlv_admSetBufType(target, TLV_F_ALIASSELF);
  TLV_ADM *alias = tlvopenAlias(ctx, "al", target);
  EXPECT_EQ(tlv_admBufType(alias, TLV_F_ALIASSELF), TLV_F_ALIASSELF);
  EXPECT_EQ(tlvgbid(ctx, "al", 0, 0), alias);
}

TEST_F(TlvNamed, ClosingAnAliasLeavesItsTargetsList) {
  TLV_ADM *target = tlvopenUsr(ctx, "target", 0, 0);
  TLV_ADM *a1 = tlvopenAlias(ctx, "a1", target);
  TLV_ADM *a2 = tlvopenAlias(ctx, "a2", target);
  EXPECT_EQ(tlv_close(a1), 0);
  EXPECT_EQ(target->aliases.next, &a2->aliasLink);
  EXPECT_EQ(target->aliases.prev, &a2->aliasLink);
  EXPECT_EQ(tlv_close(target), 0);
  EXPECT_EQ(a2->aliasTarget, nullptr);
  EXPECT_EQ(a2->aliasLink.next, &a2->aliasLink);
}

TEST_F(TlvNamed, AliasChains) {
  TLV_ADM *target = tlvopenUsr(ctx, "target", 0, 0);
  TLV_ADM *other = tlvopenUsr(ctx, "other", 0, 0);
  TLV_ADM *a1 = tlvopenAlias(ctx, "a1", target);
  TLV_ADM *a2 = tlvopenAlias(ctx, "a2", a1);
  TLV_ADM *a3 = tlvopenAlias(ctx, "a3", a2);
  EXPECT_EQ(tlv_admAlias(a3), target);
  EXPECT_EQ(tlvgbid(ctx, "a3", 0, 0), a2);  // lookups follow one step only
  EXPECT_EQ(tlv_admSetAlias(other, target), 1);
  EXPECT_EQ(tlv_admSetAlias(a1, other), 0);
  EXPECT_EQ(tlv_admAlias(a3), other);
  EXPECT_EQ(target->aliases.next, &target->aliases);
  // Circles: back to the handle, and one the handle only leads into.
  EXPECT_EQ(tlv_admSetAlias(a1, a3), 0);
  EXPECT_EQ(tlv_admAlias(a3), nullptr);
  EXPECT_EQ(tlv_admSetAlias(a1, a2), 0);
  EXPECT_EQ(tlv_admAlias(a3), nullptr);
}

// Resolver hooks record their calls.
struct Calls {
  std::vector<std::string> names;
  std::vector<int> numbers, hooks;
  TLV_ADM *answer5 = nullptr, *answer1 = nullptr;
} g_calls;

TLV_ADM *hook5(const char *name, int dialNum) {
  g_calls.names.push_back(name);
  g_calls.numbers.push_back(dialNum);
  g_calls.hooks.push_back(5);
  return g_calls.answer5;
}
TLV_ADM *hook1(const char *name, int dialNum) {
  g_calls.names.push_back(name);
  g_calls.numbers.push_back(dialNum);
  g_calls.hooks.push_back(1);
  return g_calls.answer1;
}

class TlvResolver : public TlvNamed {
 protected:
  void SetUp() override {
    TlvNamed::SetUp();
    g_calls = Calls();
    comproc(ctx, 5, reinterpret_cast<COM_HOOK>(hook5));
    comproc(ctx, 1, reinterpret_cast<COM_HOOK>(hook1));
  }
};

TEST_F(TlvResolver, FoundBufferNeedsNoResolver) {
  TLV_ADM *h = tlvopenUsr(ctx, "curr", 0, 0);
  char *rest = nullptr;
  EXPECT_EQ(comgbid(ctx, "curr.item.x", '.', &rest), h);
  EXPECT_STREQ(rest, "item.x");
  EXPECT_EQ(comgbid(ctx, "curr", 0, &rest), h);
  EXPECT_EQ(rest, nullptr);
  EXPECT_TRUE(g_calls.hooks.empty());
}

TEST_F(TlvResolver, MissingBufferGoesToHookFiveThenOne) {
  TLV_ADM *other = tlvopenUsr(ctx, "elsewhere", 0, 0);
  g_calls.answer1 = other;
  char *rest = nullptr;
  EXPECT_EQ(comgbidExt(ctx, "box.field", '.', 3, &rest), other);
  EXPECT_STREQ(rest, "field");
  EXPECT_EQ(g_calls.hooks, (std::vector<int>{5, 1}));
  EXPECT_EQ(g_calls.names, (std::vector<std::string>{"box", "box"}));
  EXPECT_EQ(g_calls.numbers, (std::vector<int>{3, 3}));

  g_calls = Calls();
  g_calls.answer5 = other;
  EXPECT_EQ(comgbid(ctx, "box", 0, nullptr), other);
  EXPECT_EQ(g_calls.hooks, (std::vector<int>{5}));
}

TEST_F(TlvResolver, ReferenceAliasIsResolvedInItsDialogue) {
  TLV_ADM *alias = tlvopenAlias(ctx, "al", nullptr);
  tlv_admSetBufType(alias, TLV_F_ALIASSELF);
  ASSERT_EQ(com_gbid_packRef(alias, 12, "remote"), 0);
  EXPECT_EQ(comgbid(ctx, "al.item", '.', nullptr), nullptr);
  EXPECT_EQ(g_calls.names, (std::vector<std::string>{"remote", "remote"}));
  EXPECT_EQ(g_calls.numbers, (std::vector<int>{12, 12}));
  // As-is: the alias itself, no resolver.
  g_calls = Calls();
  EXPECT_EQ(com_gbidAlias(ctx, "al", 0, 0, nullptr, 1), alias);
  EXPECT_TRUE(g_calls.hooks.empty());
}

TEST_F(TlvResolver, DialogueNumberHoldsForOneCall) {
  TLV_ADM *h = openScoped("loc", 3, 7);
  tlvadmSetDialNum(ctx, 1);
  tlvadmSetOtherNum(ctx, 2);
  EXPECT_EQ(comgbid(ctx, "loc", 0, nullptr), nullptr);
  EXPECT_EQ(comgbidExt(ctx, "loc", 0, 7, nullptr), h);
  EXPECT_EQ(tlvadmDialNum(ctx), 1);
  EXPECT_EQ(tlvadmOtherNum(ctx), 2);
}

TEST_F(TlvNamed, ReferenceTexts) {
  TLV_ADM *h = tlvopenUsr(ctx, "h", 0, 0);
  ASSERT_EQ(com_gbid_packRef(h, 12, "name"), 0);
  EXPECT_STREQ(tlv_admBufComment(h), "#12.name");
  struct Case {
    const char *text;
    int ok;
    int32_t number;
    const char *name;
  } cases[] = {
      {nullptr, 1, 12, "name"},  // the handle's comment
      {"#12.name", 1, 12, "name"},
      {"#-3.a.b", 1, -3, "a.b"},
      {"12.name", 0, 0, nullptr},
      {"#12name", 0, 0, nullptr},
      {"", 0, 0, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(comment)");
    int32_t number = 0;
    char *name = nullptr;
    EXPECT_EQ(com_gbid_unpackRef(c.text, h, &number, &name), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(number, c.number);
    EXPECT_STREQ(name, c.name);
  }
  EXPECT_EQ(com_gbid_unpackRef(nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(TlvNamed, WriteIntoNamedBuffer) {
  TLV_ADM *h = tlvopenUsr(ctx, "curr", 0, 0);
  ASSERT_NE(tlvbwit(ctx, "curr", TLV_TEXT, "item", 0, "value"), nullptr);
  char out[16] = {};
  EXPECT_EQ(tlv_rfid(h, "item", sizeof out, out), 6);
  EXPECT_STREQ(out, "value");
  EXPECT_EQ(tlvbwit(ctx, "none", TLV_TEXT, "item", 0, "value"), nullptr);
}

TEST_F(TlvNamed, ListOfRegisteredBuffers) {
  std::vector<TLV_ADM *> named = {tlvopenUsr(ctx, "one", 0, 0), tlvopenUsr(ctx, "two", 3, 0),
                                  tlvopenAlias(ctx, "three", nullptr)};
  open();  // unnamed: not listed
  TLV_LBID *list = tlvlbid(ctx);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->zero, 0);
  std::vector<TLV_ADM *> seen;
  int lastList = -1;
  for (COM_LINK *l = list->list.next; l != &list->list; l = l->next) {
    TLV_ADM *h = reinterpret_cast<TLV_LBIDNODE *>(l)->h;
    int idx = tlv_csgn(h->name, 0, TLV_REGSIZE);
    EXPECT_GE(idx, lastList);  // registry order
    lastList = idx;
    seen.push_back(h);
  }
  EXPECT_EQ(seen.size(), named.size());
  for (TLV_ADM *h : named) EXPECT_NE(std::find(seen.begin(), seen.end(), h), seen.end());
  comfree(ctx, list);
}

TEST_F(TlvNamed, KillClosesRegisteredBuffers) {
  TLV_ADM *locked = tlvopenUsr(ctx, "locked", 0, 0);
  tlv_adm_lock(locked);
  TLV_ADM *target = tlvopenUsr(ctx, "target", 0, 0);
  tlvopenAlias(ctx, "alias", target);
  TLV_ADM *unnamed = open();
  ASSERT_NE(tlv_witem(unnamed, TLV_TEXT, "kept", 0, "yes"), nullptr);
  EXPECT_EQ(tlvkill(ctx), 0);
  EXPECT_EQ(tlvbidroot(ctx)->registry, nullptr);
  EXPECT_EQ(tlvgbid(ctx, "locked", 0, 0), nullptr);
  EXPECT_EQ(tlvlbid(ctx), nullptr);
  // The owner of an unnamed buffer still uses and closes it.
  EXPECT_NE(tlv_sfval(unnamed, "kept"), nullptr);
  EXPECT_EQ(tlv_close(unnamed), 0);
  // A later open makes a new registry.
  TLV_ADM *again = tlvopenUsr(ctx, "again", 0, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(tlvgbid(ctx, "again", 0, 0), again);
}

TEST_F(TlvNamed, AdministrationFields) {
  TLV_ADM *h = tlvopenUsr(ctx, "adm", 0, 0);
  tlv_admSetBoxId(h, 17);
  EXPECT_EQ(tlv_admBoxId(h), 17);
  tlv_admSetScope(h, 2);
  EXPECT_EQ(tlv_admScope(h), 2);
  EXPECT_EQ(tlv_admVeqHandle(h), ctx);
  EXPECT_EQ(tlv_admObjType(h), 0);
  EXPECT_EQ(tlv_admObjType(nullptr), 0);
  tlv_adm_lock(h);
  tlv_adm_lock(h);
  EXPECT_EQ(tlv_adm_lockCount(h), 2);
  tlv_adm_resetLockCount(h);
  EXPECT_EQ(tlv_adm_lockCount(h), 0);
  EXPECT_EQ(tlvadmSetDialNum(ctx, 0x12345), 0x2345);  // 16-bit numbers
  EXPECT_EQ(tlvadmDialNum(ctx), 0x2345);
}

}  // namespace
