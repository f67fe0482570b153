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

}  // namespace

void queue_background_write(std::function<void()> job) {
  try {
    // The thread takes a copy, so a refused thread leaves job to run here.
    writers().threads.emplace_back(job);
  } catch (const std::system_error&) {
    // No other thread to be had: the write is done here and now.
    job();
  }
}

void wait_for_background_writes() { writers().Wait(); }
