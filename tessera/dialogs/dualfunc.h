// The dialogs of a dual-function board's option bytes and modem codes, of
// the boot ROM size, and of the tuples offsets of a CardBus board whose CIS
// lies in the SROM. They are run from the ID block dialog, which presets
// them from the header record and stores what they give back.
//
// The option bytes (ID block bytes 14, 15 and 17):
//   function 0 (byte 17): bits 0-1 boot ROM size code, 2 single boot ROM
//     latch, 3 PME enable, 4 CLKRUN enable, 5 OnNow D3cold capable,
//     6 real STSCHG, 7 shown by no item
//   function 1, the modem (byte 14): bit 0 modem function enabled, 1-2 the
//     number of modem registers (0 = 8, 1 = 16, 2 = 32), 3 wait for ready on
//     the first access, 4 RI polarity, 5 power control polarity, 6 shown by
//     no item, 7 modem audio select
//   miscellaneous (byte 15): bit 0 GEP3 LED definition, 1 PME STSCHG,
//     2-7 shown by no item
// The conversions between a byte and its check boxes give every bit that no
// item shows back as it was, so that a dialog accepted without a change
// stores the byte it was given.
//
// While the edit flag is clear (`editable` false) the dialogs are viewers:
// their lines and check boxes are disabled, their labels carry no hot key
// and are linked to nothing, and they have no O~K~ or ~C~ancel button, so
// only Esc leaves them, which stores nothing.
#pragma once

#include <cstdint>

#include "dataline.h"
#include "tv/button.h"
#include "tv/cluster.h"
#include "tv/dialog.h"
#include "tv/text_views.h"

namespace tessera {

// The command of the "Modem ~T~ype..." button of the modem information dialog.
inline constexpr tv::Command cmModemType = 1018;

// "Func0 Hw Options": the function-0 option bits 2-7.
class TFunc0_HwOptionsWin : public tv::Dialog {
 public:
  // `singleBROMLatch` (0 or 1) follows bit 2 through the conversions; the
  // boot ROM size dialog built next reads it.
  TFunc0_HwOptionsWin(bool editable, int& singleBROMLatch);

  // The check boxes of an option byte: items 0-4 from bits 2-6, and value
  // bit 5 (no item) from bit 7. Sets the single-latch flag from bit 2.
  virtual std::uint16_t GetFlagMask(std::uint8_t options);
  // Bits 0-1 stay, bits 2-6 come from items 0-4 and bit 7 from value bit 5.
  // Sets the single-latch flag from item 0.
  virtual void SetFlagMask(std::uint8_t* options, std::uint16_t value);

  tv::CheckBoxes* Boxes() const { return boxes_; }

 private:
  int& singleBROMLatch_;
  tv::CheckBoxes* boxes_;
};

// "BROM Size": the boot ROM size code (bits 0-1 of the function-0 byte),
// entered as a size in K, or in bytes with the single boot ROM latch.
class TBROMSizeWin : public tv::Dialog {
 public:
  TBROMSizeWin(bool editable, int singleBROMLatch);
  using tv::Dialog::getData;
  using tv::Dialog::setData;

  // Reads the size line into the size code of `options` (bits 0-1; the
  // other bits stay), with a warning and code 0 for a size the board cannot
  // have. `modemEnabled`: the board is used as a dual-function one, which
  // alone allows a boot ROM smaller than 256K without the single latch.
  virtual void getData(std::uint8_t* options, int modemEnabled);
  // Shows the size of the code in bits 0-1.
  virtual void setData(std::uint8_t options);

  TDataLine* SizeLine() const { return size_; }

 private:
  int singleBROMLatch_;
  TDataLine* size_;
};

// "Func1 Hw Options": the modem's option byte and its number of registers.
class TFunc1_HwOptionsWin : public tv::Dialog {
 public:
  explicit TFunc1_HwOptionsWin(bool editable);

  // Items 0-3 from bits 3, 4, 5 and 7.
  virtual std::uint16_t GetFlagMask(std::uint8_t options);
  // Bits 3, 4, 5 and 7 from items 0-3; the other bits stay.
  virtual void SetFlagMask(std::uint8_t* options, std::uint16_t value);
  // 8, 16 or 32 for the register code of bits 1-2; 0 for the code 3.
  std::uint16_t GetNumModemRegs(std::uint8_t options) const;
  // Bits 1-2 from a count of 8, 16 or 32; any other count warns and gives 8.
  void SetNumModemRegs(std::uint8_t* options, std::uint16_t count) const;

  tv::CheckBoxes* Boxes() const { return boxes_; }
  TDataLine* RegsLine() const { return regs_; }

 private:
  tv::CheckBoxes* boxes_;
  TDataLine* regs_;
};

// "Misc Hw Options": the miscellaneous option bits 0-1.
class TMiscHwOptionsWin : public tv::Dialog {
 public:
  explicit TMiscHwOptionsWin(bool editable);

  // Items 0 and 1 from bits 0 and 1.
  virtual std::uint16_t GetFlagMask(std::uint8_t options);
  // Bits 0 and 1 from items 0 and 1; bits 2-7 stay.
  virtual void SetFlagMask(std::uint8_t* options, std::uint16_t value);

  tv::CheckBoxes* Boxes() const { return boxes_; }

 private:
  tv::CheckBoxes* boxes_;
};

// "Tuples Offset": the SROM offsets of the Ethernet tuples and, with the
// modem function, of the modem tuples. O~K~ needs every line shown; the
// ranges are checked by the ID block dialog after the run.
class TTuplesOffset : public tv::Dialog {
 public:
  TTuplesOffset(bool editable, bool modemEnabled);
  void handleEvent(tv::Event& event) override;

  TDataLine* EthernetLine() const { return ethernet_; }
  TDataLine* ModemLine() const { return modem_; }  // none without the modem

 private:
  bool modemEnabled_;
  TDataLine* ethernet_;
  TDataLine* modem_ = nullptr;
};

// The modem's PCI codes, kept in the header record.
struct ModemCodes {
  std::uint8_t& subSystemId;
  std::uint8_t& subClass;
  std::uint8_t& interface;
};

// "Modem Info": the modem's subsystem ID, and the way to the modem type.
class TModemInfo : public tv::Dialog {
 public:
  // The line is preset from the codes' subsystem ID when it is not 0. O~K~
  // stores the line into it; the type and class codes are stored into the
  // codes given as soon as they are chosen, so the ID block dialog gives it
  // a copy and keeps that only after O~K~.
  TModemInfo(bool editable, ModemCodes codes);
  void handleEvent(tv::Event& event) override;

  TDataLine* SubSystemLine() const { return id_; }

 private:
  void ChooseModemType();
  bool editable_;
  ModemCodes codes_;
  TDataLine* id_;
};

// "Modem Type": 16450 (cmOK), 16550 (cmCancel, also Esc) or other (cmYes).
class TModemType : public tv::Dialog {
 public:
  TModemType();
  void handleEvent(tv::Event& event) override;
};

// "Modem Class Code": the modem's sub-class and interface codes.
class TModemClassCode : public tv::Dialog {
 public:
  TModemClassCode();
  void handleEvent(tv::Event& event) override;

  TDataLine* SubClassLine() const { return subClass_; }
  TDataLine* InterfaceLine() const { return interface_; }

 private:
  TDataLine* subClass_;
  TDataLine* interface_;
};

// Runs a dialog modally on the desktop and returns its command (cmCancel
// without an application).
tv::Command RunModal(tv::Dialog& dialog);

// The value of a one- or two-byte data line, and the line set to a value.
std::uint16_t LineValue(TDataLine& line);
void SetLineValue(TDataLine& line, std::uint32_t value);

}  // namespace tessera
