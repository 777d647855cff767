// Side-by-side throughput of quillmark on the same manifest bytes:
//
//   quillmark_bench [--cli PATH] [--timeout S] [--min-time S] [--tsv PATH] FILE.toml ...
//
// For every file: the CLI spawned on it (wall time, CPU time, peak resident
// memory), then in this process a line count of the bytes (the floor),
// process_toml, and a full parse with toml++. Beside FILE.toml may stand
// FILE.expect (bullet counts the Markdown must show) and FILE.label (the
// feature label to use). The CLI's Markdown must equal process_toml's byte for
// byte (FILE.cli.md holds it when it does not). Exits non-zero when any check
// fails; missed targets only print.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "child_process.hpp"
#include "quillmark/engine.hpp"
#include "repeat.hpp"

#ifndef _WIN32
#include <sys/resource.h>
#endif

#ifndef QUILLMARK_CLI_PATH
#define QUILLMARK_CLI_PATH ""
#endif

namespace {

using quillmark::bench::Budget;
using quillmark::bench::ChildRun;
using quillmark::bench::repeat;
using quillmark::bench::time_once;
using quillmark::bench::Timing;

// Megabytes here are decimal, 10^6 bytes, so a rate in MB/s divided by 1000 is GB/s.
constexpr double kMB = 1e6;

// What the command line can set; a field keeps the value given here when its option is absent.
// Both times are in seconds: timeout bounds one spawned CLI run, min_time goes into the budget of
// every repeated measurement.
struct Options {
  std::string cli = QUILLMARK_CLI_PATH;
  double timeout = 120;
  double min_time = 1.0;
  std::string tsv;
  std::vector<std::string> files;
};

// Everything known about one manifest, filled in stages: load_case sets the paths, size, label and
// expectations, measure_cli the cli fields, measure_in_memory the rest. The printing functions
// only read it. Any entry in problems makes the whole program exit with 1.
struct Case {
  std::string path;
  std::string name;  // file name without directory
  std::string base;  // path without ".toml"
  std::size_t bytes = 0;
  // Absent when there is no label file, which leaves the label to the CLI and the engine. The
  // file's bytes are taken untrimmed, so a newline at its end would be part of the label.
  std::optional<std::string> label;
  // An absent expectation skips its check; it does not stand for zero.
  std::optional<std::size_t> expect_documented;
  std::optional<std::size_t> expect_enabled;

  // Set once the untimed first run has exited with 0. It also tells check_markdown that there is
  // finished CLI output to compare.
  bool cli_ok = false;
  // Keeps process_toml from being run on this manifest in this process, where no timeout could
  // stop it.
  bool cli_timed_out = false;
  Timing cli;
  double cli_cpu = 0;   // best run
  double cli_peak = 0;  // largest peak over all runs

  bool engine_ran = false;
  Timing lines_memchr, lines_count, engine, tomlpp;
  std::size_t lines = 0;
  std::size_t output_bytes = 0;
  std::vector<std::string> problems;
};

// Binary mode keeps line endings as they are, so sizes and comparisons are exact to the byte. A
// file that cannot be opened gives nullopt, an empty one an empty string.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opens at the end and asks for the position, so the size is known without loading the contents.
// That matters because load_case runs before the CLI is measured, when this process must stay
// small.
std::size_t file_size(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<std::size_t>(in.tellg()) : 0;
}

Case load_case(const std::string& path) {
  Case c;
  c.path = path;
  c.name = path.substr(path.find_last_of('/') + 1);
  // The length test comes first so that the subtraction cannot wrap around on a short path. A path
  // without the suffix is its own base.
  c.base = path.size() > 5 && path.compare(path.size() - 5, 5, ".toml") == 0
               ? path.substr(0, path.size() - 5)
               : path;
  c.bytes = file_size(path);
  c.label = read_file(c.base + ".label");
  if (auto expect = read_file(c.base + ".expect")) {
    std::istringstream in(*expect);
    std::string key;
    std::size_t value = 0;
    // Reads pairs of a word and a number, such as "documented 120", and stops at the first pair
    // that does not parse. Unknown keys are passed over, and a repeated key keeps its last value.
    while (in >> key >> value) {
      if (key == "documented") c.expect_documented = value;
      if (key == "enabled_by_default") c.expect_enabled = value;
    }
  }
  return c;
}

// Builds the same arguments for the checked run and the timed runs. The label is an element of its
// own, so spaces in it need no quoting here.
std::vector<std::string> cli_argv(const Options& o, const Case& c) {
  std::vector<std::string> argv{o.cli};
  if (c.label) {
    argv.push_back("--feature-label");
    argv.push_back(*c.label);
  }
  argv.push_back(c.path);
  return argv;
}

double self_peak_rss() {
#ifdef _WIN32
  return 0;
#else
  // ru_maxrss is a high-water mark, not the current size; Linux gives it in units of 1024 bytes,
  // hence the factor.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0;
#endif
}

// The CLI first, while this process holds no manifest: Linux would charge
// the child this process's resident set at exec time.
void measure_cli(const Options& o, Case& c) {
  const auto argv = cli_argv(o, c);
  // This run is not timed. Its output goes to files, because check_markdown later compares the
  // Markdown and a failure is explained from the error output.
  const ChildRun check =
      quillmark::bench::run_child(argv, c.base + ".cli.md", c.base + ".cli.err", o.timeout);
  if (!check.started) {
    c.problems.push_back("CLI: " + check.failure);
    return;
  }
  if (check.timed_out) {
    c.cli_timed_out = true;
    c.problems.push_back("CLI: killed after " + std::to_string(o.timeout) + " s");
    return;
  }
  // Tested last, since an exit code means something only for a child that started and ended by
  // itself. At most 300 bytes of its error output are quoted.
  if (check.exit_code != 0) {
    const auto err = read_file(c.base + ".cli.err");
    c.problems.push_back("CLI: exit " + std::to_string(check.exit_code) + ": " +
                         (err ? err->substr(0, 300) : std::string()));
    return;
  }
  c.cli_ok = true;
  // Seeds both figures from the first run, so the repeated runs have something to compare against.
  // Its wall time is left out of c.cli.
  c.cli_peak = check.peak_rss_bytes;
  c.cli_cpu = check.cpu_seconds;
  Budget budget;
  budget.min_seconds = o.min_time;
  // Each repetition spawns a new process with its output discarded, so writing files is not part
  // of the time. A failed run returns -1.0 before it can touch the peak or the CPU time.
  c.cli = repeat(budget, [&] {
    const ChildRun r = quillmark::bench::run_child(argv, "/dev/null", "/dev/null", o.timeout);
    if (!r.started || r.timed_out || r.exit_code != 0) return -1.0;
    // Memory keeps the worst run and CPU time the best: the peak is a bound to hold, while extra
    // time is mostly noise from the machine.
    c.cli_peak = std::max(c.cli_peak, r.peak_rss_bytes);
    c.cli_cpu = std::min(c.cli_cpu, r.cpu_seconds);
    return r.wall_seconds;
  });
}

// Hops from one newline to the next, so "a\nb" counts as 1: a last line without a newline is not
// counted. After a newline at the very end, the remaining length is 0 and memchr returns null,
// which ends the loop.
std::size_t count_lines_memchr(std::string_view text) {
  std::size_t n = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) !=
         nullptr) {
    ++n;
    ++p;
  }
  return n;
}

// Bullets are the lines that start with "* "; free text and description
// lines start with a space.
void check_markdown(const std::string& md, Case& c) {
  std::size_t bullets = 0;
  std::size_t enabled = 0;
  std::size_t start = 0;
  while (start < md.size()) {
    std::size_t end = md.find('\n', start);
    // A last line without a newline runs to the end of the text; start then becomes size + 1 and
    // the loop stops.
    if (end == std::string::npos) end = md.size();
    const std::string_view line(md.data() + start, end - start);
    // substr shortens its length to what is there, so empty and one-character lines simply fail
    // the comparison.
    if (line.substr(0, 2) == "* ") {
      ++bullets;
      if (line.find(" *(enabled by default)*") != std::string_view::npos) ++enabled;
    }
    start = end + 1;
  }
  if (c.expect_documented && bullets != *c.expect_documented) {
    c.problems.push_back("Markdown has " + std::to_string(bullets) + " bullets, expected " +
                         std::to_string(*c.expect_documented));
  }
  if (c.expect_enabled && enabled != *c.expect_enabled) {
    c.problems.push_back("Markdown marks " + std::to_string(enabled) +
                         " features enabled by default, expected " +
                         std::to_string(*c.expect_enabled));
  }
  if (c.cli_ok) {
    // Kept for a look when it differs; the manifests alone are large enough.
    const std::string cli_path = c.base + ".cli.md";
    const auto cli_md = read_file(cli_path);
    // CLI output that cannot be read back counts as a difference too. Only a match deletes the two
    // files; otherwise they stay for inspection.
    if (!cli_md || *cli_md != md) {
      c.problems.push_back("CLI output differs from process_toml's: see " + cli_path);
    } else {
      std::remove(cli_path.c_str());
      std::remove((c.base + ".cli.err").c_str());
    }
  }
}

// Must run after measure_cli for the same manifest, as it relies on cli_timed_out, cli_ok and the
// CLI's output file. It loads the whole manifest, which is why main finishes every CLI measurement
// before the first call.
void measure_in_memory(const Options& o, Case& c) {
  const auto text = read_file(c.path);
  if (!text) {
    c.problems.push_back("cannot read " + c.path);
    return;
  }
  // A view into text, which has to outlive every measurement below.
  const std::string_view bytes(*text);
  Budget budget;
  budget.min_seconds = o.min_time;
  // Each timed body stores its result here. The store is volatile, so the compiler cannot drop it
  // and the work leading to it as unused.
  volatile std::size_t sink = 0;

  c.lines = count_lines_memchr(bytes);
  c.lines_memchr =
      repeat(budget, [&] { return time_once([&] { sink = count_lines_memchr(bytes); }); });
  // A second way to count the same newlines; the reports use the faster of the two as the floor.
  c.lines_count = repeat(budget, [&] {
    return time_once(
        [&] { sink = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')); });
  });

  quillmark::Args args;
  args.feature_label = c.label;
  if (c.cli_timed_out) {
    c.problems.push_back("process_toml not run in memory: the CLI did not finish");
  } else {
    // One untimed call comes first, so that errors and wrong Markdown are found before any time is
    // spent on repeats.
    const auto first = quillmark::process_toml(bytes, args);
    if (!first) {
      c.problems.push_back("process_toml failed: " + first.error());
    } else {
      c.engine_ran = true;
      c.output_bytes = first.value().size();
      check_markdown(first.value(), c);
      c.engine = repeat(budget, [&] {
        return time_once([&] {
          const auto r = quillmark::process_toml(bytes, args);
          sink = r.ok() ? r.value().size() : 0;
        });
      });
    }
  }

  try {
    // Parsed once outside the timing: a rejected file ends the function here, before the timed
    // parses. A missing [features] table is recorded as a problem, yet the parse is still timed.
    const toml::table parsed = toml::parse(bytes, c.path);
    if (parsed.get_as<toml::table>("features") == nullptr) {
      c.problems.push_back("toml++ finds no [features] table");
    }
  } catch (const toml::parse_error& e) {
    std::ostringstream what;
    what << e;
    c.problems.push_back("toml++ rejects the file: " + what.str());
    return;
  }
  c.tomlpp = repeat(budget, [&] {
    return time_once([&] {
      // The table is local to the timed body, so its destruction counts as part of the parse.
      const toml::table parsed = toml::parse(bytes, c.path);
      sink = parsed.size();
    });
  });
  (void)sink;
}

// 5,000,000 bytes in 0.005 s give 5 / 0.005 = 1000 MB/s. A time of zero, as for something not
// measured, gives 0 and avoids the division.
double rate(std::size_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / kMB / seconds : 0;
}

void print_case(const Case& c) {
  std::printf("\n%s  %.2f MB, %zu lines", c.name.c_str(), c.bytes / kMB, c.lines);
  if (c.label) std::printf(", label of %zu bytes", c.label->size());
  std::printf("\n");
  const double floor = std::min(c.lines_memchr.best, c.lines_count.best);
  std::printf("  %-22s %10.3f ms %9.0f MB/s   (std::count %.3f ms)\n", "line count (memchr)",
              c.lines_memchr.best * 1e3, rate(c.bytes, c.lines_memchr.best),
              c.lines_count.best * 1e3);
  if (c.engine_ran) {
    std::printf("  %-22s %10.3f ms %9.0f MB/s   %.1fx the line count; median %.3f ms over %zu\n",
                "process_toml", c.engine.best * 1e3, rate(c.bytes, c.engine.best),
                c.engine.best / floor, c.engine.median * 1e3, c.engine.runs);
    // Output bytes over the same best time as the line above, so this is the rate of Markdown
    // produced, not a separate measurement.
    std::printf("  %-22s %10.2f MB %9.0f MB/s written\n", "  Markdown", c.output_bytes / kMB,
                rate(c.output_bytes, c.engine.best));
  }
  if (c.tomlpp.runs > 0) {
    std::printf("  %-22s %10.3f ms %9.0f MB/s", "toml++ parse", c.tomlpp.best * 1e3,
                rate(c.bytes, c.tomlpp.best));
    if (c.engine_ran) std::printf("   %.1fx process_toml's time", c.tomlpp.best / c.engine.best);
    std::printf("\n");
  }
  if (c.cli_ok) {
    std::printf("  %-22s %10.3f ms %9.0f MB/s   cpu %.3f ms; peak RSS %.1f MB = %.2fx the file\n",
                "CLI (spawned)", c.cli.best * 1e3, rate(c.bytes, c.cli.best), c.cli_cpu * 1e3,
                c.cli_peak / kMB, c.cli_peak / static_cast<double>(c.bytes));
  }
  for (const std::string& p : c.problems) std::printf("  PROBLEM: %s\n", p.c_str());
}

// Prints only; a missed target does not reach the exit status.
void print_target(const char* what, bool met, const std::string& figure) {
  std::printf("  %-44s %-26s %s\n", what, figure.c_str(), met ? "met" : "MISSED");
}

// The format must take exactly one double. Text beyond 63 characters is cut off by snprintf.
std::string fmt(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Compares manifests of different sizes, then holds the largest against the targets. Only files
// named "realistic-..." that process_toml handled take part; with none of them, nothing is
// printed. The pointers refer into cases, which must not change meanwhile.
void print_summary(const std::vector<Case>& cases) {
  std::vector<const Case*> realistic;
  for (const Case& c : cases) {
    if (c.name.rfind("realistic-", 0) == 0 && c.engine_ran) realistic.push_back(&c);
  }
  if (realistic.empty()) return;
  // Sorted by size, so each line compares with the next smaller manifest and the last one is the
  // largest.
  std::sort(realistic.begin(), realistic.end(),
            [](const Case* a, const Case* b) { return a->bytes < b->bytes; });

  std::printf(
      "\nScaling (realistic manifests): time per MB, and the growth factor against\n"
      "the previous size (equal to the size factor when time grows in proportion)\n");
  const Case* previous = nullptr;
  for (const Case* c : realistic) {
    std::printf("  %-22s process_toml %7.3f ms/MB", c->name.c_str(),
                c->engine.best * 1e3 / (c->bytes / kMB));
    if (c->cli_ok) std::printf("   CLI %7.3f ms/MB", c->cli.best * 1e3 / (c->bytes / kMB));
    if (previous != nullptr) {
      // From 2 MB to 8 MB the size factor is x4.0. A best time going from 1 ms to 4 ms prints
      // x4.00, growth in proportion; 16 ms would print x16.00, growth with the square.
      std::printf("   x%.1f size -> x%.2f process_toml",
                  static_cast<double>(c->bytes) / previous->bytes,
                  c->engine.best / previous->engine.best);
      if (c->cli_ok && previous->cli_ok)
        std::printf(", x%.2f CLI", c->cli.best / previous->cli.best);
    }
    std::printf("\n");
    previous = c;
  }

  const Case& big = *realistic.back();
  const double floor = std::min(big.lines_memchr.best, big.lines_count.best);
  std::printf("\nTargets, on %s (one core):\n", big.name.c_str());
  const double gbs = rate(big.bytes, big.engine.best) / 1000;
  print_target("process_toml >= 1 GB/s", gbs >= 1, fmt("%.2f GB/s", gbs));
  const double vs_lines = big.engine.best / floor;
  print_target("process_toml within 5x of the line count", vs_lines <= 5, fmt("%.1fx", vs_lines));
  if (big.tomlpp.runs > 0) {
    const double vs_toml = big.tomlpp.best / big.engine.best;
    print_target("toml++ parse >= 20x process_toml's time", vs_toml >= 20, fmt("%.1fx", vs_toml));
  }
  if (big.cli_ok) {
    const double rss = big.cli_peak / static_cast<double>(big.bytes);
    print_target("CLI peak RSS <= 3x the manifest", rss <= 3, fmt("%.2fx", rss));
  }
}

// One row per manifest, with times in seconds and the best run unless the column says median. The
// values must stay in the order of the header's columns.
void write_tsv(const std::string& path, const std::vector<Case>& cases) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return;
  std::fprintf(out,
               "file\tbytes\tmarkdown_bytes\tmemchr_s\tstd_count_s\tprocess_toml_s\t"
               "process_toml_median_s\ttomlpp_s\tcli_wall_s\tcli_cpu_s\tcli_peak_rss_bytes\n");
  for (const Case& c : cases) {
    std::fprintf(out, "%s\t%zu\t%zu\t%.6f\t%.6f\t%.6f\t%.6f\t%.6f\t%.6f\t%.6f\t%.0f\n",
                 c.name.c_str(), c.bytes, c.output_bytes, c.lines_memchr.best, c.lines_count.best,
                 c.engine.best, c.engine.median, c.tomlpp.best, c.cli.best, c.cli_cpu, c.cli_peak);
  }
  std::fclose(out);
}

bool parse_options(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that needs a value but comes last fails its own branch, falls through to the test
    // for a leading '-' and is refused.
    const bool has_value = i + 1 < argc;
    if (a == "--cli" && has_value) {
      o.cli = argv[++i];
    } else if (a == "--timeout" && has_value) {
      o.timeout = std::atof(argv[++i]);
    } else if (a == "--min-time" && has_value) {
      o.min_time = std::atof(argv[++i]);
    } else if (a == "--tsv" && has_value) {
      o.tsv = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      return false;
    } else {
      o.files.push_back(a);
    }
  }
  return !o.files.empty() && !o.cli.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: quillmark_bench [--cli PATH] [--timeout S] [--min-time S] [--tsv PATH] "
                 "FILE.toml ...\n");
    return 2;
  }

  std::vector<Case> cases;
  for (const std::string& f : options.files) cases.push_back(load_case(f));

  // The peak of a run that handles no manifest shows how much of the later peaks is the program
  // itself. The figure for this process shows how little it holds while spawning.
  const ChildRun baseline = quillmark::bench::run_child({options.cli, "--version"}, "/dev/null",
                                                        "/dev/null", options.timeout);
  std::printf("CLI %s: peak RSS of `--version` %.1f MB; this process %.1f MB while spawning\n",
              options.cli.c_str(), baseline.peak_rss_bytes / kMB, self_peak_rss() / kMB);
  // Two separate loops, not one: all CLI runs come before measure_in_memory loads the first
  // manifest. Flushing shows which file is being worked on before a run that may take long.
  for (Case& c : cases) {
    std::printf("  CLI on %s ...\n", c.name.c_str());
    std::fflush(stdout);
    measure_cli(options, c);
  }
  for (Case& c : cases) {
    measure_in_memory(options, c);
    print_case(c);
    std::fflush(stdout);
  }
  print_summary(cases);
  if (!options.tsv.empty()) write_tsv(options.tsv, cases);

  // Success needs each manifest to have passed both the CLI and process_toml without a recorded
  // problem.
  const bool all_ok = std::all_of(cases.begin(), cases.end(), [](const Case& c) {
    return c.problems.empty() && c.engine_ran && c.cli_ok;
  });
  return all_ok ? 0 : 1;
}
