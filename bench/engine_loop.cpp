// process_toml on one manifest, again and again, with nothing else in the
// process: the figure to profile, and the page faults each call takes.
//
//   quillmark_engine_loop [--calls N] [--feature-label LABEL] FILE.toml
//
// Prints, for each call, its time and the minor page faults the process took
// during it (0 where the platform does not count them). The first call runs in
// a fresh heap; the later ones show what a warm allocator still asks the
// kernel for.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "quillmark/engine.hpp"
#include "repeat.hpp"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

long minor_faults() {
#ifdef _WIN32
  return 0;
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
#endif
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  std::string text(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  if (!in.read(&text[0], static_cast<std::streamsize>(text.size()))) return std::nullopt;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int calls = 10;
  quillmark::Args args;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--calls" && i + 1 < argc) {
      calls = std::atoi(argv[++i]);
    } else if (a == "--feature-label" && i + 1 < argc) {
      args.feature_label = std::string(argv[++i]);
    } else if (path.empty() && !a.empty() && a[0] != '-') {
      path = a;
    } else {
      path.clear();
      break;
    }
  }
  if (path.empty() || calls < 1) {
    std::fprintf(stderr,
                 "usage: quillmark_engine_loop [--calls N] [--feature-label LABEL] FILE.toml\n");
    return 2;
  }
  const auto text = read_file(path);
  if (!text) {
    std::fprintf(stderr, "quillmark_engine_loop: cannot read %s\n", path.c_str());
    return 1;
  }

  double best = 0;
  long best_faults = 0;
  for (int call = 0; call < calls; ++call) {
    const long before = minor_faults();
    std::size_t written = 0;
    std::string failure;
    const double seconds = quillmark::bench::time_once([&] {
      const auto result = quillmark::process_toml(*text, args);
      if (result) {
        written = result.value().size();
      } else {
        failure = result.error();
      }
    });
    const long faults = minor_faults() - before;
    if (!failure.empty()) {
      std::fprintf(stderr, "quillmark_engine_loop: %s\n", failure.c_str());
      return 1;
    }
    std::printf("call %2d: %9.3f ms, %7ld page faults, %zu bytes of Markdown\n", call + 1,
                seconds * 1e3, faults, written);
    if (call > 0 && (best == 0 || seconds < best)) {
      best = seconds;
      best_faults = faults;
    }
  }
  if (calls > 1) {
    std::printf("best warm call: %.3f ms, %.0f MB/s, %ld page faults\n", best * 1e3,
                static_cast<double>(text->size()) / 1e6 / best, best_faults);
  }
  return 0;
}
