/*
 * Builds JSON text by appending to strings, both for a manifest's documentation and for a failure.
 * documentation_fields reads the details once, has item_json and finding_json render each entry on
 * one line, and lays out the two arrays around them. Names and free text pass through json_string;
 * what is added without it is numbers and fixed words with nothing to escape. No state is kept
 * between calls.
 */
#include "json.hpp"

#include "utf8.hpp"

namespace quillmark::cli {
namespace {

const char* kind_name(ItemKind kind) {
  switch (kind) {
    case ItemKind::feature:
      return "feature";
    case ItemKind::dependency:
      return "dependency";
    case ItemKind::text:
      break;
  }
  return "text";
}

const char* reason_name(FindingReason reason) {
  switch (reason) {
    case FindingReason::undocumented:
      break;
    case FindingReason::hidden_by_dep:
      return "hidden_by_dep";
  }
  return "undocumented";
}

// `index` must be valid for documentation.items and, in step with it, for the positions and
// entries_end of `details`.
std::string item_json(const Documentation& documentation, const Details& details,
                      std::size_t index) {
  const DocItem& item = documentation.items[index];
  std::string json = "{\"kind\": \"" + std::string(kind_name(item.kind)) + "\"";
  if (item.kind == ItemKind::text) {
    json += ", \"markdown\": " + json_string(text_markdown(documentation, index));
  } else {
    json += ", \"name\": " + json_string(documentation.name(index));
    json += ", \"description\": " + json_string(description_of(documentation, index));
    json += item.enabled_by_default ? ", \"default\": true" : ", \"default\": false";
  }
  json += ", \"line\": " + std::to_string(details.positions[index].line);
  if (item.kind == ItemKind::feature) {
    json += ", \"enables\": [";
    // The entries of the features share one list; this item's part runs from `begin` up to, not
    // including, entries_end[index]. Equal bounds give an empty array.
    const std::size_t begin = details.entries_begin(index);
    for (std::size_t i = begin; i < details.entries_end[index]; ++i) {
      if (i > begin) json += ", ";
      json += json_string(details.entries[i]);
    }
    json += "]";
  }
  return json + "}";
}

std::string finding_json(const Finding& finding) {
  std::string json = "{\"kind\": \"" + std::string(kind_name(finding.kind)) + "\"";
  json += ", \"name\": " + json_string(finding.name);
  json += ", \"line\": " + std::to_string(finding.position.line);
  json += ", \"column\": " + std::to_string(finding.position.column);
  json += ", \"reason\": \"" + std::string(reason_name(finding.reason)) + "\"";
  if (!finding.enabled_by.empty()) json += ", \"enabled_by\": " + json_string(finding.enabled_by);
  return json + "}";
}

}  // namespace

std::string json_string(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string json = "\"";
  // Repaired before the loop, which copies bytes from 0x80 up unchanged and so relies on whole,
  // valid sequences.
  const std::string valid = is_valid_utf8(text) ? std::string(text) : to_utf8_lossy(text);
  for (const char c : valid) {
    // Where char is signed, a byte such as 0xC3 is negative: it would pass the `< 0x20` test below
    // and index kHex out of range.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\t':
        json += "\\t";
        break;
      case '\r':
        json += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          json += "\\u00";
          json += kHex[byte >> 4];
          json += kHex[byte & 0xF];
        } else {
          json += c;
        }
    }
  }
  return json + "\"";
}

Result<std::string> documentation_fields(const Documentation& documentation,
                                         std::string_view indent) {
  const Result<Details> read = read_details(documentation);
  if (!read) return fail(read.error());
  const Details& details = read.value();
  const std::string in(indent);
  std::string json = in + "\"version\": 1,\n" + in + "\"items\": [";
  // The comma goes before each entry but the first, so none trails the last. With an indent of two
  // spaces, an entry starts on a new line after four.
  const std::string first = "\n" + in + "  ";
  const std::string next = "," + first;
  const std::string* separator = &first;
  for (std::size_t i = 0; i < documentation.items.size(); ++i) {
    json += *separator + item_json(documentation, details, i);
    separator = &next;
  }
  // An empty array closes on its opening line, as `[]`.
  json += documentation.items.empty() ? "],\n" : "\n" + in + "],\n";
  json += in + "\"findings\": [";
  separator = &first;
  for (const Finding& finding : details.findings) {
    json += *separator + finding_json(finding);
    separator = &next;
  }
  json += details.findings.empty() ? "]\n" : "\n" + in + "]\n";
  return json;
}

std::string error_json(const Failure& failure) {
  std::string json = "{\"message\": " + json_string(failure.message);
  // Only the first place is reported, however many the failure has.
  if (failure.places.empty()) {
    json += ", \"line\": null, \"column\": null";
  } else {
    json += ", \"line\": " + std::to_string(failure.places.front().line);
    json += ", \"column\": " + std::to_string(failure.places.front().column);
  }
  json += ", \"help\": " + (failure.help.empty() ? std::string("null") : json_string(failure.help));
  return json + "}";
}

std::string failure_json(const Failure& failure) {
  return "{\n  \"version\": 1,\n  \"error\": " + error_json(failure) + "\n}\n";
}

}  // namespace quillmark::cli
