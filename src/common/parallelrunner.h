// The one way Norvik's own code runs work on other threads: items made by worker threads a
// bounded window ahead of the one thread that takes them (the taker), each taken by its
// ticket, once.
//
// Items are numbered by tickets 0, 1, 2, ... in the order they are handed out, and workers
// begin them in that order. A runner either hands out the items 0 .. count-1 itself, as the
// window allows (a fixed list: taken in ticket order), or is given them one by one with
// Submit (the walk's folders, taken in whatever order the walk reaches them). At most Window
// items are handed out and not yet taken, the one the taker holds included: a fixed list
// hands out the next item when the taker lets one go, Submit refuses while the window is
// full. Each item lives in a place of the window that keeps its memory from one item to the
// next (an item's buffers grow once, not for every item).
//
// Sleeping and waking: a worker sleeps only while there is nothing to begin, the taker only
// while the item it takes is not made; each is woken once, by the side that ends its wait,
// and only when it sleeps. So a use whose items are batches (a hundred files) costs at most
// one wake-up per batch on either side. A fixed list goes without a lock otherwise: item k
// lives in place k % Window, a worker claims the next item with one atomic step and begins
// it once the item a window before it has been let go, and the taker sees an item made by
// its place's flag (a side that is to sleep announces it before it looks for the last time,
// and the other wakes it when it sees the announcement after its own change).
//
// Threads: each runner starts its workers when it is made and joins them before its
// destructor returns, so a worker lives for this one use only. That is what lets
// FirstOnThread change what belongs to the thread for the rest of its life (the build's tag
// workers take a descriptor table of their own: db/descriptortable.h). With no workers the
// taker makes each item itself, on its own thread, when it takes it (FirstOnThread is not
// called there: the taker's thread outlives the use).
//
// Cancel and early stop: once the cancel token is set, or Stop is called (the destructor
// calls it), no item is begun any more; the items being made are finished (their work may
// end them early when it sees Stopped), and taking an item that was not made gives null.
// An exception thrown by the work of an item is thrown again from the Take of that item;
// the other items are not affected.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "common/canceltoken.h"

namespace norvik {

// How many workers a use takes: the one rule every use states its case to.
struct WorkerRule {
  int Asked = 0;  // > 0: this many (at most one per item when Items is known)
  // Otherwise one per core, and:
  bool TakerBusy = false;  // the taker keeps a core busy itself: beyond two cores, one is left
                           // to it (a taker waiting for a core holds up every worker)
  int AtMost = 0;          // 0: no limit
  std::size_t Items = 0;   // the use's items; 0: not known beforehand
  std::size_t ItemsPerWorker = 1;  // a thread for every this many items at most: starting
                                   // one costs more than a small item takes
};

// The cores this process may run on (at least 1).
int MachineCores();
// The workers the rule gives (at least 1).
int WorkerCount(const WorkerRule& rule);

struct RunnerOptions {
  // Worker threads; 0: none, the taker makes each item when it takes it.
  int Workers = 0;
  // Items handed out and not taken yet, the one the taker holds included; 0: two per worker.
  std::size_t Window = 0;
  // Read before each item is begun; once set, no item is begun any more.
  const CancelToken* Cancel = nullptr;
  // Called first on each worker thread, before its work is made (never on the taker's).
  std::function<void()> FirstOnThread;
};

// Paces something the taker does while it waits for an item (the build's event passes):
// Run is called each time Interval has passed in a wait, counted over every wait of every
// Take it is given to.
struct WhileWaiting {
  std::chrono::milliseconds Interval{10};
  std::function<void()> Run;
  std::chrono::steady_clock::time_point Next = {};  // the runner's
};

template <typename Item>
class ParallelRunner {
 public:
  // What a worker does for one item: fills in item (which holds what the previous item of
  // its place left, and what Submit's prepare set).
  using Work = std::function<void(std::size_t ticket, Item& item)>;
  // Made once on each worker thread (on the taker's without workers): the thread's work,
  // holding what the thread keeps from item to item.
  using MakeWork = std::function<Work()>;
  static constexpr std::size_t kNoTicket = ~std::size_t(0);

  // The items 0 .. count-1 (the ticket is the item's number), taken in that order.
  ParallelRunner(std::size_t count, MakeWork makeWork, const RunnerOptions& options)
      : counted_(true), count_(count), makeWork_(std::move(makeWork)), options_(options) {
    Begin(std::max<std::size_t>(1, std::min(count, WindowOf(options))),
          std::min<std::size_t>(count, std::size_t(std::max(0, options.Workers))));
  }
  // Items given with Submit, taken in any order.
  ParallelRunner(MakeWork makeWork, const RunnerOptions& options)
      : counted_(false), makeWork_(std::move(makeWork)), options_(options) {
    Begin(WindowOf(options), std::size_t(std::max(0, options.Workers)));
  }
  // Stops and waits for the workers.
  ~ParallelRunner() {
    Stop();
    for (std::thread& t : threads_) t.join();
  }
  ParallelRunner(const ParallelRunner&) = delete;
  ParallelRunner& operator=(const ParallelRunner&) = delete;

  // Hands out one more item (a runner made without a count): prepare(item) gives it what
  // the work needs, on the calling thread. Its ticket, or kNoTicket when the window is full
  // or the runner has stopped (nothing is prepared then).
  template <typename Prepare>
  std::size_t Submit(Prepare&& prepare) {
    const std::lock_guard lock(mutex_);
    if (counted_ || stopped_ || free_.empty()) return kNoTicket;
    const std::size_t p = free_.back();
    prepare(places_[p].Value);
    free_.pop_back();
    return EnqueueLocked(p);
  }

  // The item of ticket, once made; the taker may use it until its next Take (or the end).
  // Lets go of the item taken before, first. Null when the item was not made (the runner
  // stopped before it was begun) or the ticket is not one to take now (beyond the list, or
  // not handed out, or taken before). Rethrows what the item's work threw. meanwhile, where
  // given, runs while it waits.
  Item* Take(std::size_t ticket, WhileWaiting* meanwhile = nullptr) {
    Place* place = counted_ ? TakeFromList(ticket, meanwhile) : TakeSubmitted(ticket, meanwhile);
    if (place == nullptr) return nullptr;
    if (place->Error) {
      const std::exception_ptr error = std::exchange(place->Error, nullptr);
      std::rethrow_exception(error);
    }
    return &place->Value;
  }

  // Begins no item any more; the ones being made are finished. Does not wait for them.
  void Stop() {
    const std::lock_guard lock(mutex_);
    StopLocked();
  }
  // Whether Stop was called or the cancel token was seen set. Lock-free: the work of a
  // long item may poll it to end early.
  bool Stopped() const noexcept { return stopping_.load(); }
  // The worker threads started (0: the taker makes every item).
  int Workers() const { return int(threads_.size()); }
  // The places of the window.
  std::size_t Window() const { return placeCount_; }

 private:
  // The state of a place of a runner given its items (under mutex_).
  enum class State { Free, Queued, Running, Made, Held, Dropped };
  struct Place {
    Item Value{};
    std::exception_ptr Error;
    // Given items.
    std::size_t Ticket = kNoTicket;
    State Status = State::Free;
    // A fixed list.
    std::atomic<std::size_t> Begun{kNoTicket};  // the item a worker has begun in it
    std::atomic<std::size_t> Made{kNoTicket};   // the item made in it
    std::atomic<int> Waiting{0};                // workers waiting for it to be let go
    std::condition_variable Freed;              // where they sleep
  };
  static constexpr std::size_t kNone = ~std::size_t(0);

  static std::size_t WindowOf(const RunnerOptions& options) {
    if (options.Window > 0) return options.Window;
    return std::max<std::size_t>(1, 2 * std::size_t(std::max(0, options.Workers)));
  }

  void Begin(std::size_t places, std::size_t workers) {
    placeCount_ = places;
    places_ = std::make_unique<Place[]>(places);
    if (!counted_) {
      free_.reserve(places);
      for (std::size_t p = places; p > 0; --p) free_.push_back(p - 1);
    }
    threads_.reserve(workers);
    for (std::size_t t = 0; t < workers; ++t) threads_.emplace_back([this] { Run(); });
  }

  bool CancelSeen() {
    if (options_.Cancel == nullptr || !options_.Cancel->Cancelled()) return false;
    Stop();
    return true;
  }

  void Run() {
    if (options_.FirstOnThread) options_.FirstOnThread();
    const Work work = makeWork_();
    if (counted_) MakeList(work);
    else MakeSubmitted(work);
  }

  // Runs work for one item in place, keeping what it throws for the taker.
  static void MakeIn(const Work& work, std::size_t ticket, Place& place) {
    try {
      work(ticket, place.Value);
    } catch (...) {
      place.Error = std::current_exception();
    }
  }

  // ---- a fixed list

  void MakeList(const Work& work) {
    for (;;) {
      if (stopping_.load() || CancelSeen()) return;
      const std::size_t k = claimed_.fetch_add(1);
      if (k >= count_) return;
      Place& place = places_[k % placeCount_];
      if (k >= released_.load() + placeCount_) {
        // The item a window before this one is still the taker's.
        std::unique_lock lock(mutex_);
        place.Waiting.fetch_add(1);
        place.Freed.wait(lock, [&] { return stopping_.load() || k < released_.load() + placeCount_; });
        place.Waiting.fetch_sub(1);
      }
      if (stopping_.load()) return;
      // Once begun, an item is made: a taker that has seen the stop waits for it then.
      place.Begun.store(k);
      MakeIn(work, k, place);
      place.Made.store(k);
      if (takerWaits_.load() == k) {
        const std::lock_guard lock(mutex_);
        made_.notify_one();
      }
    }
  }

  Place* TakeFromList(std::size_t k, WhileWaiting* meanwhile) {
    // The item taken before is let go: its place is free for the item a window after it.
    if (held_ != kNone) {
      const std::size_t before = std::exchange(held_, kNone);
      released_.store(before + 1);
      Place& freed = places_[before % placeCount_];
      if (freed.Waiting.load() > 0) {
        const std::lock_guard lock(mutex_);
        freed.Freed.notify_all();
      }
    }
    if (k >= count_ || k < released_.load() || k >= released_.load() + placeCount_) return nullptr;
    Place& place = places_[k % placeCount_];
    if (place.Made.load() != k) {
      if (threads_.empty()) {
        if (stopping_.load() || CancelSeen()) return nullptr;
        if (!here_) here_ = makeWork_();
        place.Begun.store(k);
        MakeIn(here_, k, place);
        place.Made.store(k);
      } else {
        std::unique_lock lock(mutex_);
        takerWaits_.store(k);
        const bool made = WaitLocked(lock, meanwhile, [&] {
          return place.Made.load() == k || (stopping_.load() && place.Begun.load() != k);
        });
        takerWaits_.store(kNoTicket);
        if (!made || place.Made.load() != k) return nullptr;
      }
    }
    held_ = k;
    return &place;
  }

  // ---- items given one by one

  void MakeSubmitted(const Work& work) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!stopped_ && options_.Cancel != nullptr && options_.Cancel->Cancelled()) StopLocked();
      if (stopped_) return;
      if (queue_.empty()) {
        ++idle_;
        work_.wait(lock);
        --idle_;
        continue;
      }
      const std::size_t p = queue_.front();
      queue_.pop_front();
      Place& place = places_[p];
      place.Status = State::Running;
      lock.unlock();
      MakeIn(work, place.Ticket, place);
      lock.lock();
      place.Status = State::Made;
      if (takerWaits_.load() == place.Ticket) made_.notify_one();
    }
  }

  Place* TakeSubmitted(std::size_t ticket, WhileWaiting* meanwhile) {
    std::unique_lock lock(mutex_);
    if (held_ != kNone) FreeLocked(std::exchange(held_, kNone));
    const std::size_t p = FindLocked(ticket);
    if (p == kNone) return nullptr;
    Place& place = places_[p];
    if (place.Status == State::Queued && threads_.empty()) {
      // Made here, without workers.
      if (options_.Cancel != nullptr && options_.Cancel->Cancelled()) {
        StopLocked();
      } else {
        queue_.erase(std::find(queue_.begin(), queue_.end(), p));
        place.Status = State::Running;
        lock.unlock();
        if (!here_) here_ = makeWork_();
        MakeIn(here_, ticket, place);
        lock.lock();
        place.Status = State::Made;
      }
    } else {
      takerWaits_.store(ticket);
      WaitLocked(lock, meanwhile,
                 [&] { return place.Status != State::Queued && place.Status != State::Running; });
      takerWaits_.store(kNoTicket);
    }
    if (place.Status != State::Made) {
      FreeLocked(p);
      return nullptr;
    }
    place.Status = State::Held;
    held_ = p;
    return &place;
  }

  std::size_t EnqueueLocked(std::size_t p) {
    Place& place = places_[p];
    place.Ticket = next_++;
    place.Status = State::Queued;
    queue_.push_back(p);
    if (idle_ > 0) work_.notify_one();
    return place.Ticket;
  }
  void FreeLocked(std::size_t p) {
    places_[p].Status = State::Free;
    places_[p].Ticket = kNoTicket;
    free_.push_back(p);
  }
  std::size_t FindLocked(std::size_t ticket) const {
    if (ticket == kNoTicket) return kNone;
    for (std::size_t p = 0; p < placeCount_; ++p)
      if (places_[p].Ticket == ticket && places_[p].Status != State::Free) return p;
    return kNone;
  }

  // ---- both

  // Waits on made_ until done() holds, running meanwhile at its pace. done() once it holds.
  template <typename Done>
  bool WaitLocked(std::unique_lock<std::mutex>& lock, WhileWaiting* meanwhile, const Done& done) {
    while (!done()) {
      if (meanwhile == nullptr || !meanwhile->Run) {
        made_.wait(lock);
        continue;
      }
      const auto now = std::chrono::steady_clock::now();
      if (meanwhile->Next == std::chrono::steady_clock::time_point{})
        meanwhile->Next = now + meanwhile->Interval;
      if (now < meanwhile->Next && made_.wait_until(lock, meanwhile->Next) != std::cv_status::timeout)
        continue;
      if (done()) break;
      meanwhile->Next = std::chrono::steady_clock::now() + meanwhile->Interval;
      lock.unlock();
      meanwhile->Run();
      lock.lock();
    }
    return true;
  }

  void StopLocked() {
    if (stopped_) return;
    stopped_ = true;
    stopping_.store(true);
    for (const std::size_t p : queue_) places_[p].Status = State::Dropped;
    queue_.clear();
    work_.notify_all();
    made_.notify_all();
    if (counted_)
      for (std::size_t p = 0; p < placeCount_; ++p) places_[p].Freed.notify_all();
  }

  const bool counted_;
  const std::size_t count_ = 0;
  const MakeWork makeWork_;
  const RunnerOptions options_;
  std::mutex mutex_;
  std::condition_variable work_;  // workers of given items sleep here while there is none
  std::condition_variable made_;  // the taker sleeps here for the item it takes
  std::size_t placeCount_ = 0;
  std::unique_ptr<Place[]> places_;
  std::size_t held_ = kNone;  // the taker's: its item (a fixed list) or place (given items)
  std::atomic<std::size_t> takerWaits_{kNoTicket};
  std::atomic<bool> stopping_{false};  // stopped_, read without the lock
  bool stopped_ = false;
  // A fixed list.
  std::atomic<std::size_t> claimed_{0};   // the next item a worker claims
  std::atomic<std::size_t> released_{0};  // every item below it has been let go
  // Given items (under mutex_).
  std::vector<std::size_t> free_;   // places holding no item
  std::deque<std::size_t> queue_;   // places whose items wait to be begun, in ticket order
  std::size_t next_ = 0;            // the next ticket
  int idle_ = 0;                    // workers asleep in work_
  Work here_;                       // the taker's, without workers
  std::vector<std::thread> threads_;  // last: they start once the rest is made
};

}  // namespace norvik
