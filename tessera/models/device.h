// One controller (adapter) of the editor, with its info leaf decoded into a
// list of media blocks that it owns. Every fact of its family (lists, mask,
// dialogs) is read from the family's row; the model classes (qs6601.h,
// qs6700.h, qs6900_family.h) add their leaf encodings; the base class gives
// what every model shares and the answers of an operation a model lacks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "code_tables.h"
#include "controller_models.h"
#include "media_block.h"
#include "utildefs.h"

namespace tessera {

// Ten sequence words, as the dialogs and the leaf decoders pass them.
using SeqWords = std::array<std::uint16_t, 10>;
// Ten words of FFFFh.
inline constexpr SeqWords NULL_ARRAY = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                        0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
// The most words a reset or GPR sequence holds.
inline constexpr std::uint8_t kMaxSeqLen = 10;

// A reset or GPR block to be written: its length, words and (GPR) mask.
struct SeqBlock {
  std::uint8_t length = 0;
  SeqWords words = NULL_ARRAY;
  std::uint8_t mask = 0;
};

// The blocks of a leaf beyond its media, as values: the reset sequence of
// the families with MII PHYs and the GPR sequence of the QS6950. A family
// without one leaves its part as it is here.
struct DeviceBlocks {
  std::uint8_t resetSeqLen = 0;
  SeqWords resetSeq = NULL_ARRAY;
  std::optional<SeqBlock> resetBlock;
  std::uint8_t gprSeqLen = 0;
  SeqWords gprSeq = NULL_ARRAY;
  std::uint8_t gprMask = 0;
  std::optional<SeqBlock> gprBlock;
};

class Device {
 public:
  // A non-owning list of blocks: the PHY blocks taken out of the media list.
  using BlockRefs = std::vector<MediaBlock*>;

  Device(std::uint16_t code, const char* name, const srom::FamilyRow& row, std::uint16_t handle);
  virtual ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Shows the name of an operation the model lacks in an error box.
  virtual void VirtualError(std::string_view what);
  // The dialogs of the controller, through the editor's seam. Only the
  // models with MII PHYs have a PHY dialog.
  virtual int OpenPhyWin(MediaBlock* block);
  virtual void OpenInfoWin();
  virtual int OpenMediaWin(MediaBlock* block);
  // Decodes the leaf at `offset` into this (empty) device: 1, or 0 after a
  // message. The layout limits where the leaf may reach and takes the
  // format version it needs.
  virtual int ParseInfoLeaf(LeafLayout& layout, const SromImage& image, std::uint16_t offset);
  // Encodes the device at `offset` and moves `offset` just past the leaf, as
  // far as the layout allows.
  virtual int WriteInfoLeaf(LeafLayout& layout, SromImage& image, LeafPos& offset);
  virtual void SetDefault();
  virtual int InfoLeafSize() const;
  virtual void FreeInfoLeaf();
  virtual int CollectPhyBlocks(int* firstPhy);
  virtual int ParsePhyBlocks();
  // After the adapter window was confirmed: the families with MII PHYs
  // regroup the edited media into PHY blocks (mii_device.h).
  virtual void CommitPhyEdit();
  // The reset and GPR blocks as values, and their putting back.
  virtual DeviceBlocks GetDeviceBlocks() const;
  virtual void SetDeviceBlocks(const DeviceBlocks& blocks);
  virtual int SameDevInfo(Device* other);
  virtual std::unique_ptr<MediaBlock> DefMedData(std::uint8_t mediaCode) const;
  virtual std::uint8_t GetResetSeqLen();
  virtual void SetResetSeqLen(std::uint8_t length);
  virtual void GetResetSeq(SeqWords& out);
  virtual void SetResetSeq(const SeqWords& in, std::uint8_t enable);
  virtual std::uint8_t GetGPRSeqLen();
  virtual void SetGPRSeqLen(std::uint8_t length);
  virtual void GetGPRSeq(SeqWords& out);
  virtual void SetGPRSeq(const SeqWords& in, std::uint8_t enable);
  virtual std::uint8_t GetGPRMask();
  virtual void SetGPRMask(std::uint8_t mask);

  // Destroys every block of the media list and the extra leaf bytes.
  void ClearInfo();
  // The row of the device's family.
  const srom::FamilyRow& Row() const { return *row_; }

  const char* name;                      // display name (one of the fixed texts)
  std::uint16_t code;                    // controller code
  std::uint8_t revision = 0;             // PCI revision ID of a real controller
  std::uint16_t handle;                  // PCI location handle; 0 for templates
  std::uint16_t connType = 0;            // connection type code of the leaf
  std::optional<BlockRefs> phyList;      // PHY blocks out of `media` while edited
  std::optional<BlockRefs> phyWorkList;  // the same blocks, as the PHY dialogs edit them
  std::uint16_t mediaMask;               // mask of a media code byte in a leaf
  MediaList media;                       // the info leaf, decoded
  std::vector<std::uint8_t> leafExtra;   // InfoLeafSize() extra leaf bytes, or none
  const CodeList* connTypes;             // the model's connection types
  const CodeList* mediaNames;            // the model's media

  // Drops phyList and phyWorkList and destroys the PHY blocks that neither
  // the media list nor anything else holds any more.
  void DropPhyLists();
  // Takes a PHY block that a dialog made for the PHY lists: the device owns
  // it from now on (the lists only refer to blocks). Returns the block.
  MediaBlock* AdoptPhyBlock(std::unique_ptr<MediaBlock> block);
  // Destroys every block of the media list; phyList and phyWorkList keep
  // only the blocks that live on.
  void ClearMedia();

 protected:
  // A new block of this model for `mediaCode`.
  virtual std::unique_ptr<MediaBlock> NewBlock(std::uint8_t mediaCode) const = 0;
  // The parts of the leaf beyond the media that two devices must share to
  // share one leaf (the reset and GPR blocks).
  virtual bool SameDeviceBlocks(Device& other);
  // Reads the connection type at `p` (after a position check), refuses one
  // the model does not list, and moves `p` past it: 1, or 0 after a message.
  int DecodeConnType(LeafLayout& layout, const SromImage& image, LeafPos& p);
  // Reports `what` as an operation this model lacks; the result is 0.
  std::uint8_t Unsupported(std::string_view what);

  const srom::FamilyRow* row_;

  // Owner of the PHY blocks taken out of the media list (phyList and
  // phyWorkList only refer to them).
  MediaList phyStore_;
};

}  // namespace tessera
