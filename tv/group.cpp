// Groups: children, focus, event routing, modal runs and data records.
#include "tv/group.h"

#include <algorithm>
#include <stdexcept>

#include "tv/program.h"

namespace tv {

// Keeps a list of child views, routes events to them, tracks which one is current and runs views
// modally. The list runs from back to front, so drawing walks it forwards and the mouse search
// backwards. children_ names the inserted views, while owned_ holds just those whose lifetime
// belongs to the group. execView marks a view modal and calls its execute, which for a group loops
// over events until endModal stores a command that valid accepts.
Group* View::owner() const {
  return static_cast<Group*>(holder_);
}

Group::Group(const Rect& bounds) : View(bounds) {
  eventMask = 0xFFFF;
}

Group::~Group() {
  // The children are detached before owned_ is cleared, so views that outlive the group do not
  // keep a pointer to it.
  for (View* c : children_) {
    c->holder_ = nullptr;
  }
  children_.clear();
  current_ = nullptr;
  owned_.clear();
}

void Group::insertOwned(std::unique_ptr<View> view) {
  View& v = *view;
  if (Group* owner = v.owner()) owner->remove(&v);
  owned_.push_back(std::move(view));
  attach(v);
}

void Group::insertView(View& view) {
  if (Group* owner = view.owner()) owner->remove(&view);
  attach(view);
}

void Group::releaseChild(View& child) {
  remove(&child);
}

void Group::childCannotFocus(View& child) {
  if (current_ == &child) selectNext();
}

void Group::selectChild(View& child) {
  if (child.options & ofTopSelect) bringToFront(&child);
  setCurrent(&child);
}

void Group::attach(View& v) {
  v.holder_ = this;
  v.setBounds(placeChild(v, v.getBounds()));
  children_.push_back(&v);
  if (v.canSelect()) setCurrent(&v);
  drawView();
}

std::unique_ptr<View> Group::remove(View* view) {
  auto it = std::find(children_.begin(), children_.end(), view);
  if (it == children_.end()) return nullptr;
  // Off the list first, so that the focus broadcast below reaches only the
  // views that stay (the view may be on its way to destruction).
  children_.erase(it);
  if (current_ == view) {
    current_ = nullptr;
    view->setState(sfSelected, false);
    if (view->getState(sfFocused)) view->setState(sfFocused, false);
  }
  view->holder_ = nullptr;
  if (!current_) {
    for (auto r = children_.rbegin(); r != children_.rend(); ++r)
      if ((*r)->canSelect()) {
        setCurrent(*r);
        break;
      }
  }
  drawView();
  auto owned = std::find_if(owned_.begin(), owned_.end(),
                            [view](const std::unique_ptr<View>& p) { return p.get() == view; });
  // A null result means the view was not owned here; otherwise the caller gets the ownership, and
  // ignoring the result destroys the view.
  if (owned == owned_.end()) return nullptr;
  std::unique_ptr<View> result = std::move(*owned);
  owned_.erase(owned);
  return result;
}

void Group::refreshFocus(View& v) {
  // A child has the focus only if it is selected and the group itself has the focus, so focus
  // travels down nested groups along their current views.
  bool focused = v.getState(sfSelected) && getState(sfFocused);
  if (v.getState(sfFocused) != focused) v.setState(sfFocused, focused);
}

void Group::setCurrent(View* view) {
  if (current_ == view) return;
  View* old = current_;
  current_ = view;
  if (old) {
    old->setState(sfSelected, false);
    refreshFocus(*old);
  }
  if (view) {
    view->setState(sfSelected, true);
    refreshFocus(*view);
  }
}

void Group::selectNext(bool forwards) {
  if (children_.empty()) return;
  const auto n = static_cast<std::ptrdiff_t>(children_.size());
  std::ptrdiff_t start = -1;
  if (current_) {
    auto it = std::find(children_.begin(), children_.end(), current_);
    start = it - children_.begin();
  }
  // Forwards means towards the start of the list, wrapping round: with three children and start 0
  // the first candidate is (-1 % 3 + 3) % 3 = 2. The current view itself is tried last.
  const std::ptrdiff_t step = forwards ? -1 : 1;
  if (start < 0) start = forwards ? 0 : n - 1;
  for (std::ptrdiff_t k = 1; k <= n; ++k) {
    View* v = children_[std::size_t(((start + step * k) % n + n) % n)];
    if (v->canSelect()) {
      setCurrent(v);
      return;
    }
  }
  if (current_ && !current_->canSelect()) setCurrent(nullptr);
}

void Group::bringToFront(View* view) {
  auto it = std::find(children_.begin(), children_.end(), view);
  if (it == children_.end()) return;
  children_.erase(it);
  children_.push_back(view);
  drawView();
}

void Group::draw(Canvas& canvas) {
  for (View* c : children_) {
    if (!c->visible()) continue;
    Rect r = c->getBounds();
    Canvas sub = canvas.child(r);
    c->draw(sub);
    if (c->getState(sfShadow)) {
      Attr shadow =
          Program::current() && !Program::current()->hasColours() ? Attr(0x07) : Attr(0x08);
      // The strips lie outside the child, so they go through the group's canvas. For a child at
      // (3,6)-(13,8) they cover (13,7)-(15,9) and (5,8)-(13,9).
      canvas.recolour({r.b.x, r.a.y + 1, r.b.x + 2, r.b.y + 1}, shadow);
      canvas.recolour({r.a.x + 2, r.b.y, r.b.x, r.b.y + 1}, shadow);
    }
  }
}

void Group::dispatch(View* view, Event& event) {
  if (!view || event.what == evNothing) return;
  // A handler may have removed a sibling that the caller's copied list still names, so membership
  // is checked by address first.
  if (std::find(children_.begin(), children_.end(), view) == children_.end()) return;
  // Broadcasts still reach a disabled view; a button needs this to learn that its command is
  // enabled again.
  if (view->getState(sfDisabled) && (event.what & (positionalEvents | focusedEvents))) return;
  if (!(view->eventMask & event.what)) return;
  view->handleEvent(event);
}

void Group::handleEvent(Event& event) {
  View::handleEvent(event);
  if (event.what & focusedEvents) {
    // Handlers may insert, remove or reorder children, so the loops walk a copy. Once a view
    // clears the event, dispatch ignores the remaining calls.
    const std::vector<View*> kids = children_;
    phase_ = Phase::preProcess;
    for (View* c : kids)
      if (c->options & ofPreProcess) dispatch(c, event);
    phase_ = Phase::focused;
    dispatch(current_, event);
    phase_ = Phase::postProcess;
    for (View* c : kids)
      if (c->options & ofPostProcess) dispatch(c, event);
    phase_ = Phase::focused;
  } else if (event.what & positionalEvents) {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
      View* c = *it;
      if (c->visible() && c->mouseInView(event.mouse.where)) {
        dispatch(c, event);
        // The loop must end here, because the handler may have changed children_ and made the
        // iterator unusable. Views further back are not tried, even if the event is still set.
        break;
      }
    }
  } else if (event.what & evBroadcast) {
    const std::vector<View*> kids = children_;
    for (View* c : kids) dispatch(c, event);
  }
}

void Group::setState(std::uint16_t flag, bool enable) {
  View::setState(flag, enable);
  if (flag == sfFocused && current_) refreshFocus(*current_);
  if (flag == sfActive)
    for (View* c : children_) c->setState(sfActive, enable);
}

void Group::changeBounds(const Rect& bounds) {
  // Taken before setBounds changes the size. Growing from 40 to 50 columns gives delta.x = 10: a
  // child with gfGrowHiX widens by 10, one that has gfGrowLoX as well moves right by 10.
  const Point delta = Point{bounds.width(), bounds.height()} - size();
  setBounds(bounds);
  for (View* c : children_) {
    Rect r = c->getBounds();
    if (c->growMode & gfGrowLoX) r.a.x += delta.x;
    if (c->growMode & gfGrowHiX) r.b.x += delta.x;
    if (c->growMode & gfGrowLoY) r.a.y += delta.y;
    if (c->growMode & gfGrowHiY) r.b.y += delta.y;
    c->changeBounds(placeChild(*c, r));
  }
  drawView();
}

bool Group::valid(Command command) {
  for (View* c : children_)
    if (!c->valid(command)) return false;
  return true;
}

HelpCtx Group::getHelpCtx() const {
  HelpCtx h = current_ ? current_->getHelpCtx() : hcNoContext;
  return h == hcNoContext ? helpCtx : h;
}

Command Group::execute() {
  do {
    // Reset for each round, so the loop resumes after valid refuses a command. Zero means still
    // running, so command 0 cannot end the run.
    endState_ = 0;
    do {
      Event e;
      getEvent(e);
      handleEvent(e);
      if (e.what != evNothing) eventError(e);
    } while (endState_ == 0);
  } while (!valid(endState_));
  return endState_;
}

void Group::endModal(Command command) {
  if (getState(sfModal))
    endState_ = command;
  else
    View::endModal(command);
}

void Group::eventError(Event&) {}

Rect Group::placeChild(const View& child, Rect r) const {
  if (child.options & ofCenterX) r.move((size().x - r.width()) / 2 - r.a.x, 0);
  if (child.options & ofCenterY) r.move(0, (size().y - r.height()) / 2 - r.a.y);
  return r;
}

Command Group::execView(View& view) {
  Program* program = Program::current();
  // Saved before insertView, which may make the new view current.
  View* saveCurrent = current_;
  const bool insertedHere = view.owner() != this;
  if (insertedHere) insertView(view);

  // Undone on every way out, an exception from the run included.
  struct RunGuard {
    Group& group;
    View& view;
    Program* program;
    View* saveCurrent;
    bool insertedHere;
    ~RunGuard() {
      if (program) program->endModalRun(view);
      view.setState(sfModal, false);
      if (insertedHere) group.remove(&view);
      const auto& kids = group.children();
      // Looked up by address, as the run may have removed the earlier current view.
      if (saveCurrent && std::find(kids.begin(), kids.end(), saveCurrent) != kids.end())
        group.setCurrent(saveCurrent);
    }
  } guard{*this, view, program, saveCurrent, insertedHere};

  view.setState(sfModal, true);
  setCurrent(&view);
  if (program) program->beginModal(view);
  return view.execute();
}

std::size_t Group::dataSize() const {
  std::size_t n = 0;
  for (View* c : children_) n += c->dataSize();
  return n;
}

void Group::getData(std::span<std::byte> record) {
  std::size_t offset = 0;
  for (View* c : children_) {
    std::size_t n = c->dataSize();
    if (n == 0) continue;
    // The record is the children's data end to end in list order: two 16-bit values take offsets 0
    // and 2. A longer record is accepted and its rest left alone.
    if (offset + n > record.size()) throw std::out_of_range("data record too small for its dialog");
    c->getData(record.subspan(offset, n));
    offset += n;
  }
}

void Group::setData(std::span<const std::byte> record) {
  std::size_t offset = 0;
  for (View* c : children_) {
    std::size_t n = c->dataSize();
    if (n == 0) continue;
    // Children before the one that does not fit have already taken their new values when this
    // throws.
    if (offset + n > record.size()) throw std::out_of_range("data record too small for its dialog");
    c->setData(record.subspan(offset, n));
    offset += n;
  }
}

}  // namespace tv
