// The parts of the temporary outputs that are the same on every system: the
// names, the slots a signal handler reads, and which leftovers may go.
#include "platform/temporaries.h"

#include <atomic>
#include <csignal>
#include <cstring>

namespace {

struct TemporarySlot {
  volatile std::sig_atomic_t used = 0;
  char path[4096] = {};
};
TemporarySlot temporaries[kTemporarySlots];

// The process that a temporary file's name names, or 0.
unsigned long OwnerOf(const std::string& name) {
  const size_t prefix = sizeof temporaries_detail::kPrefix - 1;
  if (name.compare(0, prefix, temporaries_detail::kPrefix) != 0) return 0;
  const size_t dash = name.find('-', prefix);
  if (dash == std::string::npos || dash == prefix || dash - prefix > 9) return 0;
  const std::string digits = name.substr(prefix, dash - prefix);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoul(digits);
}

}  // namespace

std::string TemporaryName(const std::string& unique) {
  return temporaries_detail::kPrefix + std::to_string(temporaries_detail::ProcessId()) + "-" + unique;
}

bool temporaries_detail::IsLeftover(const std::string& name) {
  const unsigned long pid = OwnerOf(name);
  return pid != 0 && pid != ProcessId() && ProcessGone(pid);
}

void RegisterTemporary(const std::string& path) {
  for (TemporarySlot& slot : temporaries) {
    if (slot.used || path.size() >= sizeof slot.path) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    // The path is whole before a handler can see the slot in use.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used = 1;
    return;
  }
}

// One registration ends: a name registered twice (a second output trying the
// name that the first one's file holds) stays registered for the other.
void UnregisterTemporary(const std::string& path) {
  for (TemporarySlot& slot : temporaries) {
    if (slot.used && path == slot.path) {
      slot.used = 0;
      return;
    }
  }
}

void RemoveTemporaries() {
  for (TemporarySlot& slot : temporaries)
    if (slot.used) temporaries_detail::RemoveFileNow(slot.path);
}
