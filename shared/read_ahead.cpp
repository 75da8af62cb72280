#include "shared/read_ahead.h"

#include <algorithm>
#include <stdexcept>

namespace kit {

namespace {

// Three readers: a folder's files are opened and read side by side (a reader waits on the
// system as often as it works, so three keep up with a run converting on two cores as on
// many). Each takes a run of names at a time, so that the threads meet seldom, and they wait
// while this much is read and not taken.
constexpr std::size_t kReaders = 3;
constexpr std::size_t kRun = 16;
constexpr std::size_t kAheadBytes = std::size_t{64} << 20;

}  // namespace

ReadAhead::ReadAhead(std::vector<std::string> names, Read read)
    : names_(std::move(names)), read_(std::move(read)), slots_(names_.size()) {
  for (std::size_t i = 0; i < kReaders && i * kRun < names_.size(); ++i) threads_.emplace_back([this] { Run(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void ReadAhead::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::vector<Slot> run;
  for (;;) {
    room_.wait(lock, [&] { return stopping_ || (next_ < names_.size() && aheadBytes_ < kAheadBytes); });
    if (stopping_ || next_ >= names_.size()) return;
    const std::size_t first = next_, end = std::min(names_.size(), first + kRun);
    next_ = end;
    lock.unlock();
    run.assign(end - first, Slot());
    std::size_t bytes = 0;
    for (std::size_t i = first; i < end; ++i) {
      Slot& slot = run[i - first];
      try {
        slot.data = read_(names_[i]);
        if (slot.data) bytes += slot.data->size();
      } catch (...) {
        slot.failure = std::current_exception();
      }
      slot.done = true;
    }
    lock.lock();
    for (std::size_t i = first; i < end; ++i) slots_[i] = std::move(run[i - first]);
    aheadBytes_ += bytes;
    if (waiting_) ready_.notify_one();
  }
}

std::optional<Bytes> ReadAhead::Take(const std::string& name) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (taken_ >= names_.size() || names_[taken_] != name)
    throw std::logic_error("ReadAhead: " + name + " taken out of its turn");
  Slot& slot = slots_[taken_];
  if (!slot.done) {
    waiting_ = true;
    ready_.wait(lock, [&] { return slot.done; });
    waiting_ = false;
  }
  ++taken_;
  Slot out = std::move(slot);
  const bool full = aheadBytes_ >= kAheadBytes;
  if (out.data) aheadBytes_ -= out.data->size();
  lock.unlock();
  if (full) room_.notify_all();
  if (out.failure) std::rethrow_exception(out.failure);
  return std::move(out.data);
}

}  // namespace kit
