/*
 * Holds the values of one medium or PHY and lets the family row decide which of them a caller may
 * touch. The accessors built by the macros test Has first; a missing field goes to VirtualError
 * and yields zero, so one class serves families with different blocks. The MII bytes live in an
 * optional record, and their setters go through SetMIIInfo to change it. SameBlock tells whether
 * two blocks can share a leaf. Clone and AssignFields carry the whole set of values from one block
 * to another of the same model.
 */
#include "media_block.h"

#include "ui.h"

namespace tessera {

// The codes 11, 12, 16 and 17 count as MII in UpdateMII but have no row in PhyMedia, so a caller
// must be ready for nullptr. The pointer refers to the constant table and stays valid while the
// program runs.
const PhyMedium* FindPhyMedium(std::uint8_t mediaCode) {
  for (const PhyMedium& medium : PhyMedia)
    if (medium.mediaCode == mediaCode) return &medium;
  return nullptr;
}

// With mediaCaps 2000h and nwayAdv 0180h the result is 0100h: bit 0080h belongs to 100BaseX HDX,
// whose capability 2000h is set, while 0100h belongs to 100BaseX FDX, whose capability 4000h is
// clear. Advertisement bits that no row of PhyMedia names are left out of the result.
std::uint16_t AdvertisedOnly(std::uint16_t mediaCaps, std::uint16_t nwayAdv) {
  std::uint16_t only = 0;
  for (const PhyMedium& medium : PhyMedia)
    if ((nwayAdv & medium.advertisement) && !(mediaCaps & medium.capability))
      only |= medium.advertisement;
  return only;
}

void MediaBlock::VirtualError(std::string_view what) {
  Error(what);
}

// An accessor of a field the model has reads or stores it; any other
// reports its name and yields 0.
#define MODEL_FIELD_GET(Type, Method, field, member, text) \
  Type MediaBlock::Method() {                              \
    if (Has(field)) return member;                         \
    VirtualError(text);                                    \
    return 0;                                              \
  }
// A setter returns the value it stored. A result of 0 can therefore mean a stored 0 or a field the
// family lacks; Has tells the two apart without a report.
#define MODEL_FIELD_SET(Type, Method, field, member, text) \
  Type MediaBlock::Method(Type value) {                    \
    if (Has(field)) return member = value;                 \
    VirtualError(text);                                    \
    return 0;                                              \
  }

// One field bit can guard several members: kFieldHwOptions covers all three option bytes, and
// kFieldPhy covers the PHY flags as well as both records. GetCommand takes its report text from
// the family row, so the wording can differ between families.
MODEL_FIELD_GET(std::uint8_t, GetBlockType, kFieldBlockType, blockType_, "getblocktype")
MODEL_FIELD_SET(std::uint8_t, SetBlockType, kFieldBlockType, blockType_, "setblocktype")
MODEL_FIELD_GET(std::uint8_t, GetEXTbit, kFieldExt, extBit_, "getextbit")
MODEL_FIELD_SET(std::uint8_t, SetEXTbit, kFieldExt, extBit_, "setextbit")
MODEL_FIELD_GET(std::uint8_t, GetFunc1_HwOptions, kFieldHwOptions, func1HwOptions_,
                "getfunc1_hwoptions")
MODEL_FIELD_SET(std::uint8_t, SetFunc1_HwOptions, kFieldHwOptions, func1HwOptions_,
                "setfunc1_hwoptions")
MODEL_FIELD_GET(std::uint8_t, GetMiscHwOptions, kFieldHwOptions, miscHwOptions_, "getmischwoptions")
MODEL_FIELD_SET(std::uint8_t, SetMiscHwOptions, kFieldHwOptions, miscHwOptions_, "setmischwoptions")
MODEL_FIELD_GET(std::uint8_t, GetFunc0_HwOptions, kFieldHwOptions, func0HwOptions_,
                "getfunc0_hwoptions")
MODEL_FIELD_SET(std::uint8_t, SetFunc0_HwOptions, kFieldHwOptions, func0HwOptions_,
                "setfunc0_hwoptions")
MODEL_FIELD_GET(std::uint8_t, GetTouched, kFieldPhy, touched_, "gettouched")
MODEL_FIELD_SET(std::uint8_t, SetTouched, kFieldPhy, touched_, "settouched")
MODEL_FIELD_GET(std::uint8_t, IsPhy, kFieldPhy, isPhy_, "isphy")
MODEL_FIELD_SET(std::uint8_t, MakeIsAPhy, kFieldPhy, isPhy_, "makeisaphy")
MODEL_FIELD_GET(std::uint8_t, IsExternalPhy, kFieldPhy, externalPhy_, "isexternalphy")
MODEL_FIELD_SET(std::uint8_t, MakeExternalPhy, kFieldPhy, externalPhy_, "makeexternalphy")
MODEL_FIELD_GET(std::uint8_t, GetExtended, kFieldPhy, extended_, "getextended")
MODEL_FIELD_SET(std::uint8_t, SetExtended, kFieldPhy, extended_, "setextended")
MODEL_FIELD_GET(std::uint8_t, GetGPD, kFieldGpd, gpd_, "getgpd")
MODEL_FIELD_SET(std::uint8_t, SetGPD, kFieldGpd, gpd_, "setgpd")
MODEL_FIELD_GET(std::uint16_t, GetGPPD, kFieldGpp, gppd_, "getgppd")
MODEL_FIELD_SET(std::uint16_t, SetGPPD, kFieldGpp, gppd_, "setgppd")
MODEL_FIELD_GET(std::uint16_t, GetGPPC, kFieldGpp, gppc_, "getgppc")
MODEL_FIELD_SET(std::uint16_t, SetGPPC, kFieldGpp, gppc_, "setgppc")
MODEL_FIELD_GET(std::uint16_t, GetCommand, kFieldCommand, command_, row_.media.getCommandText)
MODEL_FIELD_SET(std::uint16_t, SetCommand, kFieldCommand, command_, "setcommand")
MODEL_FIELD_GET(std::uint8_t, GetMII, kFieldPhy, mii_, "getmii")
MODEL_FIELD_SET(std::uint8_t, SetMII, kFieldPhy, mii_, "setmii")
MODEL_FIELD_SET(std::uint8_t, SetBitmapsUpToDate, kFieldPhy, bitmapsUpToDate_, "setbitmapsuptodate")
MODEL_FIELD_GET(std::uint8_t, GetBitmapsUpToDate, kFieldPhy, bitmapsUpToDate_, "getbitmapsuptodate")

#undef MODEL_FIELD_GET
#undef MODEL_FIELD_SET

const ExtData* MediaBlock::GetEXTData() {
  // Null has two meanings here: the family has no such field, which is reported, or the block
  // simply holds no data, which is not.
  if (Has(kFieldExt)) return extData_ ? &*extData_ : nullptr;
  VirtualError("getextdata");
  return nullptr;
}

void MediaBlock::SetEXTData(std::optional<ExtData> data) {
  if (Has(kFieldExt))
    extData_ = data;
  else
    VirtualError("setextdata");
}

// The pointer leads into this block, so changes made through it take effect at once. It must not
// be kept after SetPhyInfo clears the record or the block is destroyed.
PhyInfo* MediaBlock::GetPhyInfo() {
  if (Has(kFieldPhy)) return phyInfo_ ? &*phyInfo_ : nullptr;
  VirtualError("getphyinfo");
  return nullptr;
}

void MediaBlock::SetPhyInfo(std::optional<PhyInfo> info) {
  if (Has(kFieldPhy))
    phyInfo_ = std::move(info);
  else
    VirtualError("setphyinfo");
}

MIIInfo* MediaBlock::GetMIIInfo() {
  if (Has(kFieldPhy)) return miiInfo_ ? &*miiInfo_ : nullptr;
  VirtualError("getMIIinfo");
  return nullptr;
}

void MediaBlock::SetMIIInfo(std::optional<MIIInfo> info) {
  if (Has(kFieldPhy))
    miiInfo_ = info;
  else
    VirtualError("setMIIinfo");
}

// The MIIInfo bytes: 0 and no change without a record.
#define MII_BYTE(Getter, Setter, member)                \
  std::uint8_t MediaBlock::Getter() {                   \
    if (!Has(kFieldPhy)) {                              \
      VirtualError(#Getter);                            \
      return 0;                                         \
    }                                                   \
    return miiInfo_ ? miiInfo_->member : 0;             \
  }                                                     \
  std::uint8_t MediaBlock::Setter(std::uint8_t value) { \
    if (!Has(kFieldPhy)) {                              \
      VirtualError(#Setter);                            \
      return 0;                                         \
    }                                                   \
    if (!miiInfo_) return 0;                            \
    MIIInfo info = *miiInfo_;                           \
    info.member = value;                                \
    SetMIIInfo(info);                                   \
    return value;                                       \
  }

MII_BYTE(GetPhyNum, SetPhyNum, phyNum)
MII_BYTE(GetPhyAddr, SetPhyAddr, phyAddr)
MII_BYTE(GetNwayAdv, SetNwayAdv, nwayAdv)
MII_BYTE(GetNwayOnly, SetNwayOnly, nwayOnly)
MII_BYTE(GetTTM_Bit, SetTTM_Bit, ttm)

#undef MII_BYTE

void MediaBlock::UpdateMII() {
  // This reads the current media code but is not called by SetMediaCode, so after a change of code
  // the flag is stale until UpdateMII runs.
  mii_ = (mediaCode_ >= 9 && mediaCode_ <= 17) ? 1 : 0;
}

// Relies on mii_ being up to date for the media code. A non-MII block loses its MII record and
// keeps its block type; an MII one starts out advertised, with the TTM bit set for the two 10BaseT
// codes, 9 and 10, as PhyMedia expects.
void MediaBlock::InitMii(std::uint8_t miiBlockType) {
  if (mii_) {
    extended_ = 1;
    miiInfo_ = MIIInfo{.phyAddr = 1,
                       .phyNum = 0,
                       .nwayAdv = 1,
                       .nwayOnly = 0,
                       .ttm = static_cast<std::uint8_t>(mediaCode_ == 9 || mediaCode_ == 10)};
    blockType_ = miiBlockType;
  } else {
    extended_ = 0;
    miiInfo_.reset();
  }
}

// The PHY number is copied out before the record is moved from. The address in the record is not
// carried over to the MII record.
void MediaBlock::TakePhyRecord(PhyInfo record) {
  miiInfo_ = MIIInfo{.phyAddr = 1, .phyNum = record.phyNum};
  phyInfo_ = std::move(record);
}

// NewBlock supplies the right model class and family row; AssignFields then overwrites whatever
// values its constructor set up.
std::unique_ptr<MediaBlock> MediaBlock::Clone() const {
  std::unique_ptr<MediaBlock> copy = NewBlock(mediaCode_);
  copy->AssignFields(*this);
  return copy;
}

// Assigning through the MediaFields base copies the values alone, because the row reference cannot
// be rebound and the class of the object does not change. The sequences are vectors, so they are
// copied too.
void MediaBlock::AssignFields(const MediaBlock& other) {
  static_cast<MediaFields&>(*this) = static_cast<const MediaFields&>(other);
}

// This pair tests for the record and not for the field bit, so a block without a PHY record gives
// 0 with no report, and setting it changes nothing.
std::uint8_t MediaBlock::GetMIIConnInt() {
  return phyInfo_ ? phyInfo_->miiInterrupt : 0;
}

std::uint8_t MediaBlock::SetMIIConnInt(std::uint8_t value) {
  if (!phyInfo_) return 0;
  return phyInfo_->miiInterrupt = value;
}

namespace {

// The PHY records of two PHY blocks are written the same (the address is
// not part of a leaf). The length a block was decoded with is not compared:
// a leaf is written with the length its sequences give, so two blocks whose
// declared lengths differ but whose contents agree are written alike, and
// must share a leaf from the first rebuild on.
bool SamePhyRecord(const PhyInfo& a, const PhyInfo& b) {
  return a.phyNum == b.phyNum && a.gprSeq == b.gprSeq && a.resetSeq == b.resetSeq &&
         a.mediaCaps == b.mediaCaps && a.nwayAdv == b.nwayAdv && a.nwayOnly == b.nwayOnly &&
         a.ttmMap == b.ttmMap && a.fdxMap == b.fdxMap && a.miiInterrupt == b.miiInterrupt;
}

}  // namespace

bool MediaBlock::SameMediumFields(const MediaBlock& other) const {
  if (Has(kFieldExt)) {
    if (extBit_ != other.extBit_) return false;
    // Missing CSR data compares as six zero bytes, so it matches a block that stores zeros
    // explicitly. When both ext bits are 0, the data is not compared at all.
    if (extBit_ && extData_.value_or(ExtData{}) != other.extData_.value_or(ExtData{})) return false;
  }
  if (Has(kFieldGpp) && (gppd_ != other.gppd_ || gppc_ != other.gppc_)) return false;
  if (Has(kFieldGpd) && gpd_ != other.gpd_) return false;
  if (Has(kFieldCommand) && command_ != other.command_) return false;
  return true;
}

int MediaBlock::SameBlock(MediaBlock* otherBlock) {
  const MediaBlock* other = otherBlock;
  // Family rows are compared by address, so both blocks must refer to the same row object, not
  // merely to rows with equal contents.
  if (!other || &other->row_ != &row_) return 0;
  // A QS6601 block: its code and, as every leaf that is shared must be
  // written the same for each controller, its CSR values.
  if (!Has(kFieldPhy)) return mediaCode_ == other->mediaCode_ && SameMediumFields(*other);
  // A PHY block never matches a medium. Two PHY blocks without records match; with records, the
  // contents decide, and neither the media code nor the MII record is looked at.
  if (isPhy_ || other->isPhy_) {
    if (!isPhy_ || !other->isPhy_) return 0;
    if (phyInfo_.has_value() != other->phyInfo_.has_value()) return 0;
    return !phyInfo_ || SamePhyRecord(*phyInfo_, *other->phyInfo_);
  }
  // The block type decides how a medium is written (SIA or SYM), so it
  // must agree as well for one leaf to serve both.
  if (mediaCode_ != other->mediaCode_ || extended_ != other->extended_ || mii_ != other->mii_ ||
      blockType_ != other->blockType_)
    return 0;
  // For an extended MII medium the five MIIInfo bytes settle the match, and two absent records are
  // equal. Other media fall through to the fields that their family has.
  if (extended_ && mii_) return miiInfo_ == other->miiInfo_;
  return SameMediumFields(*other);
}

}  // namespace tessera
