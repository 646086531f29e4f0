// The model tables, the prototypes and the factory, the operations every
// model shares, the answers of the operations a model lacks, and the limit
// check of the leaf area.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "code_tables.h"
#include "device.h"
#include "device_list.h"
#include "leaf_layout.h"
#include "mii_device.h"
#include "platform/platform.h"
#include "qs6601.h"
#include "qs6700.h"
#include "qs6900_family.h"
#include "support/model_fixture.h"
#include "support/timer_platform.h"

using namespace tessera;

namespace {

using DeviceModel = ModelFixture;

// Flattens a list of record pointers to its codes, keeping the order, so that a whole list can be
// compared with one expected vector. A wrong order fails just as a missing code does.
std::vector<std::uint16_t> Codes(const CodeList& list) {
  std::vector<std::uint16_t> codes;
  for (const CodeAndName* record : list) codes.push_back(record->code);
  return codes;
}

TEST_F(DeviceModel, TablesHoldEveryNameInOrderWithAnEndRecord) {
  ASSERT_EQ(ConTypeNames.size(), 26u);
  EXPECT_EQ(ConTypeNames[3].code, 0x0400);
  EXPECT_EQ(ConTypeNames[3].name, "TP without Link Pass test (10BaseT)");
  EXPECT_EQ(ConTypeNames[23].name, "MII 100BaseFx Full Duplex (100 Mb Fiber)");
  // The 0xFFFF entry belongs to the names proper: each connection type list below ends in it. What
  // closes the table is the record after it, with code 0 and an empty name, which is why 26
  // records hold 25 usable ones.
  EXPECT_EQ(ConTypeNames[24].code, 0xFFFF);
  EXPECT_EQ(ConTypeNames[25].code, 0);
  EXPECT_TRUE(ConTypeNames[25].name.empty());

  ASSERT_EQ(MediaNames.size(), 19u);
  // For codes 0 to 17 the index equals the code, so a media code can serve directly as an index
  // into this table. The loop stops short of record 18, the empty end record, whose name is
  // checked on its own.
  for (std::size_t code = 0; code < 18; ++code) EXPECT_EQ(MediaNames[code].code, code);
  EXPECT_EQ(MediaNames[17].name, "MII 100BaseFx Full Duplex (100Mb Fiber)");
  EXPECT_TRUE(MediaNames[18].name.empty());
  EXPECT_EQ(ui.Text(), "");
}

TEST_F(DeviceModel, PerModelListsFollowTheirModels) {
  // Shared by the four models after the QS6601. Against the QS6601 list it lacks 0x0400 and 0x0900
  // and gains 0x8800 and the codes from 0x0003 on; 0xFFFF stays last in both.
  const std::vector<std::uint16_t> later = {0x0000, 0x0100, 0x0204, 0x0001, 0x0002, 0x0800, 0x8800,
                                            0x0003, 0x0205, 0x0006, 0x0007, 0x0208, 0x0009, 0x020A,
                                            0x000D, 0x020E, 0x000F, 0x0010, 0x0211, 0xFFFF};
  EXPECT_EQ(Codes(QS6601ConnTypes),
            (std::vector<std::uint16_t>{0x0000, 0x0100, 0x0204, 0x0400, 0x0001, 0x0002, 0x0800,
                                        0x0900, 0xFFFF}));
  for (const CodeList* list :
       {&QS6700ConnTypes, &QS6800ConnTypes, &QS6900ConnTypes, &QS6950ConnTypes})
    EXPECT_EQ(Codes(*list), later);
  EXPECT_EQ(Codes(QS6601Medias), (std::vector<std::uint16_t>{0, 1, 2, 4}));
  // The QS6800 is the exception among the later models: it has no 3, 5, 6, 7 or 8, which the list
  // below does have. Codes 11 and 12 are in none of these lists.
  EXPECT_EQ(Codes(QS6800Medias), (std::vector<std::uint16_t>{0, 1, 2, 4, 9, 10, 13, 14, 15}));
  const std::vector<std::uint16_t> laterMedia = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15};
  for (const CodeList* list : {&QS6700Medias, &QS6900Medias, &QS6950Medias})
    EXPECT_EQ(Codes(*list), laterMedia);
  // The lists point into the tables.
  EXPECT_EQ(QS6601ConnTypes[3], &ConTypeNames[3]);
}

TEST_F(DeviceModel, PredefinedMediaAreBlocksOfTheModelForEachListedMedium) {
  // A family's predefined media are the blocks DefMedData makes for the
  // codes of its media list.
  const QS6900 qs6900(0);
  for (const CodeAndName* record : QS6900Medias) {
    const std::unique_ptr<MediaBlock> block =
        qs6900.DefMedData(static_cast<std::uint8_t>(record->code & 0xFF));
    ASSERT_NE(block, nullptr);
    // DefMedData answers a code it does not list with a block of another medium, so a non-null
    // block proves little. Equal codes show that the listed medium itself was made.
    EXPECT_EQ(block->GetMediaCode(), record->code);
    EXPECT_NE(dynamic_cast<QS6900MediaBlock*>(block.get()), nullptr);
  }
  EXPECT_EQ(QS6601Medias.size(), 4u);
  EXPECT_EQ(QS6800Medias.size(), 9u);
}

TEST_F(DeviceModel, PrototypesAndDeviceNames) {
  struct Expected {
    std::uint16_t code;
    const char* name;
  };
  const Expected expected[] = {
      {0x0009, "Quillon Semicon. 6700"},         {0x0014, "Quillon Semicon. 6601"},
      {0x0019, "Quillon Semicon. 6800"},         {0x2019, "Quillon Semicon. 6900"},
      {0x4019, "Quillon Semicon. 6900 Rev 4.0"}, {0x4119, "Quillon Semicon. 6900 Rev 4.1"},
      {0x4819, "Quillon Semicon. 6900 Rev 4.8"}, {0x4919, "Quillon Semicon. 6900 Rev 4.9"},
  };
  ASSERT_EQ(srom::ControllerModels().size(), 8u);
  ASSERT_EQ(DeviceCodes.size(), 8u);
  // One longer than the other two tables because of the empty end record at index 8. The first
  // eight entries run in the same order as DeviceCodes and ControllerModels, and the loop relies
  // on that by using one index for all three.
  ASSERT_EQ(DeviceNames.size(), 9u);
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    // The template device the editor makes for the i-th listed controller.
    const std::unique_ptr<Device> prototype = MakeDevice(srom::ControllerModels()[i].code, 0);
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype->code, expected[i].code);
    EXPECT_STREQ(prototype->name, expected[i].name);
    EXPECT_EQ(prototype->handle, 0);
    EXPECT_EQ(DeviceCodes[i]->code, expected[i].code);
    EXPECT_EQ(DeviceCodes[i]->name, expected[i].name);
  }
  EXPECT_TRUE(DeviceNames[8].name.empty());
}

TEST_F(DeviceModel, FactoryMakesTheModelOfEveryControllerCode) {
  struct Case {
    std::uint16_t code;
    const char* name;
    // The lambdas return the pointer from dynamic_cast, which std::function turns into a bool:
    // null, meaning another class, becomes false. The four codes from 0x4019 to 0x4919 all lead to
    // QS6950, so there only code and name tell the revisions apart.
    std::function<bool(Device*)> isModel;
  };
  const Case cases[] = {
      {0x0009, "Quillon Semicon. 6700", [](Device* d) { return dynamic_cast<QS6700*>(d); }},
      {0x0014, "Quillon Semicon. 6601", [](Device* d) { return dynamic_cast<QS6601*>(d); }},
      {0x0019, "Quillon Semicon. 6800", [](Device* d) { return dynamic_cast<QS6800*>(d); }},
      {0x2019, "Quillon Semicon. 6900", [](Device* d) { return dynamic_cast<QS6900*>(d); }},
      {0x4019, "Quillon Semicon. 6900 Rev 4.0", [](Device* d) { return dynamic_cast<QS6950*>(d); }},
      {0x4119, "Quillon Semicon. 6900 Rev 4.1", [](Device* d) { return dynamic_cast<QS6950*>(d); }},
      {0x4819, "Quillon Semicon. 6900 Rev 4.8", [](Device* d) { return dynamic_cast<QS6950*>(d); }},
      {0x4919, "Quillon Semicon. 6900 Rev 4.9", [](Device* d) { return dynamic_cast<QS6950*>(d); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::unique_ptr<Device> device = MakeDevice(c.code, 0);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(c.isModel(device.get()));
    EXPECT_EQ(device->code, c.code);
    EXPECT_STREQ(device->name, c.name);
    // A fresh device has the low six bits of the mask set but neither media nor a PHY list. Those
    // come later, from SetDefault and DefMedData or from parsing a leaf.
    EXPECT_EQ(device->mediaMask, 0x3F);
    EXPECT_TRUE(device->media.empty());
    EXPECT_FALSE(device->phyList);
  }
  // An unknown code gives a null pointer and no message, as the empty log below confirms, so a
  // caller has to test the result itself.
  EXPECT_EQ(MakeDevice(0x1234, 0), nullptr);
  EXPECT_EQ(ui.Text(), "");
}

// A QS6950 takes its code and name from its entry of the controller-code
// table; one made by its handle alone is the one of code 4019h.
TEST_F(DeviceModel, TheQS6950TakesCodeAndNameFromItsTableEntry) {
  // Counts the entries that were really checked. Without it the test would pass even if no table
  // entry belonged to the QS6950 family and the loop skipped them all.
  int made = 0;
  for (const srom::ControllerModel& model : srom::ControllerModels()) {
    if (model.family != srom::ControllerFamily::QS6950) continue;
    const QS6950 device(model, 0);
    EXPECT_EQ(device.code, model.code);
    EXPECT_STREQ(device.name, model.editor_name);
    ++made;
  }
  EXPECT_EQ(made, 4);
  EXPECT_EQ(QS6950(0).code, 0x4019);
  // FindModel returns a pointer that is dereferenced at once, so the code given here must be one
  // that is in the table.
  EXPECT_EQ(QS6950(*srom::FindModel(0x4819), 0).code, 0x4819);
}

// A machine whose every controller answers the revision ID it is given.
class RevisionPlatform : public TimerPlatform {
 public:
  explicit RevisionPlatform(std::optional<std::uint8_t> revision)
      : TimerPlatform([] { return std::uint16_t{0}; }), revision_(revision) {}
  // Only the word at offset 0x08, where PCI configuration space keeps the revision ID, can be
  // read. Another offset, or a platform built with no revision, returns false and leaves value
  // untouched, which is how a failed read is simulated.
  bool ReadConfigWord(std::uint16_t, std::uint16_t offset, std::uint16_t& value) override {
    if (!revision_ || offset != 0x08) return false;
    // The revision sits in the low byte and the high byte holds something else, so revision 0x41
    // is answered as 0x0241. A reader that failed to mask the word would end up with a wrong
    // revision.
    value = static_cast<std::uint16_t>(0x0200 | *revision_);
    return true;
  }

 private:
  std::optional<std::uint8_t> revision_;
};

// Swaps in a RevisionPlatform for one scope. InstallPlatform hands back the platform it replaces;
// this object owns it meanwhile and reinstalls it in the destructor, so the old platform also
// returns when an assertion leaves the test early or a constructor throws.
class WithPlatform {
 public:
  explicit WithPlatform(std::optional<std::uint8_t> revision)
      : previous_(InstallPlatform(std::make_unique<RevisionPlatform>(revision))) {}
  ~WithPlatform() { InstallPlatform(std::move(previous_)); }

 private:
  std::unique_ptr<Platform> previous_;
};

TEST_F(DeviceModel, RealControllerTakesItsCodeFromTheRevisionButKeepsItsClass) {
  struct Case {
    std::uint8_t revision;
    std::uint16_t code;
  };
  // The code follows steps of the revision rather than each value: 0x20 and 0x22 both give 0x2019,
  // while 0x40 and 0x41 give different codes. The device still keeps the exact revision it read.
  const Case cases[] = {{0x10, 0x0019}, {0x20, 0x2019}, {0x22, 0x2019}, {0x40, 0x4019},
                        {0x41, 0x4119}, {0x48, 0x4819}, {0x49, 0x4919}};
  for (const Case& c : cases) {
    WithPlatform machine(c.revision);
    // A handle other than 0 stands for a real controller, so the constructor reads the revision
    // through the installed platform. The platform must therefore be in place before this line.
    QS6800 device(0x0108);
    EXPECT_EQ(device.revision, c.revision);
    EXPECT_EQ(device.code, c.code) << std::hex << int(c.revision);
  }
  // With revision 0x41 a QS6800 on a real handle takes code 0x4119, as the table above shows. The
  // codes 0x0009 and 0x0019 expected below can thus only come from constructors that left the
  // revision alone.
  WithPlatform machine(0x41);
  EXPECT_EQ(QS6700(0x0108).code, 0x0009);  // never reads the revision
  EXPECT_EQ(QS6700(0x0108).revision, 0);
  EXPECT_EQ(QS6800(0).code, 0x0019);  // templates neither
  EXPECT_EQ(ui.Text(), "");
}

TEST_F(DeviceModel, FailedRevisionReadEndsTheProgram) {
  WithPlatform machine(std::nullopt);
  // The failure shows up in the constructor itself: the message is logged, then the exit, and
  // under test the exit arrives as a ProgramExit exception. No half-built device is left to a
  // caller.
  EXPECT_THROW(QS6900 device(0x0108), ProgramExit);
  EXPECT_EQ(ui.Text(),
            "error: PCI BIOS failed in ReadConfigWord. Unable to obtain device data.\nexit: 1\n");
}

TEST_F(DeviceModel, LegalCodeAlwaysTakesThePlaceholder) {
  // Code 11 is in neither list and is accepted for both, for media and for connection types. Any
  // other code must be in the list passed: 4 is a QS6601 medium and 3 is not, and 0x0400 is legal
  // for the QS6601 but not for the QS6700.
  EXPECT_EQ(LegalCode(11, &QS6601Medias), 1);
  EXPECT_EQ(LegalCode(11, &QS6601ConnTypes), 1);
  EXPECT_EQ(LegalCode(4, &QS6601Medias), 1);
  EXPECT_EQ(LegalCode(3, &QS6601Medias), 0);
  EXPECT_EQ(LegalCode(0x8800, &QS6601ConnTypes), 0);
  EXPECT_EQ(LegalCode(0x0400, &QS6601ConnTypes), 1);
  EXPECT_EQ(LegalCode(0x0400, &QS6700ConnTypes), 0);
}

TEST_F(DeviceModel, DefMedDataFallsBackToTheLastListedMedium) {
  struct Case {
    std::uint16_t model;
    std::uint8_t asked, made;
  };
  // The fallback depends on the model: asked for 3, the QS6700 makes 3, the QS6601 makes 4 and the
  // QS6800 makes 15, the last two being the ends of their lists. Code 11 passes LegalCode but has
  // no medium of its own, so the QS6700 makes 15 for it.
  const Case cases[] = {{0x0009, 3, 3}, {0x0009, 11, 15}, {0x0009, 17, 15},
                        {0x0014, 3, 4}, {0x0019, 3, 15},  {0x2019, 5, 5}};
  for (const Case& c : cases) {
    std::unique_ptr<Device> device = MakeDevice(c.model, 0);
    std::unique_ptr<MediaBlock> block = device->DefMedData(c.asked);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetMediaCode(), c.made) << c.model << " " << int(c.asked);
  }
}

TEST_F(DeviceModel, NewBlocksCarryTheTypeTheyAreWrittenWith) {
  struct Case {
    std::uint16_t model;
    std::uint8_t code;
    std::uint8_t blockType, extended, mii;
  };
  // The type depends on model and code together. The QS6700 uses 0 and 1; the later models use 2,
  // or 3 for an MII medium. Codes 3 and 5 become type 4 on the 0x2019, while code 4 stays type 2
  // there.
  const Case cases[] = {
      {0x0009, 0, 0, 0, 0}, {0x0009, 9, 1, 1, 1}, {0x0019, 4, 2, 0, 0}, {0x0019, 13, 3, 1, 1},
      {0x2019, 3, 4, 0, 0}, {0x2019, 5, 4, 0, 0}, {0x2019, 4, 2, 0, 0}, {0x4019, 5, 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << " " << int(c.code));
    // The device is a temporary that is gone at the end of this statement. The block outlives it,
    // so it must not depend on the device that made it for any of the calls below.
    std::unique_ptr<MediaBlock> block = MakeDevice(c.model, 0)->DefMedData(c.code);
    EXPECT_EQ(block->GetBlockType(), c.blockType);
    EXPECT_EQ(block->GetExtended(), c.extended);
    EXPECT_EQ(block->GetMII(), c.mii);
    EXPECT_EQ(block->IsPhy(), 0);
    if (c.mii) {
      ASSERT_NE(block->GetMIIInfo(), nullptr);
      // The whole record is compared, so a changed default in any member shows up. Only ttm varies
      // with the medium: the row with code 9 expects 1, the row with code 13 expects 0.
      EXPECT_EQ(*block->GetMIIInfo(), (MIIInfo{.phyAddr = 1,
                                               .phyNum = 0,
                                               .nwayAdv = 1,
                                               .nwayOnly = 0,
                                               .ttm = std::uint8_t(c.code == 9 || c.code == 10)}));
    } else {
      EXPECT_EQ(block->GetMIIInfo(), nullptr);
    }
  }
  EXPECT_EQ(ui.Text(), "");
}

TEST_F(DeviceModel, MiiBytesOfABlockWithoutARecordReadZeroAndStayUnset) {
  std::unique_ptr<MediaBlock> block = MakeDevice(0x2019, 0)->DefMedData(0);
  ASSERT_EQ(block->GetMIIInfo(), nullptr);
  // This model knows PHY fields, but the block of medium 0 carries no MII record. The setter then
  // returns 0, creates no record and reports nothing, unlike on a QS6601, where the operation
  // itself is missing and raises an error box.
  EXPECT_EQ(block->SetPhyNum(4), 0);
  EXPECT_EQ(block->GetPhyNum(), 0);
  EXPECT_EQ(block->GetMIIInfo(), nullptr);
  std::unique_ptr<MediaBlock> mii = MakeDevice(0x2019, 0)->DefMedData(13);
  mii->SetPhyNum(4);
  mii->SetTTM_Bit(1);
  EXPECT_EQ(mii->GetPhyNum(), 4);
  EXPECT_EQ(mii->GetMIIInfo()->ttm, 1);
  EXPECT_EQ(ui.Text(), "");
}

// Each operation a model lacks names itself in an error box and yields 0.
TEST_F(DeviceModel, MissingFieldsReportTheirOperation) {
  struct Case {
    std::uint16_t model;
    std::function<int(MediaBlock&)> call;
    const char* text;
  };
  // The texts are compared letter for letter, case included. They are fixed strings and not
  // derived from the method names, and one operation can have a different text on another model,
  // so each row holds for its own model only.
  const Case cases[] = {
      {0x0009, [](MediaBlock& b) { return b.GetEXTbit(); }, "getextbit"},
      {0x0009, [](MediaBlock& b) { return b.SetEXTbit(1); }, "setextbit"},
      {0x0009, [](MediaBlock& b) { return b.GetEXTData() != nullptr; }, "getextdata"},
      {0x0009, [](MediaBlock& b) { return b.GetGPPD(); }, "getgppd"},
      {0x0009, [](MediaBlock& b) { return b.SetGPPC(1); }, "setgppc"},
      {0x0009, [](MediaBlock& b) { return b.GetFunc1_HwOptions(); }, "getfunc1_hwoptions"},
      {0x0019, [](MediaBlock& b) { return b.GetCommand(); }, "getcommmand"},
      {0x0019, [](MediaBlock& b) { return b.SetCommand(1); }, "setcommand"},
      {0x0019, [](MediaBlock& b) { return b.GetGPD(); }, "getgpd"},
      {0x0019, [](MediaBlock& b) { return b.SetMiscHwOptions(1); }, "setmischwoptions"},
      {0x2019, [](MediaBlock& b) { return b.SetGPD(1); }, "setgpd"},
      {0x2019, [](MediaBlock& b) { return b.GetFunc0_HwOptions(); }, "getfunc0_hwoptions"},
      {0x4019, [](MediaBlock& b) { return b.GetGPD(); }, "getgpd"},
      {0x0014, [](MediaBlock& b) { return b.GetCommand(); }, "getcommand"},
      {0x0014, [](MediaBlock& b) { return b.GetBlockType(); }, "getblocktype"},
      {0x0014, [](MediaBlock& b) { return b.IsPhy(); }, "isphy"},
      {0x0014, [](MediaBlock& b) { return b.MakeExternalPhy(1); }, "makeexternalphy"},
      {0x0014, [](MediaBlock& b) { return b.GetMIIInfo() != nullptr; }, "getMIIinfo"},
      {0x0014, [](MediaBlock& b) { return b.GetPhyNum(); }, "GetPhyNum"},
      {0x0014, [](MediaBlock& b) { return b.SetTTM_Bit(1); }, "SetTTM_Bit"},
      {0x0014, [](MediaBlock& b) { return b.GetMII(); }, "getmii"},
      {0x0014, [](MediaBlock& b) { return b.GetBitmapsUpToDate(); }, "getbitmapsuptodate"},
      {0x0014,
       [](MediaBlock& b) {
         // This operation returns nothing, so the lambda supplies the 0 itself and only the error
         // text is really tested.
         b.ParsePhyBlock(nullptr);
         return 0;
       },
       "parsephyblock"},
      {0x0014,
       [](MediaBlock& b) {
         b.UpdateBitMaps(nullptr);
         return 0;
       },
       "updatebitmaps"},
  };
  for (const Case& c : cases) {
    // Emptied before the block is made, so the exact match below also demands that making the
    // device and the block logs nothing and that the call reports just once.
    ui.Clear();
    std::unique_ptr<MediaBlock> block = MakeDevice(c.model, 0)->DefMedData(0);
    EXPECT_EQ(c.call(*block), 0) << c.text;
    EXPECT_EQ(ui.Text(), std::string("error: ") + c.text + "\n");
  }
}

// A medium has the fields its family's row names, whichever model it is
// of: each accessor of a listed field answers silently, each other one
// reports its name.
TEST_F(DeviceModel, EveryMediumHasTheFieldsOfItsFamilysRow) {
  // Pairs one accessor with the bit of the field it needs. Several accessors can share a bit, and
  // they must then answer or report together.
  struct Accessor {
    unsigned field;
    std::function<void(MediaBlock&)> call;
  };
  const Accessor accessors[] = {
      {kFieldBlockType, [](MediaBlock& b) { b.GetBlockType(); }},
      {kFieldExt, [](MediaBlock& b) { b.GetEXTbit(); }},
      {kFieldExt, [](MediaBlock& b) { b.GetEXTData(); }},
      {kFieldGpp, [](MediaBlock& b) { b.GetGPPC(); }},
      {kFieldGpp, [](MediaBlock& b) { b.GetGPPD(); }},
      {kFieldGpd, [](MediaBlock& b) { b.GetGPD(); }},
      {kFieldCommand, [](MediaBlock& b) { b.GetCommand(); }},
      {kFieldPhy, [](MediaBlock& b) { b.IsPhy(); }},
      {kFieldPhy, [](MediaBlock& b) { b.GetMIIInfo(); }},
      {kFieldPhy, [](MediaBlock& b) { b.GetMII(); }},
      {kFieldHwOptions, [](MediaBlock& b) { b.GetMiscHwOptions(); }},
  };
  for (const srom::ControllerModel& model : srom::ControllerModels()) {
    SCOPED_TRACE(model.editor_name);
    // Medium 0 is on the list of each model, so no fallback comes into play. It has no MII record,
    // which shows that the PHY accessors stay silent because the family has the field and not
    // because a record is present.
    std::unique_ptr<MediaBlock> block = MakeDevice(model.code, 0)->DefMedData(0);
    ASSERT_NE(block, nullptr);
    for (const Accessor& accessor : accessors) {
      ui.Clear();
      accessor.call(*block);
      // Works in both directions: a field in the row must leave the log empty, and a field outside
      // it must leave a message. Adding a bit to a row without its accessor fails here, and so
      // does the reverse.
      EXPECT_EQ(ui.Text().empty(), (model.row().media.fields & accessor.field) != 0)
          << accessor.field << ": " << ui.Text();
    }
  }
}

TEST_F(DeviceModel, MissingSequencesReportTheirOperation) {
  struct Case {
    std::uint16_t model;
    std::function<void(Device&)> call;
    const char* text;
  };
  // The lambdas below capture this array by reference, so it has to be declared before the cases
  // and live as long as they do.
  SeqWords words = NULL_ARRAY;
  // Reset and GPR sequences are missing independently. The reset calls are tried on the QS6601,
  // the GPR calls mostly on the models between it and the QS6950, which has both and is covered by
  // the next test.
  const Case cases[] = {
      {0x0014, [](Device& d) { d.GetResetSeqLen(); }, "getresetseqlen"},
      {0x0014, [](Device& d) { d.SetResetSeqLen(1); }, "setresetseqlen"},
      {0x0014, [&](Device& d) { d.GetResetSeq(words); }, "getreserseq"},
      {0x0014, [&](Device& d) { d.SetResetSeq(words, 1); }, "setresetseq"},
      {0x0009, [](Device& d) { d.GetGPRSeqLen(); }, "getgprseqlen"},
      {0x0019, [](Device& d) { d.SetGPRSeqLen(1); }, "setgprseqlen"},
      {0x2019, [&](Device& d) { d.GetGPRSeq(words); }, "getgprseq"},
      {0x2019, [&](Device& d) { d.SetGPRSeq(words, 1); }, "setgprseq"},
      {0x0014, [](Device& d) { d.GetGPRMask(); }, "getgprmask"},
      {0x0009, [](Device& d) { d.SetGPRMask(1); }, "setgprmask"},
  };
  for (const Case& c : cases) {
    ui.Clear();
    std::unique_ptr<Device> device = MakeDevice(c.model, 0);
    c.call(*device);
    EXPECT_EQ(ui.Text(), std::string("error: ") + c.text + "\n");
  }
}

TEST_F(DeviceModel, SequencesAndTheirBlocks) {
  auto device = MakeDevice(0x4019, 0);
  auto& qs6950 = dynamic_cast<QS6950&>(*device);
  EXPECT_FALSE(qs6950.resetBlock);
  EXPECT_FALSE(qs6950.gprBlock);
  // The mask reads 0x0F although no GPR block exists yet, so the default does not depend on the
  // block.
  EXPECT_EQ(qs6950.GetGPRMask(), 0x0F);
  SeqWords words = NULL_ARRAY;
  words[0] = 0x1234;
  words[1] = 0x5678;
  // The second argument decides whether the block exists: 1 creates it with these words, 0 further
  // down removes it. The length is set separately, and here it reaches the block that is already
  // there.
  qs6950.SetResetSeq(words, 1);
  qs6950.SetResetSeqLen(2);
  ASSERT_TRUE(qs6950.resetBlock);
  EXPECT_EQ(qs6950.resetBlock->length, 2);
  EXPECT_EQ(qs6950.resetBlock->words, words);
  // Starts zeroed, so the comparison can only succeed if GetResetSeq copies the words that were
  // set.
  SeqWords out{};
  qs6950.GetResetSeq(out);
  EXPECT_EQ(out, words);
  qs6950.SetGPRSeq(words, 1);
  qs6950.SetGPRSeqLen(2);
  qs6950.SetGPRMask(0x09);
  ASSERT_TRUE(qs6950.gprBlock);
  EXPECT_EQ(qs6950.gprBlock->mask, 0x09);
  qs6950.SetResetSeq(words, 0);
  EXPECT_FALSE(qs6950.resetBlock);
  EXPECT_EQ(qs6950.GetResetSeqLen(), 2);  // the length stays for the dialog
}

TEST_F(DeviceModel, SameDevInfoComparesCodeConnectionTypeAndEveryBlock) {
  auto a = MakeDevice(0x2019, 0);
  auto b = MakeDevice(0x2019, 0);
  a->SetDefault();
  b->SetDefault();
  a->media.push_back(a->DefMedData(0));
  b->media.push_back(b->DefMedData(0));
  EXPECT_EQ(a->SameDevInfo(b.get()), 1);
  b->connType = 0x0100;
  EXPECT_EQ(a->SameDevInfo(b.get()), 0);
  // Each difference is taken back before the next one is tried, so that a 0 can be put down to the
  // change just made and not to an earlier one.
  b->connType = a->connType;
  b->media[0]->SetGPPD(0x0101);
  EXPECT_EQ(a->SameDevInfo(b.get()), 0);
  b->media[0]->SetGPPD(0);
  // The first blocks are meant to match again; now the number of blocks differs. Comparing only
  // the blocks that both devices have would miss this.
  b->media.push_back(b->DefMedData(1));
  EXPECT_EQ(a->SameDevInfo(b.get()), 0);
  auto c = MakeDevice(0x4019, 0);
  c->SetDefault();
  c->media.push_back(c->DefMedData(0));
  EXPECT_EQ(a->SameDevInfo(c.get()), 0);  // another controller code
}

TEST_F(DeviceModel, SetDefaultAndClearInfo) {
  auto qs6700 = MakeDevice(0x0009, 0);
  qs6700->media.push_back(qs6700->DefMedData(0));
  qs6700->SetDefault();
  // SetDefault also drops the medium added just before, so predefined media have to be added after
  // it and not before.
  EXPECT_EQ(qs6700->connType, 0x0800);
  EXPECT_TRUE(qs6700->media.empty());
  // The QS6700 leaf has one extra byte between the connection type and the block count, with 0x1F
  // as its default. The QS6601 has none, hence its empty vector and size 0 below.
  EXPECT_EQ(qs6700->leafExtra, std::vector<std::uint8_t>{0x1F});
  qs6700->media.push_back(qs6700->DefMedData(0));
  qs6700->ClearInfo();
  EXPECT_TRUE(qs6700->media.empty());
  EXPECT_TRUE(qs6700->leafExtra.empty());

  auto qs6601 = MakeDevice(0x0014, 0);
  qs6601->SetDefault();
  EXPECT_EQ(qs6601->connType, 0x0800);
  EXPECT_TRUE(qs6601->leafExtra.empty());
  EXPECT_EQ(qs6601->InfoLeafSize(), 0);
  // ClearInfo has emptied leafExtra by now and the size is still 1: it belongs to the model and
  // not to the bytes currently held.
  EXPECT_EQ(qs6700->InfoLeafSize(), 1);
  int first = 7;
  EXPECT_EQ(qs6601->ParsePhyBlocks(), 0);
  EXPECT_EQ(qs6601->CollectPhyBlocks(&first), 0);
}

TEST_F(DeviceModel, DialogsOpenThroughTheSeam) {
  auto device = MakeDevice(0x0014, 0);
  device->OpenInfoWin();
  // On a QS6601 this returns 0 and opens nothing. The log below holds the info window alone.
  EXPECT_EQ(device->OpenPhyWin(nullptr), 0);
  EXPECT_EQ(ui.Text(), "open: info window\n");
}

// The leaf area ends before the ROM CRC at 126, and before 94 while a 1K
// image carries a Magic Packet block (unless it becomes a 4K one).
TEST_F(DeviceModel, CheckOffsetByLayout) {
  struct Case {
    int magic, big;
    LeafPos offset;
    bool saveAsBig;
    int result, bigAfter, canAdd;
    const char* log;
  };
  // Without magic mode an offset from 94 on is still accepted in a 1K image, but canAdd drops to
  // 0, as 93 against 94 shows. In a 4K image canAdd stays 1 even when the offset is refused. With
  // offset 130 and a yes to saving as 4K, the image grows first and is refused afterwards, so
  // BigSROM stays 1 despite the result 0.
  const Case cases[] = {
      {0, 0, 93, false, 1, 0, 1, ""},
      {0, 0, 94, false, 1, 0, 0, ""},
      {0, 0, 125, false, 1, 0, 0, ""},
      {0, 0, 126, false, 0, 0, 0, "error: Illegal offset value\n"},
      {0, 1, 100, false, 1, 1, 1, ""},
      {0, 1, 126, false, 0, 1, 1, "error: Illegal offset value\n"},
      {1, 0, 93, false, 1, 0, -1, ""},
      {1, 0, 94, false, 0, 0, -1, "space for magic: delete leaves\n"},
      {1, 0, 94, true, 1, 1, -1, "space for magic: save as 4K\n"},
      {1, 0, 130, true, 0, 1, -1, "space for magic: save as 4K\nerror: Illegal offset value\n"},
      {1, 1, 125, false, 1, 1, -1, ""},
      {1, 1, 126, false, 0, 1, -1, "error: Illegal offset value\n"},
      {1, 1, 0x10000, false, 0, 1, -1, "error: Illegal offset value\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.magic << c.big << " " << c.offset);
    ui.Clear();
    layout.EnableMagicMode = c.magic;
    layout.BigSROM = c.big;
    // A marker that is neither 0 nor 1. Rows expecting -1 thus prove that CheckOffset leaves the
    // flag alone in magic mode.
    layout.CanAddMagicBlock = -1;
    ui.saveAsBig = {c.saveAsBig};
    EXPECT_EQ(CheckOffset(layout, c.offset), c.result);
    EXPECT_EQ(layout.BigSROM, c.bigAfter);
    EXPECT_EQ(layout.CanAddMagicBlock, c.canAdd);
    EXPECT_EQ(ui.Text(), c.log);
  }
}

TEST_F(DeviceModel, RaiseMinFormatNeverLowersIt) {
  // The higher value comes first on purpose: a function that simply assigned its argument would
  // end at 2.
  RaiseMinFormat(layout, 4);
  RaiseMinFormat(layout, 2);
  EXPECT_EQ(layout.MinFormat, 4);
}

}  // namespace

namespace {

// Controllers share one leaf only when the leaf would be written the same
// for each: the reset and GPR blocks and a PHY's interrupt byte count too.
TEST_F(DeviceModel, SharedLeafNeedsTheSameDeviceBlocksAndPhyRecords) {
  SromImage image{};
  // The leaf opens with the connection type, low byte first (0x0800), and the block count, 4,
  // which includes the reset and GPR blocks. Each block here starts with 0x80 plus the number of
  // bytes after that one: 0x86 is followed by six bytes, 0x8D by thirteen. The next byte is the
  // block type.
  const std::uint8_t leaf[] = {0x00, 0x08, 0x04, 0x86, 0x02, 0x00, 0x0F, 0x08, 0x01, 0x08,  // SIA
                               0x8D, 0x03, 0x00, 0x00, 0x00, 0x00, 0x08, 0x20, 0x00,        // PHY
                               0x00, 0x00, 0x00, 0x08, 0x5A, 0x84, 0x05, 0x01, 0x01, 0x08,  // reset
                               0x85, 0x06, 0x09, 0x01, 0x34, 0x12};                         // GPR
  std::copy(std::begin(leaf), std::end(leaf), image.begin() + 30);
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  };
  // Positions are the leaf start, 30, plus the index in the array above. Index 27 is the low byte
  // of the reset word, so 0x0801 becomes 0x0802; index 33 turns the GPR word 0x1234 into 0x1235.
  // Inserting a byte into the leaf shifts all of these.
  const Case cases[] = {{"nothing", 0, 0},
                        {"reset word", 30 + 27, 0x02},
                        {"GPR mask", 30 + 31, 0x01},
                        {"GPR word", 30 + 33, 0x35},
                        {"PHY interrupt", 30 + 23, 0x5B}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SromImage changed = image;
    // Position 0 lies outside the leaf and marks the control row: both devices then decode the
    // same bytes and must compare equal.
    if (c.at) changed[c.at] = c.value;
    auto a = MakeDevice(0x4019, 0);
    auto b = MakeDevice(0x4019, 0);
    ASSERT_EQ(a->ParseInfoLeaf(layout, image, 30), 1) << ui.Text();
    ASSERT_EQ(b->ParseInfoLeaf(layout, changed, 30), 1) << ui.Text();
    EXPECT_EQ(a->SameDevInfo(b.get()), c.at ? 0 : 1);
    // Asked the other way round as well, because the answer must not depend on which device does
    // the comparing.
    EXPECT_EQ(b->SameDevInfo(a.get()), c.at ? 0 : 1);
  }
}

}  // namespace

namespace {

// An SIA and a SYM block of the same code are written differently: their
// controllers need a leaf each.
TEST_F(DeviceModel, SiaAndSymBlocksOfOneCodeDoNotShareALeaf) {
  SromImage image{};
  // Both leaves hold one block of code 3 with the same words 0x080F and 0x0800. They differ in the
  // type byte, 2 against 4, and in the extra word 0x0000 that the SYM block carries at its end.
  const std::uint8_t sia[] = {0x00, 0x08, 0x01, 0x86, 0x02, 0x03, 0x0F, 0x08, 0x00, 0x08};
  const std::uint8_t sym[] = {0x00, 0x08, 0x01, 0x88, 0x04, 0x03,
                              0x0F, 0x08, 0x00, 0x08, 0x00, 0x00};
  std::copy(std::begin(sia), std::end(sia), image.begin() + 30);
  // The first leaf takes bytes 30 to 39, so starting the second at 50 keeps them apart in one
  // image.
  std::copy(std::begin(sym), std::end(sym), image.begin() + 50);
  auto a = MakeDevice(0x2019, 0);
  auto b = MakeDevice(0x2019, 0);
  ASSERT_EQ(a->ParseInfoLeaf(layout, image, 30), 1) << ui.Text();
  ASSERT_EQ(b->ParseInfoLeaf(layout, image, 50), 1) << ui.Text();
  EXPECT_EQ(a->SameDevInfo(b.get()), 0);
}

// A device decoded again keeps nothing of its earlier leaf: a reset or GPR
// block of the old leaf is not written with the new one.
TEST_F(DeviceModel, ADecodedLeafBringsItsOwnDeviceBlocksOnly) {
  struct Case {
    std::uint16_t model;
    std::vector<std::uint8_t> withBlocks, without;
  };
  // In each pair the second leaf is the first without its device blocks and with a lower block
  // count. The 0x0009 rows have the extra byte 0x1F before the count, and their medium is a plain
  // four-byte block with no length byte; only the reset block after it has one.
  const Case cases[] = {
      {0x2019,
       {0x00, 0x08, 0x02, 0x86, 0x02, 0x00, 0x0F, 0x08, 0x01, 0x08, 0x86, 0x05, 0x02, 0x01, 0x08,
        0x00, 0x00},
       {0x00, 0x08, 0x01, 0x86, 0x02, 0x00, 0x0F, 0x08, 0x01, 0x08}},
      {0x4019,
       {0x00, 0x08, 0x03, 0x86, 0x02, 0x00, 0x0F, 0x08, 0x01, 0x08, 0x84,
        0x05, 0x01, 0x01, 0x08, 0x85, 0x06, 0x09, 0x01, 0x34, 0x12},
       {0x00, 0x08, 0x01, 0x86, 0x02, 0x00, 0x0F, 0x08, 0x01, 0x08}},
      {0x0009,
       {0x00, 0x08, 0x1F, 0x02, 0x00, 0x06, 0x00, 0x00, 0x84, 0x05, 0x01, 0x01, 0x08},
       {0x00, 0x08, 0x1F, 0x01, 0x00, 0x06, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    auto device = MakeDevice(c.model, 0);
    SromImage first{}, second{};
    std::copy(c.withBlocks.begin(), c.withBlocks.end(), first.begin() + 30);
    std::copy(c.without.begin(), c.without.end(), second.begin() + 30);
    ASSERT_EQ(device->ParseInfoLeaf(layout, first, 30), 1) << ui.Text();
    // The same device object is used for both leaves, and this call between them is what has to
    // drop the blocks of the first one.
    device->ClearInfo();
    ASSERT_EQ(device->ParseInfoLeaf(layout, second, 30), 1) << ui.Text();
    SromImage out{};
    LeafPos end = 30;
    ASSERT_EQ(device->WriteInfoLeaf(layout, out, end), 1);
    // WriteInfoLeaf moves end from the start of the leaf to just past its last byte. Comparing the
    // whole range catches a leftover block twice, by its bytes and by the count.
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 30, out.begin() + end), c.without);
    // The default data has none either.
    ASSERT_EQ(device->ParseInfoLeaf(layout, first, 30), 1);
    device->ClearInfo();
    device->SetDefault();
    device->media.push_back(device->DefMedData(0));
    end = 30;
    // The output still holds the leaf written before, and its count is also 1. Without clearing
    // it, the check below could pass on old bytes.
    out.fill(0);
    ASSERT_EQ(device->WriteInfoLeaf(layout, out, end), 1);
    // The block count follows the two bytes of the connection type, at index 2, or at index 3 on
    // the 0x0009 because of its extra byte. A remaining reset or GPR block would raise it above 1.
    EXPECT_EQ(out[30 + (c.model == 0x0009 ? 3 : 2)], 1) << "one block, no device blocks";
  }
}

}  // namespace
