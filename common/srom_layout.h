// The byte map of an SROM image, for every reader and writer of one: the
// sizes of the two parts (and the size type that an image, a selected port
// and the editor's layout all carry), where the ID block, the header, the
// controller table, the checksums and the Magic Packet block lie, the block
// types of the info leaves and the media code that the leaf decoders hold as
// a placeholder. Constants and the size only; nothing here reads an image.
//
// Image byte 2n is the low byte of SROM word n; 16-bit fields are stored
// little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace srom {

// --- Sizes -----------------------------------------------------------------

// Every image buffer is 512 bytes, cleared before use. A 1K-bit SROM (64
// words) fills bytes 0-127, a 4K-bit SROM (256 words) all 512.
inline constexpr std::size_t kImageBufferSize = 512;
inline constexpr std::size_t kSmallSromBytes = 128;
inline constexpr std::size_t kBigSromBytes = 512;

// --- Checksums and the Magic Packet block ----------------------------------

// Where the ROM CRC sits: over bytes 0-125, stored at 126-127, in the plain
// layout (and in the 4K Magic Packet layout as the editor writes it); over
// 0-93, stored at 94-95, in the 1K Magic Packet layout.
inline constexpr std::size_t kPlainCrcCovers = 126;
inline constexpr std::size_t kMagicCrcCovers = 94;

// The 32-byte Magic Packet block: at 96 in a 1K image, at 480 in a 4K one,
// guarded by the CRC-8 at its byte 30 over its 16 words.
inline constexpr std::size_t kSmallMagicBlock = 96;
inline constexpr std::size_t kBigMagicBlock = 480;
inline constexpr std::size_t kMagicBlockWords = 16;
inline constexpr std::size_t kMagicBlockBytes = 2 * kMagicBlockWords;
inline constexpr std::size_t kMagicBlockCrcIndex = 30;
// Fields of the block, from its start: the password (6 bytes, all zero for
// none), the address that Magic Packet frames must match (6 bytes) and the
// command word; bytes 14-29 are reserved.
inline constexpr std::size_t kMagicPassword = 0;
inline constexpr std::size_t kMagicAddress = 6;
inline constexpr std::size_t kMagicCommand = 12;
inline constexpr std::size_t kMagicFields = 14;  // password, address and command word

// The size of an SROM part, and so of the image that belongs to it: it
// decides how many bytes the part holds and where the checksums and the
// Magic Packet block lie. An image, a selected controller's serial access
// and the editor's layout each carry one and hand it on whole (Size()).
struct SromSize {
  int BigSROM = 0;  // 1 for a 4K-bit SROM, 0 for a 1K-bit one

  // Bytes of the SROM: 128 or 512.
  constexpr std::size_t SromBytes() const { return BigSROM ? kBigSromBytes : kSmallSromBytes; }
  // Where the Magic Packet block lies: 96 in a 1K image, 480 in a 4K one.
  constexpr std::size_t MagicBlockOffset() const {
    return BigSROM ? kBigMagicBlock : kSmallMagicBlock;
  }
  // The size alone, to hand on to another holder.
  constexpr SromSize& Size() { return *this; }
  constexpr const SromSize& Size() const { return *this; }
  // Deliberately no operator==: the holders compare as what they hold
  // (an image compares its bytes); compare sizes with SameSize.
  constexpr bool SameSize(const SromSize& other) const { return BigSROM == other.BigSROM; }
};

// --- The ID block (bytes 0-17) ---------------------------------------------

inline constexpr std::size_t kSubVendorId = 0;      // 0-1
inline constexpr std::size_t kSubSystemId = 2;      // 2-3
inline constexpr std::size_t kCisPointer = 4;       // 4-7, the CardBus CIS pointer
inline constexpr std::size_t kModemSubSystem = 8;   // the modem fields: a dual-function
inline constexpr std::size_t kModemInterface = 10;  // board with the modem enabled
inline constexpr std::size_t kModemSubClass = 11;
inline constexpr std::size_t kFunc1Options = 14;  // bit 0: the modem function is enabled
inline constexpr std::size_t kMiscOptions = 15;
inline constexpr std::size_t kIdBlockCrcIndex = 16;
inline constexpr std::size_t kFunc0Options = 17;  // bits 0-1: the boot ROM size code
inline constexpr std::size_t kIdBlockBytes = 18;

// Bits 0-2 of the CIS pointer name the address space of the CIS: the SROM
// itself, or the expansion (boot) ROM. Pointer bytes 5 and 6 hold the
// Ethernet and modem tuples offsets in the SROM as (offset + 512) / 8.
inline constexpr std::uint8_t kCisSpaceMask = 0x07;
inline constexpr std::uint8_t kCisSpaceSrom = 2;
inline constexpr std::uint8_t kCisSpaceRom = 7;
inline constexpr std::size_t kCisEthTuples = kCisPointer + 1;
inline constexpr std::size_t kCisModemTuples = kCisPointer + 2;
inline constexpr std::uint16_t kCisTuplesUnit = 8;
inline constexpr std::uint16_t kCisTuplesBias = 512;
// The SROM offset that a tuples byte of the CIS pointer names, in 16-bit
// arithmetic as the drivers compute it: bytes below 40h wrap to offsets far
// above any SROM.
constexpr std::uint16_t CisTuplesOffset(std::uint8_t pointer_byte) {
  return static_cast<std::uint16_t>(pointer_byte * kCisTuplesUnit - kCisTuplesBias);
}
// The tuples byte of the CIS pointer that names the SROM offset `offset`.
constexpr std::uint8_t CisTuplesByte(std::uint16_t offset) {
  return static_cast<std::uint8_t>((offset + kCisTuplesBias) / kCisTuplesUnit);
}

// --- The header and the controller table -----------------------------------

inline constexpr std::size_t kFormatVersion = 18;
inline constexpr std::size_t kControllerCount = 19;
inline constexpr std::size_t kIeeeAddress = 20;  // 20-25, the board's address
inline constexpr std::size_t kIeeeAddressBytes = 6;
// 3 bytes per controller from 26: its PCI device number (0 with one
// controller) and its info leaf's offset (16 bits). The first leaf starts one
// byte after the table.
inline constexpr std::size_t kControllerTable = 26;
inline constexpr std::size_t kControllerEntryBytes = 3;

// Format versions 1 to 4; 4 is the newest, the only one in which the Magic
// Packet layout is recognised and the lowest that a CIS pointer admits.
inline constexpr std::uint8_t kNewestFormatVersion = 4;

// --- Info-leaf blocks -------------------------------------------------------

// Types of the extended (length-prefixed) blocks of an info leaf. The
// QS6700 knows a medium, an MII PHY and the reset block; the later models an
// SIA medium, an MII PHY, a SYM medium (QS6900, QS6950), the reset block
// and a GPR block (QS6950).
inline constexpr std::uint8_t kBlockQS6700Medium = 0;
inline constexpr std::uint8_t kBlockQS6700Phy = 1;
inline constexpr std::uint8_t kBlockSia = 2;
inline constexpr std::uint8_t kBlockPhy = 3;
inline constexpr std::uint8_t kBlockSym = 4;
inline constexpr std::uint8_t kBlockReset = 5;
inline constexpr std::uint8_t kBlockGpr = 6;

// The first byte of a medium in a QS6601 leaf, and of the medium of an SIA
// or SYM block: the media code in bits 0-5, the EXT flag in bit 6 (the
// CSR13-CSR15 values follow).
inline constexpr std::uint8_t kMediaCodeMask = 0x3F;
inline constexpr std::uint8_t kMediaExtFlag = 0x40;

// The media code (MII BNC, in no model's media list) that a block being
// decoded holds until its bytes give it its own, and that a PHY block keeps:
// a block that leaves the decoder with it and is not a PHY was skipped or was
// a device block, and is dropped.
inline constexpr std::uint8_t kPlaceholderMediaCode = 11;

}  // namespace srom
