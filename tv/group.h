// A view made of views. The children are kept in insertion order, which is
// the Tab order and the drawing order (later ones on top). A group owns the
// children inserted as unique_ptr; a view inserted by reference stays its
// caller's (execView does that) and must be removed before it is destroyed.
// Focused events (keys, commands) go to the pre-processing children, the
// current child, then the post-processing children; mouse events go to the
// topmost child under the mouse; broadcasts go to every child.
#pragma once

#include <memory>
#include <vector>

#include "tv/view.h"

namespace tv {

class Group : public View {
 public:
  explicit Group(const Rect& bounds);
  ~Group() override;

  // Inserts a view on top and hands back a pointer to it (not owning). A
  // view with ofCentered is centred in the group; a selectable view becomes
  // the current one.
  template <class T>
  T* insert(std::unique_ptr<T> view) {
    T* raw = view.get();
    if (raw) insertOwned(std::unique_ptr<View>(std::move(view)));
    return raw;
  }
  // Inserts a view that the caller keeps owning.
  void insertView(View& view);
  // Takes a child off; hands back ownership when the group had it.
  std::unique_ptr<View> remove(View* view);
  // Takes a child off and destroys it when the group owned it.
  void destroy(View* view) { remove(view); }

  const std::vector<View*>& children() const { return children_; }
  View* current() const { return current_; }
  void setCurrent(View* view);
  // Moves the focus to the next selectable child. The argument follows the
  // classic convention: false (the default) goes on in Tab order, true goes
  // back (Shift-Tab). Wraps around at either end.
  void selectNext(bool forwards = false);
  // Moves a child to the top of the drawing order.
  void bringToFront(View* view);
  // Runs view modally inside this group (inserting it for the run when it
  // is not a child yet) and returns the command that ended the run.
  Command execView(View& view);

  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;
  void setState(std::uint16_t flag, bool enable) override;
  void changeBounds(const Rect& bounds) override;
  bool valid(Command command) override;
  HelpCtx getHelpCtx() const override;
  Command execute() override;
  void endModal(Command command) override;

  std::size_t dataSize() const override;
  void getData(std::span<std::byte> record) override;
  void setData(std::span<const std::byte> record) override;

  enum class Phase { focused, preProcess, postProcess };
  // The phase in which the children see the current focused event.
  Phase phase() const { return phase_; }

 protected:
  void releaseChild(View& child) override;
  void childCannotFocus(View& child) override;
  void selectChild(View& child) override;
  // Called for an event that no view handled during a modal run.
  virtual void eventError(Event& event);
  // Where a child with these bounds goes when it is inserted and when the
  // group changes size: centred as its ofCenterX and ofCenterY options say.
  virtual Rect placeChild(const View& child, Rect bounds) const;

 private:
  void insertOwned(std::unique_ptr<View> view);
  void attach(View& view);
  void dispatch(View* view, Event& event);
  void refreshFocus(View& view);

  std::vector<View*> children_;
  std::vector<std::unique_ptr<View>> owned_;
  View* current_ = nullptr;
  Phase phase_ = Phase::focused;
  Command endState_ = 0;
};

}  // namespace tv
