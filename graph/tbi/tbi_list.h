// The lists of the indexed-tab control: CKPtrList, a doubly linked list of
// untyped pointers that never frees its items, and CSelfList, the base of
// every control instance, which links each instance into one process-wide
// list for the window procedure to find it by.
#pragma once

#include <cstdint>

typedef void *POSITION;

class CKPtrList {
 public:
  CKPtrList() = default;
  ~CKPtrList() { RemoveAll(); }
  CKPtrList(const CKPtrList &) = delete;
  CKPtrList &operator=(const CKPtrList &) = delete;

  POSITION GetHeadPosition() const { return head_; }
  POSITION GetTailPosition() const { return tail_; }
  void *GetHead() const;
  void *GetTail() const;
  // The item at pos; pos moves on to the next node (none after the tail).
  void *GetNext(POSITION &pos) const;
  void *GetAt(POSITION pos) const;
  POSITION AddHead(void *item);
  POSITION AddTail(void *item);
  // Before pos; at the head as AddHead; at the tail the tail item is taken
  // out and the new item and then the old tail item are appended.
  POSITION AddAt(POSITION pos, void *item);
  void *RemoveHead();
  void *RemoveTail();
  void *RemoveAt(POSITION pos);
  void RemoveAll();
  bool IsEmpty() const { return count_ == 0; }
  int32_t GetCount() const { return count_; }
  // The first position whose item `same` reports equal (0) to item.
  POSITION Find(const void *item, int (*same)(const void *, const void *)) const;
  // The position of that very item; none.
  POSITION FindItem(const void *item) const;
  // The position of the n-th item (0-based); none.
  POSITION FindIndex(int32_t n) const;
  // The 0-based index of the item; -1.
  int32_t IndexOf(const void *item) const;

 private:
  struct Node {
    void *item;
    Node *next, *prev;
  };
  Node *node(POSITION p) const { return static_cast<Node *>(p); }
  Node *head_ = nullptr, *tail_ = nullptr;
  int32_t count_ = 0;
};

class CSelfList {
 public:
  CSelfList();
  virtual ~CSelfList();
  CSelfList(const CSelfList &) = delete;
  CSelfList &operator=(const CSelfList &) = delete;
  // The instance when it is in the list; none.
  virtual CSelfList *Find(CSelfList *instance);
  // Destroys every instance in the list.
  static void DeleteAll();
  static CSelfList *First() { return first_; }
  CSelfList *Next() const { return next_; }

 private:
  static CSelfList *first_, *last_;
  CSelfList *prev_ = nullptr, *next_ = nullptr;
};
