// One medium or one MII PHY of a controller's info leaf. `MediaBlock` holds
// the fields and implements every accessor once; which fields a block has is
// what its family's row (controller_models.h) says: an accessor of a field
// the family lacks reports its own name through VirtualError and returns 0.
// The model classes add their leaf encodings.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "controller_models.h"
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

// Which fields a family's blocks carry, and what else tells the blocks of
// the families apart: the family row's media model.
using srom::kFieldBlockType;
using srom::kFieldCommand;
using srom::kFieldExt;
using srom::kFieldGpd;
using srom::kFieldGpp;
using srom::kFieldHwOptions;
using srom::kFieldPhy;
using srom::MediaModel;

// The values a media block holds, apart from its family: copied whole when
// a block takes another's fields.
struct MediaFields {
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

class MediaBlock : protected MediaFields {
 public:
  virtual ~MediaBlock() = default;
  MediaBlock(const MediaBlock&) = delete;
  MediaBlock& operator=(const MediaBlock&) = delete;

  // Reports the name of an accessor of a field the family lacks.
  void VirtualError(std::string_view what);
  std::uint8_t GetMediaCode() { return mediaCode_; }
  std::uint8_t SetMediaCode(std::uint8_t code) { return mediaCode_ = code; }
  std::uint8_t GetBlockType();
  std::uint8_t SetBlockType(std::uint8_t);
  int SameBlock(MediaBlock* other);
  // Decodes the block at `offset` and moves `offset` past it; an extended
  // block raises the layout's MinFormat.
  virtual void BufToBlock(LeafLayout& layout, const SromImage& image, LeafPos& offset) = 0;
  std::uint8_t GetEXTbit();
  std::uint8_t SetEXTbit(std::uint8_t);
  const ExtData* GetEXTData();
  void SetEXTData(std::optional<ExtData>);
  std::uint8_t GetFunc1_HwOptions();
  std::uint8_t SetFunc1_HwOptions(std::uint8_t);
  std::uint8_t GetMiscHwOptions();
  std::uint8_t SetMiscHwOptions(std::uint8_t);
  std::uint8_t GetFunc0_HwOptions();
  std::uint8_t SetFunc0_HwOptions(std::uint8_t);
  std::uint8_t GetTouched();
  std::uint8_t SetTouched(std::uint8_t);
  std::uint8_t IsPhy();
  std::uint8_t MakeIsAPhy(std::uint8_t);
  std::uint8_t IsExternalPhy();
  std::uint8_t MakeExternalPhy(std::uint8_t);
  PhyInfo* GetPhyInfo();
  void SetPhyInfo(std::optional<PhyInfo>);
  std::uint8_t GetPhyNum();
  std::uint8_t SetPhyNum(std::uint8_t);
  std::uint8_t GetPhyAddr();
  std::uint8_t SetPhyAddr(std::uint8_t);
  std::uint8_t GetNwayAdv();
  std::uint8_t SetNwayAdv(std::uint8_t);
  std::uint8_t GetNwayOnly();
  std::uint8_t SetNwayOnly(std::uint8_t);
  std::uint8_t GetTTM_Bit();
  std::uint8_t SetTTM_Bit(std::uint8_t);
  std::uint8_t GetExtended();
  std::uint8_t SetExtended(std::uint8_t);
  MIIInfo* GetMIIInfo();
  void SetMIIInfo(std::optional<MIIInfo>);
  std::uint8_t GetGPD();
  std::uint8_t SetGPD(std::uint8_t);
  std::uint16_t GetGPPD();
  std::uint16_t SetGPPD(std::uint16_t);
  std::uint16_t GetGPPC();
  std::uint16_t SetGPPC(std::uint16_t);
  std::uint16_t GetCommand();
  std::uint16_t SetCommand(std::uint16_t);
  std::uint8_t GetMII();
  std::uint8_t SetMII(std::uint8_t);
  // On a PHY block: adds one edit-form MII medium to the PHY's bitmaps.
  void UpdateBitMaps(MediaBlock* medium);
  std::uint8_t SetBitmapsUpToDate(std::uint8_t);
  std::uint8_t GetBitmapsUpToDate();
  // On a PHY block: appends one edit-form medium per medium of the PHY.
  void ParsePhyBlock(MediaList* out);

  // Sets `mii` to 1 for the MII media codes 9 to 17, else 0.
  void UpdateMII();
  // The encoded length of the block: the number of bytes after its first
  // byte (for the QS6601 and a compact QS6700 block, its whole size).
  virtual int GetLength() const = 0;
  // A new block of the same model for `mediaCode`.
  virtual std::unique_ptr<MediaBlock> NewBlock(std::uint8_t mediaCode) const = 0;
  // A block of the same model holding the same fields and records (a
  // value copy: nothing is shared with this block).
  std::unique_ptr<MediaBlock> Clone() const;
  // Takes every field and record of `other`, a block of the same model (a
  // value copy): how a dialog's copy is put back.
  void AssignFields(const MediaBlock& other);
  // QS6800, QS6900, QS6950: the interrupt byte of the PHY record.
  std::uint8_t GetMIIConnInt();
  std::uint8_t SetMIIConnInt(std::uint8_t value);
  // The media model of the block's family: the fields it has and the rest.
  const MediaModel& Model() const { return row_.media; }
  // The row of the block's family.
  const srom::FamilyRow& Row() const { return row_; }
  // The block has `field`, as its family's row says.
  bool Has(unsigned field) const { return (row_.media.fields & field) != 0; }

 protected:
  explicit MediaBlock(const srom::FamilyRow& row) : row_(row) {}
  // The constructor's MII set-up shared by the four larger models.
  void InitMii(std::uint8_t miiBlockType);
  // The non-MII part of SameBlock, for the fields the model has.
  bool SameMediumFields(const MediaBlock& other) const;
  // Makes this block the PHY of a decoded record: the record, and an MII
  // record naming the PHY's number (address 1).
  void TakePhyRecord(PhyInfo record);

  const srom::FamilyRow& row_;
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
inline constexpr std::array<PhyMedium, 5> PhyMedia = {{
    {15, 0x8000, 0x0200, false, false, "100BaseT4", "100BaseT4", "100BaseT4", 0},
    {14, 0x4000, 0x0100, true, false, "100BaseX FDX", "100BaseX FDX", "100BaseX FDX", 1},
    {13, 0x2000, 0x0080, false, false, "100BaseX HDX", "100BaseX HDX", "100BaseX HDX", 0},
    {9, 0x0800, 0x0020, false, true, "10BaseT HDX", "10BaseT", "10BaseTx", 0},
    // The duplex notice of this medium has always named the value 0.
    {10, 0x1000, 0x0040, true, true, "10BaseT FDX", "10BaseT FDX", "10BaseTx FDX", 0},
}};
// The PHY medium of an MII media code; nullptr for the codes without bits.
const PhyMedium* FindPhyMedium(std::uint8_t mediaCode);
// The advertisement bits of `nwayAdv` whose capability bit is clear.
std::uint16_t AdvertisedOnly(std::uint16_t mediaCaps, std::uint16_t nwayAdv);

}  // namespace tessera
