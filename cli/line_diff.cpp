#include "line_diff.hpp"

#include <algorithm>
#include <cstdint>

namespace quillmark::cli {
namespace {

/// The furthest point reached on each diagonal, step by step: for step d,
/// the d + 1 diagonals k = -d, -d + 2, ..., d, as the x (the number of lines
/// of `from` consumed) of the furthest point, or kNone where no path of d
/// edits stays inside the grid.
class Trace {
 public:
  static constexpr std::int64_t kNone = -1;

  /// Starts step d; the steps before it stay readable.
  void begin_step(std::size_t d) { steps_.resize(first(d) + d + 1, static_cast<Point>(kNone)); }

  std::int64_t at(std::size_t d, std::int64_t k) const {
    const auto wide = static_cast<std::int64_t>(d);
    if (k < -wide || k > wide) return kNone;
    return steps_[first(d) + static_cast<std::size_t>((k + wide) / 2)];
  }

  void set(std::size_t d, std::int64_t k, std::int64_t x) {
    steps_[first(d) + static_cast<std::size_t>((k + static_cast<std::int64_t>(d)) / 2)] =
        static_cast<Point>(x);
  }

 private:
  // Points are stored in 32 bits: the sequences have fewer lines than that
  // (DiffBounds::lines is checked against it).
  using Point = std::int32_t;
  static std::size_t first(std::size_t d) { return d * (d + 1) / 2; }
  std::vector<Point> steps_;
};

/// Whether step d on diagonal k comes from diagonal k + 1 (an insertion)
/// rather than from k - 1 (a removal), given the points of step d - 1; and
/// the point where that edit lands. Removals win ties, so that a change shows
/// its removed lines first.
struct Move {
  bool insertion = false;
  std::int64_t x = Trace::kNone;
};

Move move_to(const Trace& trace, std::size_t d, std::int64_t k, std::int64_t n, std::int64_t m) {
  const std::int64_t above = trace.at(d - 1, k + 1);  // insert: x stays, y grows
  const std::int64_t left = trace.at(d - 1, k - 1);   // remove: x grows
  const bool can_insert = above != Trace::kNone && above - k <= m;
  const bool can_remove = left != Trace::kNone && left + 1 <= n;
  if (can_remove && (!can_insert || left + 1 >= above)) return {false, left + 1};
  if (can_insert) return {true, above};
  return {};
}

void add_run(std::vector<DiffRun>& runs, DiffRun::Kind kind, std::size_t count) {
  if (count == 0) return;
  if (!runs.empty() && runs.back().kind == kind) {
    runs.back().count += count;
  } else {
    runs.push_back({kind, count});
  }
}

}  // namespace

std::optional<std::vector<DiffRun>> diff_lines(const std::vector<std::string_view>& from,
                                               const std::vector<std::string_view>& to,
                                               const DiffBounds& bounds) {
  constexpr std::size_t kMostLines = std::size_t{1} << 30;  // fits in a Trace point
  if (from.size() + to.size() > std::min(bounds.lines, kMostLines)) return std::nullopt;
  const auto n = static_cast<std::int64_t>(from.size());
  const auto m = static_cast<std::int64_t>(to.size());
  std::size_t work = 0;
  // Follows the diagonal from (x, x - k) while the lines are the same.
  const auto slide = [&](std::int64_t x, std::int64_t k) {
    std::int64_t y = x - k;
    while (x < n && y < m && from[static_cast<std::size_t>(x)] == to[static_cast<std::size_t>(y)]) {
      ++x;
      ++y;
      ++work;
    }
    return x;
  };

  Trace trace;
  trace.begin_step(0);
  trace.set(0, 0, slide(0, 0));
  std::size_t steps = 0;
  std::int64_t end_k = 0;
  bool reached = trace.at(0, 0) == n && n == m;
  const std::size_t most = std::min(bounds.edits, from.size() + to.size());
  for (std::size_t d = 1; !reached; ++d) {
    if (d > most) return std::nullopt;
    trace.begin_step(d);
    const auto wide = static_cast<std::int64_t>(d);
    for (std::int64_t k = -wide; k <= wide && !reached; k += 2) {
      ++work;
      const Move move = move_to(trace, d, k, n, m);
      if (move.x == Trace::kNone) continue;
      const std::int64_t x = slide(move.x, k);
      trace.set(d, k, x);
      if (x == n && x - k == m) {
        reached = true;
        steps = d;
        end_k = k;
      }
    }
    if (work > bounds.work) return std::nullopt;
  }

  // Back from the end to the start, collecting the runs in reverse.
  std::vector<DiffRun> reversed;
  std::int64_t k = end_k;
  std::int64_t x = trace.at(steps, k);
  for (std::size_t d = steps; d > 0; --d) {
    const Move move = move_to(trace, d, k, n, m);
    add_run(reversed, DiffRun::Kind::keep, static_cast<std::size_t>(x - move.x));
    add_run(reversed, move.insertion ? DiffRun::Kind::insert : DiffRun::Kind::remove, 1);
    k += move.insertion ? 1 : -1;
    x = trace.at(d - 1, k);
  }
  add_run(reversed, DiffRun::Kind::keep, static_cast<std::size_t>(x));
  // Reversed runs may put an insertion before the removal it stands beside;
  // within each change, show the removals first.
  std::vector<DiffRun> runs;
  for (auto run = reversed.rbegin(); run != reversed.rend();) {
    if (run->kind == DiffRun::Kind::keep) {
      add_run(runs, run->kind, run->count);
      ++run;
      continue;
    }
    std::size_t removed = 0;
    std::size_t inserted = 0;
    for (; run != reversed.rend() && run->kind != DiffRun::Kind::keep; ++run) {
      (run->kind == DiffRun::Kind::remove ? removed : inserted) += run->count;
    }
    add_run(runs, DiffRun::Kind::remove, removed);
    add_run(runs, DiffRun::Kind::insert, inserted);
  }
  return runs;
}

}  // namespace quillmark::cli
