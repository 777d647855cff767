#include "options.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "quillmark/engine.hpp"

namespace quillmark::cli {
namespace {

/// Where an entry of the command line stands in the usage lines.
enum class Place {
  Own,  ///< in brackets of its own: `[--feature-label LABEL]`
  /// an alternative to the entry before it: `[--write FILE | --check FILE]`;
  /// of the alternatives, one may be given, once
  OrPrevious,
  /// in the brackets of the entry before it, which it needs:
  /// `[--lint [--allow NAME]...]`
  InPrevious,
  Alone,  ///< given alone, on the last usage line: `-h | --help`; it ends the command line
};

/// Takes an entry's value (for a flag, nothing) into the options; gives the
/// reason the command line is unusable, if it is.
using Apply = std::optional<std::string> (*)(Options& options, std::string value);

/// An option, or the positional argument.
struct Entry {
  std::string_view name;        ///< `--lint`; the positional argument's placeholder (`PATH`)
  std::string_view short_name;  ///< `-h`, or empty
  std::string_view value;    ///< the placeholder of the option's value (`FILE`); empty for a flag
  std::string_view choices;  ///< the values it may take (`markdown|json`); empty for any
  Place place;
  bool repeatable;  ///< `...` in the usage
  /// The value may be left out: the next argument is the value unless it
  /// begins with `-`; `--name=VALUE` always gives one.
  bool optional_value;
  std::string_view help;  ///< its description in --help, its lines separated by `\n`
  Apply apply;
};

std::optional<std::string> set_path(Options& options, std::string value) {
  if (options.path_given) return "unexpected second PATH '" + value + "'";
  options.path = std::move(value);
  options.path_given = true;
  return std::nullopt;
}

std::optional<std::string> set_feature_label(Options& options, std::string value) {
  if (!is_feature_label(value)) {
    return std::string("the value of '--feature-label' must contain \"{feature}\"");
  }
  options.feature_label = std::move(value);
  return std::nullopt;
}

std::optional<std::string> set_format(Options& options, std::string value) {
  options.format = value == "json" ? Options::Format::Json : Options::Format::Markdown;
  return std::nullopt;
}

std::optional<std::string> set_readme(Options& options, Options::Readme readme, std::string file) {
  if (options.readme != Options::Readme::None) {
    return std::string("'--write' and '--check' can be given only once, and not together");
  }
  options.readme = readme;
  options.readme_file = std::move(file);
  return std::nullopt;
}

std::optional<std::string> set_write(Options& options, std::string file) {
  return set_readme(options, Options::Readme::Write, std::move(file));
}

std::optional<std::string> set_check(Options& options, std::string file) {
  return set_readme(options, Options::Readme::Check, std::move(file));
}

std::optional<std::string> set_lint(Options& options, std::string) {
  options.lint = true;
  return std::nullopt;
}

std::optional<std::string> add_allowed(Options& options, std::string name) {
  options.allowed.push_back(std::move(name));
  return std::nullopt;
}

std::optional<std::string> set_workspace(Options& options, std::string) {
  options.workspace = true;
  return std::nullopt;
}

std::optional<std::string> add_excluded(Options& options, std::string selector) {
  options.excluded.push_back(std::move(selector));
  return std::nullopt;
}

std::optional<std::string> add_package(Options& options, std::string selector) {
  options.packages.push_back(std::move(selector));
  return std::nullopt;
}

std::optional<std::string> set_manifest_path(Options& options, std::string path) {
  options.manifest_path = std::move(path);
  return std::nullopt;
}

std::optional<std::string> set_help(Options& options, std::string) {
  options.action = Options::Action::Help;
  return std::nullopt;
}

std::optional<std::string> set_version(Options& options, std::string) {
  options.action = Options::Action::Version;
  return std::nullopt;
}

/// The command line: every option and argument, in the order of the usage.
/// The parser, the usage lines and the help all read this table.
constexpr Entry kEntries[] = {
    {"--feature-label", "", "LABEL", "", Place::Own, false, false,
     "how a feature's name is shown; every \"{feature}\"\n"
     "in LABEL is replaced by the name (default:\n"
     "\"**`{feature}`**\")",
     set_feature_label},
    {"--format", "", "FORMAT", "markdown|json", Place::Own, false, false,
     "markdown (the default) or json: the documentation\n"
     "as one JSON document, for other tools",
     set_format},
    {"--write", "", "FILE", "", Place::Own, false, true,
     "replace the lines between `<!-- quillmark start -->`\n"
     "and `<!-- quillmark end -->` in FILE with the list;\n"
     "without FILE, in the package's own README (its\n"
     "`readme`, else README.md, README.txt or README)",
     set_write},
    {"--check", "", "FILE", "", Place::OrPrevious, false, true,
     "change nothing; fail with the difference when those\n"
     "lines of FILE (or of the package's README) are not\n"
     "the list. FILE is the next argument unless it\n"
     "begins with `-`; --check=FILE always names one",
     set_check},
    {"--lint", "", "", "", Place::Own, false, false,
     "warn about undocumented public features and optional\n"
     "dependencies (may be combined with --check)",
     set_lint},
    {"--allow", "", "NAME", "", Place::InPrevious, true, false,
     "with --lint: no warning for NAME; PACKAGE/NAME only\n"
     "in the package PACKAGE (repeatable)",
     add_allowed},
    {"--workspace", "", "", "", Place::Own, false, false,
     "cargo quillmark only: every member of the\n"
     "workspace, as `cargo metadata` lists them; members\n"
     "whose README has no markers are skipped",
     set_workspace},
    {"--exclude", "", "PACKAGE", "", Place::InPrevious, true, false,
     "with --workspace: leave out the members it matches", add_excluded},
    {"--package", "-p", "PACKAGE", "", Place::Own, true, false,
     "cargo quillmark only: the members it names (NAME,\n"
     "NAME@VERSION or a glob such as 'serde_*')",
     add_package},
    {"--manifest-path", "", "PATH", "", Place::Own, false, false,
     "the manifest cargo starts from for --workspace and\n"
     "--package; without them, the crate it names",
     set_manifest_path},
    {"PATH", "", "", "", Place::Own, false, false,
     "a crate directory (default: the current one), a\n"
     "manifest file, or - to read the manifest from\n"
     "standard input",
     set_path},
    {"--help", "-h", "", "", Place::Alone, false, false, "print this help", set_help},
    {"--version", "-V", "", "", Place::Alone, false, false, "print the version", set_version},
};

const char* const kAbout =
    "Prints the Markdown list of a crate's features, documented by `## ` and `#! `\n"
    "comment lines in its Cargo.toml, as the quillmark! macro expands it; keeps a\n"
    "README's copy of that list up to date, and points out what is undocumented.\n";

const char* const kPackages =
    "Packages: --workspace and --package choose members as cargo does, from the\n"
    "workspace of the current folder or of --manifest-path; they take no PATH (nor\n"
    "-, standard input), a FILE only for one --package, and not each other. Each\n"
    "member's messages name it, and a summary line ends the run.\n";

const char* const kExitStatus =
    "Exit status: 0 on success, 1 when the manifest cannot be read or documented,\n"
    "a check finds the list out of date or the lint warns, 2 on a usage error.\n";

/// The width that the usage lines are wrapped to.
constexpr std::size_t kLineWidth = 80;

bool is_argument(const Entry& entry) {
  return entry.name[0] != '-';
}

const Entry& argument_entry() {
  return *std::find_if(std::begin(kEntries), std::end(kEntries), is_argument);
}

/// The option that `arg` names, as `--name`, `-n` or `--name=VALUE`.
const Entry* option_named(std::string_view arg) {
  for (const Entry& entry : kEntries) {
    if (is_argument(entry)) continue;
    if (arg == entry.name || (!entry.short_name.empty() && arg == entry.short_name)) return &entry;
    if (!entry.value.empty() && arg.size() > entry.name.size() &&
        arg.compare(0, entry.name.size(), entry.name) == 0 && arg[entry.name.size()] == '=') {
      return &entry;
    }
  }
  return nullptr;
}

/// The values of `choices`: "markdown|json" holds "markdown" and "json".
std::vector<std::string_view> split_choices(std::string_view choices) {
  std::vector<std::string_view> values;
  for (std::size_t bar; (bar = choices.find('|')) != std::string_view::npos;) {
    values.push_back(choices.substr(0, bar));
    choices.remove_prefix(bar + 1);
  }
  values.push_back(choices);
  return values;
}

/// "'a', 'b' and 'c'", with `conjunction` ("and", "or") before the last.
std::string quoted_list(const std::vector<std::string_view>& words, std::string_view conjunction) {
  std::string list;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) list += i + 1 == words.size() ? " " + std::string(conjunction) + " " : ", ";
    list += "'" + std::string(words[i]) + "'";
  }
  return list;
}

/// Why `value` is not one of the option's choices, or nothing when it is or
/// the option takes any value: "unknown format 'yaml' (expected 'markdown'
/// or 'json')".
std::optional<std::string> not_a_choice(const Entry& option, std::string_view value) {
  if (option.choices.empty()) return std::nullopt;
  const std::vector<std::string_view> values = split_choices(option.choices);
  if (std::find(values.begin(), values.end(), value) != values.end()) return std::nullopt;
  return "unknown " + std::string(option.name.substr(2)) + " '" + std::string(value) +
         "' (expected " + quoted_list(values, "or") + ")";
}

// The empty optional marks failure; successful returns carry options and an empty message.
ParsedCommandLine usage_error(std::string what) {
  return {std::nullopt, std::move(what)};
}

std::size_t index_of(const Entry& entry) {
  return static_cast<std::size_t>(&entry - kEntries);
}

/// The entries that are alternatives of one another (`--write`, `--check`):
/// [first, end) in the table, one entry alone when it has none.
std::pair<std::size_t, std::size_t> alternatives(std::size_t index) {
  std::size_t first = index;
  while (kEntries[first].place == Place::OrPrevious) --first;
  std::size_t end = first + 1;
  while (end < std::size(kEntries) && kEntries[end].place == Place::OrPrevious) ++end;
  return {first, end};
}

/// The entry that an entry in its brackets needs (`--lint` for `--allow`).
const Entry& needed_by(std::size_t index) {
  std::size_t needed = index - 1;
  while (kEntries[needed].place == Place::InPrevious) --needed;
  return kEntries[needed];
}

/// An alternative given when one of its group already was: the places in
/// the table make that a usage error.
std::optional<std::string> misplaced(const std::vector<unsigned>& given, std::size_t index) {
  const auto [first, end] = alternatives(index);
  if (end - first < 2) return std::nullopt;
  unsigned count = 0;
  for (std::size_t i = first; i < end; ++i) count += given[i];
  if (count < 2) return std::nullopt;
  std::vector<std::string_view> names;
  for (std::size_t i = first; i < end; ++i) names.push_back(kEntries[i].name);
  return quoted_list(names, "and") + " can be given only once, and not together";
}

/// An entry given without the one whose brackets it stands in.
std::optional<std::string> missing_need(const std::vector<unsigned>& given) {
  for (const Entry& entry : kEntries) {
    if (entry.place != Place::InPrevious || given[index_of(entry)] == 0) continue;
    const Entry& needed = needed_by(index_of(entry));
    if (given[index_of(needed)] == 0) {
      return "'" + std::string(entry.name) + "' needs '" + std::string(needed.name) + "'";
    }
  }
  return std::nullopt;
}

/// What the package flags make no sense with.
std::optional<std::string> package_conflict(const Options& options) {
  const bool packages = !options.packages.empty();
  if (options.workspace && packages) {
    return "'--workspace' and '--package' cannot be combined: '--workspace' takes every member, "
           "less those of '--exclude'";
  }
  if (!options.workspace && !packages) {
    if (options.manifest_path && options.path_given) {
      return "'--manifest-path' and PATH both name the manifest; give one of them";
    }
    if (options.readme != Options::Readme::None && options.readme_file.empty() &&
        options.path == "-") {
      return "'--check' and '--write' without FILE need the crate's folder, and standard input "
             "has none; name the FILE";
    }
    return std::nullopt;
  }
  const std::string flags = options.workspace ? "'--workspace'" : "'--package'";
  if (options.path_given) {
    return flags +
           " takes the workspace from the current folder or '--manifest-path', not from "
           "PATH";
  }
  if (!options.readme_file.empty() && (options.workspace || options.packages.size() > 1)) {
    return "a FILE for '--check' or '--write' names the README of one package; leave it out to "
           "use each package's own";
  }
  if (options.readme == Options::Readme::None && !options.lint &&
      options.format != Options::Format::Json) {
    return flags + " needs '--check', '--write', '--lint' or '--format json'";
  }
  return std::nullopt;
}

/// The combinations of values that make no sense together, checked once all
/// is read.
std::optional<std::string> conflict(const Options& options) {
  if (options.format == Options::Format::Json) {
    if (options.lint) return "'--format json' cannot be combined with '--lint'";
    if (options.readme == Options::Readme::Write) {
      return "'--format json' cannot be combined with '--write'";
    }
    if (options.readme == Options::Readme::Check) {
      return "'--format json' cannot be combined with '--check'";
    }
  }
  if (options.lint && options.readme == Options::Readme::Write) {
    return "'--lint' cannot be combined with '--write'";
  }
  return package_conflict(options);
}

/// An entry as the usage shows it: `--format markdown|json`.
std::string usage_form(const Entry& entry) {
  std::string form(entry.short_name.empty() ? entry.name : entry.short_name);
  if (!entry.value.empty()) {
    const std::string value(entry.choices.empty() ? entry.value : entry.choices);
    form += entry.optional_value ? " [" + value + "]" : " " + value;
  }
  return form;
}

/// `first` and then `words`, separated by spaces and wrapped to the line
/// width; each further line is indented to the first word.
std::string wrapped(const std::string& first, const std::vector<std::string>& words) {
  const std::size_t indent = first.size() + 1;
  std::string text = first;
  std::size_t line_start = 0;
  bool line_has_word = false;
  for (const std::string& word : words) {
    if (line_has_word && text.size() - line_start + 1 + word.size() > kLineWidth) {
      text += '\n';
      line_start = text.size();
      text.append(indent, ' ');
    } else {
      text += ' ';
    }
    text += word;
    line_has_word = true;
  }
  return text + '\n';
}

/// An entry as the help names it: `-h, --help`, `--write FILE`.
std::string help_form(const Entry& entry) {
  std::string form;
  if (!entry.short_name.empty()) form = std::string(entry.short_name) + ", ";
  form += entry.name;
  if (!entry.value.empty()) {
    form += entry.optional_value ? " [" + std::string(entry.value) + "]"
                                 : " " + std::string(entry.value);
  }
  return form;
}

/// The help's lines for the entries that are (or are not) arguments.
std::string help_rows(bool arguments, std::size_t column) {
  std::string rows;
  for (const Entry& entry : kEntries) {
    if (is_argument(entry) != arguments) continue;
    std::string line = "  " + help_form(entry);
    line.resize(column, ' ');
    std::string_view help = entry.help;
    while (true) {
      const std::size_t end = help.find('\n');
      rows += line;
      rows += help.substr(0, end);
      rows += '\n';
      if (end == std::string_view::npos) break;
      help.remove_prefix(end + 1);
      line.assign(column, ' ');
    }
  }
  return rows;
}

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments) {
  Options options;
  std::vector<unsigned> given(std::size(kEntries));  // how often each entry is
  bool only_arguments = false;                       // after "--"

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (!only_arguments && arg == "--") {
      only_arguments = true;
      continue;
    }
    const bool is_option = !only_arguments && arg.size() > 1 && arg[0] == '-';
    const Entry* entry = is_option ? option_named(arg) : &argument_entry();
    if (entry == nullptr) return usage_error("unknown option '" + arg + "'");
    std::string value;
    if (!is_option) {
      value = arg;
    } else if (!entry->value.empty()) {
      if (arg.size() > entry->name.size() && arg[entry->name.size()] == '=') {
        value = arg.substr(entry->name.size() + 1);
      } else if (entry->optional_value) {
        if (i + 1 < arguments.size() && arguments[i + 1].rfind('-', 0) != 0) {
          value = arguments[++i];
        }
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return usage_error("option '" + arg + "' needs a value");
      }
      if (auto what = not_a_choice(*entry, value)) return usage_error(std::move(*what));
    }
    ++given[index_of(*entry)];
    if (auto what = misplaced(given, index_of(*entry))) return usage_error(std::move(*what));
    if (auto what = entry->apply(options, std::move(value))) return usage_error(std::move(*what));
    if (entry->place == Place::Alone) return {options, {}};
  }
  if (auto what = missing_need(given)) return usage_error(std::move(*what));
  if (auto what = conflict(options)) return usage_error(std::move(*what));
  // Without the package flags, --manifest-path names the crate as PATH does.
  if (options.manifest_path && !options.package_mode()) {
    options.path = *options.manifest_path;
    options.path_given = true;
  }
  return {options, {}};
}

std::string usage(std::string_view program_name) {
  const std::string program(program_name);
  std::vector<std::string> words;
  std::string alone;
  for (const Entry& entry : kEntries) {
    const std::string form = usage_form(entry);
    const std::string dots = entry.repeatable ? "..." : "";
    switch (entry.place) {
      case Place::Own:
        words.push_back("[" + form + "]" + dots);
        break;
      case Place::OrPrevious:
        words.back().insert(words.back().rfind(']'), " | " + form);
        break;
      case Place::InPrevious:
        words.back().insert(words.back().rfind(']'), " [" + form + "]" + dots);
        break;
      case Place::Alone:
        if (!alone.empty()) alone += " | ";
        if (!entry.short_name.empty()) alone += std::string(entry.short_name) + " | ";
        alone += entry.name;
        break;
    }
  }
  return wrapped("Usage: " + program, words) + "       " + program + " " + alone + "\n";
}

std::string help(std::string_view program) {
  std::size_t width = 0;
  for (const Entry& entry : kEntries) width = std::max(width, help_form(entry).size());
  const std::size_t column = 2 + width + 2;
  return usage(program) + "\n" + kAbout + "\nArguments:\n" + help_rows(true, column) +
         "\nOptions:\n" + help_rows(false, column) + "\n" + kPackages + "\n" + kExitStatus;
}

}  // namespace quillmark::cli
