// One medium or one MII PHY of a controller's info leaf. `MediaBlock` is the
// interface every dialog and the editor use; `ModelMediaBlock` holds the
// fields and implements every accessor once, for the fields its model has:
// an accessor of a field the model lacks reports its own name through
// VirtualError and returns 0. The model classes add their leaf encodings.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "leaf_layout.h"
#include "utildefs.h"

namespace tessera {

class MediaBlock;
using MediaList = std::vector<std::unique_ptr<MediaBlock>>;

// The PHY attachment of an MII medium (and the PHY's own number and address
// on a PHY block).
struct MIIInfo {
  std::uint8_t phyAddr = 1;   // PHY address
  std::uint8_t phyNum = 0;    // index of the PHY block; 21h: identified by phyAddr
  std::uint8_t nwayAdv = 0;   // advertised in Nway
  std::uint8_t nwayOnly = 0;  // advertised but not a media capability
  std::uint8_t ttm = 0;       // TTM bit of the medium
  bool operator==(const MIIInfo&) const = default;
};

// The PHY record of a PHY block. The sequences hold their elements without
// the all-ones terminator of the leaf; a QS6700 PHY keeps bytes in them.
struct PhyInfo {
  std::uint8_t length = 0;  // encoded length of the block as decoded
  std::uint8_t phyNum = 0;
  std::uint8_t phyAddr = 0;
  std::vector<std::uint16_t> gprSeq;
  std::vector<std::uint16_t> resetSeq;
  std::uint16_t mediaCaps = 0;
  std::uint16_t nwayAdv = 0;
  std::uint16_t nwayOnly = 0;
  std::uint16_t ttmMap = 0;
  std::uint16_t fdxMap = 0;
  std::uint8_t miiInterrupt = 0;  // QS6800, QS6900, QS6950

  std::size_t gprLen() const { return gprSeq.size(); }
  std::size_t resetLen() const { return resetSeq.size(); }
};

// CSR13, CSR14 and CSR15, 16 bits each, little-endian.
using ExtData = std::array<std::uint8_t, 6>;

class MediaBlock {
 public:
  virtual ~MediaBlock() = default;
  MediaBlock() = default;
  MediaBlock(const MediaBlock&) = delete;
  MediaBlock& operator=(const MediaBlock&) = delete;

  virtual void VirtualError(std::string_view what) = 0;
  virtual std::uint8_t GetMediaCode() = 0;
  virtual std::uint8_t SetMediaCode(std::uint8_t) = 0;
  virtual std::uint8_t GetBlockType() = 0;
  virtual std::uint8_t SetBlockType(std::uint8_t) = 0;
  // Decodes the block at `offset` and moves `offset` past it; an extended
  // block raises the layout's MinFormat.
  virtual void BufToBlock(LeafLayout& layout, const SromImage& image, LeafPos& offset) = 0;
  virtual int SameBlock(MediaBlock* other) = 0;
  virtual std::uint8_t GetEXTbit() = 0;
  virtual std::uint8_t SetEXTbit(std::uint8_t) = 0;
  virtual const ExtData* GetEXTData() = 0;
  virtual void SetEXTData(std::optional<ExtData>) = 0;
  virtual std::uint8_t GetFunc1_HwOptions() = 0;
  virtual std::uint8_t SetFunc1_HwOptions(std::uint8_t) = 0;
  virtual std::uint8_t GetMiscHwOptions() = 0;
  virtual std::uint8_t SetMiscHwOptions(std::uint8_t) = 0;
  virtual std::uint8_t GetFunc0_HwOptions() = 0;
  virtual std::uint8_t SetFunc0_HwOptions(std::uint8_t) = 0;
  virtual std::uint8_t GetTouched() = 0;
  virtual std::uint8_t SetTouched(std::uint8_t) = 0;
  virtual std::uint8_t IsPhy() = 0;
  virtual std::uint8_t MakeIsAPhy(std::uint8_t) = 0;
  virtual std::uint8_t IsExternalPhy() = 0;
  virtual std::uint8_t MakeExternalPhy(std::uint8_t) = 0;
  virtual PhyInfo* GetPhyInfo() = 0;
  virtual void SetPhyInfo(std::optional<PhyInfo>) = 0;
  virtual std::uint8_t GetPhyNum() = 0;
  virtual std::uint8_t SetPhyNum(std::uint8_t) = 0;
  virtual std::uint8_t GetPhyAddr() = 0;
  virtual std::uint8_t SetPhyAddr(std::uint8_t) = 0;
  virtual std::uint8_t GetNwayAdv() = 0;
  virtual std::uint8_t SetNwayAdv(std::uint8_t) = 0;
  virtual std::uint8_t GetNwayOnly() = 0;
  virtual std::uint8_t SetNwayOnly(std::uint8_t) = 0;
  virtual std::uint8_t GetTTM_Bit() = 0;
  virtual std::uint8_t SetTTM_Bit(std::uint8_t) = 0;
  virtual std::uint8_t GetExtended() = 0;
  virtual std::uint8_t SetExtended(std::uint8_t) = 0;
  virtual MIIInfo* GetMIIInfo() = 0;
  virtual void SetMIIInfo(std::optional<MIIInfo>) = 0;
  virtual std::uint8_t GetGPD() = 0;
  virtual std::uint8_t SetGPD(std::uint8_t) = 0;
  virtual std::uint16_t GetGPPD() = 0;
  virtual std::uint16_t SetGPPD(std::uint16_t) = 0;
  virtual std::uint16_t GetGPPC() = 0;
  virtual std::uint16_t SetGPPC(std::uint16_t) = 0;
  virtual std::uint16_t GetCommand() = 0;
  virtual std::uint16_t SetCommand(std::uint16_t) = 0;
  virtual std::uint8_t GetMII() = 0;
  virtual std::uint8_t SetMII(std::uint8_t) = 0;
  // On a PHY block: adds one edit-form MII medium to the PHY's bitmaps.
  virtual void UpdateBitMaps(MediaBlock* medium) = 0;
  virtual std::uint8_t SetBitmapsUpToDate(std::uint8_t) = 0;
  virtual std::uint8_t GetBitmapsUpToDate() = 0;
  // On a PHY block: appends one edit-form medium per medium of the PHY.
  virtual void ParsePhyBlock(MediaList* out) = 0;
};

// Which fields a model's blocks carry.
enum MediaField : unsigned {
  kFieldBlockType = 1u << 0,
  kFieldExt = 1u << 1,  // extBit, extData
  kFieldGpp = 1u << 2,  // gppc, gppd
  kFieldGpd = 1u << 3,
  kFieldCommand = 1u << 4,
  kFieldPhy = 1u << 5,  // touched, isPhy, externalPhy, phyInfo, miiInfo, mii, extended, bitmaps
  kFieldHwOptions = 1u << 6,  // the dual-function option bytes
};

// What distinguishes the blocks of one model.
struct MediaModel {
  unsigned fields;
  std::string_view getCommandText;  // the name GetCommand reports when missing
  bool byteSequences;               // PHY sequences are bytes, not words
  bool tenBaseTxNames;              // the advertisement-only notices say "10BaseTx"
  // The extended leaf of the QS6800, QS6900 and QS6950:
  std::string_view leafModelName;  // the model as the leaf messages name it
  bool symBlocks;                  // SYM media blocks (type 4) are known
  bool deviceBlocksInLoop;         // reset and GPR blocks are decoded among the media
};

class ModelMediaBlock : public MediaBlock {
 public:
  void VirtualError(std::string_view what) override;
  std::uint8_t GetMediaCode() override { return mediaCode_; }
  std::uint8_t SetMediaCode(std::uint8_t code) override { return mediaCode_ = code; }
  std::uint8_t GetBlockType() override;
  std::uint8_t SetBlockType(std::uint8_t) override;
  int SameBlock(MediaBlock* other) override;
  std::uint8_t GetEXTbit() override;
  std::uint8_t SetEXTbit(std::uint8_t) override;
  const ExtData* GetEXTData() override;
  void SetEXTData(std::optional<ExtData>) override;
  std::uint8_t GetFunc1_HwOptions() override;
  std::uint8_t SetFunc1_HwOptions(std::uint8_t) override;
  std::uint8_t GetMiscHwOptions() override;
  std::uint8_t SetMiscHwOptions(std::uint8_t) override;
  std::uint8_t GetFunc0_HwOptions() override;
  std::uint8_t SetFunc0_HwOptions(std::uint8_t) override;
  std::uint8_t GetTouched() override;
  std::uint8_t SetTouched(std::uint8_t) override;
  std::uint8_t IsPhy() override;
  std::uint8_t MakeIsAPhy(std::uint8_t) override;
  std::uint8_t IsExternalPhy() override;
  std::uint8_t MakeExternalPhy(std::uint8_t) override;
  PhyInfo* GetPhyInfo() override;
  void SetPhyInfo(std::optional<PhyInfo>) override;
  std::uint8_t GetPhyNum() override;
  std::uint8_t SetPhyNum(std::uint8_t) override;
  std::uint8_t GetPhyAddr() override;
  std::uint8_t SetPhyAddr(std::uint8_t) override;
  std::uint8_t GetNwayAdv() override;
  std::uint8_t SetNwayAdv(std::uint8_t) override;
  std::uint8_t GetNwayOnly() override;
  std::uint8_t SetNwayOnly(std::uint8_t) override;
  std::uint8_t GetTTM_Bit() override;
  std::uint8_t SetTTM_Bit(std::uint8_t) override;
  std::uint8_t GetExtended() override;
  std::uint8_t SetExtended(std::uint8_t) override;
  MIIInfo* GetMIIInfo() override;
  void SetMIIInfo(std::optional<MIIInfo>) override;
  std::uint8_t GetGPD() override;
  std::uint8_t SetGPD(std::uint8_t) override;
  std::uint16_t GetGPPD() override;
  std::uint16_t SetGPPD(std::uint16_t) override;
  std::uint16_t GetGPPC() override;
  std::uint16_t SetGPPC(std::uint16_t) override;
  std::uint16_t GetCommand() override;
  std::uint16_t SetCommand(std::uint16_t) override;
  std::uint8_t GetMII() override;
  std::uint8_t SetMII(std::uint8_t) override;
  void UpdateBitMaps(MediaBlock* medium) override;
  std::uint8_t SetBitmapsUpToDate(std::uint8_t) override;
  std::uint8_t GetBitmapsUpToDate() override;
  void ParsePhyBlock(MediaList* out) override;

  // Sets `mii` to 1 for the MII media codes 9 to 17, else 0.
  void UpdateMII();
  // The encoded length of the block: the number of bytes after its first
  // byte (for the QS6601 and a compact QS6700 block, its whole size).
  virtual int GetLength() const = 0;
  // A new block of the same model for `mediaCode`.
  virtual std::unique_ptr<ModelMediaBlock> NewBlock(std::uint8_t mediaCode) const = 0;
  // A block of the same model holding the same fields and records (a
  // value copy: nothing is shared with this block).
  std::unique_ptr<ModelMediaBlock> Clone() const;
  // Takes every field and record of `other`, a block of the same model (a
  // value copy): how a dialog's working copy is confirmed.
  void AssignFields(const ModelMediaBlock& other);
  // QS6800, QS6900, QS6950: the interrupt byte of the PHY record.
  std::uint8_t GetMIIConnInt();
  std::uint8_t SetMIIConnInt(std::uint8_t value);

 protected:
  explicit ModelMediaBlock(const MediaModel& model) : model_(model) {}
  bool Has(unsigned field) const { return (model_.fields & field) != 0; }
  // The constructor's MII set-up shared by the four larger models.
  void InitMii(std::uint8_t miiBlockType);
  // The non-MII part of SameBlock, for the fields the model has.
  bool SameMediumFields(const ModelMediaBlock& other) const;
  // Makes this block the PHY of a decoded record: the record, and an MII
  // record naming the PHY's number (address 1).
  void TakePhyRecord(PhyInfo record);

  const MediaModel& model_;
  std::uint8_t mediaCode_ = 0;
  std::uint8_t blockType_ = 0;
  std::uint8_t extBit_ = 0;
  std::optional<ExtData> extData_;
  std::uint16_t gppc_ = 0;
  std::uint16_t gppd_ = 0;
  std::uint8_t gpd_ = 0;
  std::uint16_t command_ = 0;
  std::uint8_t mii_ = 0;
  std::uint8_t isPhy_ = 0;
  std::uint8_t touched_ = 0;
  std::uint8_t bitmapsUpToDate_ = 0;
  std::uint8_t externalPhy_ = 0;
  std::optional<PhyInfo> phyInfo_;
  std::uint8_t extended_ = 0;
  std::optional<MIIInfo> miiInfo_;
  std::uint8_t func1HwOptions_ = 0;
  std::uint8_t miscHwOptions_ = 0;
  std::uint8_t func0HwOptions_ = 0;
};

// The five MII media a PHY block describes, in the order they are expanded.
struct PhyMedium {
  std::uint8_t mediaCode;
  std::uint16_t capability;        // bit in mediaCaps, fdxMap, ttmMap
  std::uint16_t advertisement;     // bit in nwayAdv, nwayOnly
  bool fdx;                        // the medium is full duplex
  bool ttm;                        // the medium expects its TTM bit set
  const char* name;                // as the notices name it
  const char* advertisedName;      // as the advertisement-only notice names it
  const char* advertisedName6700;  // the same on the QS6700
  int fdxNoticeValue;              // the FDX value the duplex notice names
};
extern const std::array<PhyMedium, 5> PhyMedia;
// The PHY medium of an MII media code; nullptr for the codes without bits.
const PhyMedium* FindPhyMedium(std::uint8_t mediaCode);
// The advertisement bits of `nwayAdv` whose capability bit is clear.
std::uint16_t AdvertisedOnly(std::uint16_t mediaCaps, std::uint16_t nwayAdv);

}  // namespace tessera
