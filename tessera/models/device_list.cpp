#include "device_list.h"

#include <array>

#include "model_ui.h"
#include "qs6601.h"
#include "qs6700.h"
#include "qs6900_family.h"
#include "ui.h"

MediaList QS6601PreDefMedias, QS6700PreDefMedias, QS6800PreDefMedias, QS6900PreDefMedias,
    QS6950PreDefMedias;
std::vector<std::unique_ptr<Device>> PreDefDevs;
std::vector<CodeAndName> DeviceNames;
CodeList DeviceCodes;

namespace {

struct TableEntry {
  std::uint16_t code;
  const char* name;
};

constexpr std::array<TableEntry, kConTypeCount> kConnectionTypes = {{
    {0x0000, "TP (10BaseT)"},
    {0x0100, "TP with Nway (10BaseT)"},
    {0x0204, "TP Full Duplex (10BaseT)"},
    {0x0400, "TP without Link Pass test (10BaseT)"},
    {0x0001, "BNC (10Base2)"},
    {0x0002, "AUI (10Base5)"},
    {0x0800, "Powerup & Dynamic Autosense"},
    {0x8800, "Powerup Autosense only"},
    {0x0900, "Powerup & Dynamic AutoSense with Nway"},
    {0x8900, "Powerup AutoSense with Nway"},
    {0x0003, "SYM_SCR (100BaseTx)"},
    {0x0205, "SYM_SCR Full Duplex (100BaseTx)"},
    {0x0006, "100BaseT4"},
    {0x0007, "100BaseFx (Fiber)"},
    {0x0208, "100BaseFxFd (Fiber Full Duplex)"},
    {0x0009, "MII TP (10BaseT)"},
    {0x020A, "MII TP Full Duplex"},
    {0x000B, "MII BNC (10Base2)"},
    {0x000C, "MII AUI (10Base5)"},
    {0x000D, "MII 100BaseTx"},
    {0x020E, "MII 100BaseTx Full Duplex"},
    {0x000F, "MII 100BaseT4"},
    {0x0010, "MII 100BaseFx (100Mb Fiber)"},
    {0x0211, "MII 100BaseFx Full Duplex (100 Mb Fiber)"},
    {0xFFFF, "No selected media information"},
}};

constexpr std::array<const char*, kMediaNameCount> kMediaNames = {
    "TP (10BaseT)",
    "BNC (10Base2)",
    "AUI (10Base5)",
    "SYM_SCR (100BaseTx)",
    "TP Full Duplex (10BaseT)",
    "SYM_SCR Full Duplex (100BaseTx)",
    "100BaseT4",
    "100BaseFx (Fiber)",
    "100BaseFxFd (Fiber Full Duplex)",
    "MII TP (10BaseT)",
    "MII TP Full Duplex",
    "MII BNC (10Base2)",
    "MII AUI (10Base5)",
    "MII 100BaseTx",
    "MII 100BaseTx Full Duplex",
    "MII 100BaseT4",
    "MII 100BaseFx (100Mb Fiber)",
    "MII 100BaseFx Full Duplex (100Mb Fiber)",
};

const std::vector<std::uint16_t> kQS6601ConnCodes = {0x0000, 0x0100, 0x0204, 0x0400, 0x0001,
                                                     0x0002, 0x0800, 0x0900, 0xFFFF};
const std::vector<std::uint16_t> kLaterConnCodes = {
    0x0000, 0x0100, 0x0204, 0x0001, 0x0002, 0x0800, 0x8800, 0x0003, 0x0205, 0x0006,
    0x0007, 0x0208, 0x0009, 0x020A, 0x000D, 0x020E, 0x000F, 0x0010, 0x0211, 0xFFFF};
const std::vector<std::uint16_t> kQS6601MediaCodes = {0, 1, 2, 4};
const std::vector<std::uint16_t> kQS6800MediaCodes = {0, 1, 2, 4, 9, 10, 13, 14, 15};
const std::vector<std::uint16_t> kLaterMediaCodes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15};

void FillList(CodeList& list, const std::vector<CodeAndName>& table,
              const std::vector<std::uint16_t>& codes) {
  list.clear();
  for (std::uint16_t code : codes)
    for (const CodeAndName& record : table)
      if (record.code == code && !record.name.empty()) {
        list.push_back(&record);
        break;
      }
}

// One block of the model for every entry of its media list, in order.
template <class Block>
void FillPreDefMedias(MediaList& medias, const CodeList& names) {
  medias.clear();
  for (const CodeAndName* record : names)
    medias.push_back(std::make_unique<Block>(static_cast<std::uint8_t>(record->code & 0xFF)));
}

}  // namespace

void InitDevList() {
  ConTypeNames.clear();
  for (const TableEntry& entry : kConnectionTypes) ConTypeNames.push_back({entry.code, entry.name});
  ConTypeNames.push_back({});
  MediaNames.clear();
  for (std::size_t code = 0; code < kMediaNames.size(); ++code)
    MediaNames.push_back({static_cast<std::uint16_t>(code), kMediaNames[code]});
  MediaNames.push_back({});

  FillList(QS6601ConnTypes, ConTypeNames, kQS6601ConnCodes);
  for (CodeList* list : {&QS6700ConnTypes, &QS6800ConnTypes, &QS6900ConnTypes, &QS6950ConnTypes})
    FillList(*list, ConTypeNames, kLaterConnCodes);
  FillList(QS6601Medias, MediaNames, kQS6601MediaCodes);
  FillList(QS6800Medias, MediaNames, kQS6800MediaCodes);
  for (CodeList* list : {&QS6700Medias, &QS6900Medias, &QS6950Medias})
    FillList(*list, MediaNames, kLaterMediaCodes);

  PreDefDevs.clear();
  PreDefDevs.push_back(std::make_unique<QS6700>(0));
  PreDefDevs.push_back(std::make_unique<QS6601>(0));
  PreDefDevs.push_back(std::make_unique<QS6800>(0));
  PreDefDevs.push_back(std::make_unique<QS6900>(0));
  PreDefDevs.push_back(std::make_unique<QS6950>(0));
  PreDefDevs.push_back(std::make_unique<QS6950>(0, QS6950_4_1_NAME));
  PreDefDevs.push_back(std::make_unique<QS6950>(0, QS6950_DF_NAME, 1));
  PreDefDevs.push_back(std::make_unique<QS6950>(0, QS6950_4_9_NAME, 1, 1));

  FillPreDefMedias<QS6601MediaBlock>(QS6601PreDefMedias, QS6601Medias);
  FillPreDefMedias<QS6700MediaBlock>(QS6700PreDefMedias, QS6700Medias);
  FillPreDefMedias<QS6800MediaBlock>(QS6800PreDefMedias, QS6800Medias);
  FillPreDefMedias<QS6900MediaBlock>(QS6900PreDefMedias, QS6900Medias);
  FillPreDefMedias<QS6950MediaBlock>(QS6950PreDefMedias, QS6950Medias);

  DeviceNames.clear();
  DeviceNames.reserve(PreDefDevs.size() + 1);  // DeviceCodes points into it
  for (const std::unique_ptr<Device>& prototype : PreDefDevs)
    DeviceNames.push_back({prototype->code, prototype->name});
  DeviceNames.push_back({});
  DeviceCodes.clear();
  for (std::size_t i = 0; i < PreDefDevs.size(); ++i) DeviceCodes.push_back(&DeviceNames[i]);
}

void CheckDevList() {
  auto complete = [](const std::vector<CodeAndName>& table, int count) {
    if (static_cast<int>(table.size()) < count) return false;
    for (int i = 0; i < count; ++i)
      if (table[i].name.empty()) return false;
    return true;
  };
  if (!complete(ConTypeNames, kConTypeCount)) {
    Error("Error initializing connection types names");
    ExitProgram(1);
  }
  if (!complete(MediaNames, kMediaNameCount)) {
    Error("Error initializing media names");
    ExitProgram(1);
  }
}

void FreeDevList() {
  DeviceCodes.clear();
  DeviceNames.clear();
  for (MediaList* medias : {&QS6601PreDefMedias, &QS6700PreDefMedias, &QS6800PreDefMedias,
                            &QS6900PreDefMedias, &QS6950PreDefMedias})
    medias->clear();
  PreDefDevs.clear();
  for (CodeList* list : {&QS6601ConnTypes, &QS6700ConnTypes, &QS6800ConnTypes, &QS6900ConnTypes,
                         &QS6950ConnTypes, &QS6601Medias, &QS6700Medias, &QS6800Medias,
                         &QS6900Medias, &QS6950Medias})
    list->clear();
  ConTypeNames.clear();
  MediaNames.clear();
}

std::unique_ptr<Device> MakeDevice(std::uint16_t code, std::uint16_t handle) {
  for (const std::unique_ptr<Device>& prototype : PreDefDevs) {
    if (prototype->code != code) continue;
    switch (code) {
      case 0x4119: return prototype->NewDevice(handle, QS6950_4_1_NAME);
      case 0x4819: return prototype->NewDevice(handle, QS6950_DF_NAME, 1);
      case 0x4919: return prototype->NewDevice(handle, QS6950_4_9_NAME, 1, 1);
      default: return prototype->NewDevice(handle);
    }
  }
  return nullptr;
}
