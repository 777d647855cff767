#include "options.hpp"

#include <string_view>

#include "quillmark/engine.hpp"

namespace quillmark::cli {

const char* const kUsage = "Usage: quillmark [--feature-label LABEL] [PATH]\n";

namespace {

ParsedCommandLine usage_error(std::string what) {
  return {std::nullopt, std::move(what)};
}

/// The value of an option that takes one, given as `--name VALUE` or
/// `--name=VALUE`; nothing when `arg` is not that option.
class ValueOption {
 public:
  ValueOption(const std::vector<std::string>& arguments, std::size_t& i)
      : arguments_(arguments), i_(i) {}

  /// Whether arguments[i] is option `name`; then `value` is set, or `missing`
  /// when no value follows.
  bool is(std::string_view name, std::string& value, bool& missing) {
    const std::string& arg = arguments_[i_];
    if (arg.compare(0, name.size(), name) != 0) return false;
    if (arg.size() > name.size()) {
      if (arg[name.size()] != '=') return false;
      value = arg.substr(name.size() + 1);
      return true;
    }
    missing = i_ + 1 >= arguments_.size();
    if (!missing) value = arguments_[++i_];
    return true;
  }

 private:
  const std::vector<std::string>& arguments_;
  std::size_t& i_;
};

/// The combinations that make no sense together, checked once all is read.
std::optional<std::string> conflict(const Options& options) {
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
    const bool is_option = !only_paths && arg.size() > 1 && arg[0] == '-';
    if (!is_option) {
      if (options.path_given) return usage_error("unexpected second PATH '" + arg + "'");
      options.path = arg;
      options.path_given = true;
      continue;
    }
    ValueOption option(arguments, i);
    std::string value;
    bool missing = false;
    if (arg == "--") {
      only_paths = true;
    } else if (arg == "--help" || arg == "-h") {
      options.action = Options::Action::Help;
      return {options, {}};
    } else if (arg == "--version" || arg == "-V") {
      options.action = Options::Action::Version;
      return {options, {}};
    } else if (option.is("--feature-label", value, missing)) {
      if (missing) return usage_error("option '--feature-label' needs a value");
      if (!is_feature_label(value)) {
        return usage_error("the value of '--feature-label' must contain \"{feature}\"");
      }
      options.feature_label = std::move(value);
    } else if (option.is("--format", value, missing)) {
      if (missing) return usage_error("option '--format' needs a value");
      if (value == "markdown") {
        options.format = Options::Format::Markdown;
      } else if (value == "json") {
        options.format = Options::Format::Json;
      } else {
        return usage_error("unknown format '" + value + "' (expected 'markdown' or 'json')");
      }
    } else if (const bool write = option.is("--write", value, missing);
               write || option.is("--check", value, missing)) {
      const std::string name = write ? "--write" : "--check";
      if (missing) return usage_error("option '" + name + "' needs a value");
      if (options.readme != Options::Readme::None) {
        return usage_error("'--write' and '--check' can be given only once, and not together");
      }
      options.readme = write ? Options::Readme::Write : Options::Readme::Check;
      options.readme_file = std::move(value);
    } else if (arg == "--lint") {
      options.lint = true;
    } else if (option.is("--allow", value, missing)) {
      if (missing) return usage_error("option '--allow' needs a value");
      options.allowed.push_back(std::move(value));
    } else {
      return usage_error("unknown option '" + arg + "'");
    }
  }
  if (auto what = conflict(options)) return usage_error(std::move(*what));
  return {options, {}};
}

}  // namespace quillmark::cli
