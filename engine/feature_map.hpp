// The `features` table as the default closure reads it, and that closure.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "name_index.hpp"
#include "values.hpp"

namespace quillmark::engine {

/// Where a value was read: the text after its `=`, and where in the manifest
/// the lines after that one begin. get_balanced gives the same value again
/// from these, so a value need not be kept, joined, for later.
struct ValueSource {
  std::string_view first;
  std::size_t next_lines;
};

/// Each key of the `features` table (other than `default`) with the value
/// lists of its lines, and the lists of `default`. A key is a place in a list
/// of names (see NameIndex). A list, already read and found to be a
/// bracketed list once, is read again and split into entries only when the
/// closure reaches its key.
class FeatureMap {
 public:
  /// `manifest` is the text that every source points into.
  explicit FeatureMap(std::string_view manifest) : manifest_(manifest) {}

  /// Adds a value list of the key at place `key`.
  void add(std::size_t key, ValueSource list) { lists_.push_back({list, key}); }

  /// Adds a value list of `default`.
  void add_default(ValueSource list) { defaults_.push_back(list); }

  /// For each place of the names that `index` indexes: whether the name
  /// there is reachable from the `default` lists, as one of their entries or
  /// an entry of a list of a key reached; told at first places only. Entries
  /// are matched to names as exact texts; those that are no name lead nowhere
  /// and are passed over. One pass over the lists, whatever their shape: a
  /// name is reached at most once. `joined` is room for lists read from
  /// several lines; what it held is lost.
  std::vector<bool> default_closure(const NameIndex& index, std::size_t names,
                                    std::string& joined) const;

 private:
  struct List {
    ValueSource source;
    std::size_t key;
  };

  std::string_view manifest_;
  std::deque<List> lists_;
  std::deque<ValueSource> defaults_;
};

}  // namespace quillmark::engine
