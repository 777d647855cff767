/*
 * Carries one package from its files to a PackageReport. The README is opened and its section
 * located first, then the manifest is read, and after that the run gives JSON, gives the list, or
 * syncs the README and lints. A README failure is held back until the manifest has been read, so a
 * manifest failure takes its place in the report.
 */
#include "package_work.hpp"

#include <utility>

#include "code_span.hpp"
#include "file_update.hpp"
#include "json.hpp"
#include "quillmark/diagnostic.hpp"
#include "quillmark/documentation.hpp"
#include "quillmark/engine.hpp"
#include "readme_section.hpp"
#include "section_diff.hpp"
#include "section_fault.hpp"
#include "terminal_text.hpp"
#include "test_hooks.hpp"

namespace quillmark::cli {
namespace {

/// The README as opened, before the manifest is read.
struct OpenReadme {
  // Stays `none` when the section was found too; sync_readme then sets the final outcome.
  ReadmeOutcome outcome = ReadmeOutcome::none;
  // Set only once the section has been found, so a value here means that `section` is usable.
  std::optional<FileUpdate> file;
  Section section;
  std::optional<Failure> failure;
};

OpenReadme open_readme(const PackageTask& task, const PackageFiles& files) {
  OpenReadme open;
  if (task.options.readme == Options::Readme::None) return open;
  if (!files.readme) {
    open.outcome = ReadmeOutcome::no_readme;
    return open;
  }
  const std::string shown = terminal_safe(files.shown_readme);  // in messages
  const TestHooks hooks;
  Result<FileUpdate> file = FileUpdate::open(*files.readme, hooks.hook());
  if (!file) {
    open.outcome = ReadmeOutcome::failed;
    open.failure = fail("Can't open " + shown + ": " + file.error());
    return open;
  }
  const std::string& text = file.value().content();
  // One marker is enough to go on: a README with a start marker and no end marker is not skipped
  // here, and find_section reports the missing one.
  if (task.skip_unmarked && !has_marker(text)) {
    open.outcome = ReadmeOutcome::no_markers;
    return open;
  }
  // A shared README stops here before its markers are examined, so a misplaced or repeated marker
  // in it is not reported.
  if (files.shared_readme) {
    open.outcome = ReadmeOutcome::shared;
    return open;
  }
  Result<Section> found = find_section(text);
  if (!found) {
    open.outcome = ReadmeOutcome::failed;
    open.failure = fail(shown + ": " + found.error());
    return open;
  }
  open.section = found.value();
  open.file.emplace(std::move(file).value());
  return open;
}

/// --write and --check: the README's section against the Markdown.
void sync_readme(const PackageTask& task, const PackageFiles& files, OpenReadme& open,
                 std::string_view markdown, const ListSource& source, PackageReport& report) {
  const std::string name = terminal_safe(files.shown_readme);  // in messages
  FileUpdate& file = *open.file;
  const Section& section = open.section;
  const std::string& text = file.content();
  // The list takes on the section's line endings before the comparison; otherwise a CRLF README
  // holding the right list would count as out of date.
  const std::string content = section_content(markdown, section.crlf);
  const std::string_view old_content =
      std::string_view(text).substr(section.begin, section.end - section.begin);
  // A section already up to date reads back as it is.
  if (old_content == content) {
    report.readme = ReadmeOutcome::up_to_date;
    return;
  }
  // The new content is tried in its place before either a write or a diff, so a check fails here
  // as well. A list that leaves a code fence open, for example, would turn the end marker into
  // code, and the next run could not find the section.
  if (!reads_back(text, section, content)) {
    const std::optional<ContentFault> fault = first_content_fault(content);
    report.readme = ReadmeOutcome::failed;
    report.failure = fail(name + ": " +
                          (fault ? section_fault_message(*fault, content, section, source)
                                 : "the feature list would break the section"));
    return;
  }
  if (task.options.readme == Options::Readme::Write) {
    const std::string_view whole = text;
    const TestHooks hooks;
    // Both marker lines lie in the outer pieces: `begin` is just after the start marker's line and
    // `end` is where the end marker's line starts. Everything outside the section is passed on
    // unchanged.
    const Result<void> replaced =
        file.replace({whole.substr(0, section.begin), content, whole.substr(section.end)},
                     hooks.replace_options());
    if (!replaced) {
      report.readme = ReadmeOutcome::failed;
      report.failure = fail("Can't write " + name + ": " + replaced.error());
      return;
    }
    report.readme = ReadmeOutcome::written;
    return;
  }
  const DiffForm form = write_section_diff(files.shown_readme, section, old_content, content,
                                           [&](std::string_view piece) { report.diff += piece; });
  if (form == DiffForm::one_block) {
    report.note = "note: " + name +
                  ": the difference is too large to compare line by line; it is shown as one "
                  "block, from the first changed line to the last\n";
  }
  // An out-of-date section is a failure as well as an outcome, so the report carries both the
  // difference and the command to run.
  report.readme = ReadmeOutcome::out_of_date;
  report.failure = fail(name + ": the feature list is out of date; run " +
                        code_span(terminal_safe(task.write_command)));
}

}  // namespace

PackageReport work_on_package(const PackageTask& task, const PackageFiles& files,
                              const ManifestReader& read_manifest, std::vector<bool>& allow_used) {
  const Options& options = task.options;
  PackageReport report;
  OpenReadme open = open_readme(task, files);
  report.readme = open.outcome;
  const bool json = options.format == Options::Format::Json;
  const bool list = options.readme == Options::Readme::None && !options.lint && !json;
  // The manifest is left unread when nothing would use it, as with --write on a package without a
  // README. A README failure does not return here, since the manifest may have a failure that
  // should be reported instead.
  if (!open.file && !open.failure && !options.lint && !json && !list) return report;

  std::string failed_path;
  const Result<ManifestInput> input = read_manifest(failed_path);
  if (!input) {
    report.failure = input.failure();
    if (!failed_path.empty()) {
      report.details = safe_lines(failure_details(*report.failure, terminal_safe(failed_path), {}));
    }
    return report;
  }
  const Result<Documentation> documentation = read_documentation(input.value().text);
  if (!documentation) {
    report.failure = documentation.failure();
    report.details = safe_lines(failure_details(
        *report.failure, terminal_safe(input.value().shown_path), input.value().text));
    return report;
  }
  // When unmarked READMEs are skipped, a virtual manifest is not refused and the work goes on.
  if (!task.skip_unmarked && documentation.value().is_virtual()) {
    // Its own line says what to do: the single crate's failures print their
    // message alone.
    Failure failure = fail(input.value().shown_path +
                           " is a virtual manifest: it has a `[workspace]` table and no "
                           "`[package]`, so it documents no features; use `cargo quillmark "
                           "--workspace` for its members");
    failure.help = "run `cargo quillmark --workspace` to work on the workspace's members";
    report.failure = std::move(failure);
    return report;
  }
  report.manifest_read = true;
  // JSON ends the work here: neither the README sync nor the lint below runs with it.
  if (json) {
    Result<std::string> fields = documentation_fields(documentation.value(), task.json_indent);
    if (!fields) {
      report.failure = fail(fields.error());
      return report;
    }
    report.json = std::move(fields).value();
    return report;
  }
  const std::string_view label =
      options.feature_label ? *options.feature_label : kDefaultFeatureLabel;
  if (list) {
    report.markdown = render_markdown(documentation.value(), label);
    return report;
  }
  // There is no return after a README failure, so the lint still runs and its findings reach the
  // report beside that failure.
  if (open.failure) {
    report.failure = std::move(open.failure);
  } else if (open.file) {
    sync_readme(task, files, open, render_markdown(documentation.value(), label),
                ListSource{documentation.value(), input.value().text, input.value().shown_path},
                report);
  }
  if (options.lint) {
    Result<LintReport> lint = lint_package(documentation.value(), input.value().shown_path,
                                           options.allowed, files.name, allow_used);
    if (!lint) {
      // The report holds one failure and the README's came first: if the section is out of date
      // and the lint also fails, the out-of-date message stays and the lint's error is dropped.
      if (!report.failure) report.failure = fail(lint.error());
      return report;
    }
    report.lint = std::move(lint).value();
  }
  return report;
}

}  // namespace quillmark::cli
