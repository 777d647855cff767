// A full parse of each manifest with toml++, the anchor that the side-by-side
// comparison of scripts/bench-compare.sh puts beside quillmark's figures:
//
//   quillmark_toml_parse [--runs N] FILE.toml ...
//
// Prints, for each file, the best of N parses (5 by default) of its bytes in
// memory, the table destroyed inside the timed region.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <toml++/toml.h>

#include "repeat.hpp"

int main(int argc, char** argv) {
  int runs = 5;
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--runs") {
    runs = std::atoi(argv[2]);
    first = 3;
  }
  if (first >= argc || runs < 1) {
    std::fprintf(stderr, "usage: quillmark_toml_parse [--runs N] FILE.toml ...\n");
    return 2;
  }
  int status = 0;
  for (int i = first; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double best = 0;
    try {
      for (int run = 0; run < runs; ++run) {
        std::size_t size = 0;
        const double seconds = quillmark::bench::time_once([&] {
          const toml::table table = toml::parse(std::string_view(text), std::string_view(argv[i]));
          size = table.size();
        });
        if (size == 0) throw std::runtime_error("empty table");
        if (run == 0 || seconds < best) best = seconds;
      }
      std::printf("%s\t%.3f\n", argv[i], best * 1e3);
    } catch (const toml::parse_error& e) {
      std::ostringstream what;
      what << e;
      std::printf("%s\tfailed: %s\n", argv[i], what.str().c_str());
      status = 1;
    } catch (const std::exception& e) {
      std::printf("%s\tfailed: %s\n", argv[i], e.what());
      status = 1;
    }
  }
  return status;
}
