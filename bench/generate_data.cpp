// Writes the benchmark manifests into a directory:
//
//   quillmark_bench_data OUT_DIR [MB ...]
//
// realistic-<MB>MB.toml for each size (default 1 10 100, MB = 10^6 bytes) and
// the worst cases worst-*.toml. Beside each NAME.toml goes NAME.expect (the
// bullet counts a correct run must print) and, where a label is used,
// NAME.label.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "generated_manifest.hpp"

namespace {

using quillmark::bench::GeneratedManifest;

// Binary mode keeps line ends as they are, so the file has exactly text.size() bytes. The file is
// closed even after a short write, and a failing fclose counts as a failure too, since buffered
// bytes may only reach the disk there.
bool write_file(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && ok;
}

// Writes the files of one case and returns false as soon as one of them fails; the remaining ones
// are then skipped. The .label file exists only when the manifest carries a label.
bool write_case(const std::string& dir, const std::string& name, const GeneratedManifest& m) {
  const std::string base = dir + "/" + name;
  const std::string expect = "documented " + std::to_string(m.documented) +
                             "\nenabled_by_default " + std::to_string(m.enabled_by_default) + "\n";
  bool ok = write_file(base + ".toml", m.text) && write_file(base + ".expect", expect);
  if (!m.feature_label.empty()) ok = ok && write_file(base + ".label", m.feature_label);
  if (ok) {
    std::printf("%-28s %11zu bytes, %8zu documented, %8zu enabled by default\n",
                (name + ".toml").c_str(), m.text.size(), m.documented, m.enabled_by_default);
  } else {
    std::fprintf(stderr, "quillmark_bench_data: cannot write %s.*\n", base.c_str());
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quillmark_bench_data OUT_DIR [MB ...]\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::size_t> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {1, 10, 100};

  bool ok = true;
  for (std::size_t mb : sizes) {
    // Because && short-circuits, nothing more is generated once a case has failed. The seed
    // depends on the size alone, so 10 MB gives the same bytes whether or not other sizes are
    // asked for.
    ok = ok && write_case(dir, "realistic-" + std::to_string(mb) + "MB",
                          quillmark::bench::realistic_manifest(mb * 1000 * 1000, 0x5eed + mb));
  }
  ok = ok && write_case(dir, "worst-default-chain",
                        quillmark::bench::default_chain_manifest(100000, 5001));
  // 16384 features times 256 placeholders make 4194304 replacements in one run.
  ok = ok && write_case(dir, "worst-label", quillmark::bench::label_manifest(16384, 256));
  ok = ok && write_case(dir, "worst-long-value", quillmark::bench::long_value_manifest(1000000));
  ok = ok &&
       write_case(dir, "worst-many-features", quillmark::bench::many_features_manifest(300000));
  ok = ok &&
       write_case(dir, "worst-one-line-list", quillmark::bench::one_line_list_manifest(5000000));
  ok = ok &&
       write_case(dir, "worst-long-line", quillmark::bench::long_line_manifest(200 * 1000 * 1000));
  // Any failed case turns the exit code into 1; a missing directory argument gave 2 above.
  return ok ? 0 : 1;
}
