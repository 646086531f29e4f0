// The regrouping of MII media between PHY blocks (the leaf form) and one
// block per medium (the edit form), with the checks of a PHY's bitmaps.
#include <algorithm>
#include <map>

#include "mii_device.h"
#include "model_ui.h"
#include "srom_layout.h"
#include "strfmt.h"
#include "ui.h"

namespace tessera {

// Each row of PhyMedia is tested against this PHY's bitmaps. With mediaCaps 6000h and nwayAdv
// 0120h, code 14 comes out as advertised, code 13 as supported but not advertised, and code 9 as
// advertisement-only with a warning; codes 15 and 10 are skipped. New blocks are appended to `out`
// and this block is not changed.
void MediaBlock::ParsePhyBlock(MediaList* out) {
  if (!Has(kFieldPhy)) {
    VirtualError("parsephyblock");
    return;
  }
  if (!out || !phyInfo_) return;
  const PhyInfo& r = *phyInfo_;
  for (const PhyMedium& medium : PhyMedia) {
    const bool ttmBit = (r.ttmMap & medium.capability) != 0;
    MIIInfo info{.phyAddr = 1,
                 .phyNum = r.phyNum,
                 .nwayAdv = 0,
                 .nwayOnly = 0,
                 .ttm = static_cast<std::uint8_t>(ttmBit)};
    if (r.mediaCaps & medium.capability) {
      const bool fdxBit = (r.fdxMap & medium.capability) != 0;
      // The FDX bit is not stored in the new medium, since its code already implies the duplex
      // mode; UpdateBitMaps later sets the bit from the table. A TTM mismatch is treated
      // differently: it is warned about, and the bit found in the leaf is kept.
      if (fdxBit != medium.fdx)
        Information(StrPrintf("changed FDX bit of %s medium to %d on phy chip #%d", medium.name,
                              medium.fdxNoticeValue, r.phyNum));
      if (ttmBit != medium.ttm)
        Warning(StrPrintf("Mismatch between medium (%s) and TTM bit on phy chip #%d", medium.name,
                          r.phyNum));
      info.nwayAdv = (r.nwayAdv & medium.advertisement) ? 1 : 0;
    } else if (r.nwayAdv & medium.advertisement) {
      Warning(
          StrPrintf("%s in Nway Advertisement but not in Media Capabilities",
                    Model().tenBaseTxNames ? medium.advertisedName6700 : medium.advertisedName));
      info.nwayAdv = 1;
      info.nwayOnly = 1;
    } else {
      continue;
    }
    std::unique_ptr<MediaBlock> block = NewBlock(medium.mediaCode);
    block->SetMIIInfo(info);
    out->push_back(std::move(block));
  }
}

// Bits are only ever added here, so TakePhyBlock must clear the bitmaps before the first medium of
// a regrouping. A full-duplex 100BaseX medium (code 14) that is advertised and supported adds
// 4000h to fdxMap and mediaCaps and 0100h to nwayAdv.
void MediaBlock::UpdateBitMaps(MediaBlock* medium) {
  if (!Has(kFieldPhy)) {
    VirtualError("updatebitmaps");
    return;
  }
  if (!isPhy_ || !medium) return;
  const PhyMedium* bits = FindPhyMedium(medium->GetMediaCode());
  if (!bits) return;
  PhyInfo r = phyInfo_.value_or(PhyInfo{});
  if (bits->fdx) r.fdxMap |= bits->capability;
  if (medium->GetTTM_Bit()) r.ttmMap |= bits->capability;
  if (medium->GetNwayAdv()) r.nwayAdv |= bits->advertisement;
  // An advertisement-only medium must leave mediaCaps alone, because ParsePhyBlock recognises such
  // a medium by its clear capability bit.
  if (medium->GetNwayOnly()) {
    r.nwayAdv |= bits->advertisement;
    r.nwayOnly |= bits->advertisement;
    SetNwayOnly(1);
  } else {
    r.mediaCaps |= bits->capability;
    SetNwayOnly(0);
  }
  SetPhyInfo(std::move(r));
  // Reached only when a medium with known bits was added; CollectPhyBlocks keeps a PHY by this
  // mark.
  bitmapsUpToDate_ = 1;
}

int MiiDevice::ParsePhyBlocks() {
  // Take the PHY blocks out of the media list, in order.
  MediaList rest;
  bool any = false;
  for (std::unique_ptr<MediaBlock>& block : media) {
    if (!block->IsPhy()) {
      rest.push_back(std::move(block));
      continue;
    }
    if (!any) {
      // The lists are started afresh at the first PHY block found; a media list without PHY blocks
      // leaves them as they were.
      phyList.emplace();
      phyWorkList.emplace();
      any = true;
    }
    // The lists hold plain pointers while phyStore_ takes ownership. Moving the unique_ptr does
    // not move the block, so the pointers stay valid, but they must be taken before the move.
    phyList->push_back(block.get());
    phyWorkList->push_back(block.get());
    phyStore_.push_back(std::move(block));
  }
  media = std::move(rest);
  if (!any) return 1;

  // One medium belongs to one PHY.
  const BlockRefs& phys = *phyList;
  for (std::size_t i = 0; i < phys.size(); ++i) {
    for (std::size_t j = i + 1; j < phys.size(); ++j) {
      const PhyInfo* a = phys[i]->GetPhyInfo();
      const PhyInfo* b = phys[j]->GetPhyInfo();
      // Only capabilities clash. Two PHYs may advertise the same medium as long as they do not
      // both support it.
      if (a && b && (a->mediaCaps & b->mediaCaps)) {
        Error("Illegal template: medium supported by two different phys");
        EndProgram(1);
        // EndProgram can come back, as the console implementation does, so the return is what
        // stops the expansion.
        return 0;
      }
    }
  }

  MediaList expanded;
  for (MediaBlock* phy : phys) phy->ParsePhyBlock(&expanded);
  const PhyInfo* last = phys.back()->GetPhyInfo();
  if (!last || last->mediaCaps == 0)
    Error("Illegal template: No media capability defined for the phy");

  // The expanded media go after the non-MII ones, grouped by PHY in leaf order.
  for (std::unique_ptr<MediaBlock>& block : expanded) media.push_back(std::move(block));
  return 1;
}

namespace {

// Takes the MII media out of `media`, in order.
MediaList TakeMiiMedia(MediaList& media) {
  MediaList miiMedia, rest;
  for (std::unique_ptr<MediaBlock>& block : media) {
    if (block->GetMII() && !block->IsPhy())
      miiMedia.push_back(std::move(block));
    else
      rest.push_back(std::move(block));
  }
  media = std::move(rest);
  return miiMedia;
}

// How the MII media name their PHYs, and the PHY number each name becomes.
struct PhyNumbering {
  bool byAddress = false;
  std::map<unsigned, std::uint8_t> numberOf;  // the keys in ascending order
};

// A medium names its PHY by number, or by address when the first medium's
// number is 21h (address 0 counting as 20h). The distinct keys, in
// ascending order, become the PHY numbers 0, 1, 2, ...; the media take them.
PhyNumbering NumberPhys(MediaList& miiMedia) {
  // Needs at least one medium, which CollectPhyBlocks ensures. Numbers 5, 2, 5 give the keys 2 and
  // 5, so the media become 1, 0, 1. By address, 0 and 3 give the keys 20h and 3, so address 3
  // becomes PHY 0 and address 0 becomes PHY 1.
  PhyNumbering numbering;
  numbering.byAddress = miiMedia.front()->GetPhyNum() == 0x21;
  auto keyOf = [byAddress = numbering.byAddress](MediaBlock& block) -> unsigned {
    if (!byAddress) return block.GetPhyNum();
    const unsigned address = block.GetPhyAddr();
    return address == 0 ? 0x20 : address;
  };
  for (auto& medium : miiMedia) numbering.numberOf.emplace(keyOf(*medium), 0);
  std::uint8_t next = 0;
  for (auto& [key, number] : numbering.numberOf) number = next++;
  // The key is read before SetPhyNum overwrites the number it may come from. All keys must be
  // collected and numbered before this pass starts.
  for (auto& medium : miiMedia) medium->SetPhyNum(numbering.numberOf[keyOf(*medium)]);
  return numbering;
}

// The old PHY blocks follow the renumbering, so that their sequences and
// interrupt byte go with their media. A PHY none of the media names any more
// keeps a number no medium has.
void RenumberOldPhys(const Device::BlockRefs& phyList, const PhyNumbering& numbering) {
  constexpr std::uint8_t kUnused = 0xFF;
  const std::size_t count = numbering.numberOf.size();
  for (MediaBlock* phy : phyList) {
    PhyInfo* record = phy->GetPhyInfo();
    unsigned key = 0;
    std::uint8_t number = kUnused;
    if (numbering.byAddress) {
      key = phy->GetPhyAddr();
      if (key == 0) number = static_cast<std::uint8_t>(count - 1);
    } else {
      key = record ? record->phyNum : phy->GetPhyNum();
    }
    if (number == kUnused) {
      const auto found = numbering.numberOf.find(key);
      if (found != numbering.numberOf.end()) number = found->second;
    }
    // The number is kept in both the MII record and the PHY record; TakePhyBlock and CommitPhyEdit
    // search by the latter, so the two must agree.
    phy->SetPhyNum(number);
    if (record) record->phyNum = number;
  }
}

}  // namespace

// Reusing the old block keeps its sequences and interrupt byte. Ownership passes from phyStore_ to
// the caller, while the pointer in phyList stays and still refers to the same block. If no listed
// PHY has the number, `wanted` stays null, the search finds nothing and a new block is made.
std::unique_ptr<MediaBlock> MiiDevice::TakePhyBlock(std::uint8_t number) {
  std::unique_ptr<MediaBlock> block;
  MediaBlock* wanted = nullptr;
  if (phyList) {
    for (MediaBlock* phy : *phyList) {
      const PhyInfo* record = phy->GetPhyInfo();
      if (record && record->phyNum == number) {
        wanted = phy;
        break;
      }
    }
  }
  auto old = std::find_if(phyStore_.begin(), phyStore_.end(),
                          [wanted](const auto& phy) { return wanted && phy.get() == wanted; });
  if (old != phyStore_.end()) {
    block = std::move(*old);
    phyStore_.erase(old);
  } else {
    std::unique_ptr<MediaBlock> made = NewBlock(kPlaceholderMediaCode);
    made->MakeIsAPhy(1);
    made->SetPhyNum(number);
    made->SetPhyAddr(1);
    PhyInfo record;
    record.phyNum = number;
    made->SetPhyInfo(std::move(record));
    block = std::move(made);
  }
  block->SetBitmapsUpToDate(0);
  // The record is present on both paths: an old block was matched through its record, and a new
  // one has just been given one.
  PhyInfo* record = block->GetPhyInfo();
  record->mediaCaps = record->nwayAdv = record->nwayOnly = record->ttmMap = record->fdxMap = 0;
  return block;
}

int MiiDevice::CollectPhyBlocks(int* firstPhy) {
  if (firstPhy) *firstPhy = 0;
  MediaList miiMedia = TakeMiiMedia(media);
  if (miiMedia.empty()) return 0;
  // With the MII media taken out, the size of the list is the index at which the first PHY block
  // will be placed.
  if (firstPhy) *firstPhy = static_cast<int>(media.size());
  const PhyNumbering numbering = NumberPhys(miiMedia);
  if (phyList) RenumberOldPhys(*phyList, numbering);

  // PHY block k: the old one of that number in phyList when there is one,
  // else a new one; each gathers the bitmaps of its media.
  MediaList newPhys;
  for (std::size_t k = 0; k < numbering.numberOf.size(); ++k)
    newPhys.push_back(TakePhyBlock(static_cast<std::uint8_t>(k)));
  // NumberPhys made the numbers dense from 0, so a medium's PHY number is also its index in
  // newPhys.
  for (auto& medium : miiMedia) newPhys[medium->GetPhyNum()]->UpdateBitMaps(medium.get());
  miiMedia.clear();

  // A PHY whose media all lack bits is dropped.
  for (std::unique_ptr<MediaBlock>& phy : newPhys) {
    if (phy->GetBitmapsUpToDate()) {
      media.push_back(std::move(phy));
      continue;
    }
    // A dropped PHY is destroyed with newPhys when the function returns, so its pointer has to
    // leave both lists first. This happens when the media of a PHY all have codes without bits,
    // such as 11 or 12.
    for (std::optional<BlockRefs>* refs : {&phyList, &phyWorkList})
      if (*refs) std::erase(**refs, phy.get());
  }
  return 1;
}

}  // namespace tessera

namespace tessera {

void MiiDevice::CommitPhyEdit() {
  // CollectPhyBlocks looks for old PHYs in phyList, so the edited list must be in place before the
  // call. Moving from an optional leaves it engaged, hence the explicit reset.
  phyList = std::move(phyWorkList);
  phyWorkList.reset();
  int start = 0;
  if (CollectPhyBlocks(&start)) {
    if (!phyList) phyList.emplace();
    // The list is read afresh at each call, so a PHY added by the loop below is found by later
    // blocks of the same number and is not made twice.
    const auto findPhy = [this](std::uint8_t number) -> MediaBlock* {
      for (MediaBlock* phy : *phyList) {
        const PhyInfo* record = phy->GetPhyInfo();
        if (record && record->phyNum == number) return phy;
      }
      return nullptr;
    };
    const auto first = static_cast<std::size_t>(start);
    for (std::size_t i = first; i < media.size(); ++i) {
      MediaBlock& block = *media[i];
      if (findPhy(block.GetPhyNum())) continue;
      std::unique_ptr<MediaBlock> made = NewBlock(kPlaceholderMediaCode);
      PhyInfo record;
      record.phyNum = block.GetPhyNum();
      record.phyAddr = block.GetPhyAddr();
      made->SetPhyInfo(std::move(record));
      made->SetTouched(0);
      made->MakeIsAPhy(1);
      made->SetNwayOnly(block.GetNwayOnly());
      phyList->push_back(AdoptPhyBlock(std::move(made)));
    }
    for (std::size_t i = first; i < media.size(); ++i) {
      MediaBlock& block = *media[i];
      const PhyInfo* own = block.GetPhyInfo();
      if (!own) continue;
      // The work is done on a copy, because the PHY found below can be this very block when its
      // old PHY was reused.
      PhyInfo record = *own;
      MediaBlock* phy = findPhy(block.GetPhyNum());
      const PhyInfo* shared = phy ? phy->GetPhyInfo() : nullptr;
      if (record.mediaCaps != 0 && shared) {
        record.gprSeq = shared->gprSeq;
        record.resetSeq = shared->resetSeq;
      } else if (record.mediaCaps == 0) {
        record.gprSeq.clear();
        record.resetSeq.clear();
      }
      block.SetPhyInfo(std::move(record));
      // The length is taken after the record is stored, so that it reflects the sequences just
      // assigned.
      block.GetPhyInfo()->length = static_cast<std::uint8_t>(block.GetLength());
      block.SetTouched(1);
    }
  }
  // The lists must last until here, since the sequences are copied from the PHYs they point to.
  DropPhyLists();
}

}  // namespace tessera
