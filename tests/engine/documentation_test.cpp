/*
 * Checks the engine in two steps: read_documentation turns a manifest into items, and read_details
 * then works from that result to give positions, enabled entries and findings. Details run
 * parallel to the items, so the same index serves both. Most tests go through a helper that reads
 * a manifest and carries on with an empty result if reading fails. The failure tests call the
 * engine directly and compare its messages, down to a text too large to be read at all.
 */
#include "quillmark/documentation.hpp"

#include "quillmark/engine.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace quillmark {
namespace {

// The entries of all items lie in one list, and an item's share runs from entries_begin up to, but
// not including, entries_end. The strings are copied out so that they can be compared with a plain
// list; an item that enables nothing gives an empty one.
std::vector<std::string> entries_of(const Details& details, std::size_t item) {
  const std::size_t begin = details.entries_begin(item);
  return std::vector<std::string>(
      details.entries.begin() + static_cast<std::ptrdiff_t>(begin),
      details.entries.begin() + static_cast<std::ptrdiff_t>(details.entries_end[item]));
}

// Uses EXPECT because ASSERT returns without a value and cannot stand in a function that returns
// one. After a failure the caller gets an empty Documentation, so tests that index items must
// first assert how many there are.
Documentation read(const std::string& manifest) {
  auto documentation = read_documentation(manifest);
  EXPECT_TRUE(documentation.ok()) << documentation.error();
  return documentation.ok() ? std::move(documentation).value() : Documentation{};
}

TEST(ReadDocumentation, ItemsInManifestOrderWithWhatTheyAreAndWhere) {
  // The text starts with a byte order mark, and an ideographic space stands before `alloc`. That
  // space is three bytes but one column, so `alloc` is at 12:2; the tab and space before `std` put
  // it at 6:3. The space is a literal of its own because its last hex escape would otherwise take
  // in the `a` of `alloc`.
  const std::string manifest =
      "\xEF\xBB\xBF[features]\n"  // 1
      "default = ['std']\n"       // 2
      "#! Intro\n"                // 3
      "\n"                        // 4
      "## Standard library\n"     // 5
      "\t std = [\n"              // 6
      "  'alloc', # why\n"        // 7
      "  \"dep:serde\"]\n"        // 8
      "## Allocation\n"           // 9
      "##\n"                      // 10
      "##  indented \n"           // 11
      "\xE3\x80\x80"
      "alloc = []\n"                                  // 12
      "[dependencies]\n"                              // 13
      "## Serde\n"                                    // 14
      "serde = { version = '1', optional = true }\n"  // 15
      "#! Trailer\n";                                 // 16
  const Documentation documentation = read(manifest);
  const Details details = read_details(documentation).value();
  // Intro, std, alloc, serde and Trailer make five; `default` has no doc comment and so is no
  // item. The sizes are asserted because the loop below indexes all three lists.
  ASSERT_EQ(documentation.items.size(), 5u);
  ASSERT_EQ(details.positions.size(), 5u);
  ASSERT_EQ(details.entries_end.size(), 5u);
  struct Expected {
    ItemKind kind;
    const char* name;
    const char* description;
    bool enabled;
    Position position;
    std::vector<std::string> enables;
  };
  // Being enabled by default is followed through the chain: `default` names `std`, and `std` names
  // `alloc` and `dep:serde`. For `alloc`, the bare `##` gives the empty line, one space after `##`
  // is dropped and any further one is kept, and the trailing space goes.
  const std::vector<Expected> expected = {
      {ItemKind::text, "", "Intro", false, {3, 1}, {}},
      {ItemKind::feature, "std", "Standard library", true, {6, 3}, {"alloc", "dep:serde"}},
      {ItemKind::feature, "alloc", "Allocation\n\n indented", true, {12, 2}, {}},
      {ItemKind::dependency, "serde", "Serde", true, {15, 1}, {}},  // through std's dep:serde
      {ItemKind::text, "", "Trailer", false, {16, 1}, {}},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const DocItem& item = documentation.items[i];
    EXPECT_EQ(item.kind, expected[i].kind);
    EXPECT_EQ(documentation.name(i), expected[i].name);
    EXPECT_EQ(description_of(documentation, i), expected[i].description);
    EXPECT_EQ(item.enabled_by_default, expected[i].enabled);
    EXPECT_EQ(details.positions[i].line, expected[i].position.line);
    EXPECT_EQ(details.positions[i].column, expected[i].position.column);
    EXPECT_EQ(entries_of(details, i), expected[i].enables);
  }
  // serde is documented and enabled through dep:serde, so cargo has no
  // feature of that name.
  ASSERT_EQ(details.findings.size(), 1u);
  EXPECT_EQ(details.findings[0].reason, FindingReason::hidden_by_dep);
  EXPECT_EQ(details.findings[0].enabled_by, "std");
}

struct FindingCase {
  const char* name;
  std::string manifest;
  std::vector<std::string> findings;  // "reason name line:column [enabled_by]"
};

// Puts a finding on one line for comparison, such as `hidden_by_dep dependency foo 6:1 x`. The
// reason's value is the index into the names, so their order must match that of FindingReason. The
// last word is left off when nothing enables the item.
std::string describe(const Finding& finding) {
  static const char* const kReasons[] = {"undocumented", "hidden_by_dep"};
  std::string text = kReasons[static_cast<int>(finding.reason)];
  text += finding.kind == ItemKind::feature ? " feature " : " dependency ";
  text.append(finding.name);
  text +=
      " " + std::to_string(finding.position.line) + ":" + std::to_string(finding.position.column);
  if (!finding.enabled_by.empty()) text.append(" ").append(finding.enabled_by);
  return text;
}

TEST(ReadDocumentation, Findings) {
  const std::vector<FindingCase> cases = {
      {"undocumented features, but not default or _private",
       "[features]\ndefault = []\n## A\na = []\n  simd = []\n_private = []\n",
       {"undocumented feature simd 5:3"}},
      {"undocumented optional dependency, inline and as a table",
       "[dependencies]\nfoo = { version = '1', optional = true }\nbar = '1'\n"
       "[dependencies.baz]\nversion = '1'\noptional = true\n",
       {"undocumented dependency foo 2:1", "undocumented dependency baz 4:1"}},
      {"an optional dependency enabled as dep:NAME needs no documentation",
       "[features]\nx = ['dep:foo']\n[dependencies]\nfoo = { version = '1', optional = true }\n",
       {"undocumented feature x 2:1"}},
      {"a documented dependency enabled as dep:NAME is hidden",
       "[features]\n## X\nx = ['dep:foo']\n[dependencies]\n## Foo\nfoo = { version = '1', optional "
       "= true }\n",
       {"hidden_by_dep dependency foo 6:1 x"}},
      {"a table's optional = true counts for that table only",
       "[dependencies.foo]\nversion = '1'\n[dependencies.bar]\noptional = "
       "true\n[dependencies.baz]\n",
       {"undocumented dependency bar 3:1"}},
      {"dev-dependencies are never optional",
       "[dev-dependencies]\nfoo = { version = '1', optional = true }\n[dev-dependencies.bar]\n"
       "optional = true\n",
       {}},
      {"optional among other keys and strings that name it",
       "[dependencies]\nfoo = { version = '1', features = ['optional-x'], optional = true }\n"
       "bar = { package = 'optional-bar', optional = true }\nbaz = { features = ['optional'] }\n",
       {"undocumented dependency foo 2:1", "undocumented dependency bar 3:1"}},
      {"quoted names are named without their quotes",
       "[features]\n'x' = []\n[dependencies.'foo']\noptional = true\n",
       {"undocumented feature x 2:1", "undocumented dependency foo 3:1"}},
      {"the older spellings of dev- and build-dependencies",
       "[dev_dependencies]\nfoo = { version = '1', optional = true }\n[dev_dependencies.bar]\n"
       "optional = true\n[build_dependencies]\nbaz = { version = '1', optional = true }\n",
       {"undocumented dependency baz 6:1"}},
      {"nothing inside a multi-line string is an item",
       "[package.metadata]\nx = \"\"\"\n[features]\nphantom = []\n\"\"\"\n[features]\nf = []\n",
       {"undocumented feature f 7:1"}},
      {"a dependency in several tables counts once, documented if anywhere",
       "[target.'cfg(unix)'.dependencies]\nfoo = { version = '1', optional = true }\n"
       "bar = { version = '1', optional = true }\n[target.'cfg(windows)'.dependencies]\n"
       "## Foo\nfoo = { version = '1', optional = true }\nbar = { version = '1', optional = true "
       "}\n",
       {"undocumented dependency bar 3:1"}},
  };
  for (const FindingCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> found;
    const Documentation documentation = read(c.manifest);
    const Result<Details> details = read_details(documentation);
    ASSERT_TRUE(details.ok()) << details.error();
    for (const Finding& finding : details.value().findings) {
      found.push_back(describe(finding));
    }
    // Compares whole lists, so an extra finding, a missing one or a different order fails the
    // case.
    EXPECT_EQ(found, c.findings);
  }
}

TEST(ReadDetails, FailsOnATextThatDoesNotRead) {
  // Built by hand, as read_documentation would already refuse this text. It shows that
  // read_details parses the text again and passes the failure on.
  Documentation documentation;
  documentation.text = "[package]\nname = ]\n";
  const Result<Details> details = read_details(documentation);
  ASSERT_FALSE(details.ok());
  EXPECT_EQ(details.error(), "Parse error while parsing value name: unbalanced source");
}

TEST(ReadDocumentation, ADocumentedDefaultListsWhatItEnables) {
  // Its doc comment makes `default` an item like any other feature. Entries lose their quotes,
  // single or double, and `dep:b` is listed although the manifest declares no dependency `b`.
  const std::string manifest = "[features]\n## D\ndefault = ['a', \"dep:b\"]\n## A\na = []\n";
  const Documentation documentation = read(manifest);
  const Details details = read_details(documentation).value();
  ASSERT_EQ(documentation.items.size(), 2u);
  EXPECT_EQ(documentation.name(0), "default");
  EXPECT_EQ(entries_of(details, 0), (std::vector<std::string>{"a", "dep:b"}));
  EXPECT_TRUE(entries_of(details, 1).empty());
}

TEST(ReadDocumentation, FailsAsProcessTomlDoes) {
  // Three ways to fail: both kinds of comment between features, a value that does not parse, and a
  // comment with nothing to belong to. Both functions must give the same message for each.
  for (const std::string manifest : {"[features]\n## a\n#! b\n", "[package]\nname = ]\n", "##\n"}) {
    SCOPED_TRACE(manifest);
    const auto documentation = read_documentation(manifest);
    const auto markdown = process_toml(manifest, {});
    ASSERT_FALSE(documentation.ok());
    ASSERT_FALSE(markdown.ok());
    EXPECT_EQ(documentation.error(), markdown.error());
  }
}

/// Address space for a text of `size` bytes that may not be read: the text
/// must be refused before any byte of it is looked at.
class UnreadableText {
 public:
  explicit UnreadableText(std::size_t size) : size_(size) {
#ifdef _WIN32
    // Reserves addresses without committing memory, so 4 GiB can be asked for on a small machine.
    data_ = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
#else
    data_ = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure as MAP_FAILED, not as null; turning it into null lets ok() and the
    // destructor use one test on both platforms.
    if (data_ == MAP_FAILED) data_ = nullptr;
#endif
  }
  ~UnreadableText() {
    if (data_ == nullptr) return;
#ifdef _WIN32
    // MEM_RELEASE frees the whole reservation and requires a size of 0, whereas munmap below needs
    // the full size.
    VirtualFree(data_, 0, MEM_RELEASE);
#else
    munmap(data_, size_);
#endif
  }
  // A copy would release the same range a second time.
  UnreadableText(const UnreadableText&) = delete;
  UnreadableText& operator=(const UnreadableText&) = delete;

  bool ok() const {
    return data_ != nullptr;
  }
  // Making the view does not touch the bytes, because the length is given. Call it after ok() has
  // returned true, and do not keep the view beyond this object.
  std::string_view text() const {
    return std::string_view(static_cast<const char*>(data_), size_);
  }

 private:
  void* data_ = nullptr;
  std::size_t size_;
};

TEST(ReadDocumentation, RefusesAManifestOf4GiBOrMore) {
  if (sizeof(std::size_t) < 8) GTEST_SKIP() << "no 4 GiB text on a 32-bit host";
  // One byte above the limit. The cast comes before the addition so that the sum is worked out in
  // size_t.
  const UnreadableText manifest(static_cast<std::size_t>(kMaxManifestSize) + 1);
  if (!manifest.ok()) GTEST_SKIP() << "no room for 4 GiB of address space";
  const std::string message = "Manifest too large: it must be smaller than 4 GiB";
  // Reading even one byte of the text would end the process with an access fault, so getting a
  // message back shows that the size was tested first. The same is then asked of process_toml.
  const auto documentation = read_documentation(manifest.text());
  ASSERT_FALSE(documentation.ok());
  EXPECT_EQ(documentation.error(), message);
  const auto markdown = process_toml(manifest.text(), {});
  ASSERT_FALSE(markdown.ok());
  EXPECT_EQ(markdown.error(), message);
}

}  // namespace
}  // namespace quillmark
