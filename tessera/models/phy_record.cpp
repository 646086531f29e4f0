#include "phy_record.h"

namespace tessera {

namespace {

// The leading byte counts elements, not bytes: a count of 3 takes 4 bytes in all with kByte and 7
// with kWord.
std::vector<std::uint16_t> DecodeSeq(const SromImage& image, LeafPos& p, SeqElement element) {
  const std::uint8_t length = LeafByte(image, p++);
  std::vector<std::uint16_t> seq;
  for (std::uint8_t i = 0; i < length; ++i) {
    if (element == SeqElement::kByte) {
      seq.push_back(LeafByte(image, p++));
    } else {
      seq.push_back(LeafWord(image, p));
      p += 2;
    }
  }
  return seq;
}

void EncodeSeq(SromImage& image, LeafPos& p, const std::vector<std::uint16_t>& seq,
               SeqElement element) {
  PutLeafByte(image, p, static_cast<std::uint8_t>(seq.size()));
  for (std::uint16_t value : seq) {
    if (element == SeqElement::kByte)
      PutLeafByte(image, p, static_cast<std::uint8_t>(value));
    else
      PutLeafWord(image, p, value);
  }
}

}  // namespace

PhyInfo DecodePhyRecord(const SromImage& image, LeafPos& p, std::uint8_t length, SeqElement element,
                        bool interrupt) {
  PhyInfo r;
  r.length = length;
  r.phyNum = LeafByte(image, p++);
  r.gprSeq = DecodeSeq(image, p, element);
  r.resetSeq = DecodeSeq(image, p, element);
  r.mediaCaps = LeafWord(image, p);
  r.nwayAdv = LeafWord(image, p + 2);
  r.fdxMap = LeafWord(image, p + 4);
  r.ttmMap = LeafWord(image, p + 6);
  p += 8;
  if (interrupt) r.miiInterrupt = LeafByte(image, p++);
  r.nwayOnly = AdvertisedOnly(r.mediaCaps, r.nwayAdv);
  return r;
}

void EncodePhyRecord(SromImage& image, LeafPos& p, const PhyInfo& r, SeqElement element,
                     bool interrupt) {
  PutLeafByte(image, p, r.phyNum);
  EncodeSeq(image, p, r.gprSeq, element);
  EncodeSeq(image, p, r.resetSeq, element);
  PutLeafWord(image, p, r.mediaCaps);
  PutLeafWord(image, p, r.nwayAdv);
  PutLeafWord(image, p, r.fdxMap);
  PutLeafWord(image, p, r.ttmMap);
  if (interrupt) PutLeafByte(image, p, r.miiInterrupt);
}

ExtData DecodeExtData(const SromImage& image, LeafPos at) {
  ExtData data;
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = LeafByte(image, at + static_cast<LeafPos>(i));
  return data;
}

void EncodeExtData(SromImage& image, LeafPos& p, const ExtData* data) {
  for (std::uint8_t byte : data ? *data : ExtData{}) PutLeafByte(image, p, byte);
}

}  // namespace tessera
