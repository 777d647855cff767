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
#include "package_readme.hpp"
#include "package_work.hpp"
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
#include "workspace_run.hpp"

#ifndef QUILLMARK_VERSION
// Has to be a string literal, because the version line joins it to its neighbours at compile time.
#define QUILLMARK_VERSION "unknown"
#endif

namespace quillmark::cli {
namespace {

/// Writes to standard output; false when that fails. A reader that has gone
/// away is not a failure: the run goes on and ends with its own status.
bool write_output(std::string_view text) {
  return write_whole(stdout, text) != Written::Failed;
}

/// "error: " and the message, whole (a message may hold a NUL), on standard error.
int report_failure(std::string_view message) {
  std::string line = "error: ";
  line.append(safe_lines(message));
  line += '\n';
  write_whole(stderr, line);
  return kExitFailure;
}

Result<ManifestInput> read_standard_input() {
  Result<std::string> bytes = read_open_file(standard_input());
  if (!bytes) return fail("Can't read standard input");
  Result<std::string> text = utf8_text(std::move(bytes).value());
  if (!text) {
    Failure failure = std::move(text).failure();
    failure.message = "Can't read standard input: " + failure.message;
    return failure;
  }
  return ManifestInput{std::move(text).value(), "<stdin>"};
}

/// The manifest the options name. A failure to read it sets `failed_path`
/// to the path to show for the file (none for standard input).
Result<ManifestInput> read_input(const Options& options, std::string& failed_path) {
  const std::string& path = options.path;
  if (path == "-") {
    Result<ManifestInput> input = read_standard_input();
    if (!input && !input.failure().places.empty()) failed_path = "<stdin>";
    return input;
  }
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
    return ManifestInput{std::move(manifest).value().text, shown(name)};
  }
  // A pipe too, as in `quillmark <(…)`: the user asked for it.
  Result<std::string> text =
      read_manifest_file(path, terminal_safe(path), Accept::RegularFileOrPipe);
  if (!text) {
    failed_path = path;
    return std::move(text).failure();
  }
  return ManifestInput{std::move(text).value(), path};
}

/// The command that brings FILE up to date, with the options that chose the
/// manifest and the label.
std::string write_command(const Options& options, std::string_view program) {
  std::string command(program);
  if (options.feature_label) command += " --feature-label " + shell_quote(*options.feature_label);
  if (!options.readme_file.empty()) {
    // A FILE that begins with `-` is one only after `=`.
    command += (options.readme_file[0] == '-' ? " --write=" : " --write ") +
               shell_quote(options.readme_file);
  } else {
    command += " --write";
  }
  if (options.path_given) {
    command += " ";
    if (options.path.size() > 1 && options.path[0] == '-') command += "-- ";
    command += shell_quote(options.path);
  }
  return command;
}

/// The README that the crate names, for --check and --write without FILE,
/// from `input`, the manifest as read; none when it could not be read, which
/// the work then reports.
Result<std::optional<std::string>> own_readme(const Options& options,
                                              const Result<ManifestInput>& input) {
  if (!input) return {std::nullopt};
  const Result<Documentation> documentation = read_documentation(input.value().text);
  if (!documentation) return {std::nullopt};
  std::string folder;
  std::error_code ignored;
  const std::filesystem::path path = std::filesystem::u8path(options.path);
  if (options.path_given) {
    folder =
        std::filesystem::is_directory(path, ignored) ? options.path : path.parent_path().u8string();
  }
  Result<std::optional<std::string>> readme = package_readme(documentation.value(), folder);
  if (!readme) return fail(input.value().shown_path + ": " + readme.error());
  if (!readme.value()) {
    return fail(input.value().shown_path +
                (documentation.value().readme_value == "false"
                     ? " says `readme = false`"
                     : " names no README, and there is no README.md, README.txt or README beside "
                       "it") +
                "; name the README as FILE");
  }
  return readme;
}

int document(const Options& options, std::string_view program) {
  // Read once, for the README's choice and for the work alike: a pipe given
  // as PATH can be read only once.
  std::string failed_path;
  Result<ManifestInput> input = read_input(options, failed_path);
  PackageFiles files;
  if (options.readme != Options::Readme::None) {
    if (options.readme_file.empty()) {
      Result<std::optional<std::string>> readme = own_readme(options, input);
      if (!readme) return report_failure(readme.error());
      files.readme = readme.value();
    } else {
      files.readme = options.readme_file;
    }
    if (files.readme) files.shown_readme = *files.readme;
  }
  const PackageTask task{options, false, write_command(options, program)};
  std::vector<bool> allow_used;
  const PackageReport report = work_on_package(
      task, files,
      [&](std::string& path) {
        path = failed_path;
        return std::move(input);  // asked for once
      },
      allow_used);
  if (!report.manifest_read) {
    if (options.format == Options::Format::Json) {
      write_output(failure_json(*report.failure));
      return kExitFailure;
    }
    write_whole(stderr, "error: " + safe_lines(report.failure->message) + "\n" + report.details);
    return kExitFailure;
  }
  int status = kExitSuccess;
  if (options.format == Options::Format::Json) {
    if (report.failure) return report_failure(report.failure->message);
    if (!write_output("{\n" + report.json + "}\n")) {
      return report_failure("Can't write to standard output");
    }
    return kExitSuccess;
  }
  if (!report.diff.empty()) write_output(report.diff);
  write_whole(stderr, report.note);
  if (report.failure) status = report_failure(report.failure->message);
  if (options.readme == Options::Readme::None && !options.lint && !write_output(report.markdown)) {
    return report_failure("Can't write to standard output");
  }
  if (options.lint) {
    LintReport lint = report.lint;
    finish_lint(lint, options.allowed, allow_used);
    write_whole(stderr, lint.text);
    if (lint.warnings > 0) status = kExitFailure;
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
  write_whole(stderr, "help: " + file + " is taken as the manifest; did you mean " +
                          code_span("--check " + file) + " or " + code_span("--write " + file) +
                          "?\n");
}

/// The package flags: the run over the workspace's members, or, in the
/// program that has no way to list them, a usage error that says which does.
int document_packages(const Options& options, std::string_view program,
                      const MemberSource* member_source) {
  if (member_source == nullptr) {
    const char* const flag = options.workspace           ? "--workspace"
                             : !options.packages.empty() ? "--package"
                                                         : "--manifest-path";
    write_whole(stderr, std::string(program) + ": '" + flag +
                            "' is a feature of `cargo quillmark`, which asks cargo for the "
                            "workspace's members (`cargo install quillmark --features cli`); " +
                            std::string(program) + " works on one crate\n");
    return kExitUsage;
  }
  const Result<std::vector<WorkspaceMember>> members = (*member_source)(options.manifest_path);
  if (!members) return report_failure(members.error());
  return run_workspace(options,
                       PackageChoice{options.workspace, options.packages, options.excluded},
                       members.value(), program);
}

int run_checked(const std::vector<std::string>& arguments, std::string_view program,
                const MemberSource* member_source) {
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
  if (options.package_mode() || (options.manifest_path && member_source == nullptr)) {
    return document_packages(options, program, member_source);
  }
  const int status = document(options, program);
  if (readme_as_manifest(options)) hint_readme_options(options);
  return status;
}

}  // namespace

int run(const std::vector<std::string>& arguments, std::string_view program,
        const MemberSource* member_source) noexcept {
  try {
    return run_checked(arguments, program, member_source);
  } catch (const std::bad_alloc&) {
    return report_failure("out of memory");
  } catch (const std::exception& failure) {
    return report_failure(failure.what());
  } catch (...) {
    return report_failure("unexpected failure");
  }
}

}  // namespace quillmark::cli
