#pragma once
// At most a given number of threads inside at once; the others sleep until one leaves. For work
// the system does one at a time however many ask, where more threads at it would only spin in
// the kernel.
//
// Any thread enters and leaves; `inside` is written under `lock` only.

#include <condition_variable>
#include <cstdint>
#include <mutex>

class gate {
 public:
  explicit gate(int32_t room) : room_(room) {}
  gate(const gate&) = delete;
  gate& operator=(const gate&) = delete;

  void enter() {
    std::unique_lock<std::mutex> held(lock_);
    while (inside_ >= room_) left_.wait(held);
    ++inside_;
  }

  void leave() {
    {
      std::lock_guard<std::mutex> held(lock_);
      --inside_;
    }
    left_.notify_one();
  }

 private:
  std::mutex lock_;
  std::condition_variable left_;
  int32_t room_;
  int32_t inside_ = 0;
};

// Inside the gate while it lives.
class inside_gate {
 public:
  explicit inside_gate(gate& g) : gate_(g) { gate_.enter(); }
  ~inside_gate() { gate_.leave(); }
  inside_gate(const inside_gate&) = delete;
  inside_gate& operator=(const inside_gate&) = delete;

 private:
  gate& gate_;
};
