/*
 * Runs the command over the chosen members in two passes: first each package's work is done and
 * kept in a job, then the reports are printed and tallied in the same order. `jobs` follows the
 * positions in `chosen`, while `members` and `readme_keys` go by the member's own number, so the
 * two kinds of index must not be mixed. With JSON the second pass builds one document for standard
 * output; otherwise the tallies become summary lines on standard error and help to decide the exit
 * status.
 */
#include "workspace_run.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "code_span.hpp"
#include "command.hpp"
#include "crate_manifest.hpp"
#include "json.hpp"
#include "package_work.hpp"
#include "shell_quote.hpp"
#include "shown_path.hpp"
#include "standard_streams.hpp"
#include "terminal_text.hpp"
#include "text_file.hpp"

namespace quillmark::cli {
namespace {

namespace fs = std::filesystem;

/// "1 README", "2 READMEs".
std::string count(std::size_t n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

/// A status line as cargo prints it: the verb right-aligned in 12 columns.
std::string status_line(std::string_view verb, std::string_view text) {
  // `Checked` has 7 letters and gets 5 spaces. The size is compared before the subtraction because
  // it is unsigned: a verb longer than 12 would otherwise wrap round to a huge count.
  std::string line(verb.size() < 12 ? 12 - verb.size() : 0, ' ');
  line += verb;
  line += ' ';
  line += text;
  line += '\n';
  return line;
}

/// "`a`", "`a` and `b`", "`a`, `b` and `c`".
std::string name_list(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
    list += code_span(names[i]);
  }
  return list;
}

/// The command that brings one package's README up to date.
std::string write_command(const Options& options, std::string_view program,
                          const WorkspaceMember& member) {
  // Repeats the feature label, README file and manifest path given to this run, so that the
  // suggested command works on the same input, and narrows it to one package with `-p`.
  std::string command(program);
  if (options.feature_label) command += " --feature-label " + shell_quote(*options.feature_label);
  command +=
      options.readme_file.empty() ? " --write" : " --write=" + shell_quote(options.readme_file);
  command += " -p " + shell_quote(member.name);
  if (options.manifest_path) command += " --manifest-path " + shell_quote(*options.manifest_path);
  return command;
}

/// Calls `work` on every job, one after another. A job that fails to run
/// (out of memory) fails as a package does.
template <class Job, class Work>
void run_each(std::vector<Job>& jobs, const Work& work) {
  for (Job& job : jobs) {
    try {
      work(job);
    } catch (...) {
      // Making the message may itself run out of memory. The inner handler therefore only clears
      // the failure and sets an enum, which need no allocation, and the loop goes on to the next
      // job.
      try {
        job.report = PackageReport{};
        job.report.failure = fail("out of memory");
      } catch (...) {
        job.report.failure.reset();  // reported as failed all the same, below
        job.report.readme = ReadmeOutcome::failed;
      }
    }
  }
}

/// The tallies that the summary lines give.
struct Tally {
  std::size_t up_to_date = 0;
  std::size_t changed = 0;  ///< written, or out of date
  std::size_t readme_failed = 0;
  std::size_t skipped = 0;
  std::size_t linted = 0;
  std::size_t lint_failed = 0;
  std::size_t warnings = 0;
  std::size_t packages_warned = 0;
};

}  // namespace

// A package that fails does not stop the others: its failure stays in its report and turns the
// exit status into kExitFailure at the end. Two things return before any job runs: a selection
// that fails, and a FILE when the number of chosen packages is not one.
int run_workspace(const Options& options, const PackageChoice& choice,
                  const std::vector<WorkspaceMember>& members, std::string_view program) {
  const Result<Selection> selected = select_members(members, choice);
  if (!selected) {
    write_whole(stderr, "error: " + selected.error() + "\n");
    return kExitFailure;
  }
  for (const std::string& warning : selected.value().warnings) {
    write_whole(stderr, "warning: " + warning + "\n");
  }
  const std::vector<std::size_t>& chosen = selected.value().members;
  if (!options.readme_file.empty() && chosen.size() != 1) {
    write_whole(stderr, std::string(program) +
                            ": a FILE for '--check' or '--write' names the "
                            "README of one package, and " +
                            std::to_string(chosen.size()) + " are chosen\n");
    return kExitUsage;
  }
  const bool readme_mode = options.readme != Options::Readme::None;
  const bool json = options.format == Options::Format::Json;

  // The READMEs that more than one chosen member names: none of them is
  // written, and one error names them all.
  std::map<std::string, std::vector<std::string>> readme_owners;
  // Has a slot for every member, chosen or not, because it is indexed by the member's number. A
  // slot stays empty for a member that is not chosen or has no README.
  std::vector<std::string> readme_keys(members.size());
  if (readme_mode && options.readme_file.empty()) {
    for (const std::size_t i : chosen) {
      if (!members[i].readme) continue;
      // Compares paths by their text, without asking the file system: `/w/a/../README.md` and
      // `/w/README.md` both get the key `/w/README.md` and so count as one README.
      readme_keys[i] = fs::u8path(*members[i].readme).lexically_normal().u8string();
      readme_owners[readme_keys[i]].push_back(members[i].name);
    }
  }

  std::error_code no_current;
  const fs::path current = fs::current_path(no_current);  // empty when there is none
  // Each member's work, done first; what it reports is printed afterwards,
  // in cargo's order.
  struct Job {
    PackageFiles files;
    std::string write_command;
    std::string manifest_folder;
    std::string shown_manifest;
    PackageReport report;
    std::vector<bool> used;
  };
  std::vector<Job> jobs(chosen.size());
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const WorkspaceMember& member = members[chosen[k]];
    Job& job = jobs[k];
    job.manifest_folder = fs::u8path(member.manifest_path).parent_path().u8string();
    job.shown_manifest = relative_path(member.manifest_path, current);
    job.write_command = write_command(options, program, member);
    job.files.name = member.name;
    // A FILE given on the command line takes the place of the member's own README and is shown as
    // it was typed. The owners were not gathered in that case, so sharing is not looked at.
    if (!options.readme_file.empty()) {
      job.files.readme = options.readme_file;
      job.files.shown_readme = options.readme_file;
    } else if (member.readme) {
      job.files.readme = member.readme;
      job.files.shown_readme = relative_path(*member.readme, current);
      // `readme_mode` has to be tested first: without it the keys were never filled in, and the
      // map's `[]` would add an entry under an empty key.
      job.files.shared_readme = readme_mode && readme_owners[readme_keys[chosen[k]]].size() > 1;
    }
  }
  const auto work = [&](Job& job) {
    const PackageTask task{options, true, job.write_command, "      "};
    // Passed as a function, so the manifest is read when the package's work asks for it. On
    // failure there is no manifest to take a file name from, so the path reported is that of
    // `Cargo.toml` in the member's folder.
    const ManifestReader read = [&](std::string& failed_path) -> Result<ManifestInput> {
      Result<CrateManifest> manifest = read_manifest(job.manifest_folder);
      if (!manifest) {
        failed_path = relative_path(join_path(job.manifest_folder, "Cargo.toml"), current);
        return std::move(manifest).failure();
      }
      // Copied out before the return: the braces are evaluated left to right, so the manifest has
      // already been moved from when the path is built.
      const std::string name(manifest.value().file_name);
      return ManifestInput{std::move(manifest).value().text,
                           relative_path(join_path(job.manifest_folder, name), current)};
    };
    job.used.assign(options.allowed.size(), false);
    job.report = work_on_package(task, job.files, read, job.used);
  };
  run_each(jobs, work);

  Tally tally;
  bool failed = false;
  std::vector<bool> allow_used(options.allowed.size(), false);
  std::string document = "{\n  \"version\": 1,\n  \"packages\": [";
  // Opens the first package's object; from then on it starts with a comma, so commas stand between
  // packages and none follows the last.
  const char* separator = "\n    {\n";
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const std::size_t i = chosen[k];
    const WorkspaceMember& member = members[i];
    const PackageFiles& files = jobs[k].files;
    // Names and paths as a terminal may show them.
    const std::string name = terminal_safe(member.name);
    const std::string readme = terminal_safe(files.shown_readme);
    const std::string& shown_manifest = jobs[k].shown_manifest;
    const PackageReport& report = jobs[k].report;
    // An allowed entry counts as used once any package has used it, so the flags of all jobs are
    // merged here and judged only after the loop.
    for (std::size_t a = 0; a < allow_used.size(); ++a) {
      allow_used[a] = allow_used[a] || jobs[k].used[a];
    }
    write_whole(stdout, report.diff);
    write_whole(stderr, report.note);

    // Both ways through this branch end in `continue`, so a JSON run never reaches the tallies. A
    // package that failed gets its name, manifest and error, without the README and lint fields.
    if (json) {
      document += separator;
      separator = ",\n    {\n";
      document += "      \"name\": " + json_string(member.name) + ",\n";
      document += "      \"manifest\": " + json_string(shown_manifest) + ",\n";
      if (report.failure) {
        document += "      \"error\": " + error_json(*report.failure) + "\n    }";
        failed = true;
        continue;
      }
      document += "      \"readme\": " +
                  (member.readme ? json_string(relative_path(*member.readme, current))
                                 : std::string("null")) +
                  ",\n";
      document += report.json + "    }";
      continue;
    }

    switch (report.readme) {
      case ReadmeOutcome::none:
        break;
      case ReadmeOutcome::up_to_date:
        ++tally.up_to_date;
        break;
      case ReadmeOutcome::written:
      case ReadmeOutcome::out_of_date:
        ++tally.changed;
        break;
      case ReadmeOutcome::no_readme:
        ++tally.skipped;
        write_whole(stderr, "note: skipping " + code_span(name) + ": it has no README\n");
        break;
      case ReadmeOutcome::no_markers:
        ++tally.skipped;
        write_whole(stderr, "note: skipping " + code_span(name) + ": " + readme +
                                " has no quillmark markers\n");
        break;
      case ReadmeOutcome::shared: {
        ++tally.readme_failed;
        failed = true;
        const std::vector<std::string>& owners = readme_owners[readme_keys[i]];
        // Each owner counts as a failed README, but only the first one chosen prints the error. If
        // `a` and `b` share a file, readme_failed grows by 2 and one message names both.
        if (owners.front() == member.name) {
          write_whole(stderr, "error: " + readme + " is the README of " +
                                  terminal_safe(name_list(owners)) +
                                  ", so it is written for none of them; choose one with " +
                                  code_span(std::string(program) + " --write -p " +
                                            terminal_safe(shell_quote(owners.front()))) +
                                  "\n");
        }
        break;
      }
      case ReadmeOutcome::failed:
        ++tally.readme_failed;
        failed = true;
        break;
    }
    if (report.failure) {
      failed = true;
      // A README that the run checked or wrote counts as failed once it
      // does; a manifest that fails fails the README too.
      if (readme_mode && (report.readme == ReadmeOutcome::none)) ++tally.readme_failed;
      // A package whose manifest was read is counted in `linted` below, even if its README failed,
      // so no package is in both lint tallies.
      if (options.lint && !report.manifest_read) ++tally.lint_failed;
      write_whole(stderr, "error: package " + code_span(name) + ": " +
                              safe_lines(report.failure->message) + "\n" + report.details);
    }
    if (options.lint && report.manifest_read) {
      ++tally.linted;
      if (report.lint.warnings > 0) {
        tally.warnings += report.lint.warnings;
        ++tally.packages_warned;
        write_whole(stderr, report.lint.text);
      }
    }
  }

  if (json) {
    // With no package chosen the list is closed at once, as `[]`; otherwise the bracket goes on a
    // line of its own.
    document += chosen.empty() ? "]\n}\n" : "\n  ]\n}\n";
    write_whole(stdout, document);
    return failed ? kExitFailure : kExitSuccess;
  }

  // From here on the status only changes from success to failure, so a lint without warnings
  // cannot hide a README that failed its check.
  int status = failed ? kExitFailure : kExitSuccess;
  std::string summary;
  if (readme_mode) {
    const bool write = options.readme == Options::Readme::Write;
    // Skipped packages stay out of this total. With 3 up to date, 1 written, 1 failed and 2
    // skipped, the line reads `Wrote 5 READMEs (3 up to date, 1 updated, 1 failed), 2 packages
    // skipped`.
    const std::size_t readmes = tally.up_to_date + tally.changed + tally.readme_failed;
    std::string parts = std::to_string(tally.up_to_date) + " up to date, " +
                        std::to_string(tally.changed) + (write ? " updated" : " out of date");
    if (tally.readme_failed > 0) parts += ", " + std::to_string(tally.readme_failed) + " failed";
    summary +=
        status_line(write ? "Wrote" : "Checked", count(readmes, "README") + " (" + parts + "), " +
                                                     count(tally.skipped, "package") + " skipped");
    // `changed` means out of date in a check, which fails the run, but updated in a write, which
    // is a success.
    if (tally.changed > 0 && !write) status = kExitFailure;
    // READMEs that failed are part of the total, so a run where all of them failed does not get
    // this message as well.
    if (readmes == 0) {
      write_whole(stderr, std::string("error: none of the ") + count(chosen.size(), "package") +
                              " chosen has a README with quillmark markers, so nothing was " +
                              (write ? "written" : "checked") + "\n");
      status = kExitFailure;
    }
  }
  if (options.lint) {
    LintReport closing;
    // Has to wait until the loop has merged the flags: an allowed entry that one package leaves
    // unused may be used by a later one.
    finish_lint(closing, options.allowed, allow_used);
    // finish_lint counts only the warnings about --allow; the findings'
    // warnings were printed with their packages.
    const std::size_t stale = closing.warnings;
    if (stale > 0) {
      // Prints the text only up to its last `warning: `. The number of these warnings is added to
      // the tally instead and appears in the `Linted` line.
      const std::size_t line = closing.text.rfind("warning: ");
      write_whole(stderr, closing.text.substr(0, line));
    }
    tally.warnings += stale;
    if (tally.warnings > 0) status = kExitFailure;
    std::string parts = count(tally.warnings, "warning");
    // Warnings about --allow belong to no package, so they do not raise packages_warned: 2
    // findings in one package and 1 such warning give `3 warnings in 1 package`, and with such
    // warnings alone this part is left out.
    if (tally.packages_warned > 0) parts += " in " + count(tally.packages_warned, "package");
    if (tally.lint_failed > 0) parts += ", " + std::to_string(tally.lint_failed) + " failed";
    summary += status_line("Linted", count(tally.linted, "package") + " (" + parts + ")");
  }
  write_whole(stderr, summary);
  return status;
}

}  // namespace quillmark::cli
