// The image pool: decoded images shared by every bitmap made from the same
// file, kept sorted by key (the full file name in upper case) and found by
// binary search.
//
// Each entry counts kUnit units against a limit of kLimit, so the pool
// holds at most 20 images. When it is full, the least recently used image
// that nobody uses makes room (an entry without users has last use 0, so it
// counts as the oldest); when every image is in use, a new image is shown
// without entering the pool.
#include <algorithm>
#include <new>

#include "bam_int.h"

namespace {

bool keyLess(const bam_poolEntry &a, const std::string &key) { return a.key < key; }

}  // namespace

bam_poolEntry *bam_pool::find(const std::string &key) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key, keyLess);
  return it != entries_.end() && it->key == key ? &*it : nullptr;
}

void bam_pool::sortByKey() {
  std::sort(entries_.begin(), entries_.end(),
            [](const bam_poolEntry &a, const bam_poolEntry &b) { return a.key < b.key; });
}

bool bam_pool::evict() {
  if (entries_.empty()) return false;
  // Newest first, so the oldest is last; among equals the key order stays.
  std::stable_sort(entries_.begin(), entries_.end(), [](const bam_poolEntry &a, const bam_poolEntry &b) {
    return a.lastUse > b.lastUse;
  });
  bool evicted = entries_.back().users == 0;
  if (evicted) entries_.pop_back();
  sortByKey();
  return evicted;
}

bool bam_pool::add(const std::string &key, bam_dibPtr &image) {
  if (!made_) {
    made_ = true;
    limit_ = kLimit;
  } else if (limit_ < kUnit * static_cast<int>(entries_.size() + 1) && !evict()) {
    return false;
  }
  try {
    // Room first, so that the image moves only once nothing can fail.
    entries_.reserve(entries_.size() + 1);
    std::string k = key;
    entries_.push_back(bam_poolEntry{std::move(k), std::move(image), 1, bam_now()});
  } catch (const std::bad_alloc &) {
    // A pool that cannot grow forgets its images; the bitmaps made from
    // them are copies and stay.
    clear();
    return false;
  }
  sortByKey();
  return true;
}

void bam_pool::countUp(bam_poolEntry &e) {
  if (e.users < INT16_MAX) ++e.users;
  e.lastUse = bam_now();
}

void bam_pool::countDown(const std::string &key) {
  bam_poolEntry *e = find(key);
  if (!e || e->users <= 0) return;
  if (--e->users == 0) e->lastUse = 0;
}

bool bam_pool::remove(const std::string &key) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key, keyLess);
  if (it == entries_.end() || it->key != key) return false;
  entries_.erase(it);
  return true;
}

void bam_pool::clear() {
  entries_.clear();
  made_ = false;
}
