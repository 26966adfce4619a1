// The output of one step of the conversion, as the pieces it is written in.
#pragma once

#include <cstddef>
#include <string_view>

#include "memory/held_bytes.h"

namespace stpconv {

/// The output of converting one batch or one part of a long line, in the order it is written:
/// bytes formed where the lines lie, a few bytes formed apart, and bytes held from earlier reads
/// (handed out a chunk at a time). Nothing is copied to put them together.
class OutputPieces {
 public:
  /// The most pieces one step makes: a long line's end can add a TAB, a held field and a line
  /// end to what it streams, after the key and TAB its first part added.
  static constexpr std::size_t kMostPieces = 8;

  void clear() {
    count_ = taken_ = 0;
    reader_ = {};
  }
  /// Adds `bytes`, which must stay where they are until taken; nothing for none.
  void add(std::string_view bytes) {
    if (!bytes.empty()) pieces_[count_++] = {bytes, nullptr, 0, 0};
  }
  /// Adds the held bytes from `from` up to `to`, which must stay held until taken.
  void addHeld(const HeldBytes& held, std::size_t from, std::size_t to) {
    if (from < to) pieces_[count_++] = {{}, &held, from, to};
  }
  /// The next piece to write; empty once every piece has been taken.
  [[nodiscard]] std::string_view next() {
    for (;;) {
      if (const std::string_view fromHeld = reader_.next(); !fromHeld.empty()) return fromHeld;
      if (taken_ == count_) return {};
      const Piece& piece = pieces_[taken_++];
      if (piece.held == nullptr) return piece.bytes;
      reader_ = HeldBytes::Reader(*piece.held, piece.from, piece.to);
    }
  }

 private:
  struct Piece {
    std::string_view bytes;
    const HeldBytes* held;
    std::size_t from, to;
  };
  Piece pieces_[kMostPieces] = {};
  std::size_t count_ = 0;
  std::size_t taken_ = 0;
  HeldBytes::Reader reader_;
};

}  // namespace stpconv
