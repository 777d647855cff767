#include "command.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "crate_manifest.hpp"
#include "file_update.hpp"
#include "json.hpp"
#include "lint.hpp"
#include "options.hpp"
#include "quillmark/documentation.hpp"
#include "quillmark/engine.hpp"
#include "readme_section.hpp"
#include "section_fault.hpp"
#include "shell_quote.hpp"
#include "test_hooks.hpp"
#include "text_file.hpp"
#include "utf8.hpp"

#ifndef QUILLMARK_VERSION
#define QUILLMARK_VERSION "unknown"
#endif

namespace quillmark::cli {
namespace {

const char* const kHelp =
    "\n"
    "Prints the Markdown list of a crate's features, documented by `## ` and `#! `\n"
    "comment lines in its Cargo.toml, as the quillmark! macro expands it; keeps a\n"
    "README's copy of that list up to date, and points out what is undocumented.\n"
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
    "  --format FORMAT        markdown (the default) or json: the documentation\n"
    "                         as one JSON document, for other tools\n"
    "  --write FILE           replace the lines between `<!-- quillmark start -->`\n"
    "                         and `<!-- quillmark end -->` in FILE with the list\n"
    "  --check FILE           change nothing; fail with the difference when those\n"
    "                         lines of FILE are not the list\n"
    "  --lint                 warn about undocumented public features and optional\n"
    "                         dependencies (may be combined with --check)\n"
    "  --allow NAME           with --lint: no warning for NAME (repeatable)\n"
    "  -h, --help             print this help\n"
    "  -V, --version          print the version\n"
    "\n"
    "Exit status: 0 on success, 1 when the manifest cannot be read or documented,\n"
    "a check finds the list out of date or the lint warns, 2 on a usage error.\n";

bool write_all(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

/// "error: " and the message, whole (a message may hold a NUL), on standard error.
int report_failure(std::string_view message) {
  std::string line = "error: ";
  line.append(message);
  line += '\n';
  write_all(stderr, line);
  return kExitFailure;
}

/// The manifest text, and the path to show for it in locations.
struct Input {
  std::string text;
  std::string shown_path;
};

Result<Input> read_standard_input() {
  Result<std::string> text = read_open_file(standard_input());
  if (!text) return fail("Can't read standard input");
  if (!is_valid_utf8(text.value())) {
    return fail("Can't read standard input: " + invalid_utf8_rendering());
  }
  return Input{std::move(text).value(), "<stdin>"};
}

Result<Input> read_input(const Options& options) {
  const std::string& path = options.path;
  if (path == "-") return read_standard_input();
  std::error_code ignored;
  if (std::filesystem::is_directory(std::filesystem::u8path(path), ignored)) {
    Result<CrateManifest> manifest = read_manifest(path);
    if (!manifest) return fail(std::move(manifest).error());
    const std::string name(manifest.value().file_name);
    return Input{std::move(manifest).value().text,
                 options.path_given ? join_path(path, name) : name};
  }
  // A pipe too, as in `quillmark <(…)`: the user asked for it.
  Result<std::string> text = read_manifest_file(path, path, Accept::RegularFileOrPipe);
  if (!text) return fail(std::move(text).error());
  return Input{std::move(text).value(), path};
}

/// The command that brings FILE up to date, with the options that chose the
/// manifest and the label.
std::string write_command(const Options& options, std::string_view program) {
  std::string command(program);
  if (options.feature_label) command += " --feature-label " + shell_quote(*options.feature_label);
  command += " --write " + shell_quote(options.readme_file);
  if (options.path_given) {
    command += " ";
    if (options.path.size() > 1 && options.path[0] == '-') command += "-- ";
    command += shell_quote(options.path);
  }
  return command;
}

/// Writes a piece of the difference to standard output.
void write_diff_piece(std::string_view piece) {
  std::fwrite(piece.data(), 1, piece.size(), stdout);
}

/// --write and --check: the README's section against the Markdown.
int sync_readme(const Options& options, std::string_view markdown, const ListSource& source,
                std::string_view program) {
  const std::string& name = options.readme_file;
  Result<FileUpdate> file = FileUpdate::open(name);
  if (!file) return report_failure("Can't open " + name + ": " + file.error());
  const std::string& text = file.value().content();
  const Result<Section> found = find_section(text);
  if (!found) return report_failure(name + ": " + found.error());
  const Section& section = found.value();
  const std::string content = section_content(markdown, section.crlf);
  const std::string_view old_content =
      std::string_view(text).substr(section.begin, section.end - section.begin);
  // A section already up to date reads back as it is.
  if (old_content == content) return kExitSuccess;
  if (!reads_back(text, section, content)) {
    const std::optional<ContentFault> fault = first_content_fault(content);
    return report_failure(name + ": " +
                          (fault ? section_fault_message(*fault, content, section, source)
                                 : "the feature list would break the section"));
  }
  if (options.readme == Options::Readme::Write) {
    const std::string_view whole = text;
    const TestHooks hooks;
    const Result<void> replaced =
        file.value().replace({whole.substr(0, section.begin), content, whole.substr(section.end)},
                             hooks.replace_options());
    if (!replaced) return report_failure("Can't write " + name + ": " + replaced.error());
    return kExitSuccess;
  }
  write_section_diff(name, section, old_content, content, write_diff_piece);
  std::fflush(stdout);
  report_failure(name + ": the feature list is out of date; run `" +
                 write_command(options, program) + "`");
  return kExitFailure;
}

int document(const Options& options, std::string_view program) {
  const Result<Input> input = read_input(options);
  if (!input) return report_failure(input.error());
  const Result<Documentation> documentation = read_documentation(input.value().text);
  if (!documentation) return report_failure(documentation.error());

  if (options.format == Options::Format::Json) {
    const Result<std::string> json = documentation_json(documentation.value());
    if (!json) return report_failure(json.error());
    if (!write_all(stdout, json.value())) {
      return report_failure("Can't write to standard output");
    }
    return kExitSuccess;
  }
  const std::string markdown = render_markdown(
      documentation.value(), options.feature_label ? *options.feature_label : kDefaultFeatureLabel);
  int status = kExitSuccess;
  if (options.readme != Options::Readme::None) {
    status = sync_readme(
        options, markdown,
        ListSource{documentation.value(), input.value().text, input.value().shown_path}, program);
  } else if (!options.lint && !write_all(stdout, markdown)) {
    return report_failure("Can't write to standard output");
  }
  if (options.lint) {
    const Result<LintReport> report =
        lint(documentation.value(), input.value().shown_path, options.allowed);
    if (!report) return report_failure(report.error());
    write_all(stderr, report.value().text);
    if (report.value().warnings > 0) status = kExitFailure;
  }
  return status;
}

int run_checked(const std::vector<std::string>& arguments, std::string_view program) {
  const ParsedCommandLine parsed = parse_command_line(arguments);
  if (!parsed.options) {
    write_all(stderr, std::string(program) + ": " + parsed.usage_error + "\n" + kUsage);
    return kExitUsage;
  }
  const Options& options = *parsed.options;
  switch (options.action) {
    case Options::Action::Help:
      return write_all(stdout, std::string(kUsage) + kHelp) ? kExitSuccess : kExitFailure;
    case Options::Action::Version:
      return write_all(stdout, "quillmark " QUILLMARK_VERSION "\n") ? kExitSuccess : kExitFailure;
    case Options::Action::Document:
      break;
  }
  return document(options, program);
}

}  // namespace

int run(const std::vector<std::string>& arguments, std::string_view program) noexcept {
  try {
    return run_checked(arguments, program);
  } catch (const std::bad_alloc&) {
    return report_failure("out of memory");
  } catch (const std::exception& failure) {
    return report_failure(failure.what());
  } catch (...) {
    return report_failure("unexpected failure");
  }
}

}  // namespace quillmark::cli
