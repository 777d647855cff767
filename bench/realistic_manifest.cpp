// A large manifest in the shape of real ones: see realistic_manifest() in
// generated_manifest.hpp. Names are pure functions of an index, so a feature
// can name one that is written later; the generator keeps the feature graph
// to count what `default` enables.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "generated_manifest.hpp"

namespace quillmark::bench {
namespace {

// No entry here or in kKinds holds a dash or an underscore. The separators that keep the three
// name spaces apart rely on that, and changing either table changes the names produced for every
// seed.
constexpr const char* kTopics[] = {
    "net",    "tls",   "http",    "json",   "async", "sync",    "log",     "trace",  "gpu",
    "simd",   "serde", "io",      "fs",     "time",  "rt",      "macros",  "derive", "compat",
    "sqlite", "pg",    "mysql",   "redis",  "zstd",  "gzip",    "brotli",  "image",  "png",
    "jpeg",   "webp",  "audio",   "video",  "ui",    "wasm",    "ffi",     "python", "cli",
    "color",  "regex", "rand",    "crypto", "sha2",  "blake3",  "rustls",  "socket", "dns",
    "quic",   "grpc",  "metrics", "cache",  "arena", "unicode", "bitflags"};
constexpr const char* kKinds[] = {"support", "backend", "codec", "driver", "ext",   "impl",
                                  "api",     "v2",      "full",  "core",   "extra", "legacy"};
// Some words hold multi-byte UTF-8 characters, but each one begins with a plain ASCII letter,
// which append_sentence needs when it capitalises the first byte.
constexpr const char* kWords[] = {
    "enables", "the",     "support",    "for",      "a",        "faster",  "backend",  "when",
    "built",   "with",    "this",       "feature",  "pulls",    "in",      "optional", "code",
    "that",    "handles", "streams",    "of",       "data",     "and",     "keeps",    "allocation",
    "low",     "on",      "embedded",   "targets",  "requires", "nightly", "compiler", "otherwise",
    "falls",   "back",    "to",         "portable", "routines", "which",   "are",      "slower",
    "but",     "safe",    "everywhere", "see",      "module",   "docs",    "details",  "about",
    "limits",  "naïve",   "café",       "résumé",   "exposes",  "types",   "traits",   "helpers"};

// Taking the array by reference lets the compiler deduce its length; a bare pointer would not
// match.
template <std::size_t N>
constexpr std::size_t count_of(const char* const (&)[N]) {
  return N;
}

// Scrambles a 64-bit value with shifts, xors and multiplications that wrap around, so neighbouring
// inputs give very different outputs. It keeps no state: equal inputs give equal outputs, which
// makes names reproducible from an index.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// A counter fed through mix(), so the whole sequence follows from the seed. Each draw moves the
// counter by one; adding, dropping or reordering a draw anywhere changes all the text generated
// after it.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() { return mix(state_++); }
  // Gives 0 to n - 1. n must not be zero, since it is the divisor.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  // Both ends are included: between(1, 4) is 1 + below(4), that is 1 to 4. lo must not exceed hi.
  std::size_t between(std::size_t lo, std::size_t hi) { return lo + below(hi - lo + 1); }
  // percent(15) holds for the draws 0 to 14 out of 0 to 99.
  bool percent(std::size_t p) { return below(100) < p; }

 private:
  std::uint64_t state_;
};

void append_index(std::string& out, std::size_t i) {
  out += std::to_string(i);
}

// The salt gives each use its own series, so feature 7 and dependency 7 need not share a topic. No
// Random is involved, so asking for a name never disturbs the sequence of draws.
const char* topic_of(std::size_t i, std::uint64_t salt) {
  return kTopics[mix(i ^ salt) % count_of(kTopics)];
}
const char* kind_of(std::size_t i, std::uint64_t salt) {
  return kKinds[mix(i + salt) % count_of(kKinds)];
}

// The three name spaces never meet: features use dashes, inline dependencies
// underscores, table dependencies a "-sys" infix.
std::string feature_name(std::size_t i) {
  std::string name = topic_of(i, 1);
  name += '-';
  name += kind_of(i, 2);
  name += '-';
  // Topic and kind repeat across indexes; the index at the end is what makes the name unique.
  append_index(name, i);
  return name;
}
std::string inline_dep_name(std::size_t i) {
  std::string name = topic_of(i, 3);
  name += '_';
  name += kind_of(i, 4);
  name += '_';
  append_index(name, i);
  return name;
}
std::string table_dep_name(std::size_t i) {
  std::string name = topic_of(i, 5);
  name += "-sys";
  append_index(name, i);
  return name;
}

void append_sentence(std::string& out, Random& rng, std::size_t min_words, std::size_t max_words) {
  const std::size_t words = rng.between(min_words, max_words);
  for (std::size_t w = 0; w < words; ++w) {
    std::string word = kWords[rng.below(count_of(kWords))];
    // Upper-case ASCII letters lie 32 below the lower-case ones. The range check leaves any other
    // first byte alone.
    if (w == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
    if (w > 0) out += ' ';
    out += word;
  }
  out += '.';
}

// One to four `##` lines, sometimes two paragraphs split by a bare `##`,
// sometimes a list item or a code span.
void append_doc(std::string& out, Random& rng, const std::string& name) {
  const std::size_t lines = rng.between(1, 4);
  for (std::size_t l = 0; l < lines; ++l) {
    // The bare line comes only between two text lines, so a doc comment never starts or ends with
    // an empty paragraph.
    if (l > 0 && rng.percent(15)) out += "##\n";
    out += "## ";
    if (rng.percent(10)) out += "  - ";
    append_sentence(out, rng, 4, 12);
    if (rng.percent(20)) {
      out += " See `";
      out += name;
      out += "` in [the guide](https://example.org/guide#features).";
    }
    out += '\n';
  }
}

// The dependencies that features may refer to. The counts are fixed first and the flags filled
// while the dependencies are written; both must be complete before features are counted, because
// documented_and_enabled() looks the flags up by dependency index.
struct Plan {
  std::size_t inline_deps = 0;
  std::size_t table_deps = 0;
  std::vector<bool> inline_documented;  // by index: the dependency has a ## comment
  std::vector<bool> table_documented;
};

// Writes a list value: on one line when short, else over several lines with
// a few entries a line and plain comments between them.
void append_list(std::string& out, Random& rng, const std::vector<std::string>& entries) {
  if (entries.empty()) {
    out += "[]\n";
    return;
  }
  // The 60 percent draw happens only for lists of one to three entries; longer lists take the
  // multi-line form without a draw.
  if (entries.size() <= 3 && rng.percent(60)) {
    out += '[';
    for (std::size_t e = 0; e < entries.size(); ++e) {
      if (e > 0) out += ", ";
      out += '"';
      out += entries[e];
      out += '"';
    }
    out += "]\n";
    return;
  }
  out += "[\n";
  // With three a line, seven entries fall into rows of 3, 3 and 1, with new rows starting at
  // entries 0, 3 and 6.
  const std::size_t per_line = rng.between(1, 6);
  for (std::size_t e = 0; e < entries.size(); ++e) {
    if (e % per_line == 0) {
      if (e > 0) out += '\n';
      if (e > 0 && rng.percent(30)) {
        out += "    # ";
        append_sentence(out, rng, 2, 8);
        out += '\n';
      }
      // Three spaces here and the one in front of each entry make an indent of four.
      out += "   ";
    }
    out += " \"";
    out += entries[e];
    // The last entry gets a comma as well, which TOML allows in arrays.
    out += "\",";
  }
  out += "\n]\n";
}

// Writes the text of the features and records the same features as a graph. A feature's index is
// its position in edges_, and inline_edges_, table_edges_ and documented_ grow in step with it, so
// the four must always be appended together. It keeps references to the Random and the Plan, which
// must outlive it.
class FeatureWriter {
 public:
  FeatureWriter(Random& rng, const Plan& plan) : rng_(rng), plan_(plan) {}

  std::string body;
  // Indexes of the features that `default` will list, each the first of a chained group.
  std::vector<std::size_t> default_heads;
  std::size_t documented = 0;

  // One `#!` headed group of features; every tenth also gets a wide feature
  // that enables the ten groups before it.
  void group(std::size_t number) {
    const std::size_t first = edges_.size();
    const std::size_t size = rng_.between(8, 64);
    const bool chain = rng_.percent(35);
    // Only a chained group can be a head, so about one group in ten (35 percent of them, then 30
    // percent of those) is named by `default`.
    if (chain && rng_.percent(30)) default_heads.push_back(first);

    body += "#! ### ";
    body += topic_of(number, 7);
    body += " group ";
    append_index(body, number);
    body += '\n';
    if (rng_.percent(50)) {
      body += "#!\n#! ";
      append_sentence(body, rng_, 6, 16);
      body += "\n#!\n";
    }

    for (std::size_t j = first; j < first + size; ++j) {
      const bool last = j + 1 == first + size;
      std::vector<std::size_t> links;
      // Each feature of a chain enables the next. The last one does so half the time, which
      // carries the chain into the following group, chained or not. That feature is not written
      // yet, but its name is already known from its index.
      if (chain && (!last || rng_.percent(50))) links.push_back(j + 1);
      std::vector<std::size_t> inline_links;  // dep:NAME, which turns NAME on
      std::vector<std::size_t> table_links;   // NAME/serde, which turns NAME on
      std::vector<std::string> entries;
      for (std::size_t e = rng_.between(0, 4); e > 0; --e) {
        switch (rng_.below(5)) {
          case 0:
            // Picks an earlier feature of the same group. The first one has none, and the check
            // also keeps below() from being called with zero.
            if (j > first) links.push_back(first + rng_.below(j - first));
            break;
          case 1:
            // Any earlier feature of the manifest. Together with the forward chain links this can
            // form cycles, which the walk in documented_and_enabled() has to survive.
            if (j > 0) links.push_back(rng_.below(j));
            break;
          case 2:
            inline_links.push_back(rng_.below(plan_.inline_deps));
            entries.push_back("dep:" + inline_dep_name(inline_links.back()));
            break;
          case 3:
            // The question mark form asks for a feature of the dependency only if something else
            // turns it on. It therefore enables nothing itself and is not recorded as a link.
            entries.push_back(inline_dep_name(rng_.below(plan_.inline_deps)) + "?/std");
            break;
          default:
            table_links.push_back(rng_.below(plan_.table_deps));
            entries.push_back(table_dep_name(table_links.back()) + "/serde");
            break;
        }
      }
      // Feature names come first, then the dependency entries. Random picks may repeat, so a list
      // can name the same feature twice; the count is not affected, since it marks each feature
      // once.
      std::vector<std::string> names;
      for (std::size_t link : links) names.push_back(feature_name(link));
      names.insert(names.end(), entries.begin(), entries.end());

      const std::string name = feature_name(j);
      const bool doc = rng_.percent(85);
      if (doc) {
        append_doc(body, rng_, name);
        ++documented;
      } else if (rng_.percent(30)) {
        // A single # is an ordinary comment, so the feature stays undocumented and is left out of
        // the count.
        body += "# Not part of the public interface.\n";
      }
      // About one key in twenty is quoted; in TOML it is still the same key.
      if (rng_.percent(5)) {
        body += '"';
        body += name;
        body += "\" = ";
      } else {
        body += name;
        body += " = ";
      }
      append_list(body, rng_, names);
      // Recorded only now, after the loops above have used the links to build the names, because
      // the moves empty the local vectors.
      edges_.push_back(std::move(links));
      inline_edges_.push_back(std::move(inline_links));
      table_edges_.push_back(std::move(table_links));
      documented_.push_back(doc);
    }

    group_starts_.push_back(first);
    // Groups 9, 19, 29 and so on get a wide feature. The start of the current group has to be
    // stored before this call, since wide() counts back ten starts including this one.
    if (number % 10 == 9) wide(number);
  }

  // How many documented features and dependencies default enables, through
  // the chains; `dep:NAME` and `NAME/serde` turn the dependency NAME on.
  std::size_t documented_and_enabled() const {
    // Walks the graph with an explicit stack, so a long chain cannot exhaust the call stack. If
    // `default` names 5, 5 enables 6 and 6 enables 5, the second visit to 5 is skipped and each is
    // counted at most once.
    std::vector<bool> seen(edges_.size(), false);
    std::vector<std::size_t> stack(default_heads.begin(), default_heads.end());
    while (!stack.empty()) {
      const std::size_t f = stack.back();
      stack.pop_back();
      // The bounds check matters when the very last group ends in a link to the next one: that
      // feature was never written, so it has no entry here.
      if (f >= seen.size() || seen[f]) continue;
      seen[f] = true;
      for (std::size_t next : edges_[f]) stack.push_back(next);
    }
    // Flags rather than a running count, because several enabled features may turn on the same
    // dependency and it must be counted once.
    std::vector<bool> inline_on(plan_.inline_deps, false);
    std::vector<bool> table_on(plan_.table_deps, false);
    std::size_t count = 0;
    for (std::size_t f = 0; f < seen.size(); ++f) {
      if (!seen[f]) continue;
      if (documented_[f]) ++count;
      for (std::size_t d : inline_edges_[f]) inline_on[d] = true;
      for (std::size_t d : table_edges_[f]) table_on[d] = true;
    }
    for (std::size_t d = 0; d < inline_on.size(); ++d) {
      if (inline_on[d] && plan_.inline_documented[d]) ++count;
    }
    for (std::size_t d = 0; d < table_on.size(); ++d) {
      if (table_on[d] && plan_.table_documented[d]) ++count;
    }
    return count;
  }

 private:
  void wide(std::size_t number) {
    // After group 19 there are 20 starts, so this is entry 10 and the list covers groups 10 to 19.
    // Groups must be numbered from zero without gaps for this to hold.
    const std::size_t from = group_starts_[group_starts_.size() - 10];
    std::vector<std::string> all;
    for (std::size_t f = from; f < edges_.size(); ++f) all.push_back(feature_name(f));
    body += "## Everything from the ten groups above.\n";
    body += "full-";
    append_index(body, number);
    body += " = ";
    append_list(body, rng_, all);
    // The wide feature is counted as documented but gets no index in edges_. Neither `default` nor
    // another feature names it, so it is never enabled and cannot affect the other count.
    ++documented;
  }

  Random& rng_;
  const Plan& plan_;
  std::vector<std::vector<std::size_t>> edges_;         // feature index -> features it enables
  std::vector<std::vector<std::size_t>> inline_edges_;  // -> inline dependencies it enables
  std::vector<std::vector<std::size_t>> table_edges_;   // -> table dependencies it enables
  std::vector<bool> documented_;                        // feature index -> has a ## comment
  std::vector<std::size_t> group_starts_;
};

// `[dependencies]` entries, inline: documented optional ones in several
// spellings, plain ones, undocumented optional ones.
std::size_t append_inline_deps(std::string& out, Random& rng, std::size_t from, std::size_t to,
                               std::vector<bool>& documented_by_index) {
  std::size_t documented = 0;
  for (std::size_t i = from; i < to; ++i) {
    const std::string name = inline_dep_name(i);
    // One roll chooses the kind: 0 to 59 is documented and optional, 60 to 89 a plain required
    // dependency, 90 to 99 optional without docs. A flag is appended for each, so the entry for
    // dependency i sits at position i - from.
    const std::size_t roll = rng.below(100);
    documented_by_index.push_back(roll < 60);
    if (roll < 60) {
      append_doc(out, rng, name);
      ++documented;
      out += name;
      // The four spellings differ in spacing, key order and extra keys, yet all set optional to
      // true.
      switch (rng.below(4)) {
        case 0:
          out += " = { version = \"1.";
          append_index(out, rng.below(40));
          out += "\", optional = true }\n";
          break;
        case 1:
          out += " = { optional=true, version = \"0.";
          append_index(out, rng.below(20));
          out += "\" }\n";
          break;
        case 2:
          out +=
              " = { version = \"2\", default-features = false, features = [\"std\", \"derive\"], "
              "optional = true }\n";
          break;
        default:
          out += " = { package = \"";
          out += topic_of(i, 9);
          out += "-rs\", version = \"0.3\", optional = true } # renamed\n";
          break;
      }
    } else if (roll < 90) {
      if (rng.percent(20)) out += "# Always needed.\n";
      out += name;
      out += rng.percent(50) ? " = \"0.4.2\"\n" : " = { version = \"1\", features = [\"std\"] }\n";
    } else {
      out += name;
      out += " = { version = \"3\", optional = true }\n";
    }
  }
  return documented;
}

// `[dependencies.NAME]` tables, the documented ones optional.
std::size_t append_table_deps(std::string& out, Random& rng, std::size_t count,
                              std::vector<bool>& documented_by_index) {
  std::size_t documented = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = table_dep_name(i);
    const bool doc = rng.percent(70);
    documented_by_index.push_back(doc);
    if (doc) {
      append_doc(out, rng, name);
      ++documented;
    }
    out += "[dependencies.";
    out += name;
    out += "]\nversion = \"0.";
    append_index(out, rng.below(30));
    out += ".1\"\n";
    // A documented dependency is always optional. The 30 percent draw is made only for the
    // undocumented ones.
    if (doc || rng.percent(30)) out += "optional = true\n";
    if (rng.percent(50)) out += "default-features = false\n";
    if (rng.percent(40)) {
      out +=
          "features = [\n    \"std\",\n    # Needed by the async front end.\n    \"serde\",\n]\n";
    }
    out += '\n';
  }
  return documented;
}

// Ends by opening the [features] table, so what follows it in the text must be feature entries.
const char* const kPackage =
    "[package]\n"
    "name = \"generated-giant\"\n"
    "version = \"0.1.0\"\n"
    "edition = \"2021\"\n"
    "description = \"A manifest generated to measure documentation speed\"\n"
    "license = \"MIT OR Apache-2.0\"\n"
    "keywords = [\"benchmark\", \"features\"]\n"
    "categories = [\"development-tools\"]\n"
    "\n"
    "[package.metadata.docs.rs]\n"
    "all-features = true\n"
    "rustdoc-args = [\"--cfg\", \"docsrs\"]\n"
    "\n"
    "[features]\n";

// Starts tables of its own and therefore has to come last. It holds no ## comments and adds
// nothing to the expected counts.
const char* const kTail =
    "\n"
    "[dev-dependencies]\n"
    "criterion = { version = \"0.5\", features = [\"html_reports\"] }\n"
    "proptest = \"1\"\n"
    "\n"
    "[build-dependencies]\n"
    "cc = \"1.0\"\n"
    "\n"
    "[[example]]\n"
    "name = \"demo\"\n"
    "required-features = [\"std\"]\n";

}  // namespace

// Builds the parts in a different order from the one they appear in. Dependencies come first,
// because features refer to them and their size decides how much room is left; then groups of
// features; then `default`, whose heads are known only when all groups exist. The result runs
// somewhat past target_bytes, as groups are added whole and the text of `default` is not part of
// the budget.
GeneratedManifest realistic_manifest(std::size_t target_bytes, std::uint64_t seed) {
  Random rng(seed);
  // Dependencies take about a third of the text; features fill the rest.
  Plan plan;
  // For 1000000 bytes this gives 1667 inline dependencies, 556 tables and 84 Unix ones. The + 1
  // keeps every count above zero for tiny targets, since features draw from these counts with
  // below().
  plan.inline_deps = target_bytes / 600 + 1;
  plan.table_deps = target_bytes / 1800 + 1;
  const std::size_t unix_deps = plan.inline_deps / 20 + 1;

  GeneratedManifest result;
  std::string deps = "\n[dependencies]\n#! ### Optional dependencies\n";
  result.documented += append_inline_deps(deps, rng, 0, plan.inline_deps, plan.inline_documented);
  deps += '\n';
  result.documented += append_table_deps(deps, rng, plan.table_deps, plan.table_documented);
  deps += "[target.'cfg(unix)'.dependencies]\n";
  std::vector<bool> unix_documented;  // never named by a feature
  // Indexes go on where the first table stopped, 1667 to 1750 in the same example, so no name
  // occurs twice.
  result.documented += append_inline_deps(deps, rng, plan.inline_deps, plan.inline_deps + unix_deps,
                                          unix_documented);

  FeatureWriter features(rng, plan);
  const std::size_t fixed = std::string(kPackage).size() + deps.size() + std::string(kTail).size();
  // The size is tested before each group. If the fixed parts alone reach the target, no group is
  // written and `default` lists just std.
  for (std::size_t g = 0; fixed + features.body.size() < target_bytes; ++g) features.group(g);

  std::string defaults = "## The features a plain `cargo build` gets.\ndefault = [\n    \"std\",\n";
  for (std::size_t h = 0; h < features.default_heads.size(); ++h) {
    // A plain comment goes in front of heads 0, 8, 16 and so on, so the list is also broken up by
    // comments.
    if (h % 8 == 0) defaults += "    # Chains that start here run through several groups.\n";
    defaults += "    \"";
    defaults += feature_name(features.default_heads[h]);
    defaults += "\",\n";
  }
  defaults +=
      "]\n## Uses the standard library.\nstd = [\"alloc\"]\n## Uses a global allocator.\n"
      "alloc = []\n";

  // The sum is the exact final length, as fixed already covers the package header, the
  // dependencies and the tail; the appends below need no reallocation.
  result.text.reserve(fixed + defaults.size() + features.body.size());
  result.text += kPackage;
  result.text += defaults;
  result.text += features.body;
  result.text += deps;
  result.text += kTail;

  // default, std and alloc are documented; std and alloc are enabled.
  result.documented += features.documented + 3;
  // The walk starts from default_heads, which does not contain std, and std and alloc have no
  // index in the graph. Adding 2 here therefore counts nothing twice.
  result.enabled_by_default = 2 + features.documented_and_enabled();
  return result;
}

}  // namespace quillmark::bench
