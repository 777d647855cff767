// The shortest edit script between two sequences of lines: which lines to
// keep, remove and insert so that the first becomes the second, with as few
// removals and insertions as possible (Myers' greedy algorithm). The search
// is bounded, so that a difference too large to be worth showing line by line
// costs little time and memory: past the bounds there is no script.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace quillmark::cli {

/// How far the search may go before it gives up.
struct DiffBounds {
  /// The lines of both sequences together.
  std::size_t lines = std::size_t{1} << 20;
  /// The removals and insertions together (the edit distance).
  std::size_t edits = 4096;
  /// The lines compared and the diagonals tried, together.
  std::size_t work = std::size_t{1} << 27;
};

/// A run of lines that the script keeps, removes from the first sequence or
/// inserts from the second.
struct DiffRun {
  enum class Kind { keep, remove, insert };
  Kind kind = Kind::keep;
  std::size_t count = 0;
};

/// The shortest edit script from `from` to `to`, as runs in order, lines
/// compared with ==; adjacent runs are of different kinds, and removals come
/// before insertions where both are possible. None when a bound is passed.
std::optional<std::vector<DiffRun>> diff_lines(const std::vector<std::string_view>& from,
                                               const std::vector<std::string_view>& to,
                                               const DiffBounds& bounds = {});

}  // namespace quillmark::cli
