/*
 * Frees and searches the line table along its Next links, and settles how many channels a volume
 * access carries.
 */
#include "audio/mixer_details.h"

#include <utility>

namespace quenbrel {

TMixDetails::~TMixDetails() {
  std::unique_ptr<TMixDetails> rest = std::move(Next);
  while (rest) rest = std::move(rest->Next);  // each freed entry has no Next left to free
}

DWORD VolumeChannels(const TMixDetails& entry) {
  if (entry.SingleChannel) return 1;
  // Channels of 0 or 1 without SingleChannel still gives 2, while 6 gives 6.
  return entry.Channels > 2 ? entry.Channels : 2;
}

const TMixDetails* FindMixDetails(const TMixDetails* table, std::uint16_t destination,
                                  std::uint16_t source) {
  for (const TMixDetails* entry = table; entry != nullptr; entry = entry->Next.get()) {
    if (entry->Destination == destination && entry->Source == source) return entry;
  }
  return nullptr;
}

}  // namespace quenbrel
