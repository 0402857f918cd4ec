// Object files in object directories: writing and reading back, the search
// along VEQ_PRIVATE, VEQ_PATH and VEQ_SYSPATH, protected objects under each
// permission, the key setting, and the commands' results and statuses.
#include <algorithm>
#include <cstring>

#include "fih_fixture.h"
#include "veq/pcconv.h"

namespace {

using namespace fihtest;

std::string title(const Bytes &obj) {  // the text of "ti" in a sample dialogue model
  auto it = std::search(obj.begin(), obj.end(), std::begin("ti"), std::end("ti"));
  if (it == obj.end()) return "";
  return std::string(reinterpret_cast<const char *>(&*(it + 3)));
}

TEST_F(Objects, WrittenObjectsReadBackByteForByte) {
  struct Case {
    int letter;
    const char *file;
    Bytes obj;
  } cases[] = {
      {'I', "model1.DM", dialogueModel("Account opening", 600)},
      {'K', "keys1.SK", softKeys()},
      {'X', "graph1.DX", graphPacket()},
      {'U', "cust1.UK", dialogueModel("customizing")},
  };
  for (const Case &c : cases) {
    std::string name(c.file, std::strchr(c.file, '.'));
    ASSERT_EQ(put(c.letter, name.c_str(), "objs", c.obj), 0) << c.file;
    // A new object goes to the first non-private entry that holds the directory.
    EXPECT_EQ(readFile(root / "app" / "objs" / c.file), c.obj) << c.file;
    EXPECT_FALSE(fs::exists(root / "priv" / "objs" / c.file));
    Got g = get(c.letter, name.c_str(), "objs", c.obj.size());
    EXPECT_EQ(g.rc, 0) << c.file;
    EXPECT_EQ(g.status, 0);
    EXPECT_EQ(g.bytes, c.obj) << c.file;
  }
}

TEST_F(Objects, DataSectionReadsInProcessorOrder) {
  Bytes ds = dataSection();
  ASSERT_EQ(put('S', "sect1", "objs", ds), 0);
  EXPECT_EQ(readFile(root / "app" / "objs" / "sect1.DS"), ds);
  Got g = get('S', "sect1", "objs", ds.size());
  ASSERT_EQ(g.rc, 0);
  EXPECT_EQ(g.bytes[6], ds[7]);  // the length now lies little-endian
  EXPECT_EQ(g.bytes[7], ds[6]);
  com_pcwr(g.bytes.data());
  EXPECT_EQ(g.bytes, ds);
}

TEST_F(Objects, SearchOrderPrivateThenPathThenSystem) {
  for (const char *d : {"sys", "app", "priv"}) {
    writeFile(root / d / "objs" / "m.DM", dialogueModel(d));
    EXPECT_EQ(title(get('I', "m", "objs", 200).bytes), d);
  }
  setLists(false);  // without VEQ_PRIVATE the private copy is not seen
  EXPECT_EQ(title(get('I', "m", "objs", 200).bytes), "app");
  fs::remove(root / "app" / "objs" / "m.DM");
  EXPECT_EQ(title(get('I', "m", "objs", 200).bytes), "sys");
}

TEST_F(Objects, WriteGoesToThePrivateCopyOrTheFirstPathEntry) {
  writeFile(root / "priv" / "objs" / "p.DM", dialogueModel("old private"));
  writeFile(root / "sys" / "objs" / "s.DM", dialogueModel("old system"));
  ASSERT_EQ(put('I', "p", "objs", dialogueModel("new private")), 0);
  ASSERT_EQ(put('I', "s", "objs", dialogueModel("new copy")), 0);
  EXPECT_EQ(title(readFile(root / "priv" / "objs" / "p.DM")), "new private");
  EXPECT_FALSE(fs::exists(root / "app" / "objs" / "p.DM"));
  // The system copy is never written over: the new copy lands in VEQ_PATH,
  // where reads find it first.
  EXPECT_EQ(title(readFile(root / "sys" / "objs" / "s.DM")), "old system");
  EXPECT_EQ(title(readFile(root / "app" / "objs" / "s.DM")), "new copy");
  EXPECT_EQ(title(get('I', "s", "objs", 200).bytes), "new copy");
}

TEST_F(Objects, MissingObjectsAndDirectories) {
  Got g = get('I', "nothing", "objs", 10);
  EXPECT_EQ(g.rc, 20);
  EXPECT_EQ(g.status, FIH_ST_NOTFOUND);
  int32_t *st = nullptr;
  EXPECT_EQ(fihTestObject(ctx, &st, 'I', "nothing", "objs"), 20);
  EXPECT_EQ(st[1], FIH_ST_NOTFOUND);
  EXPECT_EQ(fihTestDirectory(ctx, &st, "objs", nullptr), 0);
  EXPECT_EQ(fihTestDirectory(ctx, &st, "nodir", nullptr), 20);
  EXPECT_EQ(st[1], FIH_ST_FAILED);
  ASSERT_EQ(put('I', "gone", "objs", dialogueModel("x")), 0);
  EXPECT_EQ(fihTestObject(ctx, &st, 'I', "gone", "objs"), 0);
  EXPECT_EQ(fihDelete(ctx, &st, 'I', "gone", "objs"), 0);
  EXPECT_FALSE(fs::exists(root / "app" / "objs" / "gone.DM"));
  EXPECT_EQ(fihDelete(ctx, &st, 'I', "gone", "objs"), 20);
  EXPECT_EQ(st[1], FIH_ST_NOTFOUND);
  // A directory longer than a request holds is refused, never cut.
  std::string longDir(90, 'd');
  EXPECT_EQ(get('I', "m", longDir.c_str(), 4).rc, 20);
  EXPECT_EQ(put('I', "m", longDir.c_str(), dialogueModel("x")), 20);
}

TEST_F(Objects, ReadGrowsTheBufferAndNamesFollowIt) {
  Bytes big = dialogueModel("large", 4100);
  ASSERT_GE(big.size(), 4000u);
  writeFile(root / "app" / "objs" / "big.DM", big);
  uint8_t *b = nullptr;
  ASSERT_EQ(fihBufAlloc(ctx, 100, &b), 0);
  int16_t size = 0;
  EXPECT_EQ(fihBufSize(ctx, &b, &size), 0);
  EXPECT_EQ(size, 256);
  int32_t *st = nullptr;
  ASSERT_EQ(fihRead(ctx, &st, 'I', "big  trailing", "objs.koz", &b), 0);
  EXPECT_EQ(fihBufSize(ctx, &b, &size), 0);
  EXPECT_GE(size, 4000);
  EXPECT_EQ(Bytes(b, b + big.size()), big);
  char *dir = nullptr, *name = nullptr;
  EXPECT_EQ(fihNames(ctx, &b, &dir, &name), 0);
  EXPECT_STREQ(dir, "objs");
  EXPECT_STREQ(name, "big");
  EXPECT_EQ(fihBufFree(ctx, &b), 0);
  EXPECT_EQ(b, nullptr);
}

TEST_F(Objects, QueryAndPathCommands) {
  ASSERT_EQ(put('I', "a1", "objs", dialogueModel("a")), 0);
  ASSERT_EQ(put('K', "k1", "objs", softKeys()), 0);
  writeFile(root / "sys" / "objs" / "s1.DM", dialogueModel("s"));
  uint8_t *b = nullptr;
  ASSERT_EQ(fihBufAlloc(ctx, 0, &b), 0);
  int32_t *st = nullptr;
  ASSERT_EQ(fihQuery(ctx, &st, 'I', "objs", &b, nullptr), 0);
  EXPECT_STREQ(reinterpret_cast<char *>(b), "a1\ns1");
  ASSERT_EQ(fihPath(ctx, &st, &b), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(b)),
            (root / "priv").string() + ";" + (root / "app").string() + ";" + (root / "sys").string());
  ASSERT_EQ(fihDirPath(ctx, &st, &b, "objs"), 0);
  EXPECT_NE(std::string(reinterpret_cast<char *>(b)).find("app"), std::string::npos);
  fihBufFree(ctx, &b);
}

// The size query answers 0 for every buffer and stores a 16-bit size: 90
// for a buffer fihBufAlloc did not make, sizes above 32,767 as unsigned.
TEST_F(Objects, BufferSizeIntoASixteenBitCell) {
  uint8_t local[300] = {};
  uint8_t *unregistered = local, *null = nullptr, *large = nullptr;
  ASSERT_EQ(fihBufAlloc(ctx, 40000, &large), 0);
  struct Case {
    uint8_t **cell;
    uint16_t size;
  } cases[] = {{&unregistered, 90}, {&null, 90}, {&large, 40000}};
  for (const Case &c : cases) {
    int16_t cells[3] = {-1, -1, -1};  // the neighbours show a wider store
    EXPECT_EQ(fihBufSize(ctx, c.cell, &cells[1]), 0) << c.size;
    EXPECT_EQ(static_cast<uint16_t>(cells[1]), c.size);
    EXPECT_EQ(cells[0], -1);
    EXPECT_EQ(cells[2], -1);
  }
  // Through the argument record as through the named form.
  int16_t cell = 0;
  const intptr_t args[5] = {reinterpret_cast<intptr_t>(&unregistered), reinterpret_cast<intptr_t>(&cell)};
  EXPECT_EQ(fihwph_if(ctx, 4, args), 0);
  EXPECT_EQ(cell, 90);
  fihBufFree(ctx, &large);
}

TEST_F(Objects, CommandTableAndBuffers) {
  const intptr_t none[5] = {};
  EXPECT_EQ(fihwph_if(ctx, 25, none), 90);
  EXPECT_EQ(fihwph_if(ctx, 7, none), 90);
  EXPECT_EQ(fihwph_if(ctx, 99, none), 90);
  EXPECT_EQ(fihwph_if(ctx, 8, none), 0);
  // Buffers that fihBufAlloc did not make are refused.
  uint8_t local[300] = {};
  uint8_t *p = local, *null = nullptr;
  int32_t *st = nullptr;
  EXPECT_EQ(fihRead(ctx, &st, 'I', "m", "objs", &p), 90);
  EXPECT_EQ(fihRead(ctx, &st, 'I', "m", "objs", &null), 90);
  EXPECT_EQ(fihWrite(ctx, &st, 'I', "m", "objs", &p), 90);
  EXPECT_EQ(fihprobj(ctx, 'I', &p), 90);
  // The argument record reaches the same command as the named form.
  ASSERT_EQ(put('I', "w", "objs", dialogueModel("via record")), 0);
  uint8_t *b = nullptr;
  fihBufAlloc(ctx, 0, &b);
  const intptr_t rd[5] = {reinterpret_cast<intptr_t>(&st), 'I', reinterpret_cast<intptr_t>("w"),
                          reinterpret_cast<intptr_t>("objs"), reinterpret_cast<intptr_t>(&b)};
  EXPECT_EQ(fihwph_if(ctx, FIH_CMD_READ, rd), 0);
  EXPECT_EQ(title(Bytes(b, b + 100)), "via record");
  fihBufFree(ctx, &b);
}

TEST_F(Objects, OpensNest) {
  // SetUp opened once: a second open and one close leave the handler open.
  int32_t *st = nullptr;
  ASSERT_EQ(fihOpen(ctx, &st), 0);
  ASSERT_EQ(fihClose(ctx), 0);
  ASSERT_EQ(put('I', "n", "objs", dialogueModel("open")), 0);
  ASSERT_EQ(fihClose(ctx), 0);  // the last close
  ASSERT_EQ(fihOpen(ctx, &st), 0);  // and it opens again
  EXPECT_EQ(get('I', "n", "objs", 4).rc, 0);
}

TEST_F(Objects, ObjectsLongerThanTheirBufferAreNotWritten) {
  Bytes obj = dialogueModel("x");
  uint8_t *b = buffer(obj);
  b[2] = 0x7F;  // claims far more than the 256-byte buffer
  int32_t *st = nullptr;
  EXPECT_EQ(fihWrite(ctx, &st, 'I', "bad", "objs", &b), 20);
  EXPECT_EQ(st[1], FIH_ST_FAILED);
  EXPECT_FALSE(fs::exists(root / "app" / "objs" / "bad.DM"));
  fihBufFree(ctx, &b);
}

TEST_F(Objects, ProtectedObjectsUnderEachPermission) {
  struct Case {
    int letter;
    const char *name;
    const char *file;
    Bytes obj;
  } cases[] = {
      {'I', "secret", "secret.DM", dialogueModel("Confidential title", 300)},
      {'K', "skeys", "skeys.SK", softKeys()},
      {'X', "sgraph", "sgraph.DX", graphPacket()},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(put(c.letter, c.name, "objs", c.obj, true), 0) << c.name;
    Bytes file = readFile(root / "app" / "objs" / c.file);
    EXPECT_GT(file.size(), c.obj.size());
    EXPECT_EQ(std::search(file.begin(), file.end(), c.obj.begin() + 8, c.obj.end()), file.end())
        << c.name << ": contents readable in the file";

    fihsperm(ctx, 3);  // handled and unprotected
    Got g = get(c.letter, c.name, "objs", c.obj.size());
    EXPECT_EQ(g.rc, 0) << c.name;
    EXPECT_EQ(g.status, FIH_ST_PROTECTED);
    EXPECT_EQ(g.bytes, c.obj) << c.name;

    fihsperm(ctx, 2);  // handled, stays scrambled
    g = get(c.letter, c.name, "objs", file.size());
    EXPECT_EQ(g.rc, 0);
    EXPECT_EQ(g.status, FIH_ST_PROTECTED);
    EXPECT_EQ(g.bytes, file);

    fihsperm(ctx, 0);  // refused
    g = get(c.letter, c.name, "objs", 4);
    EXPECT_EQ(g.rc, 20) << c.name;
    EXPECT_EQ(g.status, FIH_ST_PROTECTED);
  }
}

TEST_F(Objects, DataSectionProtection) {
  Bytes ds = dataSection();
  uint8_t *b = buffer(ds);
  ASSERT_EQ(fihprobj(ctx, 'S', &b), 0);
  Bytes once(b, b + ds.size());
  EXPECT_EQ(once[10], 0x8C);  // asked (0x8000) and now protected (0x0400)
  EXPECT_EQ(Bytes(once.begin(), once.begin() + 30), [&] {
    Bytes h(ds.begin(), ds.begin() + 30);
    h[10] = 0x8C;
    return h;
  }());
  EXPECT_NE(Bytes(once.begin() + 30, once.end()), Bytes(ds.begin() + 30, ds.end()));
  ASSERT_EQ(fihprobj(ctx, 'S', &b), 0);  // not scrambled twice
  EXPECT_EQ(Bytes(b, b + ds.size()), once);
  int32_t *st = nullptr;
  ASSERT_EQ(fihWrite(ctx, &st, 'S', "psect", "objs", &b), 0);
  fihBufFree(ctx, &b);
  Got g = get('S', "psect", "objs", ds.size());
  ASSERT_EQ(g.rc, 0);
  EXPECT_EQ(g.status, FIH_ST_PROTECTED);
  com_pcwr(g.bytes.data());
  EXPECT_EQ(g.bytes, ds);

  Bytes plain = dataSection(0x00);  // does not ask: left as it is
  b = buffer(plain);
  ASSERT_EQ(fihprobj(ctx, 'S', &b), 0);
  EXPECT_EQ(Bytes(b, b + plain.size()), plain);
  fihBufFree(ctx, &b);

  Bytes table = dialogueModel("table");  // letter C is never protected
  b = buffer(table);
  ASSERT_EQ(fihprobj(ctx, 'C', &b), 0);
  EXPECT_EQ(Bytes(b, b + table.size()), table);
  fihBufFree(ctx, &b);
}

TEST_F(Objects, KeySettingTravelsWithTheObjects) {
  Bytes obj = dialogueModel("Installation A", 200);
  setLists(true, {"VEQ_SCRAMBLEKEY=BANKKEY1"});
  ASSERT_EQ(put('I', "inst", "objs", obj, true), 0);
  Bytes file = readFile(root / "app" / "objs" / "inst.DM");
  // Another installation with the same setting reads it.
  setLists(true, {"VEQ_SCRAMBLEKEY=BANKKEY1"});
  EXPECT_EQ(get('I', "inst", "objs", obj.size()).bytes, obj);
  // One with the built-in key does not, and learns nothing of the object.
  setLists(true);
  Got g = get('I', "inst", "objs", file.size());
  EXPECT_EQ(g.rc, 20);
  EXPECT_EQ(g.status, FIH_ST_PROTECTED);
  EXPECT_EQ(std::search(g.bytes.begin(), g.bytes.end(), obj.begin() + 8, obj.end()), g.bytes.end());
  // An unusable setting protects nothing.
  setLists(true, {"VEQ_SCRAMBLEKEY=short"});
  uint8_t *b = buffer(obj);
  EXPECT_EQ(fihprobj(ctx, 'I', &b), 20);
  EXPECT_EQ(Bytes(b, b + obj.size()), obj);
  fihBufFree(ctx, &b);
}

TEST_F(Objects, EnvelopeNamedOtherThanTheKeyIsBlanked) {
  // Scrambled with the right key, but the envelope carries another name:
  // the object reads back as 'P' from its first byte, nothing of the
  // envelope or the object left.
  struct Case {
    int letter;
    const char *name, *file;
    Bytes obj;
    uint32_t scrambled;  // first scrambled byte of the envelope
    uint32_t keyAt;      // where the key word stands in it
    uint32_t total;      // envelope length: its 16 bits at 2, or 32 bits at 4
  } cases[] = {
      {'I', "forged", "forged.DM", dialogueModel("forged", 100), 4, 4, 2},
      {'X', "forgedx", "forgedx.DX", graphPacket(), 8, 12, 4},
  };
  const uint8_t *key = reinterpret_cast<const uint8_t *>(FIH_DEFAULT_KEY);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t *b = buffer(c.obj);
    ASSERT_EQ(fihprobj(ctx, c.letter, &b), 0);
    const uint32_t len = c.total == 2 ? (b[2] << 8 | b[3]) : (b[4] << 24 | b[5] << 16 | b[6] << 8 | b[7]);
    fih_scramb(2, key, b + c.scrambled, static_cast<int32_t>(len - c.scrambled));
    ASSERT_EQ(std::memcmp(b + c.keyAt, FIH_DEFAULT_KEY, 8), 0);
    std::memcpy(b + c.keyAt, "OTHERKEY", 8);
    fih_scramb(1, key, b + c.scrambled, static_cast<int32_t>(len - c.scrambled));
    writeFile(root / "app" / "objs" / c.file, Bytes(b, b + len));
    fihBufFree(ctx, &b);
    Got g = get(c.letter, c.name, "objs", c.obj.size());
    EXPECT_EQ(g.rc, 20);
    EXPECT_EQ(g.status, FIH_ST_PROTECTED);
    EXPECT_EQ(g.bytes, Bytes(c.obj.size(), 'P'));
  }
}

TEST_F(Objects, CorruptFilesGiveErrorsNotCrashes) {
  Bytes good = dialogueModel("good", 300);
  ASSERT_EQ(put('I', "prot", "objs", good, true), 0);
  Bytes prot = readFile(root / "app" / "objs" / "prot.DM");
  Bytes truncated(good.begin(), good.begin() + 100);
  Bytes protTrunc(prot.begin(), prot.begin() + 60);
  Bytes garbled = prot;  // an envelope that does not unscramble to "ob"
  for (size_t i = 14; i < garbled.size(); ++i) garbled[i] ^= 0x5A;
  Bytes wrongTag = graphPacket();  // a packet where a dialogue model belongs
  Bytes tiny = {0xB4, 0x5E};
  Bytes envOnly = {0xBC, 0x55, 0x00, 0x04};
  struct Case {
    const char *name;
    Bytes bytes;
    int rc;
  } cases[] = {
      {"truncated", truncated, 47}, {"prottrunc", protTrunc, 47}, {"garbled", garbled, 20},
      {"tiny", tiny, 47},           {"envonly", envOnly, 20},
  };
  for (const Case &c : cases) {
    writeFile(root / "app" / "objs" / (std::string(c.name) + ".DM"), c.bytes);
    EXPECT_EQ(get('I', c.name, "objs", 4).rc, c.rc) << c.name;
  }
  writeFile(root / "app" / "objs" / "wrong.DM", wrongTag);
  Got g = get('I', "wrong", "objs", 4);  // whatever it reads as, it stays inside
  EXPECT_NE(g.rc, 0);
  Bytes ds = dataSection();
  ds[7] = 200;  // length past the end of the file
  writeFile(root / "app" / "objs" / "longds.DS", ds);
  EXPECT_EQ(get('S', "longds", "objs", 4).rc, 47);
  Bytes pk = graphPacket();
  pk[7] = 0x7F;  // 4-byte length form: claims far more than was read
  writeFile(root / "app" / "objs" / "longpk.DX", pk);
  EXPECT_EQ(get('X', "longpk", "objs", 4).rc, 47);
}

}  // namespace
