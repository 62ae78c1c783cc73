/*
 * Counts the bytes each input holds against one shared limit; an input that would exceed it sleeps
 * until others release, unless its ticket is the lowest still registered.
 */
#include "mapxml/inflate_budget.h"

namespace sima2mif {

InflateBudget& InflateBudget::Process() {
  static InflateBudget budget(kProcessBytes);
  return budget;
}

uint64_t InflateBudget::HeldByAll() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

InflateBudget::Input::Input(InflateBudget& budget, uint64_t cap) : budget_(budget), cap_(cap) {
  std::lock_guard<std::mutex> lock(budget_.mutex_);
  ticket_ = budget_.next_ticket_++;
  budget_.inputs_.insert(ticket_);
}

InflateBudget::Input::~Input() {
  std::lock_guard<std::mutex> lock(budget_.mutex_);
  budget_.held_ -= held_;
  budget_.inputs_.erase(ticket_);
  // Erasing the ticket can make a sleeping input the first in line, so waiters must wake even if
  // no bytes were returned.
  budget_.changed_.notify_all();
}

bool InflateBudget::Input::Hold(uint64_t bytes) {
  // Comparing with the remainder avoids the overflow that held_ + bytes could have.
  if (bytes > cap_ - held_) return false;
  std::unique_lock<std::mutex> lock(budget_.mutex_);
  budget_.changed_.wait(lock, [&] {
    return budget_.held_ + bytes <= budget_.bytes_ || *budget_.inputs_.begin() == ticket_;
  });
  budget_.held_ += bytes;
  held_ += bytes;
  return true;
}

void InflateBudget::Input::Release(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(budget_.mutex_);
  budget_.held_ -= bytes;
  held_ -= bytes;
  budget_.changed_.notify_all();
}

}  // namespace sima2mif
