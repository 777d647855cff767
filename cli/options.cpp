/*
 * Reads the arguments once, left to right, into an Options. Each option that takes a value goes
 * through option_value, which only looks, and value_of, which moves the index past a separate
 * value. Combinations are checked after the last argument, so the order of options does not matter
 * to them. The first error ends the reading with a message and no options; help and version also
 * return at once, skipping later arguments and the combination checks.
 */
#include "options.hpp"

#include <string_view>

#include "quillmark/engine.hpp"

namespace quillmark::cli {

// The extern declaration in the header gives this const pointer external linkage; without it, the
// name would be local to this source file.
const char* const kUsage =
    "Usage: quillmark [--feature-label LABEL] [--format markdown|json]\n"
    "                 [--write FILE | --check FILE] [--lint [--allow NAME]...] [PATH]\n"
    "       quillmark -h | --help | -V | --version\n";

namespace {

// The empty optional marks failure; successful returns carry options and an empty message.
ParsedCommandLine usage_error(std::string what) {
  return {std::nullopt, std::move(what)};
}

/// The value of an option that takes one.
struct OptionValue {
  std::string text;
  bool missing = false;   ///< no value followed the option
  bool separate = false;  ///< the value is the next argument (`--name VALUE`)
};

/// The value of option `name` when arguments[i] is that option, given as
/// `--name VALUE` or `--name=VALUE`; nothing when it is another argument.
std::optional<OptionValue> option_value(const std::vector<std::string>& arguments, std::size_t i,
                                        std::string_view name) {
  const std::string& arg = arguments[i];
  // Compares just the prefix, so a shorter argument fails here, while --formatted passes for
  // --format and is turned away below because no '=' follows the name.
  if (arg.compare(0, name.size(), name) != 0) return std::nullopt;
  if (arg.size() > name.size()) {
    if (arg[name.size()] != '=') return std::nullopt;
    // An empty value, as in --write=, counts as given, not as missing.
    return OptionValue{arg.substr(name.size() + 1), false, false};
  }
  if (i + 1 >= arguments.size()) return OptionValue{{}, true, false};
  // The next argument is taken whatever it looks like: --write --lint makes --lint the file name,
  // and --write -- takes the two dashes.
  return OptionValue{arguments[i + 1], false, true};
}

/// The combinations that make no sense together, checked once all is read.
std::optional<std::string> conflict(const Options& options) {
  // Only the first conflict found is reported. --lint together with --check passes.
  if (!options.allowed.empty() && !options.lint) return "'--allow' needs '--lint'";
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
  return std::nullopt;
}

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments) {
  Options options;
  bool only_paths = false;  // after "--"

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // A lone "-" is too short to be an option and so is read as a path, as is an empty argument.
    // After "--", so is everything else, even --lint.
    const bool is_option = !only_paths && arg.size() > 1 && arg[0] == '-';
    if (!is_option) {
      // Needs the flag because the default path "." can also be given explicitly.
      if (options.path_given) return usage_error("unexpected second PATH '" + arg + "'");
      options.path = arg;
      options.path_given = true;
      continue;
    }
    // Option `name`'s value when arguments[i] is that option; i then moves
    // past the value.
    const auto value_of = [&](std::string_view name) {
      std::optional<OptionValue> value = option_value(arguments, i, name);
      // Moves the caller's loop index, captured by reference, so the value is not read again as an
      // argument. A missing value leaves separate false and the index in place.
      if (value && value->separate) ++i;
      return value;
    };
    const auto needs_value = [](std::string_view name) {
      return usage_error("option '" + std::string(name) + "' needs a value");
    };
    if (arg == "--") {
      only_paths = true;
    } else if (arg == "--help" || arg == "-h") {
      options.action = Options::Action::Help;
      return {options, {}};
    } else if (arg == "--version" || arg == "-V") {
      options.action = Options::Action::Version;
      return {options, {}};
    } else if (auto label = value_of("--feature-label")) {
      if (label->missing) return needs_value("--feature-label");
      if (!is_feature_label(label->text)) {
        return usage_error("the value of '--feature-label' must contain \"{feature}\"");
      }
      // A repeated label or format replaces the earlier one, unlike --write and --check, which are
      // refused the second time.
      options.feature_label = std::move(label->text);
    } else if (auto format = value_of("--format")) {
      if (format->missing) return needs_value("--format");
      if (format->text == "markdown") {
        options.format = Options::Format::Markdown;
      } else if (format->text == "json") {
        options.format = Options::Format::Json;
      } else {
        return usage_error("unknown format '" + format->text + "' (expected 'markdown' or 'json')");
      }
    } else if (std::optional<OptionValue> readme = value_of("--write");
               readme || (readme = value_of("--check"))) {
      // arg is bound to the option itself and stays so after value_of has moved i. One of the two
      // names has already matched, so the prefix is enough to tell them apart, with or without an
      // "=FILE" part.
      const bool write = arg.rfind("--write", 0) == 0;
      const char* const name = write ? "--write" : "--check";
      if (readme->missing) return needs_value(name);
      if (options.readme != Options::Readme::None) {
        return usage_error("'--write' and '--check' can be given only once, and not together");
      }
      options.readme = write ? Options::Readme::Write : Options::Readme::Check;
      options.readme_file = std::move(readme->text);
    } else if (arg == "--lint") {
      options.lint = true;
    } else if (auto allowed = value_of("--allow")) {
      if (allowed->missing) return needs_value("--allow");
      options.allowed.push_back(std::move(allowed->text));
    } else {
      // Options without a value are compared whole, so --lint=yes ends up here too.
      return usage_error("unknown option '" + arg + "'");
    }
  }
  // Runs only when every argument has been read, so --allow may stand before the --lint it needs.
  if (auto what = conflict(options)) return usage_error(std::move(*what));
  return {options, {}};
}

}  // namespace quillmark::cli
