// The `features` table as the default closure needs it: each key's list, and
// what `default` enables, directly or through other features.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "name_index.hpp"

namespace quillmark::engine {

/// The entries of the lists of the `features` table, key by key, in manifest
/// order. A key is named by a place in a list of names (see NameIndex), so
/// that the closure can go from an entry to the lists of the key it names.
class FeatureTable {
 public:
  /// Adds the list of the key at place `key`; its entries follow, through
  /// add_entry(), until the next list. Gives the list's number.
  std::size_t add_list(std::size_t key);

  /// Adds an entry to the last list, or to `default`'s entries when
  /// `of_default`.
  void add_entry(std::string_view entry, bool of_default);

  /// The entries of list `list`, in order.
  std::vector<std::string> entries_of(std::size_t list) const;

  /// For each place of the names that `index` indexes, whether the name
  /// there is reached from the entries of `default`: it is one of them, or an
  /// entry of the list of a key reached. Told at the first place of each name.
  std::vector<bool> default_closure(const NameIndex& index) const;

  /// Calls `visit(key, entry)` for each entry of every list, `default`'s
  /// (with no key, npos) first.
  template <class Visit>
  void for_each_entry(Visit visit) const {
    for (const std::string& entry : default_entries_) visit(std::string_view::npos, entry);
    for (const List& list : lists_) {
      for (std::size_t i = list.begin; i < list.end; ++i) visit(list.key, entries_[i]);
    }
  }

 private:
  struct List {
    std::size_t key;
    std::size_t begin;  // its entries in entries_
    std::size_t end;
  };

  std::vector<List> lists_;
  std::vector<std::string> entries_;
  std::vector<std::string> default_entries_;
};

}  // namespace quillmark::engine
