// A singly linked list with a head node. Position p stands for the place
// right after node p; the list's items are not owned by it. Item i (0-based)
// is carried by the (i+1)-th node after the head.
#pragma once

#include <memory>

namespace srom {

template <typename T>
struct ListElement {
  T* info = nullptr;  // the item, not owned
  std::unique_ptr<ListElement> next;

  ~ListElement() {
    // Unlink iteratively so a long list does not recurse.
    auto rest = std::move(next);
    while (rest) rest = std::move(rest->next);
  }
};

template <typename T>
using List = std::unique_ptr<ListElement<T>>;

template <typename T>
List<T> NewList() {
  return std::make_unique<ListElement<T>>();
}

template <typename T>
bool ListEnd(const ListElement<T>* p) {
  return p == nullptr || !p->next;
}

template <typename T>
ListElement<T>* Next(ListElement<T>* p) {
  return p ? p->next.get() : nullptr;
}

template <typename T>
T* ItemInfo(const ListElement<T>* p) {
  return (p && p->next) ? p->next->info : nullptr;
}

template <typename T>
void InsertItem(ListElement<T>* p, T* item) {
  auto node = std::make_unique<ListElement<T>>();
  node->info = item;
  node->next = std::move(p->next);
  p->next = std::move(node);
}

template <typename T>
void RemoveItem(ListElement<T>* p) {
  if (!p || !p->next) return;
  auto gone = std::move(p->next);
  p->next = std::move(gone->next);
}

// Advances n nodes from the head, stopping early at the end.
template <typename T>
ListElement<T>* GetItem(const List<T>& list, int n) {
  ListElement<T>* p = list.get();
  while (n-- > 0 && !ListEnd(p)) p = Next(p);
  return p;
}

// The item with index n, or nullptr.
template <typename T>
T* IndxItemInfo(const List<T>& list, int n) {
  if (n < 0) return nullptr;
  ListElement<T>* p = GetItem(list, n);
  return ItemInfo(p);
}

template <typename T>
int ListLength(const List<T>& list) {
  int n = 0;
  for (ListElement<T>* p = list.get(); !ListEnd(p); p = Next(p)) ++n;
  return n;
}

template <typename T>
void DeleteList(List<T>& list) {
  list.reset();
}

}  // namespace srom
