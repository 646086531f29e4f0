// The base view: geometry, state, colours, event helpers and data records.
#include "tv/view.h"

#include "tv/program.h"

namespace tv {

View::View(const Rect& bounds) {
  setBounds(bounds);
}

View::~View() {
  // The holder gets a plain View here, since the derived parts are already destroyed when this
  // runs.
  if (holder_) holder_->releaseChild(*this);
}

void View::setBounds(const Rect& bounds) {
  origin_ = bounds.a;
  // Reversed corners give a size of 0 rather than a negative one: a width of -2 becomes 0.
  size_ = {std::max(bounds.width(), 0), std::max(bounds.height(), 0)};
}

void View::changeBounds(const Rect& bounds) {
  setBounds(bounds);
  drawView();
}

void View::moveTo(int x, int y) {
  // Goes through the virtual changeBounds, so an override there sees moves as well as resizes.
  changeBounds(Rect{{x, y}, Point{x, y} + size_});
}

Point View::makeGlobal(Point local) const {
  Point p = local + origin_;
  // Adds the origin of each holder up to the outermost: (0, 0) in a view at (2, 1), held by a
  // window at (10, 5) in a group at (0, 1), gives (12, 7).
  for (const View* v = holder_; v; v = v->holder_) p = p + v->origin_;
  return p;
}

Point View::makeLocal(Point global) const {
  Point zero = makeGlobal({0, 0});
  return global - zero;
}

bool View::mouseInView(Point global) const {
  return getExtent().contains(makeLocal(global));
}

void View::setState(std::uint16_t flag, bool enable) {
  if (enable)
    state |= flag;
  else
    state &= std::uint16_t(~flag);
  // The flag has already changed by now, so canSelect is false for this view while the holder
  // moves the focus on.
  if (flag == sfVisible && holder_ && !enable) holder_->childCannotFocus(*this);
  if (flag == sfDisabled && holder_ && enable) holder_->childCannotFocus(*this);
  if (flag == sfFocused && holder_)
    message(holder_, evBroadcast, enable ? cmReceivedFocus : cmReleasedFocus, this);
  drawView();
}

bool View::canSelect() const {
  return (options & ofSelectable) && !getState(sfDisabled) && getState(sfVisible);
}

void View::select() {
  if (!canSelect() || !holder_) return;
  holder_->selectChild(*this);
}

HelpCtx View::getHelpCtx() const {
  return helpCtx;
}

void View::draw(Canvas& canvas) {
  canvas.fill(getExtent(), U' ', mapColor(1));
}

void View::drawView() {}

Attr View::mapColor(std::uint8_t color) const {
  if (color == 0) return errorAttr;
  // Each non-empty palette turns the 1-based index into an index for the next holder's palette; an
  // empty one passes it on unchanged. What leaves the outermost palette is the attribute itself. A
  // 0 or an index past a palette's end gives errorAttr.
  for (const View* v = this; v; v = v->holder_) {
    Palette p = v->getPalette();
    if (p.empty()) continue;
    if (color > p.size()) return errorAttr;
    color = p[color - 1u];
    if (color == 0) return errorAttr;
  }
  return color;
}

void View::handleEvent(Event& event) {
  if (event.what == evMouseDown && !getState(sfSelected) && canSelect()) {
    select();
    // Without ofFirstClick the selecting click is used up, so an override that calls this first
    // then sees evNothing.
    if (!(options & ofFirstClick)) clearEvent(event);
  }
}

void View::clearEvent(Event& event) {
  event.what = evNothing;
  event.message.infoPtr = this;
}

void View::getEvent(Event& event) {
  if (Program* program = Program::current())
    program->fetchEvent(event);
  else
    event = Event{};
}

void View::putEvent(const Event& event) {
  if (Program* program = Program::current()) program->queueEvent(event);
}

bool View::commandEnabled(Command c) const {
  const Program* program = Program::current();
  return !program || program->commandEnabled(c);
}

bool View::valid(Command) {
  return true;
}

Command View::execute() {
  return cmCancel;
}

void View::endModal(Command command) {
  if (holder_) holder_->endModal(command);
}

void View::releaseChild(View&) {}
void View::childCannotFocus(View&) {}
void View::selectChild(View&) {}

void View::getData(std::span<std::byte>) {}
void View::setData(std::span<const std::byte>) {}

View* message(View* receiver, std::uint16_t what, Command command, View* info) {
  if (!receiver) return nullptr;
  Event e;
  e.what = what;
  e.message = {command, info};
  receiver->handleEvent(e);
  // The pointer is the one clearEvent stored, which tells the sender which view answered.
  return e.what == evNothing ? e.message.infoPtr : nullptr;
}

}  // namespace tv
