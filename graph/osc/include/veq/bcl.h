// Basic classes of the graph editor (bcl): a doubly linked circular list with
// a current position and a second cursor over it, a first-in first-out
// list with its iterator, a normalised rectangle, an owned text string, and
// the value types of positions and extents.
//
// Memory. Every object, node and text takes its memory from the module's
// common-library context (com_mem, com_free) through the allocation
// operators of bclObject; an allocation that fails gives a null pointer,
// never an exception, and the operation reports it by its result. Items a
// list owns are released with com_free, so they must come from com_mem.
// Nothing is locked: a list belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>

// A one-byte truth value: 1 true, 0 false.
typedef unsigned char BCLBOOL;
typedef unsigned char BclBool;

// The allocation operators every class of the library takes: they forward
// to com_mem and com_free of the module's context (opened on first use).
class bclObject {
 public:
  static void *operator new(size_t size) noexcept;
  static void operator delete(void *p) noexcept;
  static void *operator new[](size_t size) noexcept;
  static void operator delete[](void *p) noexcept;
};

// The number of blocks the allocation operators above have handed out and
// not yet taken back: what the module's objects hold of its context.
long bclLiveObjects();

// One signed 32-bit position or extent, constructed from and readable as a
// long: BclCoordX, BclCoordY (positions), BclUnitX, BclUnitY (extents).
template <int Axis>
class BclValue {
 public:
  BclValue(long v = 0) : v_(static_cast<int32_t>(v)) {}
  operator long() const { return v_; }

 private:
  int32_t v_;
};
using BclCoordX = BclValue<0>;
using BclCoordY = BclValue<1>;
using BclUnitX = BclValue<2>;
using BclUnitY = BclValue<3>;

// Codes of bclList and bclLCursor.
enum : int {
  BCL_EMPTY = 60,     // the list is empty
  BCL_NOFURTHER = 61, // no further node in that direction
  BCL_RANGE = 62,     // position out of range, or item not found
  BCL_NOMEMORY = 63,  // no memory for a node
};
// Codes of bclSList.
enum : int { BCL_SEMPTY = 40, BCL_SNOMEMORY = 41 };

// The doubly linked circular list with a current position. The tail node
// anchors the ring: its next node is the first node, and positions count
// from 1 there. Position 0 is before the first node (the tail node is then
// the current node).
class bclList : public bclObject {
 public:
  explicit bclList(short owns = 0);
  bclList(void *item, short owns);
  ~bclList();
  bclList(const bclList &) = delete;
  bclList &operator=(const bclList &) = delete;

  // Inserts a node for the item behind the current node (at position 0: in
  // front of the first node) and makes it current; 0, or 63 without memory.
  int linkin(void *item);
  // Removes the current node and answers its item (never released here);
  // 0 and error 60 when empty.
  void *linkout();
  // Releases every node, and every item when the list owns them.
  void cleanup();
  // The current node's item; 0 and error 60 when empty.
  void *get();
  // Replaces the current node's item and answers the old one; 0 and error
  // 60 when empty.
  void *update(void *item);
  int fwd();    // 0, or 61 at the last node
  int bkwd();   // 0, or 61 at the first node
  int start();  // 0, or 60 when empty
  int end();    // 0, or 60 when empty
  // Node n current (0: before the first); 62 when n < 0 or n > count.
  int position(long n);
  int position(int n) { return position(static_cast<long>(n)); }
  // The first node holding that very item current; 62 when none does (the
  // last node is then current).
  int position(void *item);

  long count() const { return count_; }
  long where() const { return pos_; }  // the current position
  int error() const { return err_; }
  BCLBOOL owns() const { return owns_; }

 private:
  friend class bclLCursor;
  struct Node : bclObject {
    Node *next, *prev;
    void *item;
  };
  Node *tail_ = nullptr;
  Node *cur_ = nullptr;
  int32_t count_ = 0;
  int32_t pos_ = 0;
  uint8_t owns_;
  uint8_t err_ = 0;
};

// A second cursor over a list: it moves without changing the list's own
// current node or position.
class bclLCursor : public bclObject {
 public:
  // fromCurrent non-zero: at the list's current node and position; else at
  // its first node, position 1.
  bclLCursor(bclList &list, int fromCurrent);
  int fwd();
  int bkwd();
  int start();
  int end();
  // As the list's, on the cursor's node; in an empty list they set the
  // list's error to 60 and answer 0.
  void *get();
  void *update(void *item);
  long where() const { return pos_; }

 private:
  bclList &list_;
  int32_t pos_ = 0;
  bclList::Node *node_ = nullptr;
};

// The first-in first-out list: insert at the front, append at the end,
// get from the front.
class bclSList : public bclObject {
 public:
  explicit bclSList(int owns = 0);
  // One node holding the item; without memory the list stays empty with
  // error 41.
  bclSList(void *item, int owns);
  ~bclSList();
  bclSList(const bclSList &) = delete;
  bclSList &operator=(const bclSList &) = delete;

  int insert(void *item);  // 0, or -1 without memory
  int append(void *item);  // 0, or -1 without memory
  // Removes the head and answers its item (never released here); 0 and
  // error 40 when empty.
  void *get();
  void cleanup();
  int error() const { return err_; }
  BCLBOOL empty() const { return tail_ == nullptr; }

 private:
  friend class bclSListIterator;
  struct Node : bclObject {
    Node *next;
    void *item;
  };
  Node *tail_ = nullptr;
  uint8_t err_ = 0;
  uint8_t owns_;
};

// Walks a bclSList: each call answers the next item, from the head; after
// the tail's item it answers 0 and starts again. An item that is itself 0
// cannot be told from the end.
class bclSListIterator : public bclObject {
 public:
  explicit bclSListIterator(const bclSList &list) : list_(list) {}
  void *operator()();

 private:
  const bclSList::Node *node_ = nullptr;
  const bclSList &list_;
};

// A rectangle kept normalised: (x1, y1) the smaller and (x2, y2) the larger
// coordinates (top-left and bottom-right where y grows downward). Its edges
// belong to it.
class bclRect : public bclObject {
 public:
  bclRect(long x1 = 0, long y1 = 0, long x2 = 0, long y2 = 0) { Rect(x1, y1, x2, y2); }
  void Rect(long x1, long y1, long x2, long y2);
  BCLBOOL Within(long x, long y) const;
  // 1 when the interval from x to x + width touches or overlaps the x range.
  BCLBOOL WithinXInterval(long x, long width) const;
  BCLBOOL WithinYInterval(long y, long height) const;
  long x1() const { return x1_; }
  long y1() const { return y1_; }
  long x2() const { return x2_; }
  long y2() const { return y2_; }

 private:
  int32_t x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
};

// An owned text string. The text comes from com_mem; a string keeps its
// buffer for shorter texts.
class bclstr : public bclObject {
 public:
  bclstr() = default;
  bclstr(const char *s);
  bclstr(const bclstr &o);
  ~bclstr();
  bclstr &operator=(const char *s);
  bclstr &operator=(const bclstr &o);
  // The character at i when 0 <= i < length; otherwise one spare character
  // shared by all strings.
  char &operator[](int i);
  const char *text() const { return text_; }
  long length() const { return len_; }

 private:
  char *text_ = nullptr;
  int32_t len_ = 0;
};

bclstr operator+(const bclstr &a, const bclstr &b);
bclstr operator+(const char *a, const bclstr &b);
bclstr operator+(const bclstr &a, const char *b);
