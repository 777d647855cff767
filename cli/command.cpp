#include "command.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "code_span.hpp"
#include "crate_manifest.hpp"
#include "file_update.hpp"
#include "json.hpp"
#include "lint.hpp"
#include "options.hpp"
#include "quillmark/diagnostic.hpp"
#include "quillmark/documentation.hpp"
#include "quillmark/engine.hpp"
#include "readme_section.hpp"
#include "section_fault.hpp"
#include "shell_quote.hpp"
#include "standard_streams.hpp"
#include "terminal_text.hpp"
#include "test_hooks.hpp"
#include "text_file.hpp"
#include "utf8.hpp"

#ifndef QUILLMARK_VERSION
#define QUILLMARK_VERSION "unknown"
#endif

namespace quillmark::cli {
namespace {

/// Writes to standard output; false when that fails. A reader that has gone
/// away is not a failure: the run goes on and ends with its own status.
bool write_output(std::string_view text) {
  return write_whole(stdout, text) != Written::Failed;
}

/// `text` made safe for a terminal line by line: its line feeds are its own.
std::string safe_lines(std::string_view text) {
  std::string safe;
  for (;;) {
    const std::size_t feed = text.find('\n');
    safe += terminal_safe(text.substr(0, feed));
    if (feed == std::string_view::npos) return safe;
    safe += '\n';
    text.remove_prefix(feed + 1);
  }
}

/// "error: " and the message, whole (a message may hold a NUL), on standard error.
int report_failure(std::string_view message) {
  std::string line = "error: ";
  line.append(safe_lines(message));
  line += '\n';
  write_whole(stderr, line);
  return kExitFailure;
}

/// A failure to read or to document the manifest: with JSON, as one document
/// on standard output; otherwise its message on standard error, then, as
/// rustc writes them, the places in the manifest at `path` (a text `text`,
/// or none at hand) and the help. Without a path the message stands alone.
int report_manifest_failure(const Failure& failure, std::string_view path, std::string_view text,
                            const Options& options) {
  if (options.format == Options::Format::Json) {
    write_output(failure_json(failure));
    return kExitFailure;
  }
  std::string report = "error: " + safe_lines(failure.message) + "\n";
  if (!path.empty()) report += safe_lines(failure_details(failure, terminal_safe(path), text));
  write_whole(stderr, report);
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

/// The manifest the options name. A failure to read it sets `failed_path`
/// to the path to show for the file (none for standard input).
Result<Input> read_input(const Options& options, std::string& failed_path) {
  const std::string& path = options.path;
  if (path == "-") return read_standard_input();
  std::error_code ignored;
  if (std::filesystem::is_directory(std::filesystem::u8path(path), ignored)) {
    const auto shown = [&](std::string_view name) {
      return options.path_given ? join_path(path, name) : std::string(name);
    };
    Result<CrateManifest> manifest = read_manifest(path);
    if (!manifest) {
      failed_path = shown("Cargo.toml");
      return std::move(manifest).failure();
    }
    const std::string name(manifest.value().file_name);
    return Input{std::move(manifest).value().text, shown(name)};
  }
  // A pipe too, as in `quillmark <(…)`: the user asked for it.
  Result<std::string> text =
      read_manifest_file(path, terminal_safe(path), Accept::RegularFileOrPipe);
  if (!text) {
    failed_path = path;
    return std::move(text).failure();
  }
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
  const std::string shown = terminal_safe(name);  // in messages
  const TestHooks hooks;
  Result<FileUpdate> file = FileUpdate::open(name, hooks.hook());
  if (!file) return report_failure("Can't open " + shown + ": " + file.error());
  const std::string& text = file.value().content();
  const Result<Section> found = find_section(text);
  if (!found) return report_failure(shown + ": " + found.error());
  const Section& section = found.value();
  const std::string content = section_content(markdown, section.crlf);
  const std::string_view old_content =
      std::string_view(text).substr(section.begin, section.end - section.begin);
  // A section already up to date reads back as it is.
  if (old_content == content) return kExitSuccess;
  if (!reads_back(text, section, content)) {
    const std::optional<ContentFault> fault = first_content_fault(content);
    return report_failure(shown + ": " +
                          (fault ? section_fault_message(*fault, content, section, source)
                                 : "the feature list would break the section"));
  }
  if (options.readme == Options::Readme::Write) {
    const std::string_view whole = text;
    const Result<void> replaced =
        file.value().replace({whole.substr(0, section.begin), content, whole.substr(section.end)},
                             hooks.replace_options());
    if (!replaced) return report_failure("Can't write " + shown + ": " + replaced.error());
    return kExitSuccess;
  }
  const DiffForm form = write_section_diff(name, section, old_content, content, write_diff_piece);
  std::fflush(stdout);
  if (form == DiffForm::one_block) {
    write_whole(stderr, "note: " + shown +
                            ": the difference is too large to compare line by line; it is shown "
                            "as one block, from the first changed line to the last\n");
  }
  report_failure(shown + ": the feature list is out of date; run " +
                 code_span(terminal_safe(write_command(options, program))));
  return kExitFailure;
}

int document(const Options& options, std::string_view program) {
  std::string failed_path;
  const Result<Input> input = read_input(options, failed_path);
  if (!input) return report_manifest_failure(input.failure(), failed_path, {}, options);
  const Result<Documentation> documentation = read_documentation(input.value().text);
  if (!documentation) {
    return report_manifest_failure(documentation.failure(), input.value().shown_path,
                                   input.value().text, options);
  }

  if (options.format == Options::Format::Json) {
    const Result<std::string> json = documentation_json(documentation.value());
    if (!json) return report_failure(json.error());
    if (!write_output(json.value())) return report_failure("Can't write to standard output");
    return kExitSuccess;
  }
  const std::string markdown = render_markdown(
      documentation.value(), options.feature_label ? *options.feature_label : kDefaultFeatureLabel);
  int status = kExitSuccess;
  if (options.readme != Options::Readme::None) {
    status = sync_readme(
        options, markdown,
        ListSource{documentation.value(), input.value().text, input.value().shown_path}, program);
  } else if (!options.lint && !write_output(markdown)) {
    return report_failure("Can't write to standard output");
  }
  if (options.lint) {
    const Result<LintReport> report =
        lint(documentation.value(), input.value().shown_path, options.allowed);
    if (!report) return report_failure(report.error());
    write_whole(stderr, report.value().text);
    if (report.value().warnings > 0) status = kExitFailure;
  }
  return status;
}

/// Whether PATH names a Markdown file, which is read as a manifest all the
/// same: most likely the README that --check or --write was meant for.
bool readme_as_manifest(const Options& options) {
  const std::string& path = options.path;
  if (!options.path_given || path.size() < 3) return false;
  std::string extension = path.substr(path.size() - 3);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  std::error_code ignored;
  return extension == ".md" &&
         !std::filesystem::is_directory(std::filesystem::u8path(path), ignored);
}

/// The hint for a README given as the manifest, after the run's own output.
void hint_readme_options(const Options& options) {
  const std::string file = terminal_safe(shell_quote(options.path));
  write_whole(stderr, "help: " + file + " is taken as the manifest; did you mean `--check " + file +
                          "` or `--write " + file + "`?\n");
}

int run_checked(const std::vector<std::string>& arguments, std::string_view program) {
  const ParsedCommandLine parsed = parse_command_line(arguments);
  if (!parsed.options) {
    write_whole(stderr, std::string(program) + ": " + parsed.usage_error + "\n" + usage(program));
    return kExitUsage;
  }
  const Options& options = *parsed.options;
  switch (options.action) {
    case Options::Action::Help:
      return write_output(help(program)) ? kExitSuccess : kExitFailure;
    case Options::Action::Version:
      return write_output("quillmark " QUILLMARK_VERSION "\n") ? kExitSuccess : kExitFailure;
    case Options::Action::Document:
      break;
  }
  const int status = document(options, program);
  if (readme_as_manifest(options)) hint_readme_options(options);
  return status;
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
