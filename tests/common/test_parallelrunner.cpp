// The parallel runner: items taken in order whatever the workers' pace, the window bound,
// cancel and stop, exceptions, items given one by one, the taker's waits, the worker count.
// Waits in these tests are for states the runner's workers reach, never for a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/canceltoken.h"
#include "common/parallelrunner.h"

namespace norvik {
namespace {

using Clock = std::chrono::steady_clock;

// Waits until done() holds; false after a minute (the runner is stuck).
template <typename Done>
bool WaitFor(const Done& done) {
  const auto until = Clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (Clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

// Work whose cost differs from item to item, so that workers finish out of order.
std::uint64_t Busy(std::size_t ticket) {
  std::uint64_t x = ticket + 1;
  const std::size_t rounds = (ticket * 7919) % 5000;
  for (std::size_t i = 0; i < rounds; ++i) x = x * 6364136223846793005ULL + 1442695040888963407ULL;
  return x;
}

struct Made {
  std::size_t Ticket = ~std::size_t(0);
  std::uint64_t Value = 0;
  std::thread::id Thread;
  std::size_t Before = ~std::size_t(0);  // the ticket the place held before
};

ParallelRunner<Made>::MakeWork Maker() {
  return [] {
    return [](std::size_t ticket, Made& item) {
      item.Before = item.Ticket;
      item.Ticket = ticket;
      item.Value = Busy(ticket);
      item.Thread = std::this_thread::get_id();
    };
  };
}

TEST(ParallelRunner, TakesEveryItemInOrderWithAnyNumberOfWorkers) {
  struct Case { int Workers; std::size_t Window; std::size_t Count; };
  const Case cases[] = {{0, 0, 300}, {1, 0, 300}, {1, 1, 50}, {3, 2, 300}, {8, 0, 1000},
                        {8, 64, 1000}, {16, 5, 7}, {4, 0, 0}, {4, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Workers << " workers, window " << c.Window << ", "
                                    << c.Count << " items");
    RunnerOptions options;
    options.Workers = c.Workers;
    options.Window = c.Window;
    ParallelRunner<Made> runner(c.Count, Maker(), options);
    EXPECT_EQ(runner.Workers(), int(std::min<std::size_t>(c.Count, std::size_t(c.Workers))));
    std::vector<std::thread::id> threads;
    for (std::size_t i = 0; i < c.Count; ++i) {
      const Made* item = runner.Take(i);
      ASSERT_NE(item, nullptr) << i;
      EXPECT_EQ(item->Ticket, i);
      EXPECT_EQ(item->Value, Busy(i));
      if (std::find(threads.begin(), threads.end(), item->Thread) == threads.end())
        threads.push_back(item->Thread);
    }
    EXPECT_EQ(runner.Take(c.Count), nullptr);  // none beyond the list
    if (c.Workers == 0 && c.Count > 0) {
      // Made by the taker, when it took them.
      ASSERT_EQ(threads.size(), 1u);
      EXPECT_EQ(threads[0], std::this_thread::get_id());
    }
    if (c.Workers > 0) {
      EXPECT_EQ(std::find(threads.begin(), threads.end(), std::this_thread::get_id()), threads.end());
      EXPECT_LE(threads.size(), std::size_t(c.Workers));
    }
  }
}

TEST(ParallelRunner, AnItemFindsWhatThePreviousItemOfItsPlaceLeft) {
  RunnerOptions options;
  options.Window = 2;
  ParallelRunner<Made> runner(6, Maker(), options);
  for (std::size_t i = 0; i < 6; ++i) {
    const Made* item = runner.Take(i);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Before, i < 2 ? ~std::size_t(0) : i - 2) << i;
  }
}

TEST(ParallelRunner, BeginsNoItemMoreThanTheWindowAheadOfTheTaker) {
  struct Case { int Workers; std::size_t Window; };
  for (const Case c : {Case{1, 1}, Case{4, 3}, Case{8, 8}, Case{3, 20}}) {
    SCOPED_TRACE(testing::Message() << c.Workers << " workers, window " << c.Window);
    constexpr std::size_t kCount = 60;
    std::atomic<std::size_t> begun{0};
    // Counted before the taker lets an item go, so it is never less than what the runner
    // has let go of.
    std::atomic<std::size_t> letGo{0};
    std::atomic<bool> overrun{false};
    RunnerOptions options;
    options.Workers = c.Workers;
    options.Window = c.Window;
    ParallelRunner<Made> runner(
        kCount,
        [&] {
          return [&](std::size_t ticket, Made& item) {
            if (begun.fetch_add(1) + 1 > letGo.load() + c.Window) overrun = true;
            item.Ticket = ticket;
          };
        },
        options);
    EXPECT_EQ(runner.Window(), c.Window);
    for (std::size_t i = 0; i < kCount; ++i) {
      // The taker lingers until the workers have filled the window.
      const std::size_t full = std::min(kCount, letGo.load() + c.Window);
      ASSERT_TRUE(WaitFor([&] { return begun.load() >= full; })) << "item " << i;
      if (i > 0) ++letGo;  // the Take below lets the item taken before go
      const Made* item = runner.Take(i);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->Ticket, i);
    }
    EXPECT_FALSE(overrun.load());
    EXPECT_EQ(begun.load(), kCount);
  }
}

TEST(ParallelRunner, BeginsNothingOnceCancelledAndGivesNullForWhatWasNotMade) {
  for (const int workers : {0, 1, 4}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    constexpr std::size_t kCount = 1000;
    constexpr std::size_t kWindow = 8;
    CancelToken cancel;
    std::atomic<std::size_t> begun{0};
    RunnerOptions options;
    options.Workers = workers;
    options.Window = kWindow;
    options.Cancel = &cancel;
    ParallelRunner<Made> runner(
        kCount,
        [&] {
          return [&](std::size_t ticket, Made& item) {
            ++begun;
            item.Ticket = ticket;
            if (ticket == 5) cancel.Cancel();
          };
        },
        options);
    std::size_t taken = 0;
    while (taken < kCount && runner.Take(taken) != nullptr) ++taken;
    // Items 0 to 5 were begun before the token was set; a worker may have begun the rest
    // of the window before it saw it, none after.
    EXPECT_GE(taken, 6u);
    EXPECT_LE(taken, 5 + kWindow);
    EXPECT_LE(begun.load(), 5 + kWindow);
    EXPECT_TRUE(runner.Stopped());
    EXPECT_EQ(runner.Take(kCount - 1), nullptr);
  }
}

TEST(ParallelRunner, ATokenSetBeforeTheStartBeginsNothing) {
  for (const int workers : {0, 3}) {
    CancelToken cancel;
    cancel.Cancel();
    std::atomic<int> begun{0};
    RunnerOptions options;
    options.Workers = workers;
    options.Cancel = &cancel;
    ParallelRunner<Made> runner(
        50, [&] { return [&](std::size_t, Made&) { ++begun; }; }, options);
    EXPECT_EQ(runner.Take(0), nullptr) << workers;
    EXPECT_EQ(begun.load(), 0) << workers;
  }
}

TEST(ParallelRunner, AnExceptionComesOutOfTheTakeOfItsItemOnly) {
  for (const int workers : {0, 1, 4}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    RunnerOptions options;
    options.Workers = workers;
    options.Window = 4;
    ParallelRunner<Made> runner(
        20,
        [] {
          return [](std::size_t ticket, Made& item) {
            if (ticket == 3 || ticket == 11) throw std::runtime_error("item " + std::to_string(ticket));
            item.Ticket = ticket;
          };
        },
        options);
    for (std::size_t i = 0; i < 20; ++i) {
      if (i == 3 || i == 11) {
        EXPECT_THROW(runner.Take(i), std::runtime_error) << i;
        continue;
      }
      const Made* item = runner.Take(i);
      ASSERT_NE(item, nullptr) << i;
      EXPECT_EQ(item->Ticket, i);
    }
  }
}

TEST(ParallelRunner, StopsEarlyAndEndsWhileItemsAreLeft) {
  for (const int workers : {0, 2, 8}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    std::atomic<std::size_t> begun{0};
    constexpr std::size_t kWindow = 6;
    {
      RunnerOptions options;
      options.Workers = workers;
      options.Window = kWindow;
      ParallelRunner<Made> runner(
          100000, [&] { return [&](std::size_t ticket, Made& item) { ++begun; item.Value = Busy(ticket); }; },
          options);
      ASSERT_NE(runner.Take(0), nullptr);
      ASSERT_NE(runner.Take(1), nullptr);
      runner.Stop();
      EXPECT_TRUE(runner.Stopped());
      // What was not begun is not made; what was, may still be taken.
      std::size_t t = 2;
      while (runner.Take(t) != nullptr) ++t;
      EXPECT_LE(t, 2 + kWindow);
    }  // the destructor waits for the workers
    EXPECT_LE(begun.load(), 2 + kWindow);
  }
  // Left without a Stop: the destructor stops it.
  std::atomic<std::size_t> begun{0};
  {
    RunnerOptions options;
    options.Workers = 4;
    options.Window = 4;
    ParallelRunner<Made> runner(
        100000, [&] { return [&](std::size_t, Made&) { ++begun; }; }, options);
    ASSERT_NE(runner.Take(0), nullptr);
  }
  EXPECT_LE(begun.load(), 5u);
}

TEST(ParallelRunner, RunsFirstOnThreadOnEveryWorkerBeforeItsWork) {
  thread_local bool first = false;
  std::atomic<int> calls{0};
  std::atomic<bool> workBeforeFirst{false};
  for (const int workers : {0, 1, 5}) {
    calls = 0;
    RunnerOptions options;
    options.Workers = workers;
    const std::thread::id me = std::this_thread::get_id();
    options.FirstOnThread = [&] {
      first = true;
      ++calls;
    };
    {
      ParallelRunner<Made> runner(
          40,
          [&] {
            if (!first && std::this_thread::get_id() != me) workBeforeFirst = true;
            return [](std::size_t ticket, Made& item) { item.Ticket = ticket; };
          },
          options);
      for (std::size_t i = 0; i < 40; ++i) ASSERT_NE(runner.Take(i), nullptr);
    }  // every worker has run (one may have found the items all taken by the others)
    EXPECT_EQ(calls.load(), workers) << workers;  // never on the taker's thread
  }
  EXPECT_FALSE(first);  // the taker's own thread
  EXPECT_FALSE(workBeforeFirst.load());
}

struct Asked {
  int Input = 0;
  int Output = 0;
};

TEST(ParallelRunner, ItemsGivenOneByOneAreTakenInAnyOrderAndTheWindowRefusesMore) {
  for (const int workers : {0, 1, 3}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    RunnerOptions options;
    options.Workers = workers;
    options.Window = 3;
    ParallelRunner<Asked> runner(
        [] { return [](std::size_t, Asked& item) { item.Output = item.Input * 10; }; }, options);
    std::size_t tickets[5];
    for (int k = 0; k < 3; ++k) tickets[k] = runner.Submit([k](Asked& item) { item.Input = k; });
    EXPECT_EQ(tickets[0], 0u);
    EXPECT_EQ(tickets[2], 2u);
    // Full: refused, and nothing prepared.
    bool prepared = false;
    EXPECT_EQ(runner.Submit([&](Asked&) { prepared = true; }), ParallelRunner<Asked>::kNoTicket);
    EXPECT_FALSE(prepared);
    const Asked* third = runner.Take(tickets[2]);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->Output, 20);
    // Still held by the taker until its next Take.
    EXPECT_EQ(runner.Submit([](Asked&) {}), ParallelRunner<Asked>::kNoTicket);
    const Asked* first = runner.Take(tickets[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Output, 0);
    tickets[3] = runner.Submit([](Asked& item) { item.Input = 3; });
    EXPECT_EQ(tickets[3], 3u);
    EXPECT_EQ(runner.Take(tickets[2]), nullptr);  // taken once only
    for (const std::size_t t : {tickets[3], tickets[1]}) {
      const Asked* item = runner.Take(t);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->Output, item->Input * 10);
    }
    runner.Stop();
    EXPECT_EQ(runner.Submit([](Asked&) {}), ParallelRunner<Asked>::kNoTicket);
  }
}

TEST(ParallelRunner, TheTakerRunsItsOwnWorkAtItsPaceWhileItWaits) {
  // Item 0 cannot be made until the taker has run its own work three times meanwhile.
  std::atomic<int> runs{0};
  RunnerOptions options;
  options.Workers = 2;
  ParallelRunner<Made> runner(
      3,
      [&] {
        return [&](std::size_t ticket, Made& item) {
          if (ticket == 0) WaitFor([&] { return runs.load() >= 3; });
          item.Ticket = ticket;
        };
      },
      options);
  WhileWaiting meanwhile;
  meanwhile.Interval = std::chrono::milliseconds(1);
  meanwhile.Run = [&] { ++runs; };
  const Made* item = runner.Take(0, &meanwhile);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Ticket, 0u);
  EXPECT_GE(runs.load(), 3);
}

TEST(ParallelRunner, WorkerCountRule) {
  const int cores = MachineCores();
  const int leftToTaker = cores > 2 ? cores - 1 : cores;
  struct Case { WorkerRule Rule; int Expected; };
  const Case cases[] = {
      {{}, cores},
      {{.TakerBusy = true}, leftToTaker},
      {{.AtMost = 1}, 1},
      {{.AtMost = 8}, std::min(cores, 8)},
      {{.Asked = 5}, 5},
      {{.Asked = 64}, 64},                     // asked is asked, beyond the cores too
      {{.Asked = 5, .Items = 2}, 2},           // no idle thread
      {{.Items = 1}, 1},
      {{.AtMost = 8, .Items = 4, .ItemsPerWorker = 3}, std::min({cores, 8, 2})},
      {{.Asked = 4, .Items = 4, .ItemsPerWorker = 3}, 4},  // the per-worker share is the default's
      {{.TakerBusy = true, .Items = 1000}, leftToTaker},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WorkerCount(c.Rule), c.Expected)
        << "asked " << c.Rule.Asked << ", busy " << c.Rule.TakerBusy << ", at most " << c.Rule.AtMost
        << ", items " << c.Rule.Items << "/" << c.Rule.ItemsPerWorker;
  }
}

}  // namespace
}  // namespace norvik
