// Runs a program to completion and reports what it cost: wall time, CPU time
// and peak resident memory, the latter as the kernel accounts it for that one
// child (wait4). POSIX only; elsewhere every run reports "unsupported".
#pragma once

#include <string>
#include <vector>

namespace quillmark::bench {

struct ChildRun {
  bool started = false;
  bool timed_out = false;
  int exit_code = -1;         // -1 when killed by a signal
  double wall_seconds = 0;    // spawn to reap
  double cpu_seconds = 0;     // user + system
  double peak_rss_bytes = 0;  // ru_maxrss
  std::string failure;        // why it did not start
};

/// Runs `argv` (argv[0] a path) with standard input closed, standard output
/// written to `stdout_path` and standard error to `stderr_path`; kills it
/// after `timeout_seconds`.
///
/// Linux charges a child the parent's resident set at exec time, so the peak
/// is only meaningful while the calling process is itself small.
ChildRun run_child(const std::vector<std::string>& argv, const std::string& stdout_path,
                   const std::string& stderr_path, double timeout_seconds);

}  // namespace quillmark::bench
