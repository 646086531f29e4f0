// The base of every view: a rectangle of the screen, relative to its owner
// (a Group), that draws itself and handles events. State flags (visible,
// focused, disabled, modal, ...) and option flags (selectable, centred, pre-
// and post-processing of focused events) follow the classic text-mode
// framework. A view's data record, a run of bytes, lets a dialog gather or
// spread the values of all its controls at once, in insertion order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "tv/canvas.h"
#include "tv/commands.h"
#include "tv/event.h"
#include "tv/geometry.h"
#include "tv/palette.h"

namespace tv {

class Group;

// State flags.
inline constexpr std::uint16_t sfVisible = 0x0001;
inline constexpr std::uint16_t sfCursorVis = 0x0002;
inline constexpr std::uint16_t sfShadow = 0x0008;
inline constexpr std::uint16_t sfActive = 0x0010;
inline constexpr std::uint16_t sfSelected = 0x0020;  // the current view of its owner
inline constexpr std::uint16_t sfFocused = 0x0040;   // selected, and every owner focused
inline constexpr std::uint16_t sfDragging = 0x0080;
inline constexpr std::uint16_t sfDisabled = 0x0100;  // takes neither focus nor input
inline constexpr std::uint16_t sfModal = 0x0200;

// Option flags.
inline constexpr std::uint16_t ofSelectable = 0x0001;
inline constexpr std::uint16_t ofTopSelect = 0x0002;   // selecting it brings it to the front
inline constexpr std::uint16_t ofFirstClick = 0x0004;  // the click that selects it acts too
inline constexpr std::uint16_t ofPreProcess = 0x0010;
inline constexpr std::uint16_t ofPostProcess = 0x0020;
inline constexpr std::uint16_t ofCenterX = 0x0100;
inline constexpr std::uint16_t ofCenterY = 0x0200;
inline constexpr std::uint16_t ofCentered = 0x0300;  // centred in the owner on insertion

// Grow modes: which edges follow the owner's lower-right corner when the
// owner changes size.
inline constexpr std::uint8_t gfGrowLoX = 0x01;
inline constexpr std::uint8_t gfGrowLoY = 0x02;
inline constexpr std::uint8_t gfGrowHiX = 0x04;
inline constexpr std::uint8_t gfGrowHiY = 0x08;
inline constexpr std::uint8_t gfGrowAll = 0x0F;

class View {
 public:
  explicit View(const Rect& bounds);
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Geometry. Bounds are relative to the owner.
  Rect getBounds() const { return {origin_, origin_ + size_}; }
  Rect getExtent() const { return {{0, 0}, size_}; }
  Point origin() const { return origin_; }
  Point size() const { return size_; }
  void setBounds(const Rect& bounds);
  virtual void changeBounds(const Rect& bounds);
  void moveTo(int x, int y);
  Point makeGlobal(Point local) const;
  Point makeLocal(Point global) const;
  bool mouseInView(Point global) const;

  // State.
  std::uint16_t state = sfVisible;
  std::uint16_t options = 0;
  std::uint16_t eventMask = evMouseDown | evKeyDown | evCommand;
  std::uint8_t growMode = 0;
  HelpCtx helpCtx = hcNoContext;

  bool getState(std::uint16_t flags) const { return (state & flags) == flags; }
  virtual void setState(std::uint16_t flag, bool enable);
  void show() { setState(sfVisible, true); }
  void hide() { setState(sfVisible, false); }
  bool visible() const { return getState(sfVisible); }
  // Makes this view its owner's current view, when it can take the focus.
  void select();
  bool canSelect() const;
  // The group that holds the view (defined with the group).
  Group* owner() const;
  virtual HelpCtx getHelpCtx() const;

  // Drawing. draw paints the view into a canvas of its own size; drawView
  // asks for the screen to be painted again (the application repaints the
  // whole screen before it waits for input).
  virtual void draw(Canvas& canvas);
  void drawView();
  virtual Palette getPalette() const { return {}; }
  Attr mapColor(std::uint8_t color) const;
  void setCursor(int x, int y) { cursor_ = {x, y}; }
  Point cursor() const { return cursor_; }
  void showCursor() { setState(sfCursorVis, true); }
  void hideCursor() { setState(sfCursorVis, false); }

  // Events.
  virtual void handleEvent(Event& event);
  void clearEvent(Event& event);
  void getEvent(Event& event);
  void putEvent(const Event& event);
  bool commandEnabled(Command c) const;
  virtual bool valid(Command command);
  // Runs the view modally (groups only); returns the command that ended it.
  virtual Command execute();
  // Ends the innermost modal run that this view belongs to.
  virtual void endModal(Command command);

  // Data record.
  virtual std::size_t dataSize() const { return 0; }
  virtual void getData(std::span<std::byte> record);
  virtual void setData(std::span<const std::byte> record);

 protected:
  // What a view asks of the group that holds it (Group does it): the child
  // goes away; the child was hidden or disabled, so the focus moves on if
  // it had it; the child becomes the current one.
  virtual void releaseChild(View& child);
  virtual void childCannotFocus(View& child);
  virtual void selectChild(View& child);

 private:
  friend class Group;
  View* holder_ = nullptr;  // the group that holds the view, as the view it is
  Point origin_;
  Point size_;
  Point cursor_;
};

// Sends an event to receiver; returns the information pointer of the event
// when a view cleared it (a view that clears a message event names itself
// there), nullptr when nobody handled it or receiver is nullptr.
View* message(View* receiver, std::uint16_t what, Command command, View* info = nullptr);

}  // namespace tv
