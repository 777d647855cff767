#include "options.hpp"

#include <string_view>

namespace quillmark::cli {

const char* const kUsage = "Usage: quillmark [--feature-label LABEL] [PATH]\n";

namespace {

constexpr std::string_view kLabelOption = "--feature-label";
constexpr std::string_view kPlaceholder = "{feature}";

ParsedCommandLine usage_error(std::string what) {
  return {std::nullopt, std::move(what)};
}

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments) {
  Options options;
  bool have_path = false;
  bool only_paths = false;  // after "--"

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    const bool is_option = !only_paths && arg.size() > 1 && arg[0] == '-';
    if (!is_option) {
      if (have_path) return usage_error("unexpected second PATH '" + arg + "'");
      options.path = arg;
      have_path = true;
      continue;
    }
    if (arg == "--") {
      only_paths = true;
    } else if (arg == "--help" || arg == "-h") {
      options.action = Options::Action::Help;
      return {options, {}};
    } else if (arg == "--version" || arg == "-V") {
      options.action = Options::Action::Version;
      return {options, {}};
    } else if (arg == kLabelOption || arg.rfind(std::string(kLabelOption) + "=", 0) == 0) {
      std::string label;
      if (arg.size() > kLabelOption.size()) {
        label = arg.substr(kLabelOption.size() + 1);
      } else if (i + 1 < arguments.size()) {
        label = arguments[++i];
      } else {
        return usage_error("option '--feature-label' needs a value");
      }
      if (label.find(kPlaceholder) == std::string::npos) {
        return usage_error("the value of '--feature-label' must contain \"{feature}\"");
      }
      options.feature_label = std::move(label);
    } else {
      return usage_error("unknown option '" + arg + "'");
    }
  }
  return {options, {}};
}

}  // namespace quillmark::cli
