// The editor's list type and the view that lets a list box show a list the
// models keep in a std::vector.
//
// `TDataCollection` is a collection that starts with room for 20 items and
// grows by 5. Whether it owns its items is part of its type: an owning one
// destroys an item it frees (its destructor runs, so nothing the item holds
// is lost), a borrowing one only refers to items that live elsewhere. Like
// every collection it is never written to or read from a stream. An item's
// text in a list box comes from an optional text function; without one,
// string items show themselves and other items show nothing.
//
// `TVectorList` presents an existing vector (of items, of raw pointers or of
// unique_ptrs, e.g. a device's media list) as a collection without copying
// or owning anything: it reads the vector each time, so it always shows the
// vector's current items. The vector must outlive the view.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tv/collection.h"

namespace tessera {

template <class T, tv::Ownership O = tv::Ownership::owning>
class TDataCollection : public tv::Collection<T, O> {
 public:
  static constexpr std::size_t kLimit = 20;
  static constexpr std::size_t kDelta = 5;
  using TextFunction = std::function<std::string(const T&)>;

  explicit TDataCollection(TextFunction text = {})
      : tv::Collection<T, O>(kLimit, kDelta), text_(std::move(text)) {}

  std::string itemText(std::size_t i) const override {
    if (!text_) return tv::Collection<T, O>::itemText(i);
    if (i >= this->count()) return {};
    return text_(*this->at(i));
  }

 private:
  TextFunction text_;
};

namespace data_collection_detail {

// How an element of a vector leads to its item: a value is the item, a
// pointer points to it. E carries the vector's constness.
template <class E>
struct Element {
  using Item = E;
  static Item* get(E& e) { return &e; }
};
template <class T>
struct Element<T*> {
  using Item = T;
  static Item* get(T* e) { return e; }
};
template <class T>
struct Element<T* const> : Element<T*> {};
template <class T, class D>
struct Element<std::unique_ptr<T, D>> {
  using Item = T;
  static Item* get(const std::unique_ptr<T, D>& e) { return e.get(); }
};
template <class T, class D>
struct Element<const std::unique_ptr<T, D>> : Element<std::unique_ptr<T, D>> {};

}  // namespace data_collection_detail

// Vector is std::vector<E> or const std::vector<E>.
template <class Vector>
class TVectorList : public tv::CollectionBase {
  using Traits = data_collection_detail::Element<
      std::remove_reference_t<decltype(std::declval<Vector&>()[0])>>;

 public:
  using Item = typename Traits::Item;
  using TextFunction = std::function<std::string(const Item&)>;

  // The vector is read, never changed; it is not owned.
  explicit TVectorList(Vector& items, TextFunction text = {})
      : tv::CollectionBase(0, 0), items_(&items), text_(std::move(text)) {}

  std::size_t count() const override { return items_->size(); }
  // Item i, or nullptr past the end (or for a null pointer in the vector).
  Item* at(std::size_t i) const { return i < items_->size() ? Traits::get((*items_)[i]) : nullptr; }
  // The index of an item, count() when it is not in the vector.
  std::size_t indexOf(const Item* item) const {
    for (std::size_t i = 0; i < items_->size(); ++i)
      if (at(i) == item) return i;
    return items_->size();
  }
  Vector& items() const { return *items_; }

  std::string itemText(std::size_t i) const override {
    const Item* item = at(i);
    if (!item || !text_) return {};
    return text_(*item);
  }

 private:
  Vector* items_;  // not owned
  TextFunction text_;
};

}  // namespace tessera
