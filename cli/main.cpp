// quillmark: prints the Markdown feature list of a crate's manifest.
//
// Exit status: 0 with the Markdown on standard output; 1 with "error: ..." on
// standard error when the manifest cannot be read or documented; 2 with a
// usage message when the command line is wrong.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "manifest_file.hpp"
#include "options.hpp"
#include "quillmark/engine.hpp"
#include "utf8.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#ifndef QUILLMARK_VERSION
#define QUILLMARK_VERSION "unknown"
#endif

namespace {

using quillmark::Result;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char* const kHelp =
    "\n"
    "Prints the Markdown list of a crate's features, documented by `## ` and `#! `\n"
    "comment lines in its Cargo.toml, as the quillmark! macro expands it.\n"
    "\n"
    "Arguments:\n"
    "  PATH                   a crate directory (default: the current one), a\n"
    "                         manifest file, or - to read the manifest from\n"
    "                         standard input\n"
    "\n"
    "Options:\n"
    "  --feature-label LABEL  how a feature's name is shown; every \"{feature}\"\n"
    "                         in LABEL is replaced by the name (default:\n"
    "                         \"**`{feature}`**\")\n"
    "  -h, --help             print this help\n"
    "  -V, --version          print the version\n"
    "\n"
    "Exit status: 0 on success, 1 when the manifest cannot be read or documented,\n"
    "2 on a usage error.\n";

/// Reserves room in `text` for what is left of `stream` when it can tell its
/// size, as a file does and a pipe or a terminal does not. False when the
/// read position could not be put back.
bool reserve_rest(std::FILE* stream, std::string& text) {
  const long here = std::ftell(stream);
  if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return true;
  const long end = std::ftell(stream);
  if (std::fseek(stream, here, SEEK_SET) != 0) return false;
  if (end > here && static_cast<unsigned long>(end - here) < text.max_size()) {
    text.reserve(static_cast<std::size_t>(end - here));
  }
  return true;
}

Result<std::string> read_standard_input() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  std::string text;
  if (!reserve_rest(stdin, text)) return quillmark::fail("Can't read standard input");
  char buffer[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) text.append(buffer, n);
  if (std::ferror(stdin)) return quillmark::fail("Can't read standard input");
  if (!quillmark::is_valid_utf8(text)) {
    return quillmark::fail("Can't read standard input: " + quillmark::invalid_utf8_rendering());
  }
  return text;
}

Result<std::string> read_input(const std::string& path) {
  if (path == "-") return read_standard_input();
  std::error_code ignored;
  if (std::filesystem::is_directory(std::filesystem::u8path(path), ignored)) {
    return quillmark::read_manifest(path);
  }
  auto text = quillmark::read_text_file(path);
  if (!text) return quillmark::fail("Can't open " + path + ": " + text.error());
  return text;
}

int report_failure(const std::string& message) {
  std::fprintf(stderr, "error: %s\n", message.c_str());
  return kExitFailure;
}

bool write_all(std::FILE* stream, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto parsed = quillmark::cli::parse_command_line(arguments);
  if (!parsed.options) {
    std::fprintf(stderr, "quillmark: %s\n%s", parsed.usage_error.c_str(), quillmark::cli::kUsage);
    return kExitUsage;
  }
  const auto& options = *parsed.options;

  switch (options.action) {
    case quillmark::cli::Options::Action::Help:
      return write_all(stdout, std::string(quillmark::cli::kUsage) + kHelp) ? 0 : kExitFailure;
    case quillmark::cli::Options::Action::Version:
      return write_all(stdout, "quillmark " QUILLMARK_VERSION "\n") ? 0 : kExitFailure;
    case quillmark::cli::Options::Action::Document:
      break;
  }

  auto text = read_input(options.path);
  if (!text) return report_failure(text.error());

  const auto markdown = quillmark::process_toml(text.value(), {options.feature_label});
  if (!markdown) return report_failure(markdown.error());

#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (!write_all(stdout, markdown.value())) return report_failure("Can't write to standard output");
  return 0;
}
