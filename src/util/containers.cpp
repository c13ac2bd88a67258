/*
 * Holds two containers of untyped pointers and two 32-bit hash functions. VoidPointerArray keeps
 * its entries in inline slots until the first overflow, then in heap arrays that double each time
 * they fill. VoidPointerHashTable chains owner-supplied things in power-of-two buckets. The owner
 * gives one hash over a stored thing and one over a lookup key, and both must give the same value
 * for the same item, because add and remove place a thing by the first while get searches by the
 * second. Failures are reported through library_code_notify and leave each container usable.
 */
#include "util/containers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/debug_log.h"

// Starts on the inline slots, so an array that never holds more than inline_capacity entries never
// allocates.
VoidPointerArray::VoidPointerArray() : storage(inline_slots), capacity(inline_capacity), count(0) {}

VoidPointerArray::~VoidPointerArray()
{
  if (storage != inline_slots)
    std::free(storage);
  storage = inline_slots;
  capacity = inline_capacity;
  count = 0;
}

// Returns 1 when p is stored at index count-1, and 0 when the array was full and could not grow.
int VoidPointerArray::push(void *p)
{
  if (count >= capacity) {
    // Double the slot array; the inline slots are never freed.
    void **grown = nullptr;
    int32_t doubled = 0;
    // Guards the doubling against int32 overflow; past half of INT32_MAX no allocation is tried,
    // and the failure message then reports 0 entries.
    if (capacity <= INT32_MAX / 2) {
      doubled = capacity * 2;
      grown = static_cast<void **>(std::malloc(sizeof(void *) * (size_t)doubled));
    }
    if (!grown) {
      // The entry is dropped; the array keeps what it holds and stays usable.
      char msg[160];
      std::snprintf(msg, sizeof(msg), "Error in VoidPointerArray::push(), unable to grow to %d entries.",
                    (int)doubled);
      library_code_notify(msg, 1, 0);
      return 0;
    }
    // Only count entries are copied, since the slots past count hold nothing yet.
    std::memcpy(grown, storage, sizeof(void *) * (size_t)count);
    if (storage != inline_slots)
      std::free(storage);
    storage = grown;
    capacity = doubled;
  }
  storage[count++] = p;
  return 1;
}

// ---------------------------------------------------------------------------

enum { initial_hash_table_capacity = 256, long_bucket_report_threshold = 51 };

// If the initial allocation fails, buckets stays null and capacity and mask are zero; add, get,
// remove and clear then do nothing.
VoidPointerHashTable::VoidPointerHashTable(hash_thing_function thing_hash, hash_key_function key_hash,
                                           hash_match_function key_match)
    : buckets(nullptr), capacity(initial_hash_table_capacity), mask(initial_hash_table_capacity - 1), count(0),
      thing_hash(thing_hash), key_hash(key_hash), key_match(key_match)
{
  buckets = static_cast<node **>(std::calloc(capacity, sizeof(node *)));
  if (!buckets) {
    library_code_notify("Error in VoidPointerHashTable(), initial table alloc failed.", 1, 0);
    capacity = 0;
    mask = 0;
  }
}

VoidPointerHashTable::~VoidPointerHashTable()
{
  clear();
  std::free(buckets);
  buckets = nullptr;
  capacity = 0;
  mask = 0;
  count = 0;
  thing_hash = nullptr;
  key_hash = nullptr;
  key_match = nullptr;
}

void VoidPointerHashTable::add(hash_table_thing *thing)
{
  if (!buckets)
    return;  // the table could not be set up; the owner was told at construction
  // Grows before inserting once more than half as many things as buckets are held: with 256
  // buckets, the add that finds count at 129 doubles the table to 512.
  if (count > capacity / 2)
    expand_hash_table();

  // The hash is kept in the node so that growth can rehash without calling thing_hash again.
  uint32_t hash = thing_hash(thing);
  uint32_t index = hash & mask;
  int found = 0;
  // Duplicates are found by pointer within this one bucket, so a thing whose thing_hash changed
  // after insertion is not caught. The same walk counts the chain for the long-bucket report.
  for (node *n = buckets[index]; n; n = n->next) {
    if (n->thing == thing) {
      library_code_notify("Error in VoidPointerHashTable::add(), attempt to add duplicate thing.", 4, 0);
      return;
    }
    ++found;
  }
  if (found >= long_bucket_report_threshold) {
    char msg[160];
    std::snprintf(msg, sizeof(msg), "Error in VoidPointerHashTable::add(), found %d things in bucket %d.", found,
                  (int)index);
    library_code_notify(msg, 8, 0);
  }

  node *fresh = static_cast<node *>(std::malloc(sizeof(node)));
  if (!fresh) {
    library_code_notify("Error in VoidPointerHashTable::add(), node alloc failed.", 1, 0);
    return;
  }
  fresh->hash = hash;
  fresh->thing = thing;
  fresh->next = buckets[index];
  buckets[index] = fresh;
  ++count;
}

hash_table_thing *VoidPointerHashTable::get(const hash_table_key *key) const
{
  if (!buckets)
    return nullptr;
  // Returns the first node, in chain order, that key_match accepts, or null when none does.
  for (node *n = buckets[key_hash(key) & mask]; n; n = n->next) {
    if (key_match(n->thing, key))
      return n->thing;
  }
  return nullptr;
}

int VoidPointerHashTable::remove(const hash_table_thing *thing)
{
  if (!buckets)
    return 0;
  // Walks by the address of each link, so a match at the head or in the middle is unlinked with
  // one assignment; identity is by pointer, and 0 is returned when the thing is absent.
  for (node **link = &buckets[thing_hash(thing) & mask]; *link; link = &(*link)->next) {
    node *n = *link;
    if (n->thing == thing) {
      *link = n->next;
      std::free(n);
      --count;
      return 1;
    }
  }
  return 0;
}

void VoidPointerHashTable::clear()
{
  if (!buckets)
    return;
  // Frees only the nodes; the things they point at belong to the owner.
  for (uint32_t i = 0; i < capacity; ++i) {
    node *n = buckets[i];
    while (n) {
      node *next = n->next;
      std::free(n);
      n = next;
    }
    buckets[i] = nullptr;
  }
  count = 0;
}

void VoidPointerHashTable::expand_hash_table()
{
  if (!buckets)
    return;
  uint32_t new_capacity = capacity * 2;
  node **grown = nullptr;
  // Doubling 2^31 wraps to 0, which fails this test and takes the old-table path.
  if (new_capacity > capacity)
    grown = static_cast<node **>(std::calloc(new_capacity, sizeof(node *)));
  if (!grown) {
    // The old buckets, capacity and mask stay in use; chains just get longer.
    char msg[200];
    std::snprintf(msg, sizeof(msg),
                  "Error in VoidPointerHashTable::expand_hash_table(), unable to allocate table of size %d.  Using "
                  "old table.",
                  (int)new_capacity);
    library_code_notify(msg, 2, 0);
    return;
  }
  uint32_t new_mask = new_capacity - 1;
  // Move every node by its stored hash, so the owner's functions are not called.
  for (uint32_t i = 0; i < capacity; ++i) {
    node *n = buckets[i];
    while (n) {
      node *next = n->next;
      // Example: a node with hash 0x301 sits in bucket 1 under mask 255 and moves to bucket 257
      // under mask 511; a node either stays put or moves up by the old capacity.
      uint32_t index = n->hash & new_mask;
      n->next = grown[index];
      grown[index] = n;
      n = next;
    }
  }
  std::free(buckets);
  buckets = grown;
  capacity = new_capacity;
  mask = new_mask;
}

// ---------------------------------------------------------------------------

static inline uint32_t hash_mix(uint32_t h, uint8_t b)
{
  h += b;
  h *= 1025u;
  h ^= h >> 6;
  return h;
}

static inline uint32_t hash_finish(uint32_t h)
{
  h *= 9u;
  h ^= h >> 11;
  h *= 32769u;
  return h;
}

// Hashes the bytes up to the terminator, then the byte count low byte first, so a null string and
// an empty one hash the same. Example: "ab" mixes 'a', 'b', then 2, 0, 0, 0 before the finish.
uint32_t calc_string_uint32_hash(const char *s)
{
  uint32_t h = 0x5D3B915Du;
  uint32_t n = 0;
  if (s) {
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; ++p, ++n)
      h = hash_mix(h, *p);
  }
  for (int i = 0; i < 4; ++i)
    h = hash_mix(h, (uint8_t)(n >> (8 * i)));
  return hash_finish(h);
}

uint32_t calc_data_uint32_hash(const void *data, int32_t length)
{
  // The length is folded into the seed rather than mixed in after the data; null data, or a length
  // of zero or less, hashes the seed alone.
  uint32_t h = 0x5D3B915Du + (uint32_t)length;
  if (data) {
    const unsigned char *p = static_cast<const unsigned char *>(data);
    for (int32_t i = 0; i < length; ++i)
      h = hash_mix(h, p[i]);
  }
  return hash_finish(h);
}
