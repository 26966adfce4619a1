#include "memory/held_bytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace stpconv {

// A chunk's bytes follow its header in the same allocation.
struct HeldBytes::Chunk {
  Chunk* next;
  std::size_t capacity;
  std::size_t size;
  [[nodiscard]] char* bytes() { return reinterpret_cast<char*>(this + 1); }
  [[nodiscard]] const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
};

// Chunks grow by doubling from a small first one, as most lines held are short (a WTW pair's
// first line cut by the end of a batch), up to a size at which one more copy of a chunk costs
// little beside the work of converting it.
bool HeldBytes::addChunk(std::size_t atLeast) {
  constexpr std::size_t kFirstChunk = 256;
  const std::size_t wanted = last_ == nullptr ? kFirstChunk : std::min(2 * last_->capacity, kLargestChunk);
  const std::size_t capacity = std::max(wanted, std::min(atLeast, kLargestChunk));
  auto* chunk = static_cast<Chunk*>(std::malloc(sizeof(Chunk) + capacity));
  if (chunk == nullptr) return false;
  *chunk = {nullptr, capacity, 0};
  (last_ != nullptr ? last_->next : first_) = chunk;
  last_ = chunk;
  return true;
}

bool HeldBytes::append(std::string_view bytes) {
  while (!bytes.empty()) {
    if (last_ == nullptr || last_->size == last_->capacity) {
      if (!addChunk(bytes.size())) return false;
    }
    const std::size_t n = std::min(bytes.size(), last_->capacity - last_->size);
    std::memcpy(last_->bytes() + last_->size, bytes.data(), n);
    last_->size += n;
    size_ += n;
    bytes.remove_prefix(n);
  }
  return true;
}

void HeldBytes::clear() {
  for (Chunk* chunk = first_; chunk != nullptr;) std::free(std::exchange(chunk, chunk->next));
  first_ = last_ = nullptr;
  size_ = 0;
}

HeldBytes::Reader::Reader(const HeldBytes& held, std::size_t from, std::size_t to) : left_(to - from) {
  const Chunk* chunk = held.first_;
  while (chunk != nullptr && from >= chunk->size) {
    from -= chunk->size;
    chunk = chunk->next;
  }
  chunk_ = chunk;
  offset_ = from;
  if (chunk == nullptr) left_ = 0;
}

std::string_view HeldBytes::Reader::next() {
  const auto* chunk = static_cast<const Chunk*>(chunk_);
  while (left_ != 0 && chunk != nullptr && offset_ == chunk->size) {
    chunk = chunk->next;
    offset_ = 0;
  }
  chunk_ = chunk;
  if (left_ == 0 || chunk == nullptr) return {};
  const std::size_t n = std::min(left_, chunk->size - offset_);
  const std::string_view piece(chunk->bytes() + offset_, n);
  offset_ += n;
  left_ -= n;
  return piece;
}

}  // namespace stpconv
