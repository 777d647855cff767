// Repeats a measurement until enough time has been spent on it and keeps the
// fastest and the median run.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace quillmark::bench {

struct Timing {
  double best = 0;    // seconds
  double median = 0;  // seconds
  std::size_t runs = 0;
};

struct Budget {
  std::size_t min_runs = 3;
  std::size_t max_runs = 200;
  double min_seconds = 1.0;  // keep going until this much was spent...
  double max_seconds = 8.0;  // ...but stop after this much, even below min_runs
};

/// `run` does the work once and returns its own duration in seconds (so it
/// can leave setup out of the figure); a negative duration stops the series.
template <class Run>
Timing repeat(const Budget& budget, Run&& run) {
  std::vector<double> samples;
  double spent = 0;
  while (samples.size() < budget.max_runs) {
    const double s = run();
    if (s < 0) break;
    samples.push_back(s);
    spent += s;
    if (spent >= budget.max_seconds) break;
    if (samples.size() >= budget.min_runs && spent >= budget.min_seconds) break;
  }
  Timing t;
  t.runs = samples.size();
  if (samples.empty()) return t;
  std::sort(samples.begin(), samples.end());
  t.best = samples.front();
  t.median = samples[samples.size() / 2];
  return t;
}

/// Times one call of `f`.
template <class F>
double time_once(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace quillmark::bench
