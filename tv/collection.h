// Collections: the ordered lists that list boxes show and programs keep
// their records in. A collection starts with room for `limit` items and
// grows by `delta` whenever it is full (a delta of 0 makes it fixed: one
// more item is refused with std::length_error). An owning collection holds
// its items as unique_ptr and destroys what it frees; a non-owning one only
// refers to items that live elsewhere. Collections are never written to or
// read from a stream.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tv {

// What a list box needs of any collection.
class CollectionBase {
 public:
  virtual ~CollectionBase() = default;
  virtual std::size_t count() const = 0;
  // The text of item i for a list box; empty unless the items are strings.
  virtual std::string itemText(std::size_t) const { return {}; }
  std::size_t limit() const { return limit_; }
  std::size_t delta() const { return delta_; }

 protected:
  CollectionBase(std::size_t limit, std::size_t delta) : limit_(limit), delta_(delta) {}
  // Makes room for one more item when count items are held.
  void reserveOne(std::size_t count) {
    if (count < limit_) return;
    if (delta_ == 0) throw std::length_error("collection is full");
    limit_ += delta_;
  }

 private:
  std::size_t limit_;
  std::size_t delta_;
};

enum class Ownership { owning, borrowing };

template <class T, Ownership O = Ownership::owning>
class Collection : public CollectionBase {
 public:
  using Slot = std::conditional_t<O == Ownership::owning, std::unique_ptr<T>, T*>;

  explicit Collection(std::size_t limit = 20, std::size_t delta = 5)
      : CollectionBase(limit, delta) {
    items_.reserve(limit);
  }

  std::size_t count() const override { return items_.size(); }
  bool empty() const { return items_.empty(); }

  // Item i; std::out_of_range for an index past the end.
  T* at(std::size_t i) const {
    if (i >= items_.size()) throw std::out_of_range("collection index out of range");
    return std::to_address(items_[i]);
  }
  T& operator[](std::size_t i) const { return *at(i); }

  // Appends an item.
  T* insert(Slot item) { return atInsert(items_.size(), std::move(item)); }
  // Inserts an item before index i (i == count appends).
  T* atInsert(std::size_t i, Slot item) {
    if (i > items_.size()) throw std::out_of_range("collection index out of range");
    reserveOne(items_.size());
    T* raw = std::to_address(item);
    items_.insert(items_.begin() + std::ptrdiff_t(i), std::move(item));
    return raw;
  }
  // Takes item i out; an owning collection hands its ownership back.
  Slot atRemove(std::size_t i) {
    if (i >= items_.size()) throw std::out_of_range("collection index out of range");
    Slot item = std::move(items_[i]);
    items_.erase(items_.begin() + std::ptrdiff_t(i));
    return item;
  }
  // Takes item i out and destroys it when the collection owns it.
  void atFree(std::size_t i) { atRemove(i); }
  // The same by item; an item that is not here is ignored.
  Slot remove(const T* item) {
    if (auto i = indexOf(item)) return atRemove(*i);
    return Slot{};
  }
  void free(const T* item) { remove(item); }
  // Takes every item out (an owning collection destroys them).
  void freeAll() { items_.clear(); }
  void removeAll() { items_.clear(); }

  std::optional<std::size_t> indexOf(const T* item) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (std::to_address(items_[i]) == item) return i;
    return std::nullopt;
  }
  template <class F>
  T* firstThat(F&& test) const {
    for (const Slot& s : items_)
      if (test(*s)) return std::to_address(s);
    return nullptr;
  }
  template <class F>
  void forEach(F&& action) const {
    for (const Slot& s : items_) action(*s);
  }

  std::string itemText(std::size_t i) const override {
    if constexpr (std::is_convertible_v<const T&, std::string_view>)
      return i < items_.size() ? std::string(std::string_view(*items_[i])) : std::string();
    else
      return {};
  }

 private:
  std::vector<Slot> items_;
};

using StringCollection = Collection<std::string>;

}  // namespace tv
