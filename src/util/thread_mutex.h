// A plain non-recursive mutex shared between threads, with a scoped lock.
#ifndef OMBRITH_UTIL_THREAD_MUTEX_H
#define OMBRITH_UTIL_THREAD_MUTEX_H

#include <pthread.h>

// Uses default pthread attributes, so the lock is not recursive. Copying is deleted because a
// pthread_mutex_t must not be copied.
class vesk_thread_mutex {
public:
  vesk_thread_mutex() { pthread_mutex_init(&mutex, nullptr); }
  ~vesk_thread_mutex() { pthread_mutex_destroy(&mutex); }
  vesk_thread_mutex(const vesk_thread_mutex &) = delete;
  vesk_thread_mutex &operator=(const vesk_thread_mutex &) = delete;

  // The return codes of pthread are not checked.
  void lock() { pthread_mutex_lock(&mutex); }
  void unlock() { pthread_mutex_unlock(&mutex); }

private:
  pthread_mutex_t mutex;
};

class vesk_mutex_lock {
public:
  // Locks on construction and unlocks when the scope ends, including on early return or an
  // exception.
  explicit vesk_mutex_lock(vesk_thread_mutex &m) : mutex(m) { mutex.lock(); }
  ~vesk_mutex_lock() { mutex.unlock(); }
  vesk_mutex_lock(const vesk_mutex_lock &) = delete;
  vesk_mutex_lock &operator=(const vesk_mutex_lock &) = delete;

private:
  // Held by reference, so the mutex must outlive every lock taken on it.
  vesk_thread_mutex &mutex;
};

#endif
