#include "io/VX_BackgroundWrites.h"

#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Writers {
  std::vector<std::thread> threads;

  void Wait() {
    for (std::thread& t : threads) t.join();
    threads.clear();
  }

  // A run that ends through exit() with writes pending still finishes them.
  ~Writers() { Wait(); }
};

Writers& writers() {
  static Writers instance;
  return instance;
}

thread_local bool running_job = false;

void run_job(const std::function<void()>& job) {
  running_job = true;
  job();
  running_job = false;
}

}  // namespace

void queue_background_write(std::function<void()> job) {
  try {
    // The thread takes a copy, so a refused thread leaves job to run here.
    writers().threads.emplace_back([job] { run_job(job); });
  } catch (const std::system_error&) {
    // No other thread to be had: the write is done here and now.
    run_job(job);
  }
}

bool in_background_write() { return running_job; }

void wait_for_background_writes() { writers().Wait(); }
