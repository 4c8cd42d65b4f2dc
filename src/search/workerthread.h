// A thread that runs one function: the search's loaders start their workers with it. It is
// a QThread; std::thread, which the build's workers use, serves as well (the MinGW-w64
// toolchain is the posix-thread one).
#pragma once

#include <QThread>

#include <functional>
#include <memory>
#include <utility>

namespace norvik {

class WorkerThread final : public QThread {
 public:
  explicit WorkerThread(std::function<void()> work) : work_(std::move(work)) {}
  // Waits for the function to return.
  ~WorkerThread() override { wait(); }

  // A started thread that runs work.
  static std::unique_ptr<WorkerThread> Start(std::function<void()> work) {
    auto thread = std::make_unique<WorkerThread>(std::move(work));
    thread->start();
    return thread;
  }

 protected:
  void run() override { work_(); }

 private:
  std::function<void()> work_;
};

}  // namespace norvik
