// The controllers of the family as data: one read-only row per controller
// family (its connection and media codes, the fields of its media blocks,
// its leaf's block types and the shape of its dialogs) and one read-only
// table of the controller codes that every layer reads (the SROM map and the
// log, the template warning, the editor's controller list and its model
// factory), the predicates over it, and the controller code of device ID
// 0019h by its revision.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace srom {

// The model the editor builds for a controller: the five families differ in
// their media, connection types and info-leaf formats.
enum class ControllerFamily { QS6601, QS6700, QS6800, QS6900, QS6950 };

// Which fields the media blocks of a family carry.
enum MediaField : unsigned {
  kFieldBlockType = 1u << 0,
  kFieldExt = 1u << 1,  // extBit, extData
  kFieldGpp = 1u << 2,  // gppc, gppd
  kFieldGpd = 1u << 3,
  kFieldCommand = 1u << 4,
  kFieldPhy = 1u << 5,  // touched, isPhy, externalPhy, phyInfo, miiInfo, mii, extended, bitmaps
  kFieldHwOptions = 1u << 6,  // the dual-function option bytes
};

// What distinguishes the media blocks of one family.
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

// The block types of a family's leaf that its media blocks are made with.
struct LeafBlockTypes {
  std::uint8_t medium;  // a medium that is not on the MII (the QS6800 and up: SIA)
  std::uint8_t phy;     // an MII PHY, and the MII media of a new block
};

// A window's place on the screen: the corners of a text-mode rectangle.
struct ScreenRect {
  int ax, ay, bx, by;
};

// What tells the media dialogs of the families apart.
struct MediaDialogModel {
  ScreenRect bounds;
  bool mii;                    // MII media get the MII form
  bool gprForm;                // other media get the GPR form (else the SIA form)
  bool portFields;             // the SIA form shows the general purpose port words
  bool buttonsFirst;           // the SIA form inserts O~K~ and ~C~ancel first
  bool shortMediumLabel;       // the SIA form's "Medium:" label ends at column 34
  bool commandButton;          // a SYM medium (block type 4) gets Co~m~mand...
  bool nwayOnlyAtOnce;         // the Nway-only box is stored in the block at once
  bool nwayOnlyHidesExtended;  // ticking Nway-only hides the Extended box
  bool extendedHotKey;         // the MII form's Extended box has a hot letter
  bool skipsGprBlock;          // a block of type 6 (the GPR block) is not edited
  bool extendedRaisesFormat;   // a confirmed Extended box raises MinFormat
};

// The adapter window of a family: its title and buttons.
struct AdapterWindowKind {
  const char* title;
  bool resetSeq;
  bool phyShutdown;
  bool qs6700;       // the window with the general purpose control line
  bool phyGrouping;  // the family has MII PHYs
};

// The PHY dialog of a family.
enum class PhyWindowKind {
  kNone,   // no MII PHYs
  kBytes,  // sequences of up to twenty bytes
  kWords,  // sequences of words, with the MII interrupt boxes
};
struct PhyWindow {
  PhyWindowKind kind;
  ScreenRect bounds;  // of the word dialog
};

// Every fact of one controller family.
struct FamilyRow {
  ControllerFamily family;
  std::span<const std::uint16_t> connCodes;   // the connection types, in list order
  std::span<const std::uint16_t> mediaCodes;  // the media, in list order
  std::uint16_t mediaMask;                    // mask of a media code byte in a leaf
  int infoLeafExtra;                          // leaf bytes beyond the media (InfoLeafSize)
  bool resetSeq;                              // a device reset sequence and block
  bool gprSeq;                                // a general purpose register sequence and block
  MediaModel media;
  LeafBlockTypes blocks;
  MediaDialogModel mediaDialog;
  AdapterWindowKind adapterWindow;
  PhyWindow phyWindow;
};

namespace family_codes {
inline constexpr std::array<std::uint16_t, 9> kQS6601Conn = {0x0000, 0x0100, 0x0204, 0x0400, 0x0001,
                                                             0x0002, 0x0800, 0x0900, 0xFFFF};
inline constexpr std::array<std::uint16_t, 20> kLaterConn = {
    0x0000, 0x0100, 0x0204, 0x0001, 0x0002, 0x0800, 0x8800, 0x0003, 0x0205, 0x0006,
    0x0007, 0x0208, 0x0009, 0x020A, 0x000D, 0x020E, 0x000F, 0x0010, 0x0211, 0xFFFF};
inline constexpr std::array<std::uint16_t, 4> kQS6601Media = {0, 1, 2, 4};
inline constexpr std::array<std::uint16_t, 9> kQS6800Media = {0, 1, 2, 4, 9, 10, 13, 14, 15};
inline constexpr std::array<std::uint16_t, 14> kLaterMedia = {0, 1, 2, 3,  4,  5,  6,
                                                              7, 8, 9, 10, 13, 14, 15};
inline constexpr unsigned kExtendedFields = kFieldBlockType | kFieldExt | kFieldGpp | kFieldPhy;
}  // namespace family_codes

// The five families, in the order of ControllerFamily.
inline constexpr std::array<FamilyRow, 5> kFamilies{{
    {.family = ControllerFamily::QS6601,
     .connCodes = family_codes::kQS6601Conn,
     .mediaCodes = family_codes::kQS6601Media,
     .mediaMask = 0x3F,
     .infoLeafExtra = 0,
     .resetSeq = false,
     .gprSeq = false,
     .media = {.fields = kFieldExt,
               .getCommandText = "getcommand",
               .byteSequences = false,
               .tenBaseTxNames = false,
               .leafModelName = "6601",
               .symBlocks = false,
               .deviceBlocksInLoop = false},
     .blocks = {.medium = 0, .phy = 0},
     .mediaDialog = {.bounds = {15, 2, 65, 20},
                     .mii = false,
                     .gprForm = false,
                     .portFields = false,
                     .buttonsFirst = false,
                     .shortMediumLabel = true,
                     .commandButton = false,
                     .nwayOnlyAtOnce = false,
                     .nwayOnlyHidesExtended = false,
                     .extendedHotKey = false,
                     .skipsGprBlock = false,
                     .extendedRaisesFormat = false},
     .adapterWindow = {.title = "QS6601 Info",
                       .resetSeq = false,
                       .phyShutdown = false,
                       .qs6700 = false,
                       .phyGrouping = false},
     .phyWindow = {.kind = PhyWindowKind::kNone, .bounds = {0, 0, 0, 0}}},
    {.family = ControllerFamily::QS6700,
     .connCodes = family_codes::kLaterConn,
     .mediaCodes = family_codes::kLaterMedia,
     .mediaMask = 0x3F,
     .infoLeafExtra = 1,
     .resetSeq = true,
     .gprSeq = false,
     .media = {.fields = kFieldBlockType | kFieldGpd | kFieldCommand | kFieldPhy,
               .getCommandText = "getcommand",
               .byteSequences = true,
               .tenBaseTxNames = true,
               .leafModelName = "6700",
               .symBlocks = false,
               .deviceBlocksInLoop = false},
     .blocks = {.medium = 0, .phy = 1},
     .mediaDialog = {.bounds = {15, 2, 65, 21},
                     .mii = true,
                     .gprForm = true,
                     .portFields = false,
                     .buttonsFirst = false,
                     .shortMediumLabel = false,
                     .commandButton = false,
                     .nwayOnlyAtOnce = false,
                     .nwayOnlyHidesExtended = true,
                     .extendedHotKey = false,
                     .skipsGprBlock = false,
                     .extendedRaisesFormat = true},
     .adapterWindow = {.title = "QS6700 Info",
                       .resetSeq = true,
                       .phyShutdown = false,
                       .qs6700 = true,
                       .phyGrouping = true},
     .phyWindow = {.kind = PhyWindowKind::kBytes, .bounds = {0, 0, 0, 0}}},
    {.family = ControllerFamily::QS6800,
     .connCodes = family_codes::kLaterConn,
     .mediaCodes = family_codes::kQS6800Media,
     .mediaMask = 0x3F,
     .infoLeafExtra = 0,
     .resetSeq = true,
     .gprSeq = false,
     .media = {.fields = family_codes::kExtendedFields,
               .getCommandText = "getcommmand",
               .byteSequences = false,
               .tenBaseTxNames = false,
               .leafModelName = "6800",
               .symBlocks = false,
               .deviceBlocksInLoop = false},
     .blocks = {.medium = 2, .phy = 3},
     .mediaDialog = {.bounds = {15, 0, 65, 22},
                     .mii = true,
                     .gprForm = false,
                     .portFields = true,
                     .buttonsFirst = true,
                     .shortMediumLabel = true,
                     .commandButton = false,
                     .nwayOnlyAtOnce = false,
                     .nwayOnlyHidesExtended = false,
                     .extendedHotKey = true,
                     .skipsGprBlock = false,
                     .extendedRaisesFormat = false},
     .adapterWindow = {.title = "QS6800 Info",
                       .resetSeq = true,
                       .phyShutdown = false,
                       .qs6700 = false,
                       .phyGrouping = true},
     .phyWindow = {.kind = PhyWindowKind::kWords, .bounds = {5, 5, 70, 20}}},
    {.family = ControllerFamily::QS6900,
     .connCodes = family_codes::kLaterConn,
     .mediaCodes = family_codes::kLaterMedia,
     .mediaMask = 0x3F,
     .infoLeafExtra = 0,
     .resetSeq = true,
     .gprSeq = false,
     .media = {.fields = family_codes::kExtendedFields | kFieldCommand,
               .getCommandText = "getcommand",
               .byteSequences = false,
               .tenBaseTxNames = false,
               .leafModelName = "6900",
               .symBlocks = true,
               .deviceBlocksInLoop = false},
     .blocks = {.medium = 2, .phy = 3},
     .mediaDialog = {.bounds = {15, 0, 65, 22},
                     .mii = true,
                     .gprForm = false,
                     .portFields = true,
                     .buttonsFirst = true,
                     .shortMediumLabel = false,
                     .commandButton = true,
                     .nwayOnlyAtOnce = true,
                     .nwayOnlyHidesExtended = true,
                     .extendedHotKey = true,
                     .skipsGprBlock = false,
                     .extendedRaisesFormat = false},
     .adapterWindow = {.title = "QS6900 Info",
                       .resetSeq = true,
                       .phyShutdown = false,
                       .qs6700 = false,
                       .phyGrouping = true},
     .phyWindow = {.kind = PhyWindowKind::kWords, .bounds = {5, 5, 60, 20}}},
    {.family = ControllerFamily::QS6950,
     .connCodes = family_codes::kLaterConn,
     .mediaCodes = family_codes::kLaterMedia,
     .mediaMask = 0x3F,
     .infoLeafExtra = 0,
     .resetSeq = true,
     .gprSeq = true,
     .media = {.fields = family_codes::kExtendedFields | kFieldCommand | kFieldHwOptions,
               .getCommandText = "getcommand",
               .byteSequences = false,
               .tenBaseTxNames = false,
               .leafModelName = "6900C",
               .symBlocks = true,
               .deviceBlocksInLoop = true},
     .blocks = {.medium = 2, .phy = 3},
     .mediaDialog = {.bounds = {15, 0, 65, 22},
                     .mii = true,
                     .gprForm = false,
                     .portFields = true,
                     .buttonsFirst = true,
                     .shortMediumLabel = false,
                     .commandButton = true,
                     .nwayOnlyAtOnce = true,
                     .nwayOnlyHidesExtended = true,
                     .extendedHotKey = true,
                     .skipsGprBlock = true,
                     .extendedRaisesFormat = false},
     .adapterWindow = {.title = "QS6950 Info",
                       .resetSeq = true,
                       .phyShutdown = true,
                       .qs6700 = false,
                       .phyGrouping = true},
     .phyWindow = {.kind = PhyWindowKind::kWords, .bounds = {5, 5, 60, 20}}},
}};

// The row of a family.
constexpr const FamilyRow& RowOf(ControllerFamily family) {
  return kFamilies[static_cast<std::size_t>(family)];
}
// Each row stands at the place of its family.
static_assert([] {
  for (std::size_t i = 0; i < kFamilies.size(); ++i)
    if (static_cast<std::size_t>(kFamilies[i].family) != i) return false;
  return true;
}());

// One entry of the controller-code table.
struct ControllerModel {
  std::uint16_t code;         // controller code: device ID, revision class above
  const char* map_name;       // name in the SROM map and the log
  const char* template_name;  // name in the template warning
  const char* editor_name;    // name in the editor's controller list
  ControllerFamily family;
  bool cardbus, dual_function, magic;

  constexpr const FamilyRow& row() const { return RowOf(family); }
};

// Every model, in the order the editor lists them.
inline constexpr std::array<ControllerModel, 8> kControllerModels{{
    {0x0009, "QS6700", "QS6700", "Quillon Semicon. 6700", ControllerFamily::QS6700, false, false,
     false},
    {0x0014, "QS6601", "QS6601", "Quillon Semicon. 6601", ControllerFamily::QS6601, false, false,
     false},
    {0x0019, "QS6800", "QS6800", "Quillon Semicon. 6800", ControllerFamily::QS6800, true, false,
     false},
    {0x2019, "QS6900", "QS6900", "Quillon Semicon. 6900", ControllerFamily::QS6900, true, false,
     true},
    {0x4019, "QS6950", "QS6900 Rev 4.0/Rev 4.1", "Quillon Semicon. 6900 Rev 4.0",
     ControllerFamily::QS6950, true, true, true},
    {0x4119, "QS6950", "QS6900 Rev 4.0/Rev 4.1", "Quillon Semicon. 6900 Rev 4.1",
     ControllerFamily::QS6950, true, true, true},
    {0x4819, "QS6950", "QS6950 Rev 4.8/Rev 4.9", "Quillon Semicon. 6900 Rev 4.8",
     ControllerFamily::QS6950, true, true, true},
    {0x4919, "QS6950", "QS6950 Rev 4.8/Rev 4.9", "Quillon Semicon. 6900 Rev 4.9",
     ControllerFamily::QS6950, true, true, true},
}};
std::span<const ControllerModel> ControllerModels();
// The model of `code`, or nullptr.
constexpr const ControllerModel* FindModel(std::uint16_t code) {
  for (const ControllerModel& model : kControllerModels)
    if (model.code == code) return &model;
  return nullptr;
}
// The controller code of device ID 0019h by its revision ID.
std::uint16_t CodeForRevision(std::uint8_t revision);

int IsCardBusDev(std::uint16_t code);
int IsDualFuncDev(std::uint16_t code);
int IsMagicDev(std::uint16_t code);

}  // namespace srom
