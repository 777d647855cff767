// Manifests built to make one step of the documentation as expensive as it
// can be: the default closure, label replacement, one very long value, many
// small items, one huge list, one huge line.
#include <cstddef>
#include <string>

#include "generated_manifest.hpp"

namespace quillmark::bench {
namespace {

// Ends by opening [features], so whatever a generator appends next becomes an entry of that table.
const char* const kHeader =
    "[package]\n"
    "name = \"worst-case\"\n"
    "version = \"0.1.0\"\n"
    "\n"
    "[features]\n";

std::string numbered(const char* prefix, std::size_t i) {
  return prefix + std::to_string(i);
}

}  // namespace

// Each feature enables the next: f0 = ["f1"], f1 = ["f2"], and the last one an empty list. With
// defaults between 1 and features, f0 is on and the chain reaches all the others, so every feature
// counts as enabled by default.
GeneratedManifest default_chain_manifest(std::size_t features, std::size_t defaults) {
  GeneratedManifest result;
  result.text = kHeader;
  result.text += "default = [\n";
  for (std::size_t i = 0; i < defaults; ++i) {
    result.text += "    \"" + numbered("f", i) + "\",\n";
  }
  result.text += "]\n";
  for (std::size_t i = 0; i < features; ++i) {
    result.text += "## Link " + std::to_string(i) + " of the chain.\n";
    result.text += numbered("f", i);
    result.text += i + 1 < features ? " = [\"" + numbered("f", i + 1) + "\"]\n" : " = []\n";
  }
  result.documented = features;
  result.enabled_by_default = features;
  return result;
}

// The manifest itself is plain; the cost lies in the label. With 3 placeholders each feature's
// name is put in three times, so the output grows with features times placeholders.
GeneratedManifest label_manifest(std::size_t features, std::size_t placeholders) {
  GeneratedManifest result;
  result.text = kHeader;
  for (std::size_t i = 0; i < features; ++i) {
    result.text += "## Feature number " + std::to_string(i) + ".\n";
    result.text += numbered("feature-", i) + " = []\n";
  }
  for (std::size_t p = 0; p < placeholders; ++p) {
    if (p > 0) result.feature_label += ' ';
    result.feature_label += "<b>{feature}</b>";
  }
  result.documented = features;
  return result;
}

// One documented feature whose list spans many lines. A comment line comes before every 16th item,
// so item-16 follows "# Block 1.", and a reader of the value must step over comments inside it.
GeneratedManifest long_value_manifest(std::size_t entries) {
  GeneratedManifest result;
  result.text = kHeader;
  result.text += "default = [\"everything\"]\n## Turns on every item below.\neverything = [\n";
  for (std::size_t i = 0; i < entries; ++i) {
    if (i % 16 == 0) result.text += "    # Block " + std::to_string(i / 16) + ".\n";
    result.text += "    \"" + numbered("item-", i) + "\",\n";
  }
  result.text += "]\n";
  result.documented = 1;
  result.enabled_by_default = 1;
  return result;
}

// Keeps the text of each item minimal, so the work per feature outweighs the work per byte.
GeneratedManifest many_features_manifest(std::size_t features) {
  GeneratedManifest result;
  result.text = kHeader;
  for (std::size_t i = 0; i < features; ++i) {
    result.text += "## A feature.\n";
    result.text += numbered("f", i) + " = []\n";
  }
  result.documented = features;
  return result;
}

// The whole list stands on a single line, with a comma after the last entry as well, which TOML
// allows in arrays.
GeneratedManifest one_line_list_manifest(std::size_t entries) {
  GeneratedManifest result;
  result.text = kHeader;
  result.text += "default = [\"wide\"]\n## Names a great many features.\nwide = [";
  std::string name = "aaaa";
  for (std::size_t i = 0; i < entries; ++i) {
    // Four letters, counting in base 26: every entry its own name.
    std::size_t n = i;
    // Fills the name from its last letter backwards: entry 27 leaves remainder 1, then 1, giving
    // "aabb". Names stay distinct up to 26^4 = 456976 entries.
    for (std::size_t at = name.size(); at-- > 0; n /= 26)
      name[at] = static_cast<char>('a' + n % 26);
    result.text += '"';
    result.text += name;
    result.text += "\",";
  }
  result.text += "]\n";
  result.documented = 1;
  result.enabled_by_default = 1;
  return result;
}

// Writes its own header, because the long description has to stand inside [package], ahead of the
// one feature.
GeneratedManifest long_line_manifest(std::size_t bytes) {
  GeneratedManifest result;
  result.text = "[package]\nname = \"worst-case\"\ndescription = \"";
  result.text.append(bytes, 'x');
  result.text += "\"\n\n[features]\n## The one feature.\none = []\n";
  result.documented = 1;
  return result;
}

}  // namespace quillmark::bench
